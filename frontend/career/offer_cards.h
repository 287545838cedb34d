// The cards of the tournament and event pages: one offer each, read from the
// profile every frame, with the stadium's turning model on the left and the
// court's surface icon on the right.
#pragma once

#include <cstdint>

#include "career/calendar_date.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/text_label.h"

namespace career {

class OfferCard : public ui::IconCard {
 public:
  // The card itself, then the labels and the surface view; 0 or the first failure.
  int setup(std::int32_t titleId, const ui::IntRect& iconRect, std::int32_t offerIndex);
  // The card's images, then the surface icons the card does not hold yet. A
  // surface icon that cannot be read leaves its court without an icon.
  int load(const char* modelName, const ui::IntRect& iconRect, const char* selectedName, const char* normalName,
           const ui::IntRect& imageRect);
  void release() override;
  void select() override;
  void deselect() override;
  int draw() override;

  std::int32_t offerIndex() const { return index_; }
  ui::OwnedTextLabel& stadiumLine() { return stadium_; }
  ui::OwnedTextLabel& courtLabel() { return court_; }
  ui::OwnedTextLabel& dateLabel() { return date_; }
  ui::OwnedTextLabel& costLabel() { return cost_; }
  ui::OwnedTextLabel& prizeLabel() { return prize_; }
  ui::OwnedTextLabel& descriptionLabel() { return description_; }
  ui::ModelView& surfaceView() { return surfaceView_; }
  ui::ModelSlot& surfaceIcon(int courtType) { return surfaces_[courtType & 3]; }

  // What a card shows of its offer, read afresh every frame.
  struct Offer {
    int cost = 0, prize = 0, kind = -1, courtType = -1, stadium = -1, duration = 0;
    int rounds = 0, stadiumClass = -1;  // tournaments only
    bool indoor = false;
    CalendarDate start;
  };

 protected:
  virtual Offer read(int i) const = 0;
  virtual void describe(const Offer& offer) = 0;

  std::int32_t index_ = 0;
  ui::ListContainer stadiumRow_;
  ui::OwnedTextLabel cost_, prize_, date_, stadium_, court_;
  ui::ListContainer descriptionRow_;
  ui::OwnedTextLabel description_;
  ui::ModelSlot surfaces_[4];
  ui::ModelView surfaceView_;
  float selectTime_ = 0.0f, deselectTime_ = 0.0f;
  float startScale_ = 0.08f;
};

class TournamentCard : public OfferCard {
 protected:
  Offer read(int i) const override;
  void describe(const Offer& offer) override;
};

class EventCard : public OfferCard {
 protected:
  Offer read(int i) const override;
  void describe(const Offer& offer) override;
};

}  // namespace career
