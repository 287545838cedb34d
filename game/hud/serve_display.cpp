/*
 * Builds, loads and refreshes three match overlays: a power bar, a speed board and four captioned
 * capsules. They share one life: build wires the sprites, labels and buttons together and adds
 * them as children, load reads the pictures from the shared data path, and release drops them
 * again. For the bar and the board, draw carries the values the owner has written into the child
 * widgets. A build or load step that gives a non-zero result ends the method and hands that result
 * to the caller.
 */
#include "game/hud/serve_display.h"

#include <algorithm>
#include <cmath>

#include "game/hud/hud_text.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace ui {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr IntRect kBarSource{0, 0, ServeIndicator::kWidth, ServeIndicator::kHeight};

}  // namespace

// ---------------------------------------------------------------------------------------------
// ServeIndicator

int ServeIndicator::build() {
  backSprite_.setImage(&back_);
  fillSprite_.setImage(&fill_);
  markSprite_.setImage(&mark_);
  // One rectangle serves all three sprites, so the fill and the mark lie exactly over the back.
  for (SpriteWidget* s : {&backSprite_, &fillSprite_, &markSprite_}) {
    s->setRect(kBarSource);
    if (const int r = addChild(s); r != 0) return r;
  }
  return 0;
}

// Starts by releasing, so a reload begins from empty pictures. loaded_ turns true after the third
// picture; a failure before that leaves it false, and the next load or release drops what had been
// read.
int ServeIndicator::load() {
  if (sharedDataPath == nullptr) return -1;
  release();
  if (const int r = back_.load(*sharedDataPath, "iserve01", kBarSource); r != 0) return r;
  if (const int r = fill_.load(*sharedDataPath, "iserve02", kBarSource); r != 0) return r;
  if (const int r = mark_.load(*sharedDataPath, "iserve03", kBarSource); r != 0) return r;
  maximumMark = false;
  loaded_ = true;
  return 0;
}

void ServeIndicator::release() {
  back_.release();
  fill_.release();
  mark_.release();
  loaded_ = false;
}

int ServeIndicator::draw() {
  // The power comes from a percentage: kept to the bar, so that the fill never
  // reads beyond its picture nor turns over.
  const float share = std::isfinite(power) ? std::clamp(power, 0.0f, 1.0f) : 0.0f;
  // Cut to whole pixels: a power of 0.5 gives 0.5 * 81 = 40.5, so 40 are shown.
  const std::int32_t a = static_cast<std::int32_t>(share * float(kWidth));
  // Source and sprite get the same width, so the picture is cropped at the right rather than
  // squeezed.
  fill_.setSourceRect({0, 0, a, kHeight});
  fillSprite_.setRect(0.0f, 0.0f, float(a), float(kHeight));
  // The sine repeats every 2 pi / 31.415926 = 0.2 units of uiClock, so the mark shows for 0.1 and
  // hides for 0.1.
  if (maximumMark && std::sin(uiClock * 31.415926f) > 0.0f) {
    markSprite_.show();
  } else {
    markSprite_.hide(true);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// ServeSpeedDisplay

int ServeSpeedDisplay::build() {
  pictureSprite_.setRect(0.0f, 0.0f, 94.0f, 23.0f);
  pictureSprite_.setImage(&picture_);
  // The number sits in a centring row 53 wide, left of the unit caption that starts at 55, so
  // numbers of different lengths keep clear of it.
  numberRow_.setMode(ListContainer::kRow);
  numberRow_.setCentre(true);
  numberRow_.setRect(0.0f, 2.0f, 53.0f, 0.0f);
  // A starting text; draw replaces it with the current value.
  numberLabel_.bind(sharedTextRenderer, u"100", 50);
  numberLabel_.setRect(0.0f, 2.0f, 0.0f, 0.0f);
  numberLabel_.setScale(0.15f);
  numberLabel_.setColour(kWhite);
  if (const int r = numberRow_.addChild(&numberLabel_); r != 0) return r;
  if (const int r = unitLabel_.setSource(sharedTextRenderer, sharedTextTable, kUnitText, 1); r != 0) return r;
  unitLabel_.setRect(55.0f, 4.0f, 0.0f, 0.0f);
  unitLabel_.setScale(0.15f);
  unitLabel_.setColour(kWhite);
  for (MenuWidget* w : {static_cast<MenuWidget*>(&pictureSprite_), static_cast<MenuWidget*>(&numberRow_),
                        static_cast<MenuWidget*>(&unitLabel_)}) {
    if (const int r = addChild(w); r != 0) return r;
  }
  return 0;
}

int ServeSpeedDisplay::load() {
  if (sharedDataPath == nullptr) return -1;
  picture_.release();
  if (const int r = picture_.load(*sharedDataPath, "imph", {0, 0, 94, 23}); r != 0) return r;
  loaded_ = true;
  return 0;
}

void ServeSpeedDisplay::release() {
  picture_.release();
  loaded_ = false;
}

int ServeSpeedDisplay::draw() {
  // Truncated; a value beyond any speed (or not a number) would not convert.
  const float v = std::isfinite(value) ? std::clamp(value, -99999.0f, 99999.0f) : 0.0f;
  // The cast drops the fraction toward zero: 187.9 reads 187 and -0.9 reads 0.
  numberLabel_.setText(FormatHud("%d", static_cast<std::int32_t>(v)).units);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// PlayerMarkers

int PlayerMarkers::build() {
  for (std::int32_t i = 0; i < kMarkers; ++i) {
    MenuButton& m = markers_[i];
    // A starting column with tops at 100, 200, 300 and 400, which holds until setMarkerPos places
    // each marker.
    m.setRect(100.0f, 100.0f + 100.0f * float(i), 52.0f, 20.0f);
    m.centreText();
    if (const int r = m.setText(u"COM"); r != 0) return r;
    m.setFaceColour(0xFF0000);
    m.select();
    m.setPulse(false);
    m.setTextScale(0.16f);
    m.setColour(kWhite);
    m.setTextTop(2);
    m.setIndent(10);
    m.setHalfHeights(8.0f, 10.0f);
  }
  // Children are added after all four are set up, so a failed setText returns with none of them
  // attached.
  for (MenuButton& m : markers_) {
    if (const int r = addChild(&m); r != 0) return r;
  }
  return 0;
}

int PlayerMarkers::load() {
  if (sharedDataPath == nullptr) return -1;
  release();
  for (MenuButton& m : markers_) {
    if (const int r = m.load(*sharedDataPath); r != 0) return r;
  }
  loaded_ = true;
  return 0;
}

void PlayerMarkers::release() {
  for (MenuButton& m : markers_) m.release();
  loaded_ = false;
}

void PlayerMarkers::setMarkerPos(std::int32_t marker, float x, float y) {
  if (marker < 0 || marker >= kMarkers) return;
  // The 52 by 20 capsule ends 10 left of and 10 above the given point: for (300, 200) it covers
  // 238..290 across and 170..190 down.
  markers_[marker].setRect(x - 62.0f, y - 30.0f, 52.0f, 20.0f);
}

void PlayerMarkers::setMarkerPlayer(std::int32_t marker, std::int32_t number) {
  static const char16_t* const kCaptions[] = {u"COM", u"P1", u"P2", u"P3", u"P4"};
  if (marker < 0 || marker >= kMarkers || number < 0) return;
  MenuButton& m = markers_[marker];
  m.setFaceColour(number == 0 ? kComputerMarkerColour : kPlayerMarkerColour);
  // The captions cover 0 to 4, and this bound keeps the index inside the table.
  if (number <= 4) m.setLiteral(kCaptions[number]);
}

// Markers 2 and 3 belong to the second pair of players; 0 and 1 are left as they are in both
// modes.
void PlayerMarkers::setSingles(bool singles) {
  for (std::int32_t i = 2; i < kMarkers; ++i) {
    if (singles) {
      markers_[i].hide(true);
    } else {
      markers_[i].show();
    }
  }
}

}  // namespace ui
