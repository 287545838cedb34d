#include "game/hud/game_counters.h"

#include <algorithm>
#include <cstdio>

#include "game/hud/hud_text.h"
#include "ui/menu_globals.h"

namespace ui {

namespace {

constexpr float kCaptionX = 4.0f;
constexpr float kRightTiebreakX = 46.0f;
constexpr float kDigitsX = 64.0f;
constexpr float kDigitWidth = 8.0f;

void ShowIf(MenuWidget& w, bool shown) {
  if (shown) {
    w.show();
  } else {
    w.hide(true);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SideScore

int SideScore::build() {
  background_.setRect(0.0f, 0.0f, static_cast<float>(static_cast<std::int32_t>(rect().width)),
                      static_cast<float>(static_cast<std::int32_t>(rect().height)));
  background_.setImage(&barFrame_);
  if (const int r = addChild(&background_); r != 0) return r;
  for (std::int32_t k = 0; k < kIcons; ++k) {
    icons_[k].setRect(96.0f - 14.0f * float(k), 4.0f, 10.0f, 10.0f);
    icons_[k].setImage(&ballImage_);
    if (const int r = addChild(&icons_[k]); r != 0) return r;
  }
  gamesSprite_.setRect(kCaptionX, 4.0f, 64.0f, 8.0f);
  gamesSprite_.setImage(&gamesImage_);
  tiebreakSprite_.setRect(kCaptionX, 4.0f, 64.0f, 8.0f);
  tiebreakSprite_.setImage(&tiebreakImage_);
  if (const int r = addChild(&gamesSprite_); r != 0) return r;
  for (SpriteWidget& d : digitSprites_) {
    if (const int r = addChild(&d); r != 0) return r;
  }
  return addChild(&tiebreakSprite_);
}

int SideScore::load() {
  if (sharedDataPath == nullptr) return -1;
  DataPath& path = *sharedDataPath;
  release();
  if (const int r = barFrame_.loadPart(path, "igstart", {0, 0, 9, 18}); r != 0) return r;
  for (std::int32_t k = 0; k < kIcons; ++k) {
    if (const int r = barFrame_.loadPart(path, "igicon", {0, 0, 14, 18}); r != 0) return r;
  }
  if (const int r = barFrame_.loadPart(path, "igend", {0, 0, 9, 18}); r != 0) return r;
  if (const int r = ballImage_.load(path, "iball", {0, 0, 10, 10}); r != 0) return r;
  for (int d = 0; d < 10; ++d) {
    const char name[3] = {'g', static_cast<char>('0' + d), 0};
    if (const int r = digitImages_[d].load(path, name, {0, 0, 8, 8}); r != 0) return r;
  }
  if (const int r = gamesImage_.load(path, "games", {0, 0, 64, 8}); r != 0) return r;
  if (const int r = tiebreakImage_.load(path, "tiebreak", {0, 0, 64, 8}); r != 0) return r;
  loaded_ = true;
  return 0;
}

void SideScore::release() {
  barFrame_.release();
  ballImage_.release();
  for (MenuImage& d : digitImages_) d.release();
  gamesImage_.release();
  tiebreakImage_.release();
  loaded_ = false;
}

void SideScore::update() {
  gamesSprite_.setRect(kCaptionX, 4.0f, 64.0f, 8.0f);
  tiebreakSprite_.setRect(fillsFromLeft ? kCaptionX : kRightTiebreakX, 4.0f, 64.0f, 8.0f);
  tiebreakSprite_.hide(true);

  if (tiebreak) {
    for (SpriteWidget& s : icons_) s.hide(true);
    for (SpriteWidget& s : digitSprites_) s.hide(true);
    gamesSprite_.hide(true);
    tiebreakSprite_.show();
    return;
  }

  // icons
  for (std::int32_t i = 0; i < kIcons; ++i) ShowIf(icons_[fillsFromLeft ? kIcons - 1 - i : i], i < count);
  if (count < 8) {
    for (SpriteWidget& s : digitSprites_) s.hide(true);
    gamesSprite_.hide(true);
    return;
  }

  // The count comes from the play modes; five digit pictures show at most 99999.
  for (SpriteWidget& s : icons_) s.hide(true);
  gamesSprite_.show();
  char digits[16] = {};
  std::snprintf(digits, sizeof digits, "%d", std::min(count, kLargestCount));
  float x = kDigitsX;
  for (std::int32_t j = 0; j < kDigits; ++j) {
    SpriteWidget& s = digitSprites_[j];
    if (digits[j] == 0) {
      s.hide(true);
      continue;
    }
    s.setImage(&digitImages_[digits[j] - '0']);
    s.setRect(x, 4.0f, kDigitWidth, 8.0f);
    s.show();
    x += kDigitWidth;
  }
}

// ---------------------------------------------------------------------------------------------
// TrainingClock

int TrainingClock::build() {
  timeBar_.setRect(60.0f, 44.0f, 110.0f, 23.0f);
  if (const int r = timeBar_.setText(&barImage_, &barImage_, u"Time"); r != 0) return r;
  timeBar_.setColour(0xFFFFFF);
  timeBar_.setIndent(20);
  timeBar_.setTextTop(1);

  scoreBar_.setRect(470.0f, 44.0f, 110.0f, 23.0f);
  if (const int r = scoreBar_.setText(&barImage_, &barImage_, u"Score"); r != 0) return r;
  scoreBar_.setColour(0xFFFFFF);
  scoreBar_.setIndent(20);
  scoreBar_.setTextTop(1);
  scoreBar_.setIndent(10);
  scoreBar_.rightAlignText();

  iconSprite_.setRect(-10.0f, -10.0f, 30.0f, 30.0f);
  iconSprite_.setImage(&iconImage_);
  if (const int r = timeBar_.addChild(&iconSprite_); r != 0) return r;
  if (const int r = addChild(&timeBar_); r != 0) return r;
  return addChild(&scoreBar_);
}

int TrainingClock::load() {
  if (sharedDataPath == nullptr) return -1;
  release();
  if (const int r = barImage_.load(*sharedDataPath, "itb", {0, 0, 110, 23}); r != 0) return r;
  if (const int r = iconImage_.load(*sharedDataPath, "itbicon1", {0, 0, 30, 30}); r != 0) return r;
  loaded_ = true;
  return 0;
}

void TrainingClock::release() {
  barImage_.release();
  iconImage_.release();
  loaded_ = false;
}

void TrainingClock::setTime(std::int32_t seconds) {
  const std::int32_t s = std::max(seconds, 0);
  timeBar_.setLiteral(FormatHud("%d:%02d", s / 60, s % 60).units);
}

void TrainingClock::setPoints(std::int32_t points) { scoreBar_.setLiteral(FormatHud("%d pts", points).units); }

}  // namespace ui
