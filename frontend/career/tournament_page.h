// The career's tournaments as cards: an entry checked and explained when
// refused, else paid and handed to the draw screen, and the finished
// tournament applied when the draw screen reports back.
#pragma once

#include "frontend/career/draw_screen.h"
#include "frontend/career/offer_cards.h"
#include "frontend/career/offer_page.h"
#include "frontend/career/page_kit.h"

namespace career {

class TournamentPage : public OfferPage {
 public:
  // Another screen in place of the page's own (not owned); set before build.
  void setDrawScreen(CareerDrawScreen* screen) { drawScreen_ = screen; }
  CareerDrawPage& ownDrawScreen() { return ownDrawScreen_; }

  int build() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  TournamentCard& card(int i) { return cards_[i & 7]; }

 private:
  OfferCard& offerCard(int i) override { return cards_[i]; }
  int loadOwn() override;
  void releaseOwn() override;
  int offerCount(const CareerProfile& p) const override;
  int offerStadium(const CareerProfile& p, int i) const override;
  bool canAfford(const CareerProfile& p, int i) const override;
  int checkEntry(const CareerProfile& p, int i) const override;
  int offerKind(const CareerProfile& p, int i) const override;
  void enter(CareerProfile& p, int i) override;

  TournamentCard cards_[kCards];
  CareerDrawPage ownDrawScreen_;
  CareerDrawScreen* drawScreen_ = &ownDrawScreen_;
};

}  // namespace career
