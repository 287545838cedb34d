// The career's single-match events as cards, and the invisible launcher that
// starts the chosen match through the start request and tells the page once
// the menus are back.
#pragma once

#include "frontend/career/offer_cards.h"
#include "frontend/career/status_bar.h"
#include "frontend/career/tournament_page.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/text_label.h"

class MatchSettings;

namespace career {

// Runs once a frame while it is the focused leaf: the first frame applies the
// settings and posts the start, the first frame after the match reports 3.
class MatchLauncher : public ui::MenuWidget, public ui::PageResources {
 public:
  int draw() override { return 0; }
  bool handleInput(ui::MenuInput& input) override;

  // Not owned: what the next start applies.
  void setSettings(MatchSettings* settings) { settings_ = settings; }
  int phase() const { return phase_; }

 private:
  MatchSettings* settings_ = nullptr;
  int phase_ = 0;
};

class EventPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr int kCards = 8;

  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  void activate() override;
  void deactivate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  ui::ClippedPageList& list() { return list_; }
  EventCard& card(int i) { return cards_[i & 7]; }
  CareerStatusBar& statusBar() { return statusBar_; }
  MatchLauncher& launcher() { return launcher_; }
  EntryBoxes& boxes() { return boxes_; }

 private:
  void choose(int i);

  ui::ClippedPageList list_;
  EventCard cards_[kCards];
  ui::TextLabel title_;
  CareerStatusBar statusBar_;
  MatchLauncher launcher_;
  EntryBoxes boxes_;
};

}  // namespace career
