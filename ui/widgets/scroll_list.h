// The vertical list of the menus: rows stacked from the top with a fixed gap,
// a focus moved by up and down through a window of rows that scrolls, arrows
// that pulse while the list is active, confirm reporting the row and back
// leaving the list. The clipped form draws its rows in the preview pass,
// whose viewport it sets to its clip window, and animates its scrolls.
#pragma once

#include <cstdint>

#include "ui/data_path.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_widget.h"
#include "ui/widgets/sprite_widget.h"

namespace ui {

// Places each row instead of the list (the row and its index).
class RowPlacer {
 public:
  virtual ~RowPlacer() = default;
  virtual void placeRow(MenuWidget& row, std::int32_t index) = 0;
};

// Places the arrows (the sprite and 0 for up, 1 for down).
class ArrowPlacer {
 public:
  virtual ~ArrowPlacer() = default;
  virtual void placeArrow(SpriteWidget& arrow, std::int32_t which) = 0;
};

struct ArrowOffsets {
  std::int32_t x = 0, upY = 0, downY = 0;
};

class ScrollList : public MenuWidget {
 public:
  static constexpr float kScrollSeconds = 0.1f;

  int draw() override { return 0; }
  bool handleInput(MenuInput& input) override;
  std::int32_t kind() const override { return kWidgetScrollList; }
  void activate() override;
  bool dispatchInput(MenuInput& input) override;
  int drawTree() override;
  int drawOverlayTree() override;

  // Not owned; either may be null.
  void setArrowImages(MenuImage* up, MenuImage* down);
  // Null deactivates every row; a widget that is not a row changes nothing.
  void focusChild(MenuWidget* row);
  void setArrowOffsets(const ArrowOffsets& offsets) { arrows_ = offsets; }
  const ArrowOffsets& arrowOffsets() const { return arrows_; }

  std::int32_t focus() const { return focus_; }
  std::int32_t first() const { return first_; }
  void setGap(std::int32_t gap) { gap_ = gap; }
  std::int32_t gap() const { return gap_; }
  // Rows in view; -1 shows them all, with no arrows.
  void setWindow(std::int32_t rows) { window_ = rows; }
  std::int32_t window() const { return window_; }
  void setTop(float y) { top_ = y; }
  float top() const { return top_; }
  bool isScrolling() const { return scrolling_ != 0; }
  bool isReady() const { return ready_; }
  // Not owned; null for the list's own placement.
  void setRowPlacer(RowPlacer* placer) { rowPlacer_ = placer; }
  void setArrowPlacer(ArrowPlacer* placer) { arrowPlacer_ = placer; }
  SpriteWidget& upArrow() { return upArrow_; }
  SpriteWidget& downArrow() { return downArrow_; }
  SpriteWidget& highlight() { return highlight_; }

  bool selectMode = false;
  bool viewOnly = false;
  bool rightLeaves = false;
  bool dimFocus = false;
  bool highlightSelected = false;
  bool backReports = false;
  bool arrowInFlow = true;
  bool plainWhenInactive = true;
  bool focusFirst = true;
  bool animated = false;

 protected:
  // Lays out and draws the column of rows and places the arrows.
  int drawColumn();
  void changeFocus(std::int32_t from, std::int32_t to);
  bool rowsBelowWindow() const { return window_ != -1 && first_ + window_ < childCount_; }

  SpriteWidget upArrow_, downArrow_, highlight_;
  std::int32_t focus_ = 0;
  std::int32_t first_ = 0;
  std::int32_t gap_ = 10;
  std::int32_t window_ = -1;
  bool ready_ = true;
  float top_ = 0.0f;
  float scrollStart_ = 0.0f;
  std::int32_t pendingFocus_ = 0, pendingFirst_ = 0;
  std::int32_t scrolling_ = 0;
  RowPlacer* rowPlacer_ = nullptr;
  ArrowPlacer* arrowPlacer_ = nullptr;
  ArrowOffsets arrows_;
  float pulse_ = 0.0f;
};

inline constexpr IntRect kArrowSource{0, 0, 26, 11};

class ClippedPageList : public ScrollList {
 public:
  ClippedPageList();
  ~ClippedPageList() override { releaseArrows(); }

  int drawTree() override;
  int drawPreviewTree() override;

  // "xbarowu" and "xbarowd" of the menu textures; the first failure.
  int loadArrows(DataPath& dataPath);
  void releaseArrows();
  void attachArrows() { setArrowImages(&upImage_, &downImage_); }

  void setClip(bool on) { clip_ = on; }
  bool clips() const { return clip_; }
  void setClipWindow(const IntRect& window) { clipWindow_ = window; }
  const IntRect& clipWindow() const { return clipWindow_; }
  MenuImage& upImage() { return upImage_; }
  MenuImage& downImage() { return downImage_; }

 private:
  MenuImage upImage_, downImage_;
  bool clip_ = false;
  IntRect clipWindow_{0, 107, 640, 245};
};

}  // namespace ui
