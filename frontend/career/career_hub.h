// The career from the main menu: a new career (slot, then the player set-up)
// or a saved one (the load page), then the career itself on six tabs along
// the band's lower edge (world ranking, tournaments, trainings, events,
// partners, shop), left through the quit question or, once the career has
// ended, through its end screen. The hub never saves: the profile saves
// itself after every day, and the hub only says so when that failed.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/career/end_screen.h"
#include "frontend/career/event_page.h"
#include "frontend/career/load_career_page.h"
#include "frontend/career/new_career_page.h"
#include "frontend/career/partner_page.h"
#include "frontend/career/shop_page.h"
#include "frontend/career/tournament_page.h"
#include "frontend/career/training_page.h"
#include "frontend/setup/player_setup_page.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/tabs.h"

namespace career {

// The texts of the career's own boxes: the load failure's line of slot
// 0..7 is kSlotDamagedTexts + slot.
inline constexpr std::int32_t kSlotDamagedTexts = 337;
inline constexpr std::int32_t kLoadFailureTexts[2] = {345, 346};
inline constexpr std::int32_t kSaveFailedTexts[4] = {347, 348, 349, 350};
inline constexpr std::int32_t kStartFailedTexts[4] = {351, 352, 353, -1};

class CareerHub : public ui::MenuPage, public ui::PageResources {
 public:
  enum State : std::int32_t { kOpening = 0, kOpen = 1, kClosing = 2 };
  static constexpr int kTabs = 6;

  CareerHub();

  // 0 new career, 1 load career; before the hub is shown.
  void setMode(std::int32_t mode) { mode_ = mode == 1 ? 1 : 0; }
  std::int32_t mode() const { return mode_; }

  int build() override;
  void leave() override {}
  int load() override;
  void release() override;

  int draw() override;
  int drawTree() override;
  bool dispatchInput(ui::MenuInput& input) override;
  // Input goes to the open page or box only.
  bool handleInput(ui::MenuInput&) override { return false; }
  void activate() override;
  void show() override;
  void hide(bool notifyParent) override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  std::int32_t state() const { return state_; }
  bool inCareer() const { return inCareer_; }
  ui::TabSelector& tabSelector() { return selector_; }
  ui::TabContainer& tabs() { return tabs_; }
  ui::HubButton& modeHeader() { return header_; }
  NewCareerSlotPage& slotPage() { return slotPage_; }
  LoadCareerPage& loadPage() { return loadPage_; }
  PlayerSetupPage& setupPage() { return setup_; }
  PartnerPage& rankingPage() { return ranking_; }
  TournamentPage& tournamentPage() { return tournament_; }
  TrainingPage& trainingPage() { return training_; }
  EventPage& eventPage() { return event_; }
  PartnerPage& partnerPage() { return partner_; }
  ShopPage& shopPage() { return shop_; }
  CareerStatsPage& statsPage() { return stats_; }
  ui::DialogBox& quitDialog() { return quit_; }
  ui::MessageBox& loadFailureBox() { return loadFailure_; }
  ui::MessageBox& saveFailedBox() { return saveFailed_; }
  ui::MessageBox& startFailedBox() { return startFailed_; }
  // The page of tab i (0..5).
  ui::MenuWidget& tabPage(int i);

 private:
  void startClosing();
  void finishClosing();
  void enterCareer();
  void setPagesAlpha(float a);
  // The hub's own box that takes the input while it is open, or null.
  ui::PopupBox* openBox();

  std::array<ui::MenuImage, 2 * kTabs> tabImages_;
  ui::MenuImage tabTag_;
  std::array<ui::ImageToggleItem, kTabs> tabItems_;
  ui::TabContainer tabs_;
  ui::TabSelector selector_;
  ui::HubButton header_;
  std::int32_t state_ = kOpening;
  float openTime_ = 0.0f;
  float closeTime_ = 0.0f;
  LoadCareerPage loadPage_;
  NewCareerSlotPage slotPage_;
  PlayerSetupPage setup_;
  PartnerPage ranking_{false};
  TournamentPage tournament_;
  TrainingPage training_;
  EventPage event_;
  PartnerPage partner_{true};
  ShopPage shop_;
  CareerStatsPage stats_;
  ui::DialogBox quit_;
  ui::MessageBox loadFailure_;
  ui::MessageBox saveFailed_;
  ui::MessageBox startFailed_;
  std::int32_t mode_ = 0;
  // Shown from the main menu and not yet closed: a load then comes back from play.
  bool entered_ = false;
  bool inCareer_ = false;
  // The day whose failed save has been reported; -1 none yet.
  std::int32_t reportedSaveDay_ = -1;
};

}  // namespace career
