// The main menu: the title logo over a list of four entries (arcade, quick
// game, career, options) on the globe. Arcade, quick game and career open a
// two-choice popup beside the entry; a choice, or the options entry, plays a
// short leave and shows the hub, which the main menu holds by value. Back on
// the list asks "QUIT GAME". Left alone for 40 s the list starts a match of
// four computer players. A box shows while no controller is connected.
#pragma once

#include <cstdint>

#include "frontend/arcade/arcade_hub.h"
#include "frontend/career/career_hub.h"
#include "frontend/pages/menu_entries.h"
#include "frontend/pages/options_menu.h"
#include "frontend/quick/quick_game_hub.h"
#include "frontend/root/globe_background.h"
#include "frontend/setup/player_setup_page.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/text_label.h"

// The hubs behind the first three entries: a hub is a ui::MenuPage with
// ui::PageResources that hides itself telling its parent (event 2) when it
// closes; the career hub also takes the popup's choice through setMode (0 new
// career, 1 load career).

// The arcade and quick-game hubs each own the player set-up they show. It is
// a base ahead of the hub, so it is made before the hub lists it among its
// children and goes only after the hub is gone.
struct PlayerSetupHolder {
  PlayerSetupPage playerSetupPage;
};

template <typename Hub>
class HubWithPlayerSetup : private PlayerSetupHolder, public Hub {
 public:
  HubWithPlayerSetup() { this->attachPlayerSetup(&playerSetupPage, &playerSetupPage); }
  PlayerSetupPage& playerSetup() { return playerSetupPage; }
};

using ArcadeHubPage = HubWithPlayerSetup<ArcadeHub>;
using QuickGameHubPage = HubWithPlayerSetup<ExhibitionMenu>;
using CareerHub = career::CareerHub;

inline constexpr int kMainMenuEntries = 4;
inline constexpr float kIdleSecondsBeforeDemo = 40.0f;

class MainMenuList : public EntryColumn {
 public:
  MainMenuList();

  int build();
  int load();
  void release();

  int draw() override;
  bool dispatchInput(ui::MenuInput& input) override;
  bool handleInput(ui::MenuInput& input) override;
  void activate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  void setEntryOwnAlpha(std::int32_t index, bool on);
  std::int32_t chosenEntry() const { return chosen_; }
  float idleStart() const { return idleStart_; }
  bool demoStarted() const { return demoStarted_ != 0; }
  ModeMenuList& entryAt(int i) { return entries_[i & 3]; }
  ui::CapsuleImage& colouredBox(int i) { return boxes_[i & 3]; }
  ui::CapsuleImage& whiteBox(int i) { return boxes_[4 + (i & 3)]; }

 private:
  ModeMenuList entries_[kMainMenuEntries];
  ui::CapsuleImage boxes_[2 * kMainMenuEntries];
  float idleStart_ = 0.0f;
  std::uint8_t inputNow_ = 0;
  std::uint8_t inputLast_ = 0;
  std::uint8_t demoStarted_ = 0;
  std::int32_t chosen_ = 0;
};

// The two choices beside an entry of the list.
class ModePopup : public ui::MenuPage, public EntryPlacer {
 public:
  int build(std::int32_t index);
  int load();
  void release();

  int draw() override;
  // Input reaches the choices only once they are open.
  bool handleInput(ui::MenuInput&) override { return false; }
  void activate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;
  void placeEntry(ui::MenuWidget& entry, std::int32_t index) override;

  std::int32_t index() const { return index_; }
  std::int32_t choice() const { return choice_; }
  EntryColumn& container() { return container_; }
  ModeMenuList& choiceEntry(int i) { return choices_[i & 1]; }

 private:
  std::int32_t index_ = 0;
  EntryColumn container_;
  ModeMenuList choices_[2];
  ui::LineWidget lines_[2];
  ui::CapsuleImage boxes_[3];
  float openTime_ = 0.0f;
  std::int32_t choice_ = 0;
};

class MainMenu : public ui::MenuPage, public ui::PageResources, public EntryPlacer {
 public:
  MainMenu();

  int build() override;
  int load() override;
  void release() override;

  int draw() override;
  // Input goes to the active list, popup, hub or box; none active, it is dropped.
  bool handleInput(ui::MenuInput&) override { return false; }
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;
  void placeEntry(ui::MenuWidget& entry, std::int32_t index) override;
  void openItem(std::int32_t index);

  // The random match of four computer players the idle list posts.
  static void startAttractDemo();

  MainMenuList& list() { return list_; }
  ModePopup& popup(int i) { return popups_[i < 0 ? 0 : i > 2 ? 2 : i]; }
  ArcadeHubPage& arcadeHub() { return arcadeHub_; }
  QuickGameHubPage& quickGameHub() { return quickGameHub_; }
  CareerHub& careerHub() { return careerHub_; }
  OptionsMenu& optionsHub() { return optionsHub_; }
  TitleLogo& titleLogo() { return logo_; }
  ui::MessageBox& noControllerBox() { return noController_; }
  ui::DialogBox& quitBox() { return quitBox_; }
  // Made, loaded and released with the menu; nothing opens it.
  ui::DialogBox& cautionBox() { return cautionBox_; }
  std::int32_t chosenEntry() const { return chosen_; }

 private:
  // The four hubs as widgets, for the loops over them.
  ui::MenuWidget* hub(int i);
  void closeHubs();
  void enterHub();

  ModePopup popups_[3];
  ArcadeHubPage arcadeHub_;
  CareerHub careerHub_;
  QuickGameHubPage quickGameHub_;
  OptionsMenu optionsHub_;
  TitleLogo logo_;
  MainMenuList list_;
  ui::MessageBox noController_;
  ui::DialogBox quitBox_;
  ui::DialogBox cautionBox_;
  ui::OwnedTextLabel buildStamp_;
  float fadeStart_ = 0.0f;
  float leaveStart_ = 0.0f;
  std::uint8_t fadeMusic_ = 0;
  std::uint8_t careerMusicOn_ = 0;
  std::uint8_t restoreMusic_ = 0;
  float restoreStart_ = 0.0f;
  std::int32_t chosen_ = 0;
};

// Set the first time the main menu finds a connected controller; never cleared.
extern std::uint8_t controllerSeen;
