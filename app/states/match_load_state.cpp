/*
 * Runs the fade over the loading picture, loads what a match needs in one blocking step, pushes
 * the match state and releases everything once that state has popped. update() moves through three
 * phases, and render() draws only in the first. LoadState holds the shared steps: the fade, the
 * camera's move into the stadium's world and the physics set-up. load() stops at its first failure
 * and leaves what it made to leave(). heldRefs_ tracks the texture references taken before the
 * push, so that each is released once.
 */
#include "app/states/match_load_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/framework/app_callbacks.h"
#include "app/framework/system_setup.h"
#include "app/game_context.h"
#include "app/states/match_state.h"
#include "build_switches.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/image/texture.h"
#include "engine/plugins/random.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/player/wardrobe.h"
#include "game/scene/player_appearance.h"
#include "game/scene/shadow/shadow_loaders.h"
#include "game/scene/stadium/render_helpers.h"
#include "handles/handle_utils.h"
#include "handles/view_camera.h"
#include "sound/audio_facade.h"

namespace {

MatchLoadState g_matchLoadState;
std::uint32_t g_matchLoadClock = 0;

constexpr const char* kCeremonyAnimations = "anims2";
constexpr const char* kShadowBody = "males";
constexpr std::uint32_t kCrowdSeed = 0xdeadbabe;
// The seating of the set-up (0..100) as the share of seats filled.
constexpr float kSeatingScale = 0.00374995f;
// With these two bits cleared, an atomic stays in the world, but the world neither draws it nor
// tests it for collision.
constexpr std::uint8_t kHiddenFromWorld = kAtomicCollisionTest | kAtomicRender;

void ClearFlags(AtomicGroup* group, std::uint8_t bits) {
  if (group != nullptr) ForEachAtomic(group, ClearAtomicFlagCallback, &bits);
}

}  // namespace

MatchLoadState& GetMatchLoadState() { return g_matchLoadState; }

// The list is built once, on the first call. Sorting puts equal names side by side, which
// std::unique needs to drop the repeats.
const std::vector<std::string>& RequiredMatchFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> f;
    f.push_back(std::string("anim\\") + kCeremonyAnimations + ".anl");
    f.push_back("accessor\\ball.dff");
    char name[32];
    for (int n = 1; n <= kMatchRackets; ++n) {
      std::snprintf(name, sizeof name, "accessor\\rck%02d.dff", n);
      f.push_back(name);
    }
    f.push_back(std::string("player\\") + kShadowBody + ".dff");
    for (int body = 0; body < wardrobe::kBodyCount; ++body)
      for (const bool low : {true, false})
        f.push_back(std::string("player\\") + wardrobe::BodyName(body, low) + ".chr");
    for (int heads = 0; heads < wardrobe::kHeadSetCount; ++heads) {
      for (const bool low : {true, false})
        f.push_back(std::string("player\\") + wardrobe::HeadSetName(heads, low) + ".hds");
      if (const char* tail = wardrobe::PonytailName(heads)) f.push_back(std::string("player\\") + tail + ".dff");
    }
    std::sort(f.begin(), f.end());
    f.erase(std::unique(f.begin(), f.end()), f.end());
    return f;
  }();
  return files;
}
// Handed out by reference, so a caller can set it. The fade measures from its last value, however
// old, and the step cap absorbs the gap.
std::uint32_t& MatchLoadClock() { return g_matchLoadClock; }

// --- the fade, the loading picture and what both loads share ------------------------------

void LoadState::beginFade(GameContext& ctx) {
  phase_ = kFading;
  ctx.camera->setClipPlanes(10.0f, 1.0f);
  ctx.screenFade.create(ctx.camera->camera());
  ctx.screenFade.start(kFadeSpeed);
  ctx.screenFade.capture();
  ctx.loadingScreen.resetDots();
}

// Advances the fade by the time since lastClock, passed on in seconds: 16 ms becomes 0.016.
// Returns true once the fade is over, after releasing it.
bool LoadState::stepFade(GameContext& ctx, std::uint32_t& lastClock) {
  const std::uint32_t now = ctx.callbacks->clockMilliseconds();
  // Unsigned: a clock that went back gives a huge step, which the cap holds.
  std::uint32_t step = now - lastClock;
  if (step > kMaxStepMs) step = kMaxStepMs;
  // The true time is stored even when the step was capped, so the excess is dropped and not made
  // up later.
  lastClock = now;
  ctx.screenFade.setStep(float(step) * 0.001f);
  if (ctx.screenFade.isFading() || ctx.screenFade.isArmed()) return false;
  ctx.screenFade.release();
  return true;
}

// After the fade nothing more is drawn or presented here, so no frame of this state replaces the
// last picture during the load.
int LoadState::render(GameContext* ctx) {
  if (phase_ != kFading) return 0;
  const RGBA black{0, 0, 0, 255};
  CameraHandle& camera = ctx->camera->handle();
  camera.clear(&black, 3);
  if (camera.beginUpdate()) {
    ctx->loadingScreen.render();
    ctx->loadingScreen.renderDots(ctx->loadingScreen.dots());
    // Drawn last, so that the fade lies over both the picture and the dots.
    ctx->screenFade.render();
    camera.endUpdate();
  }
  ctx->camera->present(ctx->setup->isFullScreen() ? 1 : 0);
  return 0;
}

void LoadState::placeCamera(GameContext& ctx, World* world) {
  Camera* camera = ctx.camera->camera();
  BoundingBox box = world->box;
  const Vec3 centre{(box.max.x + box.min.x) * 0.5f, (box.max.y + box.min.y) * 0.5f, (box.max.z + box.min.z) * 0.5f};
  TranslateFrame(GetCameraFrame(camera), &centre, kCombineReplace);
  ctx.flyCamera.init(&ctx.camera->handle(), ctx.stadium.worldHandle(), nullptr, 0, 2.0f, 2.0f);
  // The camera leaves its earlier world before it joins the new one, which is remembered so that
  // takeCameraBack() removes it from that world alone.
  if (World* home = GetCameraWorld(camera)) RemoveCameraFromWorld(home, camera);
  AddCameraToWorld(world, camera);
  cameraWorld_ = world;
  const float dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
  const float radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
  // Twice the half diagonal is the whole diagonal, the farthest a point of the box can be from a
  // camera inside it: a box of 300 by 400 by 1200 gives 1300.
  ctx.camera->setClipPlanes(2.0f * radius, 50.0f);
  ctx.flyCamera.applyMotion(ctx.camera->handle(), ctx.stadium.worldHandle());
}

// Does nothing if placeCamera() never ran, or if the camera has moved to another world since.
void LoadState::takeCameraBack(GameContext& ctx) {
  if (cameraWorld_ == nullptr) return;
  Camera* camera = ctx.camera->camera();
  if (camera != nullptr && GetCameraWorld(camera) == cameraWorld_) RemoveCameraFromWorld(cameraWorld_, camera);
  cameraWorld_ = nullptr;
}

// Both colliders point at the same stadium collision, and the plane is the ground, facing up
// through height 0. The bodies are not added here; the caller does that afterwards.
void LoadState::setupPhysics(GameContext& ctx, World* world, World* collisionWorld) {
  ctx.physics.reset();
  ctx.stadiumCollision.setup(world, collisionWorld);
  ctx.worldCollider.stadium = &ctx.stadiumCollision;
  ctx.atomicsCollider.stadium = &ctx.stadiumCollision;
  ctx.planeCollider.plane.set(Vec3d{0, 1, 0}, 0.0);
}

// --- the match load ------------------------------------------------------------------------

int MatchLoadState::enter(GameContext* ctx) {
  beginFade(*ctx);
  // The front end (or a quick start) added a reference to each slot's
  // appearance textures before the push.
  heldRefs_ = 0;
  // Bit i stands for slot i, so appearances in slots 0 and 1 give 3.
  for (int i = 0; i < ctx->matchSetup.usedSlots(); ++i)
    if (ctx->matchSetup.getAppearance(i) != nullptr) heldRefs_ |= 1u << i;
  return 0;
}

int MatchLoadState::update(GameContext* ctx, StateMachine* machine) {
  switch (phase_) {
    case kFading:
      if (stepFade(*ctx, g_matchLoadClock)) phase_ = kLoading;
      return 0;
    case kLoading:
      // The clock keeps counting so that the next load's first step is short.
      g_matchLoadClock = ctx->callbacks->clockMilliseconds();
      if (machine->sendEvent(0) != 0) return 1;
      machine->requestPush(&GetMatchState());
      phase_ = kLoaded;
      return 0;
    // Reached when the pushed match state has popped and this state is updated again.
    default: machine->requestPop(); return 0;
  }
}

// The order is binding: the rackets come before the players that hold them, the players before the
// voices that read their attributes, and the stadium before the physics and the camera that use
// its world. Returns 1 at the first failure.
int MatchLoadState::load(GameContext* ctx, int) {
  GameContext& c = *ctx;
  MatchSetup& setup = c.matchSetup;
  const int slots = setup.usedSlots();
  c.loadingScreen.tick();
  c.playRecords.setTraining(false);
  c.igMenu.setRecords(&c.playRecords);

  // The ceremonies' animations: "already loaded" would mean a match that
  // was never released, so it is taken as it is.
  if (c.animations.loadGroupPacked(*c.callbacks, kCeremonyAnimations, AnimationSet::kGroupCeremony) < 0) return 1;
  c.loadingScreen.tick();

  const StadiumInfo* info = Stadium::info(setup.stadium);
  StadiumLoadParams params;
  params.doubles = setup.mode != 0 ? 1 : 0;
  params.menOnly = setup.allSexFlagSet() ? 1 : 0;
  params.courtType = setup.courtType;
  if (c.stadium.load(*c.callbacks, info, &params) != 0) return 1;
  c.loadingScreen.tick();
  if (BuildSwitchOn(kSwitchStadiumShadows)) c.stadium.renderShadowTextures();
  // Without a crowd style the set-up's seating decides: 100 gives a share of about 0.375, and 50
  // about 0.187. With a style the share is 1 whatever the seating.
  if (info == nullptr || info->crowdStyle == 0)
    c.stadium.setupCrowd(0, kCrowdSeed, setup.seating * kSeatingScale, 0.2f);
  else
    c.stadium.setupCrowd(1, kCrowdSeed, 1.0f, 1.0f);
  // Seeding from the clock after the crowd keeps the crowd's fixed seed from shaping the random
  // numbers of the match.
  SeedRandom(timeGetTime());

  char name[16];
  for (int i = 0; i < slots; ++i)
    for (int n = 1; n <= kMatchRackets; ++n) {
      // Slot i has the block of kMatchRackets entries that starts at i * kMatchRackets; the file
      // numbers count from 1, the entries from 0.
      std::snprintf(name, sizeof name, "rck%02d", n);
      if (LoadAccessoryModel(c.rackets[std::size_t(i * kMatchRackets + n - 1)], *c.callbacks, name, true) != 0)
        return 1;
    }
  c.loadingScreen.tick();

  if (loadPlayers(c, slots) != 0) return 1;
  c.loadingScreen.tick();

  if (c.matchMode.loadModels(*c.callbacks, &setup) != 0) return 1;

  // The umpire's voice and the crowd by the venue's class; every slot's voice.
  const int stadiumClass = info != nullptr ? info->stadiumClass : 0;
  // Class 3 with the flag set gives 2 * 3 + 1 = 7 as the third argument, while the last one is
  // capped at 2.
  if (c.audio->loadStadiumAudio(setup.stadium, setup.courtType,
                                2 * (stadiumClass % 4) + (setup.allSexFlagSet() ? 1 : 0),
                                stadiumClass > 2 ? 2 : stadiumClass) != 0)
    return 1;
  for (int i = 0; i < slots; ++i) {
    // Not null here: loadPlayers() has already refused a used slot without attributes.
    const PlayerAttributes* a = setup.getAttributes(i);
    if (c.audio->director().addPlayerVoice(a->character % 4, a->sex == 1) != 0) return 1;
  }

  World* world = c.stadium.world();
  setupPhysics(c, world, c.stadium.collisionWorld());
  placeCamera(c, world);
  for (PhysicsBody* body : std::initializer_list<PhysicsBody*>{&c.worldCollider, &c.atomicsCollider, &c.planeCollider})
    if (c.physics.addBody(body) != 0) return 1;

  for (int i = 0; i < slots; ++i) {
    for (int n = 0; n < kMatchRackets; ++n)
      c.rackets[std::size_t(i * kMatchRackets + n)].model.clearAtomicFlags(kHiddenFromWorld);
    // The after-images are bound to the slot's first racket, the one selectRacket(0, true) picks
    // below.
    c.afterImages[std::size_t(i)].bind(c.rackets[std::size_t(i * kMatchRackets)].model);
  }
  for (int i = 0; i < slots; ++i) {
    for (PlayerModel* m : {&c.lowDetailModels[std::size_t(i)], &c.highDetailModels[std::size_t(i)]}) {
      m->addToWorld(world);
      ClearFlags(m->body(), kHiddenFromWorld);
    }
    for (PlayerModel* m : {&c.lowDetailModels[std::size_t(i)], &c.highDetailModels[std::size_t(i)]}) {
      if (m->setup(&c.animations) != 0) return 1;
      for (int n = 0; n < kMatchRackets; ++n) m->setRacketSlot(n, &c.rackets[std::size_t(i * kMatchRackets + n)]);
      m->selectRacket(0, true);
    }
  }
  for (int i = 0; i < slots * kMatchRackets; ++i) c.rackets[std::size_t(i)].model.setRenderCallback(nullptr);

  PlayerModel* casters[GameContext::kPlayerSlots] = {};
  for (int i = 0; i < slots; ++i) casters[i] = &c.lowDetailModels[std::size_t(i)];
  if (BuildSwitchOn(kSwitchObjectShadows) && RegisterPlayerShadows(c.playerShadows, c.stadium, casters, slots) < 0)
    return 1;
  c.playerShadows.setFilter(0, 0);

  Frame* eye = GetCameraFrame(c.camera->camera());
  // If the world has no directional light, the camera's frame is used in its place.
  Light* sun = FindDirectionalLight(world);
  c.environmentMaps.setFrames(eye, sun != nullptr ? GetLightFrame(sun) : eye);
  c.environmentMaps.bindWorld(world);
  return 0;
}

// Builds both detail levels for each used slot. A slot without attributes or appearance fails the
// whole load.
int MatchLoadState::loadPlayers(GameContext& c, int slots) {
  MatchSetup& setup = c.matchSetup;
  TextureDictionary* dictionary = GetCurrentTextureDictionary();
  for (int i = 0; i < slots; ++i) {
    const PlayerAttributes* a = setup.getAttributes(i);
    const PlayerAppearance* look = setup.getAppearance(i);
    if (a == nullptr || look == nullptr) return 1;
    PlayerModel& low = c.lowDetailModels[std::size_t(i)];
    PlayerModel& high = c.highDetailModels[std::size_t(i)];
    for (const bool lowDetail : {true, false}) {
      PlayerModel& m = lowDetail ? low : high;
      if (m.buildFromFiles(*c.callbacks, look->bodyName(lowDetail), a->getBodyName(lowDetail ? 1 : 0), a->getHeadName(),
                           a->getHairPreset(), true) != 0)
        return 1;
      for (int n = 0; n < kMatchRackets; ++n) m.setRacketSlot(n, &c.rackets[std::size_t(i * kMatchRackets + n)]);
    }
    if (dictionary != nullptr) {
      look->applyTo(dictionary, &low);
      look->applyTo(dictionary, &high);
    }
    // Released only after applyTo(), since until then this reference may be all that keeps the
    // textures. Clearing the bit stops releaseTextureRefs() from releasing it a second time.
    if ((heldRefs_ & (1u << i)) != 0) {
      look->releaseTextures(dictionary);
      heldRefs_ &= ~(1u << i);
    }
    // The shadow body is loaded once, for the low model, and the high model shares it.
    if (low.loadShadowBody(*c.callbacks, kShadowBody) != 0 || high.setSharedShadowBody(low.shadowBody()) != 0) return 1;
  }
  return 0;
}

// Covers the slots that a failed load did not reach; after a full load no bit is left.
void MatchLoadState::releaseTextureRefs(GameContext& ctx) {
  for (int i = 0; i < GameContext::kPlayerSlots; ++i)
    if ((heldRefs_ & (1u << i)) != 0)
      if (const PlayerAppearance* look = ctx.matchSetup.getAppearance(i))
        look->releaseTextures(GetCurrentTextureDictionary());
  heldRefs_ = 0;
}

int MatchLoadState::leave(GameContext* ctx) {
  GameContext& c = *ctx;
  // Every release here does nothing for what the load did not make.
  c.screenFade.release();
  c.environmentMaps.release();
  // The casters are dropped before the models they refer to are destroyed below.
  c.playerShadows.clearCasters();
  c.blobShadows.clearCasters();
  c.audio->director().unloadStadiumAudio();
  c.matchMode.unload();
  for (int i = 0; i < GameContext::kPlayerSlots; ++i) {
    // The high model goes first because it shares the low model's shadow body.
    for (PlayerModel* m : {&c.highDetailModels[std::size_t(i)], &c.lowDetailModels[std::size_t(i)]}) {
      m->removeFromWorld();
      m->destroy();
    }
    for (int n = 0; n < kMatchRackets; ++n) {
      ModelHolder& r = c.rackets[std::size_t(i * kMatchRackets + n)];
      r.model.removeFromWorld();
      r.model.destroy();
    }
    c.afterImages[std::size_t(i)].bind(nullptr);
  }
  c.physics.clearBodies();
  // The camera must be out of the stadium's world before the next step unloads that world.
  takeCameraBack(c);
  c.stadium.unload();
  c.animations.unloadGroup(AnimationSet::kGroupCeremony);
  releaseTextureRefs(c);
  phase_ = kFading;
  return 0;
}
