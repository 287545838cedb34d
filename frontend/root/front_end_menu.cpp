/*
 * Owns the data the menus share and moves it through init(), load(), unload() and leave(). load()
 * can follow unload() repeatedly, with loaded_ making a second load a no-op and a failed one
 * undone by unload(). The models and rasters are globals that other screens read, filled and
 * emptied here. attachedWorld_ records which world the camera has been added to, so that it is
 * added once and removed before the scene goes.
 */
#include "frontend/root/front_end_menu.h"

#include <cstdio>

#include "engine/core/frame/raster.h"
#include "engine/core/image/texture.h"
#include "frontend/root/menu_globals.h"
#include "frontend/shared_records.h"
#include "game/scene/camera/player_preview.h"
#include "game/scene/player/player_loader.h"
#include "game/scene/screen/loading_screen.h"
#include "game/sim/player_attributes.h"
#include "handles/view_camera.h"
#include "sound/audio_facade.h"
#include "ui/easing.h"
#include "ui/models/shared_models.h"

std::array<ui::ModelSlot, kStadiumModelCount> stadiumModels;
std::array<ui::ModelSlot, kTrophyModelCount> trophyModels;
std::array<Raster*, kPortraitCount> portraitRasters{};
std::array<Raster*, kMatchPlayerRasterCount> matchPlayerRasters{};
PreviewRequest previewRequest;
std::int32_t previewRegistrationA = -1;
std::int32_t previewRegistrationB = -1;
Camera* sharedMenuCamera = nullptr;

// Singles draw slots 0 and 1 into rasters of the same number; doubles send slot 0 to raster 2 and
// slot 1 to raster 0. Any other slot gives -1, which must not be used as an index.
int PreviewRasterForSlot(bool singles, int slot) {
  if (singles) return slot == 0 || slot == 1 ? slot : -1;
  static constexpr int kDoubles[4] = {2, 0, 1, 3};
  return slot >= 0 && slot < 4 ? kDoubles[slot] : -1;
}

namespace {

constexpr float kLongestFrame = 1.0f;
constexpr float kStallFrame = 0.1f;

// The models every load reads, in the order it reads them.
template <typename F>
int EachModel(F f) {
  // One buffer serves all numbered names, so f has to use the name before it returns. The first
  // non-zero answer ends the walk.
  char name[16];
  for (int i = 0; i < kStadiumModelCount; ++i) {
    std::snprintf(name, sizeof name, "stad%02d", i + 1);
    if (const int r = f(stadiumModels[static_cast<std::size_t>(i)], name); r != 0) return r;
  }
  for (int i = 0; i < kTrophyModelCount; ++i) {
    std::snprintf(name, sizeof name, "trophy%02d", i + 1);
    if (const int r = f(trophyModels[static_cast<std::size_t>(i)], name); r != 0) return r;
  }
  if (const int r = f(ui::questModel, "quest"); r != 0) return r;
  return f(ui::expoModel, "expo");
}

void ReleaseModels() {
  for (ui::ModelSlot& s : stadiumModels) s.release();
  for (ui::ModelSlot& s : trophyModels) s.release();
  ui::questModel.release();
  ui::expoModel.release();
}

void DestroyRasters() {
  for (auto* list : {portraitRasters.data(), matchPlayerRasters.data()}) {
    const std::size_t n = list == portraitRasters.data() ? portraitRasters.size() : matchPlayerRasters.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (list[i] == nullptr) continue;
      // The preview made these rasters in renderPortraits(), so it also destroys them while it
      // exists; the plain call covers the case where it is already gone.
      if (sharedPlayerPreview != nullptr) {
        sharedPlayerPreview->destroyRaster(list[i]);
      } else {
        DestroyRaster(list[i]);
      }
      list[i] = nullptr;
    }
  }
}

}  // namespace

FrontEndMenu::~FrontEndMenu() { scene_.release(); }

int FrontEndMenu::init(PortInputs* portInputs, ViewCamera* camera) {
  ui::uiClock = 0.0f;
  portInputs_ = portInputs;
  if (const int r = scene_.create(); r != 0) return r;
  camera_ = camera;
  // load() repeats this step, because unload() detaches the camera while the scene lives on.
  if (camera_ != nullptr && camera_->camera() != nullptr && attachedWorld_ == nullptr) {
    camera_->handle().addToWorld(scene_.world());
    attachedWorld_ = scene_.world();
  }
  if (const int r = mainMenu_.build(); r != 0) return r;
  globe_.build();
  // The hasChild() tests keep a repeated init() from linking the same widget twice.
  if (!globe_.hasChild(&mainMenu_)) globe_.addChild(&mainMenu_);
  if (!hasChild(&globe_)) addChild(&globe_);
  activate();
  globe_.activate();
  mainMenu_.show();
  mainMenu_.activate();
  return 0;
}

void FrontEndMenu::renderPortraits() {
  PlayerPreview* preview = sharedPlayerPreview;
  if (preview == nullptr || !preview->isCreated()) return;
  // The old pointers are overwritten, so the arrays must be empty here; unload() sees to that. The
  // match rasters are created even without a player loader, but stay unrendered here.
  for (Raster*& r : portraitRasters) r = preview->createRaster();
  for (Raster*& r : matchPlayerRasters) r = preview->createRaster();
  PlayerLoader* loader = sharedPlayerLoader;
  if (loader == nullptr) return;
  for (int i = 0; i < kPortraitCount; ++i) {
    Raster* target = portraitRasters[static_cast<std::size_t>(i)];
    if (target == nullptr) continue;
    preview->setTargetRaster(target);
    PlayerModel* model = loader->modelForOutfit(i, GetPredefinedPlayer(i).outfit, 0);
    // The men against the blue backdrop, the women against the red one.
    if (model != nullptr) preview->renderModel(*model, i < 10 ? 2 : 1, false);
  }
  // Takes the last portrait off the preview, so that later rendering does not draw over it.
  preview->setTargetRaster(nullptr);
}

int FrontEndMenu::load(ui::DataPath& dataPath) {
  if (loaded_ != 0) return 0;
  // Remembered because the loads below may change the current dictionary; it is put back on
  // success and failure alike.
  TextureDictionary* dictionary = GetCurrentTextureDictionary();

  renderPortraits();
  if (sharedAudioFacade != nullptr) {
    sharedAudioFacade->resetListener();
    sharedAudioFacade->loadScene(kMenuSoundScene);
  }
  if (sharedLoadingScreen != nullptr) sharedLoadingScreen->tick();

  int r =
      EachModel([&](ui::ModelSlot& slot, const char* name) { return slot.load(dataPath, name, true) < 0 ? -1 : 0; });
  if (r == 0) {
    r = mainMenu_.load();
    if (sharedLoadingScreen != nullptr) sharedLoadingScreen->tick();
  }
  if (r == 0) {
    if (scene_.isValid() && camera_ != nullptr && attachedWorld_ == nullptr) {
      camera_->handle().addToWorld(scene_.world());
      attachedWorld_ = scene_.world();
    }
    r = globe_.load();
  }
  SetCurrentTextureDictionary(dictionary);
  if (r != 0) {
    // Nothing of a failed load stays: the next one starts from empty slots.
    unload();
    return r;
  }
  loaded_ = 1;
  return 0;
}

void FrontEndMenu::unload() {
  // Uses the camera and the attached world, so it has to run before attachedWorld_ is cleared.
  if (attachedWorld_ != nullptr && camera_ != nullptr) camera_->handle().removeFromWorld(attachedWorld_);
  attachedWorld_ = nullptr;
  globe_.release();
  ReleaseModels();
  mainMenu_.release();
  DestroyRasters();
  if (sharedAudioFacade != nullptr) sharedAudioFacade->unloadScenes(1);
  loaded_ = 0;
}

void FrontEndMenu::leave() {
  mainMenu_.leave();
  // The camera leaves the world before scene_.release(), so it does not stay attached to a
  // released scene. Models and rasters are not touched here; unload() frees those.
  if (attachedWorld_ != nullptr && camera_ != nullptr) camera_->handle().removeFromWorld(attachedWorld_);
  attachedWorld_ = nullptr;
  scene_.release();
}

int FrontEndMenu::advanceClock(float dt) {
  // A stall (a load) moves every menu animation on by a tenth of a second only.
  if (dt > kLongestFrame) dt = kStallFrame;
  // A dt of 4 seconds arrives here as 0.1, while exactly 1 second passes unchanged. Timers that
  // add up uiFrameTime, such as the draw page's match time, therefore do not jump after a load.
  ui::uiFrameTime = dt;
  ui::uiClock += dt;
  return 0;
}
