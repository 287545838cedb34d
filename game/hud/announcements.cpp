/*
 * Lays out five match overlays from ready-made pictures and one model: the point call, the change
 * of ends, the winner, the replay sign and the continue prompt. In each, build links member
 * widgets together, load fills the images or model they point to, draw sets positions, pictures or
 * visibility for the current state, and release drops what was loaded. The values draw reads, such
 * as the scores, the sides and the start time, are not set here and must be in place beforehand. A
 * failing step ends build or load at once and its code is returned.
 */
#include "game/hud/announcements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace ui {

namespace {

constexpr float kCallTop = 220.0f;
constexpr float kCallCentre = 320.0f;
// Neighbouring glyphs share this many units, so each one advances x by its width less 4.
constexpr float kOverlap = 4.0f;
constexpr float kGapWidth = 30.0f;

// Indexed by the digit itself, while the player and team widths start at picture number 1. Widths
// serve both as the load size and in the layout, so they must match the pictures.
constexpr std::int32_t kDigitWidths[10] = {47, 30, 46, 46, 45, 44, 44, 43, 46, 44};
constexpr std::int32_t kPlayerWidths[4] = {96, 108, 107, 105};
constexpr std::int32_t kTeamWidths[4] = {265, 278, 276, 274};
constexpr std::int32_t kComputerWidth = 185;
constexpr std::int32_t kWinWidth = 214;
constexpr std::int32_t kAdvantageWidth = 184;
constexpr std::int32_t kTall = 54;

// Loads one of the named pictures at its whole size; 0 or the failure.
int LoadPicture(MenuImage& image, const char* name, std::int32_t width, std::int32_t height) {
  if (sharedDataPath == nullptr) return -1;
  return image.load(*sharedDataPath, name, {0, 0, width, height});
}

// Picture i is named by the stem and i + first: "iwp" from 1 gives iwp1 to iwp4, "i" from 0 gives
// i0 to i9. It stops at the first failure, and pictures already loaded stay until a release.
int LoadNumbered(MenuImage* images, const char* stem, const std::int32_t* widths, int count, int first,
                 std::int32_t height) {
  for (int i = 0; i < count; ++i) {
    char name[16] = {};
    std::snprintf(name, sizeof name, "%s%d", stem, i + first);
    if (const int r = LoadPicture(images[i], name, widths[i], height); r != 0) return r;
  }
  return 0;
}

void ShowIf(MenuWidget& w, bool shown) {
  if (shown) {
    w.show();
  } else {
    w.hide(true);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PointAnnouncer

int PointAnnouncer::build() {
  if (const int r = addChild(&pictureSprite_); r != 0) return r;
  for (SpriteWidget& g : glyphs_) {
    if (const int r = addChild(&g); r != 0) return r;
  }
  return 0;
}

int PointAnnouncer::load() {
  // Releasing first clears loaded_, so a load that fails halfway leaves it false.
  release();
  if (const int r = LoadPicture(advantage_, "iad", kAdvantageWidth, kTall); r != 0) return r;
  if (const int r = LoadPicture(deuce_, "ideuce", 270, kTall); r != 0) return r;
  if (const int r = LoadPicture(tiebreak_, "itie", 300, kTall); r != 0) return r;
  if (const int r = LoadPicture(dash_, "i-", 30, 30); r != 0) return r;
  if (const int r = LoadNumbered(players_, "iwp", kPlayerWidths, 4, 1, kTall); r != 0) return r;
  if (const int r = LoadPicture(computer_, "iwcom", kComputerWidth, kTall); r != 0) return r;
  if (const int r = LoadNumbered(teams_, "iwteam", kTeamWidths, 4, 1, kTall); r != 0) return r;
  if (const int r = LoadNumbered(digits_, "i", kDigitWidths, 10, 0, 44); r != 0) return r;
  loaded_ = true;
  return 0;
}

void PointAnnouncer::release() {
  for (MenuImage* i : {&advantage_, &deuce_, &tiebreak_, &dash_, &computer_}) i->release();
  for (MenuImage& i : players_) i.release();
  for (MenuImage& i : teams_) i.release();
  for (MenuImage& i : digits_) i.release();
  loaded_ = false;
}

// Sets one centred line of pictures and returns the number of glyphs. A dash, a digit and "a"
// (advantage) take one character, while "p2" or "t2" take two for one glyph. It hides nothing
// itself, so draw must hide all glyph widgets first, or leftovers of a longer text would remain.
std::int32_t PointAnnouncer::spell(const char* text) {
  struct Glyph {
    MenuImage* image;
    float width, height, yOffset;
  };
  Glyph glyphs[kGlyphs] = {};
  std::int32_t n = 0;
  // A longer text (a caller's pair of large numbers) stops at the ninth glyph.
  for (const char* c = text; *c != 0 && n < kGlyphs; ++c) {
    Glyph& g = glyphs[n];
    if (*c == '-') {
      // The dash is 30 high against 44 for digits, so it is lowered by 20 to sit at 240 to 270.
      g = {&dash_, 30.0f, 30.0f, 20.0f};
    } else if (*c == 'a') {
      g = {&advantage_, float(kAdvantageWidth), float(kTall), 0.0f};
    } else if ((*c == 'p' || *c == 't') && c[1] >= '0' && c[1] <= '9') {
      // Steps onto the digit, so the loop's own increment then moves past the pair; the letter is
      // now at c[-1].
      const int d = *++c - '0';
      const bool team = c[-1] == 't';
      if (d >= 1 && d <= 4) {
        g = {team ? &teams_[d - 1] : &players_[d - 1], float(team ? kTeamWidths[d - 1] : kPlayerWidths[d - 1]),
             float(kTall), 0.0f};
      } else {
        // Digits 0 and 5 to 9 mean the computer; draw writes 0 for it.
        g = {&computer_, float(kComputerWidth), float(kTall), 0.0f};
      }
    } else if (*c >= '0' && *c <= '9') {
      g = {&digits_[*c - '0'], float(kDigitWidths[*c - '0']), 44.0f, 0.0f};
    } else {
      // a space, or anything without a picture, is a gap
      g = {nullptr, kGapWidth, 0.0f, 0.0f};
    }
    ++n;
  }
  // Starting from one overlap cancels the one taken off for the last glyph. For "a p2" the widths
  // 184, 30 and 108 give 4 + 180 + 26 + 104 = 314, so x starts at 320 - 157 = 163.
  float total = kOverlap;
  for (std::int32_t i = 0; i < n; ++i) total += glyphs[i].width - kOverlap;
  float x = kCallCentre - total / 2.0f;
  for (std::int32_t i = 0; i < n; ++i) {
    SpriteWidget& s = glyphs_[i];
    s.setImage(glyphs[i].image);
    s.setRect(x, kCallTop + glyphs[i].yOffset, glyphs[i].width, glyphs[i].height);
    // A gap has no picture, so its widget stays hidden and only its width counts.
    if (glyphs[i].image != nullptr) s.show();
    x += glyphs[i].width - kOverlap;
  }
  return n;
}

// Reads first and second as points or as markers: -2 gives that side the advantage, -1 in first
// means deuce, and -3 in both means tiebreak. The advantage is tested first, and side 0 wins if
// both are -2.
int PointAnnouncer::draw() {
  pictureSprite_.hide(true);
  for (SpriteWidget& g : glyphs_) g.hide(true);

  char text[48] = {};
  if (first == -2 || second == -2) {
    const std::int32_t side = first == -2 ? 0 : 1;
    // Stored numbers count from 0 and picture names from 1, so player 1 becomes "a p2". A stored
    // -1 becomes 0, the computer.
    std::int32_t n = (singles ? player[side] : team[side]) + 1;
    // A tournament's team number can exceed 4; no picture names it, so it
    // shows as the computer does on the winner display.
    if (n < 0 || n > 4) n = 0;
    std::snprintf(text, sizeof text, singles ? "a p%d" : "a t%d", n);
  } else if (first == -1 || (first == 40 && second == 40)) {
    pictureSprite_.setImage(&deuce_);
    // The fixed x centres the picture on 320: 185 + 270 / 2. The tiebreak picture does the same
    // with 170 + 300 / 2.
    pictureSprite_.setRect(185.0f, kCallTop, 270.0f, float(kTall));
    pictureSprite_.show();
    return 0;
  } else if (first == -3 && second == -3) {
    pictureSprite_.setImage(&tiebreak_);
    pictureSprite_.setRect(170.0f, kCallTop, 300.0f, float(kTall));
    pictureSprite_.show();
    return 0;
  } else {
    std::snprintf(text, sizeof text, "%d - %d", first, second);
  }
  spell(text);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// ChangeEndsDisplay

int ChangeEndsDisplay::build() {
  // Only a starting place; draw moves both items.
  courtItem_.setRect(100.0f, 100.0f, 216.0f, 45.0f);
  if (const int r = courtItem_.setTextId(&court_, &court_, -1); r != 0) return r;
  changeItem_.setRect(100.0f, 100.0f, 255.0f, 45.0f);
  if (const int r = changeItem_.setTextId(&change_, &change_, -1); r != 0) return r;
  if (const int r = addChild(&courtItem_); r != 0) return r;
  return addChild(&changeItem_);
}

int ChangeEndsDisplay::load() {
  release();
  if (const int r = LoadPicture(court_, "icourt", 216, 45); r != 0) return r;
  if (const int r = LoadPicture(change_, "ichange", 255, 45); r != 0) return r;
  loaded_ = true;
  return 0;
}

void ChangeEndsDisplay::release() {
  court_.release();
  change_.release();
  loaded_ = false;
}

int ChangeEndsDisplay::draw() {
  // The slide lasts one unit of uiClock from startClock, and the clamp then holds the items at
  // their end positions.
  const float t = std::clamp(uiClock - startClock, 0.0f, 1.0f);
  const float e = EaseOutLerp(0.0f, 1.0f, t);
  // The words slide in from opposite sides. As e goes from 0 to 1, the left one moves from -400 to
  // 101 and the right one from 1040 to 324, leaving 7 between them since 101 + 216 = 317.
  // Truncating keeps x on whole units.
  courtItem_.setRect(std::trunc(e * 501.0f - 400.0f), 158.0f, 216.0f, 45.0f);
  changeItem_.setRect(std::trunc(1040.0f - e * 716.0f), 158.0f, 250.0f, 45.0f);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// WinnerDisplay

int WinnerDisplay::build() {
  // Both sprites sit in one page so that the row centres them as a pair; the row spans the 640
  // width.
  if (const int r = page_.addChild(&winnerSprite_); r != 0) return r;
  if (const int r = page_.addChild(&winSprite_); r != 0) return r;
  row_.setMode(ListContainer::kRow);
  row_.setCentre(true);
  row_.setRect(0.0f, 220.0f, 640.0f, 0.0f);
  if (const int r = row_.addChild(&page_); r != 0) return r;
  return addChild(&row_);
}

int WinnerDisplay::load() {
  release();
  if (const int r = LoadPicture(win_, "iwwin", kWinWidth, kTall); r != 0) return r;
  if (const int r = LoadNumbered(teams_, "iwteam", kTeamWidths, 4, 1, kTall); r != 0) return r;
  if (const int r = LoadNumbered(players_, "iwp", kPlayerWidths, 4, 1, kTall); r != 0) return r;
  if (const int r = LoadPicture(computer_, "iwcom", kComputerWidth, kTall); r != 0) return r;
  loaded_ = true;
  return 0;
}

void WinnerDisplay::release() {
  win_.release();
  computer_.release();
  for (MenuImage& i : teams_) i.release();
  for (MenuImage& i : players_) i.release();
  loaded_ = false;
}

// A number outside 0 to 3 falls back to the computer's picture, so the picture arrays are never
// indexed out of range.
int WinnerDisplay::draw() {
  const std::int32_t side = sideZeroWon ? 0 : 1;
  const std::int32_t who = singles ? player[side] : team[side];
  MenuImage* picture = &computer_;
  std::int32_t w = kComputerWidth;
  if (who >= 0 && who <= 3) {
    picture = singles ? &players_[who] : &teams_[who];
    w = singles ? kPlayerWidths[who] : kTeamWidths[who];
  }
  winnerSprite_.setImage(picture);
  winnerSprite_.setRect(0.0f, 0.0f, float(w), float(kTall));
  winSprite_.setImage(&win_);
  winSprite_.setRect(float(w + 30), 0.0f, float(kWinWidth), float(kTall));
  // The page must be exactly as wide as its content to be centred properly: name, gap of 30 and
  // 214 for the win picture. Player 1 is 108 wide, so the win picture starts at 138 and the page
  // is 352.
  page_.setRect(0.0f, 0.0f, float(w + 244), 0.0f);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// ReplayIndicator

int ReplayIndicator::build() {
  view_.setRect(140.0f, 60.0f, 64.0f, 64.0f);
  view_.setModel(&slot_);
  view_.setModelScale(0.7f);
  view_.setUpright(true);
  return addChild(&view_);
}

int ReplayIndicator::load() {
  if (sharedDataPath == nullptr) return -1;
  // 1: the slot holds the model already.
  if (const int r = slot_.load(*sharedDataPath, "replay", true); r < 0) return r;
  loaded_ = true;
  return 0;
}

void ReplayIndicator::release() {
  slot_.release();
  loaded_ = false;
}

int ReplayIndicator::draw() {
  // The same turn, kept small so that a long session keeps its precision.
  view_.setRotation(std::fmod(uiClock * 288.0f, 360.0f), 0.0f, 0.0f);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// ContinuePrompt

int ContinuePrompt::build() {
  row_.setMode(ListContainer::kRow);
  row_.setCentre(true);
  row_.setRect(0.0f, 400.0f, 640.0f, 0.0f);
  label_.bind(sharedTextRenderer, u"Press a to continue..", 50);
  label_.setScale(0.2f);
  label_.setColour(0xFFFFFF);
  if (const int r = row_.addChild(&label_); r != 0) return r;
  // The button stands outside the centred row at a fixed x, so it does not follow when the label's
  // text or scale changes.
  buttonSprite_.setRect(284.0f, 400.0f, 20.0f, 21.0f);
  buttonSprite_.setImage(&buttonImage_);
  buttonSprite_.clamp = true;
  if (const int r = addChild(&row_); r != 0) return r;
  return addChild(&buttonSprite_);
}

int ContinuePrompt::load() {
  buttonImage_.release();
  if (const int r = LoadPicture(buttonImage_, "xcbuta", 32, 32); r != 0) return r;
  loaded_ = true;
  return 0;
}

void ContinuePrompt::release() {
  buttonImage_.release();
  loaded_ = false;
}

int ContinuePrompt::draw() {
  // The factor is 4 pi, so the sine repeats every 0.5 units of uiClock: shown for about 0.25, then
  // hidden for 0.25. One flag drives both widgets and keeps them in step.
  const bool shown = std::sin(uiClock * 12.5663704f) > 0.0f;
  ShowIf(label_, shown);
  ShowIf(buttonSprite_, shown);
  return 0;
}

}  // namespace ui
