// The name plates along the top of the screen and the score table at the
// bottom: four player boxes, two on the left for side 0 and two on the right
// for side 1, and two rows (side 0 above) with the names, the points of the
// game, the games of up to five sets and a ball beside the serving side.
#pragma once

#include <cstdint>

#include "game/sim/wide_name.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace ui {

class HudPanel : public MenuPage, public PageResources {
 public:
  static constexpr std::int32_t kPlates = 4;

  // Lays the plates out in the panel's rect, which is set first.
  int build() override;
  int load() override;
  void release() override;

  // Plate indices outside 0..3 are ignored.
  void setName(std::int32_t plate, const WideName* name);
  void setSlot(std::int32_t plate, std::int32_t number);
  // -1 for a plate outside 0..3.
  std::int32_t slot(std::int32_t plate) const;
  void setSingles(bool singles);
  bool singles() const { return singles_; }
  // The bottom edge of the lowest left plate shown.
  float platesBottom() const;
  void setLeftAlpha(float alpha);
  void setRightAlpha(float alpha);
  // The value given, not the half a plate keeps.
  float leftAlpha() const { return leftAlpha_; }
  float rightAlpha() const { return rightAlpha_; }
  PlayerSlotBox& plate(std::int32_t i) { return plates_[i & 3]; }

 private:
  PlayerSlotBox plates_[kPlates];
  std::int32_t plateX_ = 45;
  std::int32_t plateY_ = 37;
  bool singles_ = true;
  float leftAlpha_ = 1.0f;
  float rightAlpha_ = 1.0f;
};

class ScoreBox : public MenuPage, public PageResources {
 public:
  static constexpr std::int32_t kColumns = 7;
  static constexpr std::int32_t kShownColumns = 5;
  static constexpr std::int32_t kNames = 4;

  ScoreBox() { setOverflow(overflow_, kOverflow); }

  int build() override;
  int load() override;
  void release() override;
  // Fits the names into the box; draws nothing itself.
  int draw() override;

  // Applies the singles field.
  void setSingles();
  // The games table into the set labels.
  void updateSets();
  // The points into their labels: -2 "AD", -1 "DE", else the number.
  void setPoints();
  // 0 marks row 0; any other value row 1.
  void setServingSide(std::int32_t side);
  // Indices outside 0..3 change nothing.
  void setName(std::int32_t index, const WideName* name);

  // Written by the owner.
  bool singles = true;
  std::int32_t columnCount = kShownColumns;
  std::int32_t games[kColumns][2] = {};
  std::int32_t points[2] = {0, 0};

  OwnedTextLabel& setLabel(std::int32_t i) { return setLabels_[i % (2 * kColumns)]; }
  OwnedTextLabel& pointsLabel(std::int32_t row) { return pointsLabels_[row & 1]; }
  OwnedTextLabel& nameLabel(std::int32_t i) { return nameLabels_[i & 3]; }
  SpriteWidget& ballSprite(std::int32_t row) { return ballSprites_[row & 1]; }
  SpriteWidget& stripSprite(std::int32_t row) { return stripSprites_[row & 1]; }
  NinePartFrame& rowFrame(std::int32_t row) { return row == 0 ? row0Frame_ : row1Frame_; }

 private:
  static constexpr std::int32_t kOverflow = 20;

  SpriteWidget rowSprites_[2];
  NinePartFrame row1Frame_;
  NinePartFrame row0Frame_;
  SpriteWidget stripSprites_[2];
  NinePartFrame stripFrame_;
  OwnedTextLabel setLabels_[2 * kColumns];
  OwnedTextLabel pointsLabels_[2];
  OwnedTextLabel nameLabels_[kNames];
  MenuImage ballImage_;
  SpriteWidget ballSprites_[2];
  MenuWidget* overflow_[kOverflow] = {};
};

}  // namespace ui
