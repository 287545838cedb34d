/*
 * Shows the portrait grid of the player set-up and moves up to two cursors over it. build adds the
 * widgets back to front, load fills the images and models they point at, and placeCells sets
 * positions for the normal or career layout. handleInput changes a Cursor record and notifies the
 * listener, or the parent if there is none; draw later turns those records into frame and tag
 * widgets. cellRect supplies the positions of cells and cursors alike, and column 0 is storage, so
 * characters start at column 1.
 */
#include "frontend/setup/character_grid.h"

#include <cmath>
#include <string>

#include "frontend/setup/front_end_links.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace {

constexpr ui::IntRect kCellSource{0, 0, 45, 45};
constexpr ui::IntRect kPortraitSource{16, 16, 95, 95};
constexpr ui::IntRect kBoxSource{0, 0, 407, 50};
// How far a row box reaches past its first and last cell.
constexpr float kBoxMargin = 6.0f;
constexpr ui::IntRect kTagSource{0, 0, 32, 15};
constexpr float kStorageAlpha = 0.23f;
constexpr float kStorageModelScale = 30.0f;
// Marker images: ip1b..ip4b (0..3), ip1r..ip4r (4..7), icom1b..icom4b
// (8..11), icom1r..icom4r (12..15), cgcel1 (16).
constexpr int kComputerRed = 12;

}  // namespace

// build adds 56 children (4 bands, 2 boxes, 44 cells and frames, 2 storage models, 4 cursor
// parts), so check the 48 slots handed over here before adding more.
CharacterGrid::CharacterGrid() { setOverflow(overflow_, 48); }

ui::WidgetRect CharacterGrid::cellRect(std::int32_t row, std::int32_t column) const {
  // The career drops column 0 and moves the rest 20 to the left: column 1 starts at 31 instead of
  // 51.
  const float x = career_ ? 45.0f * float(column) - 14.0f : 6.0f + 45.0f * float(column);
  return ui::WidgetRect{x, 4.0f + 49.0f * float(row), 45.0f, 45.0f};
}

int CharacterGrid::build() {
  // the colour bands and the two row boxes behind everything
  const struct {
    float y, h;
    std::uint32_t colour;
  } bands[4] = {{0, 2, 0x5EAAC5}, {2, 49, 0x277A97}, {51, 49, 0xC03346}, {100, 2, 0xEF5F72}};
  for (int i = 0; i < 4; ++i) {
    ui::ColourRect& b = bands_[std::size_t(i)];
    b.setRect(-700.0f, bands[i].y, 1400.0f, bands[i].h);
    b.setColour(0xFF000000u | bands[i].colour);
    b.blend = true;
    if (const int r = addChild(&b); r != 0) return r;
  }
  boxMenSprite_.setImage(&boxMen_);
  boxMenSprite_.setRect(0.0f, 0.0f, 407.0f, 50.0f);
  boxWomenSprite_.setImage(&boxWomen_);
  boxWomenSprite_.setRect(0.0f, 50.0f, 407.0f, 50.0f);
  if (const int r = addChild(&boxMenSprite_); r != 0) return r;
  if (const int r = addChild(&boxWomenSprite_); r != 0) return r;
  // cells and frames
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      ui::SpriteWidget& c = cells_[std::size_t(row * kColumns + column)];
      ui::SpriteWidget& f = frames_[std::size_t(row * kColumns + column)];
      if (column == 0) {
        c.setImage(&storageCell_);
        c.setAlpha(0.5f);
      } else {
        // Ten portraits a row after the storage cell: row 1, column 3 shows portrait 12, the
        // number cellCharacter gives for it.
        c.setImage(&portraits_[std::size_t(10 * row + column - 1)]);
      }
      f.setImage(row == 0 ? &frameBlue_ : &frameRed_);
      if (const int r = addChild(&c); r != 0) return r;
      if (const int r = addChild(&f); r != 0) return r;
    }
  // the storage models
  storageViews_[0].setModel(&safe_);
  storageViews_[1].setModel(&munit_);
  for (int row = 0; row < 2; ++row) {
    ui::ModelView& v = storageViews_[std::size_t(row)];
    v.setRect(28.0f, row == 0 ? 28.0f : 77.0f, 1.0f, 1.0f);
    v.setAlpha(kStorageAlpha);
    v.setModelScale(kStorageModelScale);
    v.setUpright(true);
    v.setDepth(300.0f);
    v.setRotation(30.0f, 30.0f, 0.0f);
    if (const int r = addChild(&v); r != 0) return r;
  }
  // the cursors over everything
  for (int i = 0; i < 2; ++i) {
    cursorFrames_[std::size_t(i)].setImage(&cursorImage_);
    if (const int r = addChild(&cursorFrames_[std::size_t(i)]); r != 0) return r;
    if (const int r = addChild(&markerTags_[std::size_t(i)]); r != 0) return r;
  }
  // The cells get their rectangles here and not in the loop above; this also hides the storage
  // column if career mode was set before build.
  placeCells();
  return 0;
}

int CharacterGrid::load() {
  if (ui::sharedDataPath == nullptr) return -1;
  ui::DataPath& path = *ui::sharedDataPath;
  int r = boxMen_.load(path, "xpboxm", kBoxSource);
  if (r == 0) r = boxWomen_.load(path, "xpboxf", kBoxSource);
  if (r == 0) r = storageCell_.load(path, "cgcel2", kCellSource);
  if (r == 0) r = frameBlue_.load(path, "xframeb", kCellSource);
  if (r == 0) r = frameRed_.load(path, "xframer", kCellSource);
  if (r == 0) r = cursorImage_.load(path, "cgcela", kCellSource);
  // For example i = 6 gives ip3r and i = 13 gives icom2r; markerImage relies on this order.
  for (int i = 0; i < 16 && r == 0; ++i) {
    const int n = i % 4 + 1;
    const std::string name = std::string(i < 8 ? "ip" : "icom") + std::to_string(n) + ((i / 4) % 2 == 0 ? "b" : "r");
    r = markers_[std::size_t(i)].load(path, name.c_str(), kTagSource);
  }
  if (r == 0) r = markers_[16].load(path, "cgcel1", kCellSource);
  if (r == 0) {
    const int s = safe_.load(path, "safe", true);
    // An answer of 1 counts as success here and becomes 0, or the steps after it would be skipped
    // and everything released.
    r = s == 1 ? 0 : s;
  }
  if (r == 0) {
    const int m = munit_.load(path, "munit", true);
    r = m == 1 ? 0 : m;
  }
  if (r != 0) {
    release();
    return r;
  }
  // draw renews the rasters every frame, but the source rectangle is set just here.
  for (int i = 0; i < 20; ++i) {
    portraits_[std::size_t(i)].setRaster(portraitRasters[std::size_t(i)]);
    portraits_[std::size_t(i)].setSourceRect(kPortraitSource);
  }
  loaded_ = true;
  return 0;
}

void CharacterGrid::release() {
  for (ui::MenuImage* i : {&boxMen_, &boxWomen_, &storageCell_, &frameBlue_, &frameRed_, &cursorImage_}) i->release();
  for (ui::MenuImage& m : markers_) m.release();
  for (ui::RasterImage& p : portraits_) p.reset();
  safe_.release();
  munit_.release();
  loaded_ = false;
}

void CharacterGrid::setCareerMode(bool on) {
  career_ = on;
  placeCells();
}

void CharacterGrid::placeCells() {
  // The row boxes reach from the first shown cell to the last, as the cells
  // move in the career: at 407 wide from the grid's left they ended under
  // the ninth column.
  const float left = cellRect(0, career_ ? 1 : 0).x - kBoxMargin;
  const ui::WidgetRect last = cellRect(0, kColumns - 1);
  // Normally left is 0 and the width 507; in the career they are 25 and 462.
  const float width = last.x + last.width + kBoxMargin - left;
  boxMenSprite_.setRect(left, 0.0f, width, float(kBoxSource.height));
  boxWomenSprite_.setRect(left, float(kBoxSource.height), width, float(kBoxSource.height));
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const ui::WidgetRect r = cellRect(row, column);
      for (ui::SpriteWidget* s :
           {&cells_[std::size_t(row * kColumns + column)], &frames_[std::size_t(row * kColumns + column)]}) {
        s->setRect(r.x, r.y, r.width, r.height);
        if (column == 0 && career_) {
          s->hide(false);
        } else {
          s->show();
        }
      }
    }
  for (ui::ModelView& v : storageViews_) {
    if (career_) {
      v.hide(false);
    } else {
      v.show();
    }
  }
}

void CharacterGrid::resetCursor(std::int32_t i) {
  Cursor& c = cursor(i);
  const Cursor& o = cursor(i ^ 1);
  // Unlike occupiedByOther, this also steps past a cursor whose marker is hidden.
  c.row = 0;
  c.column = 1;
  while (o.row == 0 && o.column == c.column && c.column < 10) ++c.column;
}

std::int32_t CharacterGrid::cellKind(std::int32_t i) const {
  const Cursor& c = cursor(i);
  if (c.row < 0) return 0;
  if (c.column > 0) return 2;
  return c.row == 0 ? 1 : 0;
}

std::int32_t CharacterGrid::cellCharacter(std::int32_t i) const {
  const Cursor& c = cursor(i);
  if (c.row < 0 || c.column <= 0) return -1;
  return (c.column - 1) + 10 * c.row;
}

bool CharacterGrid::occupiedByOther(std::int32_t i, std::int32_t row, std::int32_t column) const {
  // A hidden marker does not block, so the two cursors can then share a cell.
  const Cursor& o = cursor(i ^ 1);
  return o.row >= 0 && o.markerShown && o.row == row && o.column == column;
}

bool CharacterGrid::handleInput(ui::MenuInput& input, std::int32_t i) {
  Cursor& c = cursor(i);
  // Set before the notify calls below, so the listener can ask lastCursor which one reported; even
  // a hidden cursor's call changes it.
  lastCursor_ = i & 1;
  if (c.row < 0) return false;
  const int leftmost = career_ ? 1 : 0;
  // A step onto the other cursor's cell is taken back, after its sound has played.
  if (input.downPressed() && c.row < 1) {
    ui::PlayMoveSound();
    ++c.row;
    if (occupiedByOther(i, c.row, c.column)) --c.row;
  }
  if (input.upPressed() && c.row > 0) {
    ui::PlayMoveSound();
    --c.row;
    if (occupiedByOther(i, c.row, c.column)) ++c.row;
  }
  if (input.rightPressed() && c.column < 10) {
    ui::PlayMoveSound();
    ++c.column;
    // Sideways the cursor jumps over the other: from 4 with the other on 5 it lands on 6. From 9
    // with the other on 10 there is no room, so it stays on 9.
    if (occupiedByOther(i, c.row, c.column)) {
      if (c.column + 1 <= 10) {
        ++c.column;
      } else {
        --c.column;
      }
    }
  }
  // Column 0 is hidden in the career, so leftmost keeps the cursor off it.
  if (input.leftPressed() && c.column > leftmost) {
    ui::PlayMoveSound();
    --c.column;
    if (occupiedByOther(i, c.row, c.column)) {
      if (c.column - 1 >= leftmost) {
        --c.column;
      } else {
        ++c.column;
      }
    }
  }
  if (input.confirmPressed()) {
    ui::PlayAcceptSound();
    notify(ui::kEventRowChosen, listener_ != nullptr ? listener_ : parent_);
  } else if (input.backPressed()) {
    ui::PlayBackSound();
    notify(ui::kEventBack, listener_ != nullptr ? listener_ : parent_);
  }
  return false;
}

ui::MenuImage* CharacterGrid::markerImage(std::int32_t i, std::int32_t kind) {
  if (kind >= 1 && kind <= 4) return &markers_[std::size_t(kind - 1)];
  // Every kind outside 1 to 4 takes the computer's mark: icom1r for cursor 0, icom2r for cursor 1.
  return &markers_[std::size_t(kComputerRed + (i & 1))];
}

int CharacterGrid::draw() {
  // portraits follow the root's rasters, which come and go with the menus
  for (int p = 0; p < 20; ++p) portraits_[std::size_t(p)].setRaster(portraitRasters[std::size_t(p)]);
  // A storage model turns with the clock while either cursor rests on its cell, and drops back to
  // the fixed angle of 30 when both have left.
  for (int row = 0; row < 2; ++row) {
    const bool resting =
        (cursors_[0].row == row && cursors_[0].column == 0) || (cursors_[1].row == row && cursors_[1].column == 0);
    storageViews_[std::size_t(row)].setRotation(30.0f, resting ? 72.0f * ui::uiClock : 30.0f, 0.0f);
  }
  for (int i = 0; i < 2; ++i) {
    const Cursor& c = cursors_[std::size_t(i)];
    ui::SpriteWidget& f = cursorFrames_[std::size_t(i)];
    ui::SpriteWidget& t = markerTags_[std::size_t(i)];
    if (c.row < 0 || !c.markerShown) {
      f.hide(false);
      t.hide(false);
      continue;
    }
    // A hidden cursor has already been skipped, so cellRect is not asked for row -1; the tag
    // shares the cell's top left corner.
    const ui::WidgetRect r = cellRect(c.row, c.column);
    f.setRect(r.x, r.y, r.width, r.height);
    f.setAlpha(c.pulse ? ui::MenuPulse() : 1.0f);
    t.setRect(r.x, r.y, 32.0f, 15.0f);
    t.setImage(markerImage(i, c.markerKind));
    f.show();
    t.show();
  }
  return 0;
}
