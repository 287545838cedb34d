/*
 * Lays out two score displays: a panel of four player plates, two on each side, and a box of two
 * rows with names, games by set, points and a ball for the server. The panel mostly passes its
 * calls on to the plates and remembers what applies to a whole side. The box works from values its
 * owner writes first: singles, columnCount, games and points take effect when setSingles(),
 * updateSets() and setPoints() are called. Singles hides each side's second player and, in the
 * box, also shortens the rows.
 */
#include "game/hud/score_box.h"

#include <algorithm>

#include "game/hud/hud_text.h"
#include "ui/menu_globals.h"

namespace ui {

namespace {

constexpr float kPlateWidth = 155.0f;
constexpr float kPlateHeight = 20.0f;
// A plate's height of 20 and a gap of 3.
constexpr float kPlateStep = 23.0f;

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kLabelFont = 50;
constexpr float kLabelScale = 0.17f;

// Where the set numbers end, the points start and the set strips begin.
float SetX(bool singles, std::int32_t column) { return 218.0f + 32.0f * float(column) - (singles ? 41.0f : 0.0f); }
// Doubles needs 41 units more for the second name, and all four functions differ by that amount,
// so the points, strips and set numbers move together. Set column 2 ends at 282 in doubles and at
// 241 in singles. The step of 32 between columns is the width of one box piece in load().
float PointsX(bool singles) { return singles ? 120.0f : 161.0f; }
float StripX(bool singles) { return singles ? 145.0f : 186.0f; }
float MiddleWidth(bool singles) { return singles ? 49.0f : 90.0f; }

// Keeps y and the size, so the row a widget was given in build() survives a change of layout.
void MoveX(MenuWidget& w, float x) { w.setRect(x, w.rect().y, w.rect().width, w.rect().height); }

void Bind(OwnedTextLabel& label, const char16_t* text, float x, float y) {
  label.bind(sharedTextRenderer, text, kLabelFont);
  label.setRect(x, y, 0.0f, 0.0f);
  label.setScale(kLabelScale);
  label.setColour(kWhite);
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
// HudPanel

int HudPanel::build() {
  // The panel's rectangle must be set before this, as the right-hand plates are placed from its
  // width. They keep the same margin as the left ones: with a width of 640 and a plateX_ of 20
  // they start at 640 - 20 - 155 = 465.
  const float w = static_cast<float>(static_cast<std::int32_t>(rect().width));
  const float x = static_cast<float>(plateX_), y = static_cast<float>(plateY_);
  const float right = w - x - kPlateWidth;
  const float at[kPlates][2] = {{x, y}, {x, y + kPlateStep}, {right, y}, {right, y + kPlateStep}};
  for (std::int32_t i = 0; i < kPlates; ++i) {
    plates_[i].setRect(at[i][0], at[i][1], kPlateWidth, kPlateHeight);
    if (const int r = plates_[i].build(i < 2); r != 0) return r;
    if (const int r = addChild(&plates_[i]); r != 0) return r;
  }
  // Until setSlot() says otherwise, the left side holds players 1 and 2 and the right side the
  // computer, number 0.
  static constexpr std::int32_t kSlots[kPlates] = {1, 2, 0, 0};
  for (std::int32_t i = 0; i < kPlates; ++i) {
    plates_[i].setSlot(kSlots[i]);
    plates_[i].setSide(i < 2 ? 0 : 1);
  }
  return 0;
}

int HudPanel::load() {
  if (sharedDataPath == nullptr) return -1;
  // A held picture refuses a second read: start afresh.
  release();
  for (PlayerSlotBox& p : plates_) {
    // release() has cleared loaded_, so a plate that fails to load leaves the panel marked as not
    // loaded.
    if (const int r = p.load(*sharedDataPath); r != 0) return r;
  }
  loaded_ = true;
  return 0;
}

void HudPanel::release() {
  for (PlayerSlotBox& p : plates_) p.release();
  loaded_ = false;
}

void HudPanel::setName(std::int32_t plate, const WideName* name) {
  if (plate < 0 || plate >= kPlates) return;
  plates_[plate].setCountedText(name);
}

void HudPanel::setSlot(std::int32_t plate, std::int32_t number) {
  if (plate < 0 || plate >= kPlates) return;
  plates_[plate].setSlot(number);
}

std::int32_t HudPanel::slot(std::int32_t plate) const {
  // The -1 keeps a bad index apart from 0, which is a valid number.
  if (plate < 0 || plate >= kPlates) return -1;
  return plates_[plate].slot();
}

void HudPanel::setSingles(bool singles) {
  singles_ = singles;
  // Plates 1 and 3 are the second players of the two sides.
  ShowIf(plates_[1], !singles);
  ShowIf(plates_[3], !singles);
}

float HudPanel::platesBottom() const {
  // Both sides use the same heights, so the left one is enough. The bottom lies 20 below plateY_
  // in singles and 43 below it in doubles.
  const PlayerSlotBox& lowest = plates_[1].isVisible() ? plates_[1] : plates_[0];
  return lowest.rect().y + lowest.rect().height;
}

void HudPanel::setLeftAlpha(float alpha) {
  plates_[0].setAlpha(alpha);
  // The second plate gets the alpha even while hidden, so it matches its partner once doubles
  // shows it.
  plates_[1].setAlpha(alpha);
  leftAlpha_ = alpha;
}

void HudPanel::setRightAlpha(float alpha) {
  plates_[2].setAlpha(alpha);
  plates_[3].setAlpha(alpha);
  rightAlpha_ = alpha;
}

// ---------------------------------------------------------------------------------------------
// ScoreBox

int ScoreBox::build() {
  // backgrounds and set strips
  const float strip = StripX(singles);
  rowSprites_[0].setRect(0.0f, 0.0f, 200.0f, 24.0f);
  rowSprites_[0].setImage(&row0Frame_);
  rowSprites_[1].setRect(0.0f, 26.0f, 200.0f, 24.0f);
  rowSprites_[1].setImage(&row1Frame_);
  stripSprites_[0].setRect(strip, 0.0f, 200.0f, 24.0f);
  stripSprites_[1].setRect(strip, 26.0f, 200.0f, 24.0f);
  for (SpriteWidget& s : stripSprites_) s.setImage(&stripFrame_);
  for (MenuWidget* w : {static_cast<MenuWidget*>(&rowSprites_[0]), static_cast<MenuWidget*>(&rowSprites_[1]),
                        static_cast<MenuWidget*>(&stripSprites_[0]), static_cast<MenuWidget*>(&stripSprites_[1])}) {
    if (const int r = addChild(w); r != 0) return r;
  }

  // set labels, right-aligned: the number ends at x
  for (std::int32_t k = 0; k < kColumns; ++k) {
    for (std::int32_t row = 0; row < 2; ++row) {
      // The two rows of a column lie side by side in the array, which is why setSingles() finds
      // the column again as i / 2.
      OwnedTextLabel& l = setLabels_[2 * k + row];
      Bind(l, u"0", SetX(singles, k), row == 0 ? 4.0f : 30.0f);
      l.setAlignment(1);
      if (const int r = addChild(&l); r != 0) return r;
    }
  }
  // Replaces the sample zeros and hides the columns beyond columnCount.
  updateSets();

  // names, points and balls
  static constexpr const char16_t* kDefaultNames[kNames] = {u"Player1", u"Player2", u"Player3", u"Player4"};
  static constexpr float kNameAt[kNames][2] = {{30, 3}, {87, 3}, {30, 29}, {87, 29}};
  for (std::int32_t i = 0; i < kNames; ++i) Bind(nameLabels_[i], kDefaultNames[i], kNameAt[i][0], kNameAt[i][1]);
  Bind(pointsLabels_[0], u"40", PointsX(singles), 4.0f);
  Bind(pointsLabels_[1], u"15", PointsX(singles), 30.0f);
  for (OwnedTextLabel& l : pointsLabels_) {
    if (const int r = addChild(&l); r != 0) return r;
  }
  ballSprites_[0].setRect(8.0f, 7.0f, 10.0f, 10.0f);
  ballSprites_[1].setRect(8.0f, 33.0f, 10.0f, 10.0f);
  for (SpriteWidget& s : ballSprites_) {
    s.setImage(&ballImage_);
    if (const int r = addChild(&s); r != 0) return r;
  }
  // The second names are attached in singles too; hiding them is left to setSingles().
  for (OwnedTextLabel& l : nameLabels_) {
    if (const int r = addChild(&l); r != 0) return r;
  }
  setServingSide(1);
  return 0;
}

int ScoreBox::load() {
  if (sharedDataPath == nullptr) return -1;
  DataPath& path = *sharedDataPath;
  // A second load starts the frames afresh rather than adding pieces to them.
  release();
  // Row 0 takes the pictures ending in 2, row 1 those ending in 1.
  const char* const rows[2][3] = {{"isstart2", "ismidt2", "ispoint2"}, {"isstart1", "ismidt1", "ispoint1"}};
  for (std::int32_t row : {1, 0}) {
    NinePartFrame& f = rowFrame(row);
    if (const int r = f.loadPart(path, rows[row][0], {0, 0, 32, 24}); r != 0) return r;
    if (const int r = f.loadPart(path, rows[row][1], {0, 0, 8, 24}); r != 0) return r;
    if (const int r = f.loadPart(path, rows[row][2], {0, 0, 64, 24}); r != 0) return r;
    // Piece 1 is the middle one, stretched from 8 units. With the 32 before it and the 64 after it
    // a row is 32 + 49 + 64 = 145 long in singles and 186 in doubles, exactly where StripX()
    // starts the strip. A change to one of these widths has to be made in both places.
    f.setPieceWidth(1, MiddleWidth(singles));
  }
  if (const int r = stripFrame_.loadPart(path, "iss", {0, 0, 8, 24}); r != 0) return r;
  for (int i = 0; i < 5; ++i) {
    if (const int r = stripFrame_.loadPart(path, "isbox", {0, 0, 32, 24}); r != 0) return r;
  }
  if (const int r = stripFrame_.loadPart(path, "isend", {0, 0, 15, 24}); r != 0) return r;
  if (const int r = ballImage_.load(path, "iball", {0, 0, 10, 10}); r != 0) return r;
  loaded_ = true;
  return 0;
}

void ScoreBox::release() {
  row0Frame_.release();
  row1Frame_.release();
  stripFrame_.release();
  ballImage_.release();
  loaded_ = false;
}

// Reads the flag the owner has already written. load() takes the widths of the middle pieces from
// the same flag, so frames loaded later fit as well.
void ScoreBox::setSingles() {
  row0Frame_.setPieceWidth(1, MiddleWidth(singles));
  row1Frame_.setPieceWidth(1, MiddleWidth(singles));
  ShowIf(nameLabels_[1], !singles);
  ShowIf(nameLabels_[3], !singles);
  for (SpriteWidget& s : stripSprites_) MoveX(s, StripX(singles));
  for (std::int32_t i = 0; i < 2 * kColumns; ++i) MoveX(setLabels_[i], SetX(singles, i / 2));
  for (OwnedTextLabel& l : pointsLabels_) MoveX(l, PointsX(singles));
}

void ScoreBox::updateSets() {
  // The owner writes the count; the labels hold seven columns.
  const std::int32_t shown = std::clamp(columnCount, 0, kColumns);
  for (std::int32_t k = 0; k < kColumns; ++k) {
    for (std::int32_t row = 0; row < 2; ++row) {
      OwnedTextLabel& l = setLabels_[2 * k + row];
      if (k < shown) {
        // Capped at 99, so a number never has more than two digits.
        l.setText(FormatHud("%d", std::min(games[k][row], 99)).units);
        l.show();
      } else {
        l.hide(true);
      }
    }
  }
}

void ScoreBox::setPoints() {
  for (std::int32_t row = 0; row < 2; ++row) {
    const std::int32_t p = points[row];
    // Two negative values stand for words: -2 shows AD and -1 shows DE. Other values are printed
    // as they are, such as 40.
    pointsLabels_[row].setText(p == -2 ? u"AD" : p == -1 ? u"DE" : FormatHud("%d", p).units);
  }
}

// Exactly one ball shows; a side other than 0 means the lower row.
void ScoreBox::setServingSide(std::int32_t side) {
  ShowIf(ballSprites_[0], side == 0);
  ShowIf(ballSprites_[1], side != 0);
}

void ScoreBox::setName(std::int32_t index, const WideName* name) {
  if (index < 0 || index >= kNames) return;
  // A name holds no more units than its record has room for.
  nameLabels_[index].setCountedText(name, WideName::kUnits);
}

int ScoreBox::draw() {
  // Measured at this frame's scale, before the labels draw.
  const bool doubles = nameLabels_[1].isVisible();
  for (std::int32_t i = 0; i < kNames; ++i) {
    if (!doubles && (i == 1 || i == 3)) continue;
    // The layout comes first because the shortening needs the text's measured width.
    nameLabels_[i].layout();
    // Doubles names start at 30 and 87, 57 apart, so a limit of 55 keeps the first clear of the
    // second. A lone name may reach 100, short of the points at 120.
    nameLabels_[i].shortenToWidth(doubles ? 55 : 70);
  }
  return 0;
}

}  // namespace ui
