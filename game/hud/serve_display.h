// What follows the rally: the serve power bar under the server with its
// blinking maximum mark, the serve speed board shown after the ball is struck,
// and the four capsules captioned COM or P1..P4 that float above the players
// after the match introduction.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace ui {

class ServeIndicator : public MenuPage, public PageResources {
 public:
  static constexpr std::int32_t kWidth = 81;
  static constexpr std::int32_t kHeight = 20;

  int build() override;
  int load() override;
  void release() override;
  int draw() override;

  // Written by the owner: the filled share 0..1, and the blink of the mark.
  float power = 1.0f;
  bool maximumMark = false;

  SpriteWidget& fillSprite() { return fillSprite_; }
  SpriteWidget& markSprite() { return markSprite_; }
  MenuImage& fillImage() { return fill_; }

 private:
  MenuImage back_;
  MenuImage fill_;
  MenuImage mark_;
  SpriteWidget backSprite_;
  SpriteWidget fillSprite_;
  SpriteWidget markSprite_;
};

class ServeSpeedDisplay : public MenuPage, public PageResources {
 public:
  // The unit caption's text id.
  static constexpr std::int32_t kUnitText = 166;

  int build() override;
  int load() override;
  void release() override;
  // The number label shows the value truncated.
  int draw() override;

  // Written by the owner.
  float value = 100.0f;

  OwnedTextLabel& numberLabel() { return numberLabel_; }
  TextLabel& unitLabel() { return unitLabel_; }

 private:
  MenuImage picture_;
  SpriteWidget pictureSprite_;
  ListContainer numberRow_;
  OwnedTextLabel numberLabel_;
  TextLabel unitLabel_;
};

class PlayerMarkers : public MenuPanel, public PageResources {
 public:
  static constexpr std::int32_t kMarkers = 4;

  int build() override;
  int load() override;
  void release() override;

  // Marker indices outside 0..3 are ignored.
  // The player's projected screen position; the marker floats above left.
  void setMarkerPos(std::int32_t marker, float x, float y);
  // 0 a computer player (red, "COM"), 1..4 a human's port + 1 (blue, "P1".."P4"),
  // above 4 blue with the caption kept.
  void setMarkerPlayer(std::int32_t marker, std::int32_t number);
  void setSingles(bool singles);

  MenuButton& marker(std::int32_t i) { return markers_[i & 3]; }

 private:
  MenuButton markers_[kMarkers];
};

}  // namespace ui
