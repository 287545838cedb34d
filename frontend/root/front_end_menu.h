// The root of the front end's widget tree and the owner of everything the
// menus keep loaded while no match runs: the globe behind every screen, the
// main menu (which holds the hubs), the lit scene the menu models are drawn
// in, the menu's 3D models and the players' pre-rendered portraits. The
// front-end state loads it, feeds it input once a frame, draws its five passes
// and unloads it while a match or training runs.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/pages/main_menu.h"
#include "frontend/root/globe_background.h"
#include "ui/data_path.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_widget.h"

class PortInputs;
class ViewCamera;
struct Camera;
struct Raster;
struct World;

inline constexpr int kStadiumModelCount = 24;
inline constexpr int kTrophyModelCount = 4;
inline constexpr int kPortraitCount = 20;
inline constexpr int kMatchPlayerRasterCount = 4;
// The menus' sound bank.
inline constexpr int kMenuSoundScene = 30;

// "stad01".."stad24" (court select page and quick-game stadium cards) and
// "trophy01".."trophy04" (arcade and career pages), filled by the root's load.
extern std::array<ui::ModelSlot, kStadiumModelCount> stadiumModels;
extern std::array<ui::ModelSlot, kTrophyModelCount> trophyModels;
// One portrait per predefined player and one per player slot of the match
// set-up; null while the menus are unloaded.
extern std::array<Raster*, kPortraitCount> portraitRasters;
extern std::array<Raster*, kMatchPlayerRasterCount> matchPlayerRasters;

// A page's request for portraits of the match set-up's players, rendered by
// the front-end state after the frame's passes: with `singles` set slots 0
// and 1 go to match rasters 0 and 1, otherwise slots 0, 1, 2, 3 to match
// rasters 2, 0, 1, 3 (the order the tournament draw screen shows them in).
struct PreviewRequest {
  std::uint8_t pending = 0;
  std::uint8_t singles = 0;
  std::uint8_t done = 0;
};
extern PreviewRequest previewRequest;

// Which match raster shows player slot `slot` (-1 when the slot is not drawn).
int PreviewRasterForSlot(bool singles, int slot);

// The model pass's two registrations, both -1 at the start of every frame: a
// preview box registers the viewport it needs during the main pass (A: 1..4,
// B: 1) and the model pass then runs once for each.
extern std::int32_t previewRegistrationA;
extern std::int32_t previewRegistrationB;

// The front-end state's own camera, in which the backdrop pass draws; null
// outside the front end.
extern Camera* sharedMenuCamera;

class FrontEndMenu : public ui::MenuWidget {
 public:
  FrontEndMenu() = default;
  ~FrontEndMenu() override;

  int draw() override { return 0; }
  bool handleInput(ui::MenuInput&) override { return false; }

  // Once when the front end is entered: the scene (attached to the camera's
  // world), the main menu's and the globe's build, the tree linked and
  // activated. 0, or the failure of the scene or of the main menu's build.
  int init(PortInputs* portInputs, ViewCamera* camera);
  // The portraits (when the boot made the player preview), the menu sound
  // bank, the models and the pages' resources. 0 when loaded already; else
  // 0, or the first failure, with everything this load made released again.
  int load(ui::DataPath& dataPath);
  // Releases whatever is held, loaded or not.
  void unload();
  // The main menu's leave, then the scene.
  void leave();
  // A frame longer than a second counts as 0.1 s. Always 0.
  int advanceClock(float dt);

  bool isLoaded() const { return loaded_ != 0; }
  PortInputs* portInputs() const { return portInputs_; }
  GlobeBackground& globe() { return globe_; }
  MainMenu& mainMenu() { return mainMenu_; }
  ui::MenuScene& scene() { return scene_; }

 private:
  void renderPortraits();

  PortInputs* portInputs_ = nullptr;
  std::uint8_t loaded_ = 0;
  GlobeBackground globe_;
  MainMenu mainMenu_;
  ui::MenuScene scene_;
  ViewCamera* camera_ = nullptr;
  World* attachedWorld_ = nullptr;
};
