// The game counters, narrow bars that count with ball icons (the left one
// lighting from the left end, the others from the right) and give way to a
// "games" caption with the number from 8 on, or to a tie-break caption; and
// the training clock's time and score bars.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/sprite_widget.h"

namespace ui {

class SideScore : public MenuPage, public PageResources {
 public:
  static constexpr std::int32_t kIcons = 7;
  static constexpr std::int32_t kDigits = 5;
  // The most the five digit pictures can show.
  static constexpr std::int32_t kLargestCount = 99999;

  // Lays the bar out in its own rect, which is set first.
  int build() override;
  int load() override;
  void release() override;
  // Lays the bar out from the count, the tie-break flag and the direction.
  void update();

  // Written by the owner before update.
  std::int32_t count = 0;
  bool fillsFromLeft = false;
  bool tiebreak = true;

  SpriteWidget& icon(std::int32_t k) { return icons_[k % kIcons]; }
  SpriteWidget& digit(std::int32_t j) { return digitSprites_[j % kDigits]; }
  SpriteWidget& gamesSprite() { return gamesSprite_; }
  SpriteWidget& tiebreakSprite() { return tiebreakSprite_; }
  MenuImage& digitImage(std::int32_t d) { return digitImages_[d % 10]; }

 private:
  SpriteWidget background_;
  NinePartFrame barFrame_;
  SpriteWidget icons_[kIcons];
  MenuImage ballImage_;
  SpriteWidget gamesSprite_;
  MenuImage gamesImage_;
  SpriteWidget tiebreakSprite_;
  MenuImage tiebreakImage_;
  SpriteWidget digitSprites_[kDigits];
  MenuImage digitImages_[10];
};

class TrainingClock : public MenuPanel, public PageResources {
 public:
  int build() override;
  int load() override;
  void release() override;

  // "m:ss" of the seconds left (none below 0).
  void setTime(std::int32_t seconds);
  void setPoints(std::int32_t points);

  FontTextItem& timeBar() { return timeBar_; }
  FontTextItem& scoreBar() { return scoreBar_; }

 private:
  MenuImage iconImage_;
  MenuImage barImage_;
  FontTextItem timeBar_;
  FontTextItem scoreBar_;
  SpriteWidget iconSprite_;
};

}  // namespace ui
