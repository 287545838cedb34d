/*
 * Loads a training, plays it and clears it away, in two states. The first fades, loads stadium,
 * racket, trainee and training mode into the shared context and pushes the second, which sets up
 * the play, runs it until the mode stops, stores the result in the training set-up and pops itself
 * after a fade. The first then pops as well, and its leave releases what was loaded. Both find the
 * mode through TrainingOf, and the models, physics and shadows pass between them in the context.
 */
#include "app/states/training_states.h"

#include "app/framework/app_callbacks.h"
#include "app/framework/system_setup.h"
#include "app/game_context.h"
#include "build_switches.h"
#include "engine/core/frame/camera.h"
#include "engine/core/image/texture.h"
#include "engine/world/light.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/player_appearance.h"
#include "game/scene/shadow/shadow_loaders.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/sim/training/training_mode.h"
#include "handles/handle_utils.h"
#include "handles/view_camera.h"
#include "sound/audio_facade.h"

namespace {

TrainingLoadState g_trainingLoadState;
TrainingState g_trainingState;
std::uint32_t g_trainingLoadClock = 0;

constexpr int kFirstTrainingStadium = 24;
constexpr int kCourtTypes[8] = {0, 1, 2, 1, 1, 1, 1, 0};
constexpr const char* kTrainingRacket = "rck01";
constexpr const char* kShadowBody = "males";
constexpr std::uint32_t kCrowdSeed = 0xdeadbabe;
constexpr float kFadeSpeed = 3.0f;
constexpr std::uint8_t kHiddenFromWorld = kAtomicCollisionTest | kAtomicRender;

}  // namespace

TrainingLoadState& GetTrainingLoadState() { return g_trainingLoadState; }
TrainingState& GetTrainingState() { return g_trainingState; }
std::uint32_t& TrainingLoadClock() { return g_trainingLoadClock; }

// Each mode has a stadium of its own: mode 0 gives 24 and mode 7 gives 31. Outside 0..7 both
// functions give -1.
int TrainingStadium(int mode) { return mode >= 0 && mode < 8 ? kFirstTrainingStadium + mode : -1; }
int TrainingCourtType(int mode) { return mode >= 0 && mode < 8 ? kCourtTypes[mode] : -1; }

// Null for a mode out of range or one whose slot is empty; both states then refuse to enter.
TrainingMode* TrainingOf(GameContext& ctx) {
  const int mode = ctx.trainingSetup.mode;
  if (mode < 0 || mode >= GameContext::kTrainingModes) return nullptr;
  return ctx.trainingModes[std::size_t(mode)].get();
}

// --- the load -------------------------------------------------------------------------------------

int TrainingLoadState::enter(GameContext* ctx) {
  mode_ = TrainingOf(*ctx);
  if (mode_ == nullptr) return 1;
  beginFade(*ctx);
  // The front end (or the quick start) added a reference to the trainee's
  // appearance textures before the push.
  heldRef_ = ctx->trainingSetup.appearance != nullptr;
  return 0;
}

int TrainingLoadState::update(GameContext* ctx, StateMachine* machine) {
  switch (phase_) {
    case kFading:
      // The load starts only on the update after the fade's last step.
      if (stepFade(*ctx, g_trainingLoadClock)) phase_ = kLoading;
      return 0;
    case kLoading:
      g_trainingLoadClock = ctx->callbacks->clockMilliseconds();
      // The play is pushed only when the event was answered with 0, so a failure here never
      // reaches TrainingState.
      if (machine->sendEvent(0) != 0) return 1;
      machine->requestPush(&GetTrainingState());
      phase_ = kLoaded;
      return 0;
    // Reached once the play above has popped itself.
    default: machine->requestPop(); return 0;
  }
}

// The steps build on each other: the stadium gives the world that physics, camera and trainee
// need, and the racket exists before the model's slots point to it. A failed step returns 1 at
// once and undoes nothing itself; leave copes with a partial load.
int TrainingLoadState::load(GameContext* ctx, int) {
  GameContext& c = *ctx;
  TrainingSetup& setup = c.trainingSetup;
  const int n = setup.mode;
  c.loadingScreen.tick();
  c.playRecords.setTraining(true);
  c.igMenu.setRecords(&c.playRecords);

  const StadiumInfo* info = Stadium::info(TrainingStadium(n));
  StadiumLoadParams params;
  params.unused = 1;
  params.doubles = 0;
  params.menOnly = 1;
  params.courtType = TrainingCourtType(n);
  if (c.stadium.load(*c.callbacks, info, &params) != 0) return 1;
  // The style counts only as none or some, 0 or 1, and the seed is the same for each load.
  c.stadium.setupCrowd(info != nullptr && info->crowdStyle != 0 ? 1 : 0, kCrowdSeed, 1.0f, 1.0f);
  // The practice courts' lines props are drawn as the court's lines.
  if (info != nullptr) {
    const std::uint8_t* e = info->edgeColour;
    c.stadium.props().dressLines(RGBA{e[0], e[1], e[2], e[3]});
  }
  c.loadingScreen.tick();

  ModelHolder& racket = c.rackets[0];
  if (LoadAccessoryModel(racket, *c.callbacks, kTrainingRacket, true) != 0) return 1;
  const PlayerAttributes* a = setup.attributes;
  const PlayerAppearance* look = setup.appearance;
  if (a == nullptr || look == nullptr) return 1;
  PlayerModel& model = c.lowDetailModels[0];
  if (model.buildFromFiles(*c.callbacks, look->bodyName(true), a->getBodyName(1), a->getHeadName(), a->getHairPreset(),
                           true) != 0)
    return 1;
  // One racket serves all the slots, so selecting any of them finds the same model.
  for (int s = 0; s < kMatchRackets; ++s) model.setRacketSlot(s, &racket);
  TextureDictionary* dictionary = GetCurrentTextureDictionary();
  if (dictionary != nullptr) look->applyTo(dictionary, &model);
  // The reference is dropped only after applyTo has used the textures. Clearing the flag keeps
  // leave from releasing it a second time; a load that fails before this point leaves the release
  // to leave.
  if (heldRef_) {
    look->releaseTextures(dictionary);
    heldRef_ = false;
  }
  if (model.loadShadowBody(*c.callbacks, kShadowBody) != 0) return 1;
  c.loadingScreen.tick();

  mode_->setLevel(setup.level);
  if (mode_->load(*c.callbacks) != 0) return 1;
  if (c.audio->loadStadiumAudio(TrainingStadium(n), TrainingCourtType(n), 0, 0) != 0) return 1;
  // Voices repeat every four characters: character 6 gets voice 6 % 4 = 2.
  if (c.audio->director().addPlayerVoice(a->character % 4, a->sex == 1) != 0) return 1;
  c.loadingScreen.tick();

  World* world = c.stadium.world();
  setupPhysics(c, world, c.stadium.collisionWorld());
  placeCamera(c, world);
  for (PhysicsBody* body : std::initializer_list<PhysicsBody*>{&c.worldCollider, &c.atomicsCollider, &c.planeCollider})
    if (c.physics.addBody(body) != 0) return 1;

  // The racket here and the trainee's body below lose their render and collision flags;
  // TrainingState::render draws both by calls of its own.
  racket.model.clearAtomicFlags(kHiddenFromWorld);
  c.afterImages[0].bind(racket.model);
  model.addToWorld(world);
  if (AtomicGroup* body = model.body()) {
    std::uint8_t bits = kHiddenFromWorld;
    ForEachAtomic(body, ClearAtomicFlagCallback, &bits);
  }
  if (model.setup(&c.animations) != 0) return 1;
  for (int s = 0; s < kMatchRackets; ++s) model.setRacketSlot(s, &racket);
  model.selectRacket(0, true);
  racket.model.setRenderCallback(nullptr);

  PlayerModel* casters[1] = {&model};
  // With the switch off nothing is registered and the load goes on; with it on, a negative result
  // fails the load.
  if (BuildSwitchOn(kSwitchObjectShadows) && RegisterPlayerShadows(c.playerShadows, c.stadium, casters, 1) < 0)
    return 1;
  c.playerShadows.setFilter(0, 0);

  Frame* eye = GetCameraFrame(c.camera->camera());
  Light* sun = FindDirectionalLight(world);
  // A world without a directional light uses the camera's frame in place of the light's.
  c.environmentMaps.setFrames(eye, sun != nullptr ? GetLightFrame(sun) : eye);
  c.environmentMaps.bindWorld(world);
  c.loadingScreen.tick();
  return 0;
}

// Whatever stands in the stadium's world, the trainee, the racket and the camera, is taken out
// before the stadium is unloaded.
int TrainingLoadState::leave(GameContext* ctx) {
  GameContext& c = *ctx;
  // Every release here does nothing for what the load did not make.
  c.screenFade.release();
  c.environmentMaps.release();
  c.propShadows.clearCasters();
  c.playerShadows.clearCasters();
  c.blobShadows.clearCasters();
  c.audio->director().unloadStadiumAudio();
  if (mode_ != nullptr) mode_->unload();
  PlayerModel& model = c.lowDetailModels[0];
  model.removeFromWorld();
  model.destroy();
  c.rackets[0].model.removeFromWorld();
  c.rackets[0].model.destroy();
  c.afterImages[0].bind(static_cast<AtomicGroup*>(nullptr));
  c.physics.clearBodies();
  takeCameraBack(c);
  c.stadium.unload();
  // Still set only when the load ended before it released the reference itself.
  if (heldRef_ && c.trainingSetup.appearance != nullptr)
    c.trainingSetup.appearance->releaseTextures(GetCurrentTextureDictionary());
  heldRef_ = false;
  // A later training starts again from the fade.
  phase_ = kFading;
  mode_ = nullptr;
  return 0;
}

// --- the play -------------------------------------------------------------------------------------

int TrainingState::audioSteps(float& stored, float dt, float period) {
  stored += dt;
  // At most one step a call, with the rest carried over. With a period of 0.02 and frames of 0.016
  // the first call stores 0.016 and gives 0; the second reaches 0.032, gives 1 and keeps 0.012.
  if (stored <= period) return 0;
  stored -= period;
  return 1;
}

int TrainingState::stepAudio(GameContext& ctx, float dt, float period) {
  const int updates = audioSteps(audioTime_, dt, period);
  if (updates != 0) ctx.audio->update();
  return updates;
}

int TrainingState::enter(GameContext* ctx) {
  GameContext& c = *ctx;
  mode_ = TrainingOf(c);
  if (mode_ == nullptr || c.trainingSetup.attributes == nullptr) return 1;
  // The trainee and the training record into the replay buffer like a match.
  if (c.replay.allocate(kReplayBytes) != 0) return 1;
  TennisPlayer& player = c.players[0];
  if (player.initForMatch(&c.lowDetailAdapters[0], c.trainingSetup.attributes, &c.replay, &c.matchAudio) != 0) return 1;
  player.setIndex(0);
  PlayerControls* mapper = c.portInputs.mapper(c.trainingSetup.port);
  // A port without a mapper plays with noInput_, so the mode is always given controls to read.
  controls_ = mapper != nullptr ? static_cast<PlayerControls*>(mapper) : &noInput_;

  c.matchAudio.start(&c.stadium, c.audio, &c.igMenu, &c.matchSetup, c.camera);
  c.audio->director().startAmbience();
  mode_->setListener(&c.matchAudio);
  c.playEffects.bind(&c.footprints, &c.dust, &c.ballMarks, &c.sprites, &c.screenFade);
  c.playShell.bind(&c.portInputs);
  TrainingScene scene;
  scene.blobShadows = &c.blobShadows;
  scene.propShadows = &c.propShadows;
  scene.dust = &c.dust;
  scene.sprites = &c.sprites;
  // The training's own rules come first; the context's stand in when none are set.
  if (mode_->setUp(c.trainingSetup.rules != nullptr ? c.trainingSetup.rules : &c.rules, &c.stadium, c.camera,
                   &c.tvCamera, &c.physics, &c.playShell, &c.playEffects, &c.replay, scene) != 0)
    return 1;
  if (mode_->addTrainee(&player, controls_) != 0) return 1;
  // Both entries get the adapter of the one model the load built.
  mode_->setPlayerModel(0, 0, &c.lowDetailAdapters[0]);
  mode_->setPlayerModel(0, 1, &c.lowDetailAdapters[0]);
  if (mode_->start(0) != 0) return 1;
  if (BuildSwitchOn(kSwitchStadiumShadows)) c.stadium.renderShadowTextures();
  DepthSortedDrawList::setupWorld(100, c.stadium.world(), IsDepthSortedAtomic);
  c.audio->setListenerSide(true);
  audioTime_ = 0;
  c.screenFade.create(c.camera->camera());
  c.portInputs.setMode(1);
  trainingOver_ = 0;
  return 0;
}

int TrainingState::update(GameContext* ctx, StateMachine* machine) {
  GameContext& c = *ctx;
  const float dt = MatchState::cappedFrame(c.callbacks->frameTime());
  // Once the training is over only the fade advances; the pop waits until it is neither running
  // nor armed.
  if (trainingOver_) {
    c.screenFade.setStep(dt);
    if (!c.screenFade.isFading() && !c.screenFade.isArmed()) machine->requestPop();
    return 0;
  }
  c.igMenu.advanceClock(dt);
  // The result is stored now because leave drops the mode. The rest of this update still runs
  // once; from the next one on, the branch above takes over.
  if (!mode_->isRunning()) {
    c.trainingSetup.setPassed(mode_->isPassed() != 0 ? 1 : 0);
    c.trainingSetup.setScore(mode_->score());
    trainingOver_ = 1;
    c.screenFade.start(kFadeSpeed);
    c.screenFade.capture();
    c.loadingScreen.resetDots();
  }
  c.portInputs.readAll(int(dt * 1000.0f));
  c.stadium.update(dt);
  // Training runs on the frame time, once a frame.
  mode_->update(dt);
  c.matchAudio.update(dt);
  c.afterImages[0].setStep(dt);
  // The shadow textures are made here, before render opens the camera and draws the shadows into
  // the scene.
  c.playerShadows.renderTexture(c.camera->camera(), true);
  c.propShadows.renderTexture(c.camera->camera());
  c.screenFade.setStep(dt);
  stepAudio(c, dt, kAudioPeriod);
  return 0;
}

int TrainingState::render(GameContext* ctx) {
  GameContext& c = *ctx;
  CameraHandle& camera = c.camera->handle();
  const RGBA black{0, 0, 0, 255};
  // After the end the scene is no longer drawn, only the closing frame.
  if (trainingOver_) {
    RenderPlayOverFrame(c);
    return 0;
  }
  c.frameCounter.latch(*c.callbacks);
  c.afterImages[0].setEnabled(ShowsAfterImage(c.players[0].currentAnimation()));
  c.screenFade.capture();
  camera.clear(&black, 2);
  if (camera.beginUpdate()) {
    c.environmentMaps.update();
    mode_->orientBalls();
    // The stadium comes first, then the shadows that lie on it, then trainee, racket and
    // after-image, and the overlays last, on top of them.
    c.stadium.render();
    c.blobShadows.render();
    c.playerShadows.render();
    c.propShadows.render();
    PlayerModel& model = c.lowDetailModels[0];
    model.render(false);
    c.rackets[0].model.render(false, false);
    c.afterImages[0].render();
    DrawPlayOverlays(c, false, *mode_);
    camera.endUpdate();
  }
  PresentPlayFrame(c);
  return 0;
}

int TrainingState::leave(GameContext* ctx) {
  GameContext& c = *ctx;
  c.screenFade.release();
  c.audio->stopMusic();
  c.audio->director().stopAmbience();
  // A training that ended by itself is no longer running and needs no stop; this is for a state
  // left in mid-play. The mode is null when enter found none.
  if (mode_ != nullptr && mode_->isRunning()) mode_->stop(0);
  // Freed after the mode has stopped, since the mode was given this buffer in enter.
  c.replay.freeBuffer();
  controls_ = nullptr;
  mode_ = nullptr;
  return 0;
}
