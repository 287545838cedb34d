/*
 * Loads what the game needs before its first menu, in three steps with a picture shown at the
 * start of each, then pushes the next state. update sends the number of each step as an event and
 * holds between steps; loadStep turns a step number into its loading function. The loaders fill
 * the GameContext, whose parts loadThird also publishes as shared pointers and connects to each
 * other, so the context has to stay in place while they are used. leave unbinds and releases,
 * after a finished boot or a failed one.
 */
#include "app/states/boot_state.h"

#include <algorithm>
#include <cstdio>

#include "app/framework/app_framework.h"
#include "app/game_context.h"
#include "app/states/front_end_state.h"
#include "app/storage/storage_device.h"
#include "engine/core/frame/raster.h"
#include "engine/core/image/image.h"
#include "frontend/menu_input.h"
#include "frontend/shared_records.h"
#include "game/sim/player_attributes.h"
#include "handles/view_camera.h"
#include "ui/menu_globals.h"

namespace {

BootState g_bootState;
// Null means no handover; update then uses followingState.
GameState* g_handover = nullptr;

constexpr const char* kTextTableName = "res";
constexpr const char* kPlayAnimations = "anims1";

}  // namespace

BootState& GetBootState() { return g_bootState; }

// followingSet_ tells a following state set to null from none set at all: with the first nothing
// is pushed, with the second the front end follows.
GameState* BootState::followingState() const { return followingSet_ ? following_ : &GetFrontEndState(); }
void SetBootHandover(GameState* state) { g_handover = state; }
GameState* BootHandover() { return g_handover; }

const std::vector<std::string>& RequiredBootFiles() {
  // Built and sorted on the first call; later calls return the same list.
  static const std::vector<std::string> files = [] {
    std::vector<std::string> f;
    f.push_back(std::string("anim\\") + kPlayAnimations + ".anl");
    f.push_back("stadium\\sky.dff");
    // The court effects' pictures blend by their alpha, so they are DDS files.
    for (const char* effect : {"rfoot", "lfoot", "pball", "dust"})
      f.push_back(std::string("effects\\textures\\") + effect + ".dds");
    for (int i = 0; i < 8; ++i) f.push_back("effects\\textures\\plop0" + std::to_string(i) + ".dds");
    for (const char* blob : {"circle", "square"}) f.push_back(std::string("effects\\textures\\") + blob + ".dds");
    for (const char* picture : kBootPictures) f.push_back(std::string("effects\\textures\\") + picture + ".bmp");
    for (const char* picture : {"loading", "punktum"})
      f.push_back(std::string("effects\\textures\\") + picture + ".bmp");
    f.push_back("effects\\textures\\splash.dds");
    for (int n = 1; n <= BootState::kMaxNormalFonts; ++n) f.push_back("menu\\FONT" + std::to_string(n) + ".ff");
    f.push_back("menu\\FONT" + std::to_string(BootState::kLargeFontNumber) + ".ff");
    // Every font has at least its first page.
    for (int n = 1; n <= BootState::kMaxNormalFonts; ++n) f.push_back("menu\\FONT" + std::to_string(n) + "_1.dds");
    f.push_back("menu\\FONT" + std::to_string(BootState::kLargeFontNumber) + "_1.dds");
    f.push_back(std::string("menu\\") + kTextTableName + ".ffn");
    std::sort(f.begin(), f.end());
    return f;
  }();
  return files;
}

int BootState::enter(GameContext*) {
  step_ = 0;
  stepDone_ = false;
  // Below zero means no hold is running.
  waitLeft_ = -1.0f;
  return 0;
}

// Each call does one thing: start the hold, wait, load one step, hand over or leave. A step that
// fails gives 1, and step_ stays where it is.
int BootState::update(GameContext* ctx, StateMachine* machine) {
  const float dt = ctx->callbacks->frameTime();
  // dt now covers the call that loaded, so a slow load uses up the hold. Were the hold 2 s, a
  // frame of 0.5 s would leave 1.5 s to wait, while one of 3 s would leave waitLeft_ at or below
  // zero and the next step could start at once.
  if (stepDone_) {
    // The frame that loaded counts towards the hold.
    if (dt < kHoldSeconds) waitLeft_ = kHoldSeconds - dt;
    stepDone_ = false;
    return 0;
  }
  if (waitLeft_ > 0.0f) {
    Sleep(kWaitSleepMs);
    waitLeft_ -= dt;
    return 0;
  }
  if (step_ < kLoadSteps) {
    if (machine->sendEvent(step_) != 0) return 1;
    ++step_;
    stepDone_ = true;
    return 0;
  }
  // Reached once the hold of the last step is over as well. Raising step_ past kLoadSteps makes
  // sure the push is requested once.
  if (step_ == kLoadSteps) {
    // A developer build hands over to its quick start in place of the front end.
    if (GameState* next = g_handover != nullptr ? g_handover : followingState()) machine->requestPush(next);
    step_ = kLoadSteps + 1;
    stepDone_ = false;
    waitLeft_ = 0.0f;
    return 0;
  }
  // The handover is done by now, so the next time this state is updated it asks to be taken off
  // the stack.
  machine->requestPop();
  return 0;
}

// Draws the picture over the whole screen and shows it before the loading of the step starts, so
// it can stand while that runs. The loaders ignore the result: a missing picture does not stop the
// boot.
int BootState::showLogo(GameContext* ctx, const char* name) {
  std::string folder;
  if (ctx->callbacks->dataPath(folder, "effects\\textures\\") != 0) return -1;
  SetImagePath(folder.c_str());
  if (picture_.read(name, nullptr) != 0) return -1;
  Raster* target = ctx->camera->raster();
  if (target != nullptr && picture_.raster() != nullptr) {
    const RasterRect whole{0, 0, ctx->setup->width(), ctx->setup->height()};
    // Makes the camera's raster the drawing target; the matching pop ends that before the raster
    // is shown.
    PushRasterContext(target);
    RenderRasterScaled(picture_.raster(), &whole);
    PopRasterContext();
    ShowRaster(target, ctx->setup->setupWindow(), 1);
  }
  picture_.release();
  return 0;
}

// Gives 1 in every case, so that a loader can report and stop in one return statement. The failure
// is marked when the callbacks are an AppFramework; with others the report is all.
int BootState::fail(GameContext& ctx, const std::string& what) {
  ctx.callbacks->report(kReportError, ("The game could not start: " + what).c_str());
  if (auto* app = dynamic_cast<AppFramework*>(ctx.callbacks)) app->markFailure();
  return 1;
}

int BootState::loadStep(GameContext* ctx, int step) {
  switch (step) {
    case 0: return loadFirst(*ctx);
    case 1: return loadSecond(*ctx);
    case 2: return loadThird(*ctx);
    default: return 1;
  }
}

// Stops at the first required load that fails; what is loaded by then is left for leave to
// release. The tests differ: some calls fail on any value but 0, others on negative values alone,
// so there a positive result passes.
int BootState::loadFirst(GameContext& ctx) {
  showLogo(&ctx, kBootPictures[0]);
  if (ctx.animations.loadGroupPacked(*ctx.callbacks, kPlayAnimations, AnimationSet::kGroupPlay) != 0)
    return fail(ctx, std::string("the animations \"anim\\") + kPlayAnimations + ".anl\" did not load");
  // The sky stays loaded from match to match.
  if (ctx.stadium.loadSky(*ctx.callbacks) < 0) return fail(ctx, "the sky \"stadium\\sky.dff\" did not load");
  // So do the crowd's pictures; a missing one only leaves its frame out.
  ctx.stadium.loadCrowdTextures(*ctx.callbacks);
  // The shadows' render targets, kept from match to match.
  if (ctx.playerShadows.create(128, 128) != 0 || ctx.propShadows.create(128, 128) != 0)
    return fail(ctx, "the textures of the players' and props' shadows could not be made");
  if (ctx.stadium.createShadowTextures(32, 32, 4) != 0)
    return fail(ctx, "the stadium's shadow textures could not be made");
  // Hidden until the front end (or a quick start) shows it.
  if (ctx.loadingScreen.load(*ctx.callbacks, ctx.camera) != 0)
    return fail(ctx, "the loading pictures \"effects\\textures\\loading\" and \"punktum\" did not load");
  ctx.loadingScreen.setVisible(false);
  if (ctx.matchAudio.load(*ctx.callbacks) < 0)
    return fail(ctx, "the splash picture \"effects\\textures\\splash\" did not load");
  return 0;
}

// Same pattern as loadFirst for the pictures of the court effects; here each of the four loads is
// required.
int BootState::loadSecond(GameContext& ctx) {
  showLogo(&ctx, kBootPictures[1]);
  if (ctx.ballMarks.load(*ctx.callbacks) < 0)
    return fail(ctx, "the ball marks' pictures \"effects\\textures\\plop00\" .. \"plop07\" did not load");
  if (ctx.dust.load(*ctx.callbacks) < 0) return fail(ctx, "the dust picture \"effects\\textures\\dust\" did not load");
  if (ctx.footprints.load(*ctx.callbacks) < 0)
    return fail(ctx, "the footprints' pictures \"rfoot\", \"lfoot\" and \"pball\" did not load");
  ctx.sprites.clear();
  if (ctx.blobShadows.load(*ctx.callbacks) < 0)
    return fail(ctx, "the blob shadows' pictures \"effects\\textures\\circle\" and \"square\" did not load");
  return 0;
}

// Order matters here: the text table decides how many fonts are loaded, the fonts then go to the
// renderer, and the options are reset before the saved settings are read over them.
int BootState::loadThird(GameContext& ctx) {
  showLogo(&ctx, kBootPictures[2]);

  if (ctx.textTable.load(*ctx.callbacks, kTextTableName) != 0)
    return fail(ctx, std::string("the text table \"menu\\") + kTextTableName + ".ffn\" did not load");
  // The table's largest font number is how many of the four normal fonts it
  // uses; any other number would index past them.
  const int n = ctx.textTable.largestFont();
  if (n < 1 || n > kMaxNormalFonts) {
    char text[160];
    std::snprintf(text, sizeof text, "the text table \"menu\\%s.ffn\" uses font %d; fonts 1 to %d exist",
                  kTextTableName, n, kMaxNormalFonts);
    return fail(ctx, text);
  }
  // Set before the fonts load, so leave knows how many to release. A table whose largest font is 3
  // loads FONT1 to FONT3 into places 0 to 2.
  fontCount_ = n;
  char fontName[16];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(fontName, sizeof fontName, "FONT%d", i);
    ctx.normalFonts[static_cast<std::size_t>(i - 1)].load(*ctx.callbacks, fontName, false);
  }
  std::snprintf(fontName, sizeof fontName, "FONT%d", kLargeFontNumber);
  ctx.largeFonts[0].load(*ctx.callbacks, fontName, true);
  ctx.textRenderer.setFonts(ctx.normalFonts.data(), ctx.largeFonts.data(), n);

  // The shared pointers, in one place, before anything reads them.
  ui::sharedTextRenderer = &ctx.textRenderer;
  ui::sharedTextTable = &ctx.textTable;
  sharedCallbacks = ctx.callbacks;
  ui::sharedDataPath = ctx.callbacks;
  sharedDefaultPlayer = &GetPredefinedPlayer(0);
  sharedSoundOptions = &ctx.soundOptions;
  sharedScreenOffset = &ctx.screenOffset;
  sharedMatchSetup = &ctx.matchSetup;
  sharedMatchSettings = &ctx.matchSettings;
  sharedSessionOptions = &ctx.sessionOptions;
  sharedTournamentDraw = &ctx.tournamentDraw;
  sharedPlayerModels = ctx.lowDetailModels.data();
  sharedRacketModels = ctx.rackets.data();
  sharedAnimationSet = &ctx.animations;
  sharedGameRules = &ctx.rules;
  sharedPlayerLoader = &ctx.playerLoader;
  sharedCareerProfile = &ctx.career;
  sharedTrainingSetup = &ctx.trainingSetup;
  sharedRankingList = &ctx.ranking;
  sharedResultSimulation = &ctx.resultSimulation;
  sharedSaveManager = &ctx.saves;
  sharedControlOptions = &ctx.controlOptions;
  sharedPortInputs = &ctx.portInputs;
  sharedPlayerPreview = &ctx.playerPreview;
  sharedMatchMode = &ctx.matchMode;
  sharedAudioFacade = ctx.audio;
  sharedLoadingScreen = &ctx.loadingScreen;
  ui::SetMenuAudio(ctx.audio);
  sharedStadiumLocks = &ctx.stadiumLocks;
  sharedArcadeSetup = &ctx.arcade;
  // The inputs get the selector's address here; the selector itself is bound to its PortInputs
  // further down in this function.
  for (MenuInput& input : menuInputs) input.bind(&ctx.portSelector, &menuInputLatches);
  // A missing backdrop only leaves the portraits plain.
  ctx.playerPreview.create(128, 128, *ctx.callbacks);

  ctx.matchSetup.reset();
  ctx.trainingSetup.reset();
  if (ctx.rankingNames.build(0) != 0) return fail(ctx, "the names of the ranked players could not be made");

  ctx.portSelector.bind(&ctx.portInputs);
  // Storage of another kind, or none, makes the cast give null and the device number 0.
  const auto* disk = dynamic_cast<const HardDiskStorage*>(ctx.storage);
  ctx.saves.bind(ctx.storage, disk != nullptr ? disk->deviceId() : 0);
  ctx.ranking.attach(&ctx.rankingNames, &ctx.resultSimulation);
  ctx.rules.reset();
  // The volumes are connected to the audio, and the sound options to the volumes, before the
  // options are reset.
  ctx.audioVolumes.bind(ctx.audio);
  ctx.soundOptions.audio = &ctx.audioVolumes;
  ctx.soundOptions.reset();
  ctx.screenOffset.reset();
  ctx.screenOffset.clearOffsets();
  ctx.controlOptions.bind(&ctx.ports, &ctx.portInputs);
  ctx.controlOptions.reset();
  ctx.stadiumLocks.reset();

  // The saved settings; what does not load whole is written again as the
  // defaults, and a storage that cannot open keeps the defaults unwritten.
  ctx.saves.loadSettingsAtBoot(ctx.rules, ctx.soundOptions, ctx.screenOffset, ctx.controlOptions, ctx.stadiumLocks);

  ctx.sessionOptions.bind(&ctx.rules, &ctx.portSelector);
  ctx.tournamentDraw.bind(&ctx.ranking);
  ctx.arcade.bind(&ctx.matchSettings, &ctx.arcadeServices);
  ctx.career.attach(&ctx.matchSettings, &ctx.tournamentDraw, &ctx.ranking, &ctx.saves);
  return 0;
}

int BootState::leave(GameContext* ctx) {
  // Every release here does nothing for what never loaded: the boot may have
  // stopped at any of its loads.
  ctx->tournamentDraw.unbind();
  ctx->arcade.bind(nullptr, nullptr);
  ctx->sessionOptions.unbind();
  ctx->screenOffset.clearDirty();
  // The sound options let go of the volumes first, then the volumes of the audio, the reverse of
  // loadThird.
  ctx->soundOptions.audio = nullptr;
  ctx->audioVolumes.bind(nullptr);
  ctx->ranking.clear();
  ctx->saves.bind(nullptr, 0);
  // With no source the selector reports all ports as disconnected, so the next findActive lets go
  // of a held port.
  ctx->portSelector.bind(nullptr);
  ui::SetMenuAudio(nullptr);
  for (int i = 0; i < fontCount_; ++i) ctx->normalFonts[static_cast<std::size_t>(i)].release();
  ctx->largeFonts[0].release();
  ctx->playerPreview.release();
  ctx->textRenderer.release();
  ctx->textTable.release();
  ctx->blobShadows.unload();
  ctx->stadium.releaseShadowTextures();
  ctx->propShadows.destroy();
  ctx->playerShadows.destroy();
  ctx->footprints.unload();
  ctx->dust.unload();
  ctx->ballMarks.unload();
  ctx->matchAudio.unload();
  ctx->stadium.unloadSky();
  ctx->stadium.releaseCrowdTextures();
  ctx->stadium.unload();
  ctx->animations.unloadGroup(AnimationSet::kGroupPlay);
  ctx->loadingScreen.release();
  // showLogo releases the picture after drawing; this covers one whose read failed.
  picture_.release();
  // A second leave without a new boot then releases no normal fonts.
  fontCount_ = 0;
  return 0;
}
