// The strip of portraits at the foot of the player set-up: the ten men over
// the ten women, a storage cell at the left of each row (hard disk above,
// memory unit below), and up to two cursors, one for each join panel, each
// tagged with the player's number or the computer's mark. The grid only
// moves the cursors and reports confirm (5) and back (4).
#pragma once

#include <array>
#include <cstdint>

#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/sprite_widget.h"

class CharacterGrid : public ui::MenuWidget, public ui::PageResources {
 public:
  static constexpr int kRows = 2;
  static constexpr int kColumns = 11;

  struct Cursor {
    std::int32_t row = -1;  // -1 hidden
    std::int32_t column = 1;
    std::int32_t markerKind = 0;  // 0 computer, 1..4 the player's number
    bool pulse = false;
    bool markerShown = true;
  };

  CharacterGrid();

  int draw() override;
  bool handleInput(ui::MenuInput&) override { return false; }
  // Moves cursor i and reports.
  bool handleInput(ui::MenuInput& input, std::int32_t cursor);

  using ui::PageResources::load;
  int build() override;
  int load() override;
  void release() override;

  // Row 0, column 1, stepping right past the other cursor.
  void resetCursor(std::int32_t i);
  void hideCursor(std::int32_t i) { cursor(i).row = -1; }
  void setMarkerKind(std::int32_t i, std::int32_t kind) { cursor(i).markerKind = kind; }
  void setPulse(std::int32_t i, bool on) { cursor(i).pulse = on; }
  void setMarkerShown(std::int32_t i, bool on) { cursor(i).markerShown = on; }
  // 2 a character, 1 the hard disk, 0 the memory unit (and a hidden cursor).
  std::int32_t cellKind(std::int32_t i) const;
  // -1 on the storage column.
  std::int32_t cellCharacter(std::int32_t i) const;
  void setCareerMode(bool on);
  bool careerMode() const { return career_; }
  std::int32_t lastCursor() const { return lastCursor_; }

  Cursor& cursor(std::int32_t i) { return cursors_[std::size_t(i & 1)]; }
  const Cursor& cursor(std::int32_t i) const { return cursors_[std::size_t(i & 1)]; }
  // Relative to the grid.
  ui::WidgetRect cellRect(std::int32_t row, std::int32_t column) const;
  ui::ModelView& storageView(std::int32_t row) { return storageViews_[std::size_t(row & 1)]; }
  ui::SpriteWidget& cursorFrame(std::int32_t i) { return cursorFrames_[std::size_t(i & 1)]; }
  ui::SpriteWidget& markerTag(std::int32_t i) { return markerTags_[std::size_t(i & 1)]; }
  ui::SpriteWidget& cell(std::int32_t row, std::int32_t column) {
    return cells_[std::size_t((row & 1) * kColumns + column)];
  }

 private:
  bool occupiedByOther(std::int32_t i, std::int32_t row, std::int32_t column) const;
  void placeCells();
  ui::MenuImage* markerImage(std::int32_t i, std::int32_t kind);

  std::array<Cursor, 2> cursors_;
  std::int32_t lastCursor_ = 0;
  bool career_ = false;

  std::array<ui::ColourRect, 4> bands_;
  ui::MenuImage boxMen_, boxWomen_;
  ui::SpriteWidget boxMenSprite_, boxWomenSprite_;
  std::array<ui::RasterImage, 20> portraits_;
  ui::MenuImage storageCell_;
  ui::MenuImage frameBlue_, frameRed_;
  std::array<ui::SpriteWidget, kRows * kColumns> cells_;
  std::array<ui::SpriteWidget, kRows * kColumns> frames_;
  ui::ModelSlot safe_, munit_;
  std::array<ui::ModelView, 2> storageViews_;
  ui::MenuImage cursorImage_;
  std::array<ui::SpriteWidget, 2> cursorFrames_;
  std::array<ui::SpriteWidget, 2> markerTags_;
  // ip1b..ip4b, ip1r..ip4r, icom1b..icom4b, icom1r..icom4r, cgcel1
  std::array<ui::MenuImage, 17> markers_;
  ui::MenuWidget* overflow_[48] = {};
};
