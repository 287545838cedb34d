/*
 * Runs the menus as one state of the machine, from loading them to handing over to a match or
 * training and taking control back. start() builds the cameras, the players and the front-end
 * root; update() feeds input to that root, and render() draws it pass by pass. The passes share
 * globals: pages leave a viewport and preview registrations that later passes read, so their order
 * matters. A start unloads the menus, and finding them unloaded is what makes update() load them
 * again.
 */
#include "app/states/front_end_state.h"

#include <cmath>

#include "app/framework/app_framework.h"
#include "app/framework/system_setup.h"
#include "app/game_context.h"
#include "app/states/match_load_state.h"
#include "app/states/training_states.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "frontend/menu_input.h"
#include "frontend/root/menu_globals.h"
#include "frontend/setup/player_preview_box.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "handles/view_camera.h"
#include "sound/audio_facade.h"
#include "ui/menu_camera.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_widget.h"

namespace {

FrontEndState g_frontEndState;

constexpr ui::IntRect kWholeScreen{0, 0, 640, 480};
// Counts down to the next frame that runs the sound library.
int g_soundCountdown = FrontEndState::kSoundEvery;

RasterRect ToRasterRect(const ui::IntRect& r) { return RasterRect{r.x, r.y, r.width, r.height}; }

// One camera pass: the draw between the camera's begin and end.
template <typename F>
void InCamera(Camera* camera, F draw) {
  // A missing camera or a failed begin skips the draw; the end call runs only after a begin that
  // worked.
  if (camera == nullptr || BeginCameraUpdate(camera) == nullptr) return;
  draw();
  EndCameraUpdate(camera);
}

}  // namespace

FrontEndState& GetFrontEndState() { return g_frontEndState; }

FrontEndState::FrontEndState() : matchState_(&GetMatchLoadState()), trainingState_(&GetTrainingLoadState()) {}

FrontEndState::~FrontEndState() {
  subCamera_.destroy();
  overlayCamera_.destroy();
  logo_.release();
}

int FrontEndState::showLogo(GameContext& ctx) {
  // As the boot shows its pictures: drawn once over the whole camera and shown.
  std::string folder;
  if (ctx.callbacks->dataPath(folder, "effects\\textures\\") != 0) return -1;
  SetImagePath(folder.c_str());
  if (logo_.read("zevalogo", nullptr) != 0) return -1;
  Raster* target = ctx.camera->raster();
  // Without either raster nothing is drawn, yet the result is still 0; -1 stands for a folder or
  // picture that could not be had.
  if (target != nullptr && logo_.raster() != nullptr) {
    const RasterRect whole{0, 0, ctx.setup->width(), ctx.setup->height()};
    PushRasterContext(target);
    RenderRasterScaled(logo_.raster(), &whole);
    PopRasterContext();
    ShowRaster(target, ctx.setup->setupWindow(), 1);
  }
  logo_.release();
  return 0;
}

int FrontEndState::enter(GameContext* ctx) {
  // A state that failed to enter is never left: what it made goes now, while
  // the engine that made it still runs.
  const int r = start(ctx);
  if (r != 0) leave(ctx);
  return r;
}

int FrontEndState::start(GameContext* ctx) {
  // The clock starts before any loading, so the time spent loading counts toward the hold checked
  // at the end.
  const std::uint32_t t0 = timeGetTime();
  ResetMenuGlobals();

  // The backdrop's perspective camera on the view camera's rasters.
  if (menuCamera_.create() < 0) return 1;
  Camera* view = ctx->camera->camera();
  if (view != nullptr) {
    // The rasters are borrowed from the view camera, so leave() unhooks them before it destroys
    // this camera.
    SetCameraFrameBuffer(menuCamera_.camera(), view->frameBuffer);
    SetCameraZBuffer(menuCamera_.camera(), view->zBuffer);
  }
  menuCamera_.setFarClip(2000.0f);
  // The tangent of 15 degrees is about 0.268, which makes the view window 0.268 by 0.201 and keeps
  // the 4:3 shape of 640 by 480.
  const float t = std::tan(15.0f * 3.14159265f / 180.0f);
  const Vec2 window{t, 0.75f * t};
  SetCameraViewWindow(menuCamera_.camera(), &window);
  sharedMenuCamera = menuCamera_.camera();
  // leave() releases the in-game menu's camera, so each entry asks for a new init at its first
  // start.
  igMenuNeedsInit_ = true;

  if (ctx->playerLoader.loadAll(*ctx->callbacks, &ctx->animations, &ctx->loadingScreen) != 0) return 1;
  // A missing logo only leaves the last picture up.
  showLogo(*ctx);
  if (ctx->frontEnd.load(*ctx->callbacks) != 0) return 1;
  if (ctx->frontEnd.init(&ctx->portInputs, ctx->camera) != 0) return 1;

  ui::SetupMenuCamera(view);
  ui::previewViewport = kWholeScreen;
  if (const int r = subCamera_.create(*ctx->camera, RasterRect{0, 70, 640, 285}); r != 0) return r;
  if (const int r = overlayCamera_.create(*ctx->camera); r != 0) return r;
  if (World* world = ctx->frontEnd.scene().world()) {
    subCamera_.addToWorld(world);
    overlayCamera_.addToWorld(world);
  }

  if (view != nullptr) SetCameraProjection(view, kCameraPerspective);
  returning_ = 0;
  ctx->portSelector.reset();
  if (ctx->audio != nullptr) ctx->audio->playMusic(kMenuTrack, true);
  ctx->loadingScreen.setVisible(true);

  // The logo stays at least its hold, however fast the menus loaded.
  for (;;) {
    const std::uint32_t now = timeGetTime();
    // If 1800 ms have gone by, the remaining 700 ms pass in sleeps of 50 ms. A clock below t0
    // means the millisecond counter wrapped, and the wait then simply ends.
    if (now < t0 || now - t0 >= kLogoHoldMs) break;
    Sleep(kWaitSleepMs);
  }
  return 0;
}

int FrontEndState::startPlay(GameContext& ctx, StateMachine& machine) {
  ctx.frontEnd.unload();
  if (ctx.igMenu.load(ctx.callbacks) != 0) return 1;
  if (igMenuNeedsInit_) {
    if (ctx.igMenu.init(ctx.camera->camera()) != 0) return 1;
    igMenuNeedsInit_ = false;
  }
  if (Camera* view = ctx.camera->camera()) SetCameraProjection(view, kCameraPerspective);
  // Makes the next update() skip updateTree(), since the menus are unloaded by then.
  returning_ = 1;
  if (ctx.audio != nullptr) ctx.audio->stopMusic();

  const bool training = startRequest.training != 0;
  GameState* next = training ? trainingState_ : matchState_;
  if (next != nullptr) {
    // The play state releases these references when it is done.
    TextureDictionary* dictionary = GetCurrentTextureDictionary();
    // The references must be taken before playerLoader.unloadAll() below, so that the textures
    // stay held until the play side releases them.
    if (training) {
      if (ctx.trainingSetup.appearance != nullptr) ctx.trainingSetup.appearance->addRefTextures(dictionary);
    } else {
      // Slots without an appearance are skipped. MatchLoadState::enter() applies the same test, so
      // it records the references added here.
      for (int slot = 0; slot < ctx.matchSetup.usedSlots(); ++slot)
        if (PlayerAppearance* a = ctx.matchSetup.getAppearance(slot)) a->addRefTextures(dictionary);
    }
    machine.requestPush(next);
  }
  // Without a play state to go to, the menus come back at once, as after a
  // match that ended in its first frame.
  ctx.playerLoader.unloadAll();
  return 0;
}

int FrontEndState::update(GameContext* ctx, StateMachine* machine) {
  if (returning_ == 1) {
    returning_ = 0;
  } else {
    ctx->frontEnd.updateTree();
  }

  if (!ctx->frontEnd.isLoaded()) {
    ctx->loadingScreen.tick();
    // The in-game menu goes before the players and pages load, the reverse of the swap in
    // startPlay(). This frame then returns before any input or start request is handled.
    ctx->igMenu.unload();
    if (ctx->playerLoader.loadAll(*ctx->callbacks, &ctx->animations, &ctx->loadingScreen) != 0) return 1;
    if (ctx->frontEnd.load(*ctx->callbacks) != 0) return 1;
    if (careerMusicPending == 0 && ctx->audio != nullptr) ctx->audio->playMusic(kMenuTrack, true);
    skipRender_ = true;
    return 0;
  }

  float dt = ctx->callbacks->frameTime();
  // A stall of 0.5 s counts as 0.04 s, so one slow frame cannot make the menu clocks jump.
  if (dt > kLongestFrame) dt = kLongestFrame;
  const int ms = static_cast<int>(dt * 1000.0f);
  // From 3 the count reaches 0 on the third frame and starts over. Reload frames return earlier
  // and are not counted.
  if (--g_soundCountdown <= 0) {
    g_soundCountdown = kSoundEvery;
    if (ctx->audio != nullptr) ctx->audio->update();
  }
  ctx->portInputs.setMode(0);
  // The ports are read first, then the menu inputs are updated, and only then do the pages get the
  // first input, so they act on this frame's state.
  ctx->portInputs.readAll(ms);
  ctx->portSelector.update(dt);
  ctx->frontEnd.advanceClock(dt);
  for (MenuInput& input : menuInputs) input.update(dt);
  ctx->frontEnd.dispatchInput(menuInputs[0]);

  // Checked after the dispatch, so a start posted by a page is acted on in the same frame.
  if (startRequest.take()) {
    if (startPlay(*ctx, *machine) != 0) return 1;
  }
  if (quitFlag != 0) machine->requestPop();
  return 0;
}

// Renders the requested player pictures into the shared match rasters, two slots for singles and
// four otherwise. One call answers the request: it is marked done even when slots were skipped for
// want of a raster, a record or a model.
void FrontEndState::renderPreviews(GameContext& ctx) {
  if (previewRequest.pending == 0) return;
  const bool singles = previewRequest.singles != 0;
  PlayerPreview& preview = ctx.playerPreview;
  for (int slot = 0; slot < (singles ? 2 : 4); ++slot) {
    const int raster = PreviewRasterForSlot(singles, slot);
    Raster* target = raster >= 0 ? matchPlayerRasters[static_cast<std::size_t>(raster)] : nullptr;
    const PlayerAttributes* attributes = ctx.matchSetup.getAttributes(slot);
    const PlayerAppearance* appearance = ctx.matchSetup.getAppearance(slot);
    if (target == nullptr || attributes == nullptr || appearance == nullptr) continue;
    PlayerModel* model = ctx.playerLoader.modelForAppearance(appearance, attributes->character, 0);
    if (model == nullptr) continue;
    preview.setTargetRaster(target);
    preview.renderModel(*model, 0, false);
  }
  preview.setTargetRaster(nullptr);
  previewRequest.pending = 0;
  previewRequest.done = 1;
}

// The result is 0 whether or not anything was drawn; drew_ tells the two apart, and each early
// exit leaves it false.
int FrontEndState::render(GameContext* ctx) {
  drew_ = false;
  if (skipRender_) {
    skipRender_ = false;
    return 0;
  }
  if (!ctx->frontEnd.isLoaded()) return 0;
  Camera* view = ctx->camera->camera();
  if (view == nullptr) return 0;
  FrontEndMenu& root = ctx->frontEnd;

  ctx->frameCounter.latch(*ctx->callbacks);
  // The whole frame is cleared, so nothing of the last one shows where the
  // backdrop leaves gaps.
  const RGBA black{0, 0, 0, 255};
  ctx->camera->handle().clear(&black, 3);
  // Entry and startPlay() leave the view in perspective, so the menu set-up is applied again here
  // before the 2D passes.
  if (returning_ == 0 && view->projection != kCameraParallel) ui::SetupMenuCamera(view);
  // Cleared to -1 each frame, so that only previews registered by this frame's drawing are used
  // below.
  previewRegistrationA = -1;
  previewRegistrationB = -1;

  // backdrop, in the state's own camera
  ui::IntRect saved = ui::previewViewport;
  ui::previewViewport = kWholeScreen;
  InCamera(menuCamera_.camera(), [&] { root.drawBackdropTree(); });
  ui::previewViewport = saved;

  // main 2D pass; the blend states go back to their usual pair after it
  ui::previewViewport = kWholeScreen;
  InCamera(view, [&] {
    root.drawTree();
    SetRenderState(kRenderStateDestBlend, RenderStateValue(6));
    SetRenderState(kRenderStateSrcBlend, RenderStateValue(5));
  });

  // 3D preview, in the window the pages left
  subCamera_.setViewport(ToRasterRect(ui::previewViewport));
  InCamera(subCamera_.camera(), [&] { root.drawPreviewTree(); });

  // model pass, once for each registration
  const std::int32_t a = previewRegistrationA, b = previewRegistrationB;
  // The globals were copied to a and b because each model pass may see just one of them: the first
  // runs with B at -1, the second with A at -1. For a selector without a registration the overlay
  // camera keeps its earlier viewport, and the pass still runs.
  if (const PlayerPreviewBox::Registration* r = PlayerPreviewBox::forSelectorA(a)) {
    overlayCamera_.setPreviewLayout(a);
    overlayCamera_.setViewport(ToRasterRect(r->viewport), r->framing);
  }
  previewRegistrationB = -1;
  InCamera(overlayCamera_.camera(), [&] { root.drawModelTree(); });
  if (const PlayerPreviewBox::Registration* r = PlayerPreviewBox::forSelectorB(b))
    overlayCamera_.setViewport(ToRasterRect(r->viewport), r->framing);
  previewRegistrationA = -1;
  previewRegistrationB = b;
  InCamera(overlayCamera_.camera(), [&] { root.drawModelTree(); });

  // overlay
  saved = ui::previewViewport;
  ui::previewViewport = kWholeScreen;
  InCamera(view, [&] { root.drawOverlayTree(); });
  ui::previewViewport = saved;

  renderPreviews(*ctx);
  CommitMenuState();
  ctx->camera->present(ctx->setup->isFullScreen() ? 1 : 0);
  ctx->frameCounter.countFrame();
  drew_ = true;
  return 0;
}

// Also runs after a start() that failed halfway, so nothing here may assume that a camera or the
// world exists. The cameras leave the world before the front end is unloaded.
int FrontEndState::leave(GameContext* ctx) {
  if (World* world = ctx->frontEnd.scene().world()) {
    subCamera_.removeFromWorld(world);
    overlayCamera_.removeFromWorld(world);
  }
  subCamera_.detach();
  overlayCamera_.detach();
  ctx->frontEnd.unload();
  ctx->frontEnd.leave();
  ctx->igMenu.unload();
  ctx->igMenu.releaseCamera();
  ctx->playerLoader.unloadAll();
  subCamera_.destroy();
  overlayCamera_.destroy();
  if (Camera* c = menuCamera_.camera()) {
    SetCameraFrameBuffer(c, nullptr);
    SetCameraZBuffer(c, nullptr);
  }
  menuCamera_.destroy();
  sharedMenuCamera = nullptr;
  return 0;
}
