// One shop category as a scrolling grid of small turning gear models, each
// dressed in its item's texture: an owned item is worn with confirm, an
// affordable one bought after a question ("nogear" at once).
#pragma once

#include <cstdint>
#include <string>

#include "frontend/career/page_kit.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/sprite_widget.h"

namespace career {

inline constexpr int kGearModelCount = 17;
// The gear models of the menu folder, in the order the shop loads them.
extern const char* const kGearModelNames[kGearModelCount];
// The position of a gear model name in that list; -1 for none.
int GearModelIndex(const char* name);
// The texture that dresses item `number` of a category for a character
// (empty beyond the category).
std::string GearTextureName(int category, int number, int character);

// A cell's view: the shared gear model, dressed in the cell's texture just
// before it is drawn.
class GearCellView : public ui::ModelView {
 public:
  int draw() override;
  TextureHandle& texture() { return texture_; }
  std::string& textureName() { return textureName_; }

 private:
  TextureHandle texture_;
  std::string textureName_;
};

class GearGrid : public ui::MenuWidget, public ui::PageResources {
 public:
  static constexpr int kMaxColumns = 4;
  static constexpr int kMaxRows = 5;

  // The grid's category 0..3 (fixed for its life).
  explicit GearGrid(int category = 0) : category_(category) { setOverflow(overflow_, kOverflow); }
  void setCategory(int category) { category_ = category; }

  // Not owned: the 17 gear models and the preview.
  int setup(int columns, int rows, ui::ModelSlot* models, LooksPreview* preview);
  // The cells, the cursor, the arrows, the category's box and the question.
  int load(const char* boxName);
  int load() override { return load(boxName_.c_str()); }
  void release() override;
  void update() override;
  int draw() override;
  bool handleInput(ui::MenuInput& input) override;
  // Cursor to row 0, column 0; the scroll stays.
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  int row() const { return row_; }
  int column() const { return column_; }
  int scroll() const { return scroll_; }
  int itemUnderCursor() const { return (scroll_ + row_) * columns_ + column_; }
  int category() const { return category_; }
  // The category's items for the career player.
  int itemCount() const;
  ui::DialogBox& question() { return question_; }
  GearCellView& cell(int i) { return cells_[i < 0 ? 0 : i >= kMaxColumns * kMaxRows ? kMaxColumns * kMaxRows - 1 : i]; }
  ui::SpriteWidget& upArrow() { return upArrow_; }
  ui::SpriteWidget& downArrow() { return downArrow_; }

 private:
  int drawImage(ui::MenuImage& image, float x, float y, float w, float h, float alpha);
  float downArrowY() const;

  // The cells, the arrows and the question are more than the inline children.
  static constexpr int kOverflow = 8;
  ui::MenuWidget* overflow_[kOverflow] = {};
  int category_ = 0;
  int columns_ = 4, rows_ = 5;
  int row_ = 0, column_ = 0, scroll_ = 0;
  ui::MenuImage owned_, notOwned_, cursor_, box_;
  std::string boxName_;
  ui::MenuImage upImage_, downImage_;
  ui::SpriteWidget upArrow_, downArrow_;
  GearCellView cells_[kMaxColumns * kMaxRows];
  ui::ModelSlot* models_ = nullptr;
  LooksPreview* preview_ = nullptr;
  void askToBuy(const CareerProfile& p, int price);

  ui::DialogBox question_;
  int asked_ = -1;
};

}  // namespace career
