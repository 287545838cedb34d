// Step 1 of the quick game: a carousel of venue pictures turned with left and
// right, and the court types the venue allows chosen with up and down. The
// choice is written every frame into the single match's settings or the
// tournament draw, whichever the quick game's options select; a locked venue
// shows darkened and cannot be confirmed.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/quick/preview_pass_page.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

struct StadiumLocks;

// One picture of the carousel, darkened and marked while its venue is locked.
class StadiumCard : public ui::MenuPage {
 public:
  int build(ui::MenuImage* picture);
  void setStadium(std::int32_t stadium, const StadiumLocks* locks);
  void setPicture(ui::MenuImage* picture) { picture_.setImage(picture); }
  std::int32_t stadium() const { return stadium_; }
  bool showsLocked() const { return shade_.isVisible(); }
  ui::OwnedTextLabel& name() { return name_; }

 private:
  std::int32_t stadium_ = -1;
  ui::SpriteWidget picture_;
  ui::ColourRect shade_;
  ui::ListContainer lockedRow_;
  ui::TextLabel locked_;
  ui::OwnedTextLabel name_;
};

class CourtSelectPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr std::int32_t kVenues = 24;
  static constexpr std::int32_t kCards = 5;

  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  bool handleInput(ui::MenuInput& input) override;
  void show() override;

  std::int32_t stadium() const { return stadium_; }
  std::int32_t courtType() const { return courtType_; }
  float slide() const { return slide_; }
  // The stadium and court type kept between visits.
  void setChoice(std::int32_t stadium, std::int32_t courtType) {
    stadium_ = stadium;
    courtType_ = courtType;
  }
  ui::SelectBar& stadiumBar() { return stadiumBar_; }
  ui::SelectBar& courtBar() { return courtBar_; }
  ui::MenuButton& stadiumName() { return stadiumName_; }
  StadiumCard& card(int k) { return cards_[static_cast<std::size_t>(k)]; }
  ui::ModelView& surfaceView() { return surfaceView_; }

 private:
  void nextStadium(std::int32_t step);
  void nextCourt(bool up);

  std::int32_t stadium_ = 0;
  std::int32_t courtType_ = 0;
  float slide_ = 1.0f;
  std::uint8_t direction_ = 1;
  ui::TextLabel title_;
  ui::SelectBar stadiumBar_, courtBar_;
  ui::MenuButton stadiumName_, courtHeading_;
  ui::SpriteWidget arrows_[4];
  ui::MenuImage arrowImages_[4];
  ui::ModelView surfaceView_;
  std::array<ui::ModelSlot, 4> surfaces_;
  ui::SpriteWidget hintSprite_;
  ui::MenuImage hintImage_;
  ui::ListContainer hintRow_;
  ui::TextLabel hintLabel_;
  PreviewPassPage carousel_;
  std::array<StadiumCard, kCards> cards_;
  std::array<ui::MenuImage, kVenues> pictures_;
};
