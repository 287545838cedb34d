// The large announcements: the score call spelled in digit pictures (15 - 30),
// AD with the player or team, DEUCE and TIE BREAK; the change of ends sliding
// in from both sides; the winner's picture followed by WIN; the turning replay
// symbol; and the blinking prompt under an attract demo.
#pragma once

#include <cstdint>

#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/sprite_widget.h"
#include "ui/widgets/text_label.h"

namespace ui {

class PointAnnouncer : public MenuPage, public PageResources {
 public:
  static constexpr std::int32_t kGlyphs = 9;

  int build() override;
  int load() override;
  void release() override;
  int draw() override;

  // Spells the text in the glyph sprites, at most nine glyphs, centred on
  // x 320 with the top at y 220; the number of glyphs used.
  std::int32_t spell(const char* text);

  // Written by the owner. The pair: points as called of the server's side and
  // the other side; -2 advantage to that place's side, -1 first (or 40 and 40)
  // deuce, -3 and -3 tie-break.
  std::int32_t first = 0;
  std::int32_t second = 0;
  // An advantage names the player in singles, the side's team in doubles.
  bool singles = false;
  // Controller port of each side's player, -1 for a computer player.
  std::int32_t player[2] = {-1, -1};
  // Team number of each side, -1 when both its players are computer players.
  std::int32_t team[2] = {-1, -1};

  SpriteWidget& pictureSprite() { return pictureSprite_; }
  SpriteWidget& glyph(std::int32_t i) { return glyphs_[i % kGlyphs]; }
  MenuImage& digitImage(std::int32_t d) { return digits_[d % 10]; }
  MenuImage& playerImage(std::int32_t n) { return players_[n % 4]; }
  MenuImage& teamImage(std::int32_t n) { return teams_[n % 4]; }
  MenuImage& computerImage() { return computer_; }
  MenuImage& advantageImage() { return advantage_; }
  MenuImage& dashImage() { return dash_; }
  MenuImage& deuceImage() { return deuce_; }
  MenuImage& tiebreakImage() { return tiebreak_; }

 private:
  MenuImage advantage_;
  MenuImage deuce_;
  MenuImage tiebreak_;
  MenuImage dash_;
  MenuImage players_[4];
  MenuImage computer_;
  MenuImage teams_[4];
  MenuImage digits_[10];
  SpriteWidget pictureSprite_;
  SpriteWidget glyphs_[kGlyphs];
};

class ChangeEndsDisplay : public MenuPage, public PageResources {
 public:
  int build() override;
  int load() override;
  void release() override;
  int draw() override;

  // Written by the owner: the UI clock at which the slide began.
  float startClock = 0.0f;

  FontTextItem& courtItem() { return courtItem_; }
  FontTextItem& changeItem() { return changeItem_; }

 private:
  MenuImage court_;
  MenuImage change_;
  FontTextItem courtItem_;
  FontTextItem changeItem_;
};

class WinnerDisplay : public MenuPage, public PageResources {
 public:
  int build() override;
  int load() override;
  void release() override;
  int draw() override;

  // Written by the owner; player and team as in PointAnnouncer.
  bool sideZeroWon = true;
  bool singles = true;
  std::int32_t player[2] = {-1, -1};
  std::int32_t team[2] = {-1, -1};

  SpriteWidget& winnerSprite() { return winnerSprite_; }
  SpriteWidget& winSprite() { return winSprite_; }
  MenuPage& pairPage() { return page_; }
  MenuImage& playerImage(std::int32_t n) { return players_[n % 4]; }
  MenuImage& teamImage(std::int32_t n) { return teams_[n % 4]; }
  MenuImage& computerImage() { return computer_; }

 private:
  MenuImage win_;
  MenuImage teams_[4];
  MenuImage players_[4];
  MenuImage computer_;
  ListContainer row_;
  MenuPage page_;
  SpriteWidget winnerSprite_;
  SpriteWidget winSprite_;
};

class ReplayIndicator : public MenuPanel, public PageResources {
 public:
  int build() override;
  int load() override;
  void release() override;
  // Turns the symbol about its x axis at 288 degrees a second.
  int draw() override;

  ModelView& view() { return view_; }
  ModelSlot& slot() { return slot_; }

 private:
  ModelView view_;
  ModelSlot slot_;
};

class ContinuePrompt : public MenuPanel, public PageResources {
 public:
  int build() override;
  int load() override;
  void release() override;
  // Shown while sin(4 pi t) > 0: twice a second.
  int draw() override;

  OwnedTextLabel& label() { return label_; }
  SpriteWidget& buttonSprite() { return buttonSprite_; }

 private:
  ListContainer row_;
  OwnedTextLabel label_;
  MenuImage buttonImage_;
  SpriteWidget buttonSprite_;
};

}  // namespace ui
