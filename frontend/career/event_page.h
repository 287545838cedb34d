// The career's single-match events as cards, and the invisible launcher that
// starts the chosen match through the start request and tells the page once
// the menus are back.
#pragma once

#include "frontend/career/offer_cards.h"
#include "frontend/career/offer_page.h"
#include "ui/widgets/menu_page.h"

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

class EventPage : public OfferPage {
 public:
  int build() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  EventCard& card(int i) { return cards_[i & 7]; }
  MatchLauncher& launcher() { return launcher_; }

 private:
  OfferCard& offerCard(int i) override { return cards_[i]; }
  int offerCount(const CareerProfile& p) const override;
  int offerStadium(const CareerProfile& p, int i) const override;
  bool canAfford(const CareerProfile& p, int i) const override;
  int checkEntry(const CareerProfile& p, int i) const override;
  int offerKind(const CareerProfile& p, int i) const override;
  void enter(CareerProfile& p, int i) override;

  EventCard cards_[kCards];
  MatchLauncher launcher_;
};

}  // namespace career
