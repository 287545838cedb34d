/*
 * Moves a focus and a window over the child rows and draws the rows as a column. Active rows get
 * input first, then handleInput() works out a new focus and first row. In an animated list a
 * change of the window is stored as pending; drawColumn() slides the rows and then commits it, so
 * the list must keep being drawn before it takes input again. drawColumn() also places the arrows,
 * which the overlay pass draws.
 */
#include "ui/widgets/scroll_list.h"

#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"
#include "ui/widgets/menu_items.h"

namespace ui {

namespace {

// A row that can be selected: kind 8 and built on the selectable item.
FontTextItem* Selectable(MenuWidget* w) {
  if (w == nullptr || w->kind() != kWidgetListItem) return nullptr;
  return dynamic_cast<FontTextItem*>(w);
}

float SourceWidth(const MenuImage* image) { return image != nullptr ? float(image->sourceRect().width) : 0.0f; }
float SourceHeight(const MenuImage* image) { return image != nullptr ? float(image->sourceRect().height) : 0.0f; }

}  // namespace

void ScrollList::setArrowImages(MenuImage* up, MenuImage* down) {
  upArrow_.setImage(up);
  downArrow_.setImage(down);
}

void ScrollList::focusChild(MenuWidget* row) {
  if (row == nullptr) {
    for (std::int32_t i = 0; i < childCount_; ++i)
      if (MenuWidget* c = child(i)) c->deactivate();
    return;
  }
  std::int32_t index = -1;
  for (std::int32_t i = 0; i < childCount_; ++i)
    if (child(i) == row) index = i;
  if (index < 0) return;
  focus_ = index;
  if (window_ != -1) {
    // Shifts the window by the least that shows the row: with first 0 and window 4, index 6 gives
    // first 3, so rows 3 to 6 show.
    if (first_ > index) first_ = index;
    if (index >= first_ + window_) first_ = index - window_ + 1;
  }
  row->activate();
}

void ScrollList::activate() {
  // Rows are cleared first because focusChild() activates its row and leaves the one focused
  // before as it was.
  for (std::int32_t i = 0; i < childCount_; ++i)
    if (MenuWidget* c = child(i)) c->deactivate();
  if (childCount_ > 0) focusChild(child(focusFirst ? 0 : focus_));
  MenuWidget::activate();
}

void ScrollList::changeFocus(std::int32_t from, std::int32_t to) {
  MenuWidget* oldRow = child(from);
  MenuWidget* newRow = child(to);
  FontTextItem* a = Selectable(oldRow);
  FontTextItem* b = Selectable(newRow);
  if (a != nullptr && b != nullptr) {
    if (selectMode) {
      a->deselect();
      b->select();
    } else {
      a->deactivate();
      b->activate();
    }
  }
  if (dimFocus) {
    if (oldRow != nullptr) oldRow->setAlpha(1.0f);
    if (newRow != nullptr) newRow->setAlpha(0.8f);
  }
}

bool ScrollList::handleInput(MenuInput& input) {
  if (animated && !ready_) return false;
  if (input.backPressed()) {
    PlayBackSound();
    if (backReports) {
      notify(kEventListBack, parent_);
    } else {
      // The input goes back to the grandparent.
      if (parent_ != nullptr) parent_->deactivate();
      deactivate();
    }
    return false;
  }
  const std::int32_t rows = childCount_;
  if (input.confirmPressed() && !viewOnly) {
    if (FontTextItem* row = Selectable(child(focus_))) {
      row->select();
      if (!selectMode) row->activate();
      notify(kEventRowChosen, parent_);
      return false;
    }
  }
  // With no rows there is no focus to move.
  std::int32_t f = focus_;
  std::int32_t w = first_;
  if (input.downPressed() && rows > 0) {
    if (!viewOnly) ++f;
    if (f > rows - 1) {
      f = rows - 1;
    } else {
      PlayMoveSound();
    }
    // With 5 rows, window 3 and first 0, down from row 2 makes f 3; 3 - 0 reaches the window's
    // size, so w becomes 1. The last test stops the window at the final row.
    if (window_ != -1 && (f - w >= window_ || viewOnly) && w + window_ < rows) ++w;
  }
  if (input.upPressed() && rows > 0) {
    --f;
    if (f < 0) {
      f = 0;
    } else {
      PlayMoveSound();
    }
    if (window_ != -1 && f < w) --w;
  }
  if (input.rightPressed() && rightLeaves) deactivate();

  if (animated && w != first_) {
    // focus_ and first_ keep their old values through the slide, since drawColumn() compares
    // first_ with pendingFirst_ to find the direction.
    ready_ = false;
    scrolling_ = 1;
    scrollStart_ = uiClock;
    pendingFocus_ = f;
    pendingFirst_ = w;
  } else if (f != focus_) {
    const std::int32_t old = focus_;
    focus_ = f;
    first_ = w;
    changeFocus(old, f);
  }
  return false;
}

bool ScrollList::dispatchInput(MenuInput& input) {
  if (!visible_ || scrolling_ != 0) return false;
  bool rowActive = false;
  for (std::int32_t i = 0; i < childCount_; ++i) {
    MenuWidget* c = child(i);
    if (c != nullptr && c->isActive()) {
      rowActive = true;
      c->dispatchInput(input);
    }
  }
  // Outside select mode the list goes on to handle the same input its active row has just had.
  if (selectMode && rowActive) return false;
  return handleInput(input);
}

int ScrollList::drawColumn() {
  layout();
  if (const int r = draw(); r != 0) return r;
  float y = top_;
  std::int32_t r = window_;
  float o = 0.0f;
  std::int32_t start = first_;
  bool grown = false;
  const std::int32_t rows = childCount_;
  const MenuWidget* row0 = child(0);
  const float rowStep = float(gap_) + (row0 != nullptr ? row0->rect().height : 0.0f);

  // running scroll
  if (animated && scrolling_ != 0) {
    const float e = uiClock - scrollStart_;
    if (e > kScrollSeconds) {
      // The pending values become current before the rows are placed, so this frame already shows
      // the new window at rest.
      scrolling_ = 0;
      const std::int32_t old = focus_;
      focus_ = pendingFocus_;
      first_ = pendingFirst_;
      start = first_;
      changeFocus(old, focus_);
      ready_ = true;
    } else {
      // e * 10 is the share of the slide done, so the factor must change with kScrollSeconds. With
      // a step of 40 and e 0.05, o is -20 either way: down runs from 0 to -40, up starts one row
      // earlier and runs from -40 to 0.
      if (pendingFirst_ > first_) {
        o = -(rowStep * e * 10.0f);
      } else {
        --start;
        o = -(rowStep * (1.0f - e * 10.0f));
      }
      if (r != -1) {
        ++r;
        grown = true;
      }
      y += o;
    }
  }

  // up arrow
  MenuImage* upImage = upArrow_.image();
  MenuImage* downImage = downArrow_.image();
  if (window_ != -1) {
    if (arrowPlacer_ != nullptr) {
      upArrow_.setRect(rect_.x, y + pulse_ - o, SourceWidth(downImage), SourceHeight(downImage));
      arrowPlacer_->placeArrow(upArrow_, 0);
    } else {
      // y already holds the slide, so taking o off keeps the arrow still while the rows move.
      const float ay = arrowInFlow ? y + pulse_ - o + float(arrows_.upY) : float(arrows_.upY) + pulse_;
      upArrow_.setRect(float(arrows_.x), ay, SourceWidth(upImage), SourceHeight(upImage));
    }
    // Room for the arrow is kept even at the top of the list, where it is not drawn, so the rows
    // do not jump when it appears.
    if (arrowInFlow) y += SourceHeight(upImage) + float(gap_);
  }

  // rows
  std::int32_t placed = 0;
  for (std::int32_t i = start < 0 ? 0 : start; i < rows && (r == -1 || placed < r); ++i, ++placed) {
    MenuWidget* row = child(i);
    if (row == nullptr) continue;
    const float s = row->scale() * effectiveScale_;
    if (rowPlacer_ != nullptr) {
      rowPlacer_->placeRow(*row, i);
    } else {
      const WidgetRect& rr = row->rect();
      // Row rects are in units before scaling: at s 0.5 a y of 100 is set as 200. A zero scale
      // skips the division.
      row->setRect(rr.x, s != 0.0f ? y / s : y, rr.width, rr.height);
    }
    // The step is cut to a whole number: (10 + 25) * 0.5 is 17.5 and moves y by 17.
    y += float(static_cast<std::int32_t>((float(gap_) + row->rect().height) * s));
    FontTextItem* item = Selectable(row);
    int result = 0;
    if (!active_ && plainWhenInactive && item != nullptr) {
      // Deselected just for the draw; the selection is put back before the result is checked, so a
      // failed draw does not lose it.
      const bool wasSelected = item->isSelected();
      item->deselect();
      result = row->drawTree();
      if (wasSelected) item->select();
    } else {
      result = row->drawTree();
      if (result == 0 && active_ && highlightSelected && item != nullptr && item->isSelected()) {
        highlight_.setRect(row->rect().x, row->rect().y, row->rect().width, row->rect().height);
        // Attached only while it draws; left in, it would count as another row.
        if (addChild(&highlight_) == 0) {
          result = highlight_.drawTree();
          removeChild(&highlight_);
        }
      }
    }
    if (result != 0) return result;
  }

  // down arrow
  if (rowsBelowWindow()) {
    // Takes back the extra row drawn during a slide, so the arrow stays below the normal window.
    if (grown) y -= rowStep;
    if (arrowPlacer_ != nullptr) {
      downArrow_.setRect(rect_.x, y - o - pulse_, SourceWidth(downImage), SourceHeight(downImage));
      arrowPlacer_->placeArrow(downArrow_, 1);
    } else {
      downArrow_.setRect(float(arrows_.x), float(arrows_.downY) + y - o - pulse_, SourceWidth(downImage),
                         SourceHeight(downImage));
    }
  }
  return 0;
}

int ScrollList::drawTree() {
  pulse_ = active_ ? ArrowPulse() : 0.0f;
  if (visible_) {
    upArrow_.show();
    downArrow_.show();
  } else {
    upArrow_.hide(true);
    downArrow_.hide(true);
    return 0;
  }
  return drawColumn();
}

int ScrollList::drawOverlayTree() {
  if (!visible_) return 0;
  layout();
  // The arrows lie over everything else.
  auto drawArrow = [&](SpriteWidget& arrow) {
    // An arrow that cannot be attached is skipped and not reported as a failure.
    if (addChild(&arrow) != 0) return 0;
    const int r = arrow.drawTree();
    removeChild(&arrow);
    return r;
  };
  if (window_ != -1 && first_ > 0) {
    if (const int r = drawArrow(upArrow_); r != 0) return r;
  }
  if (rowsBelowWindow()) {
    if (const int r = drawArrow(downArrow_); r != 0) return r;
  }
  return MenuWidget::drawOverlayTree();
}

ClippedPageList::ClippedPageList() {
  animated = true;
  upImage_.setSourceRect(kArrowSource);
  downImage_.setSourceRect(kArrowSource);
}

int ClippedPageList::loadArrows(DataPath& dataPath) {
  if (const int r = upImage_.load(dataPath, "xbarowu", kArrowSource); r != 0) return r;
  return downImage_.load(dataPath, "xbarowd", kArrowSource);
}

void ClippedPageList::releaseArrows() {
  upImage_.release();
  downImage_.release();
}

int ClippedPageList::drawTree() {
  if (clip_ && animated) {
    // The rows are drawn in the preview pass, cut at the window.
    previewViewport = clipWindow_;
    // ScrollList::drawTree() is not reached on this path, so the pulse that drawColumn() needs in
    // the preview pass is set here.
    pulse_ = active_ ? ArrowPulse() : 0.0f;
    return 0;
  }
  if (clip_ && visible_) {
    if (const int r = drawColumn(); r != 0) return r;
  }
  return ScrollList::drawTree();
}

int ClippedPageList::drawPreviewTree() {
  if (!visible_) return 0;
  // Only a clipping list has the preview pass at its window; any other
  // viewport would show the rows out of place.
  if (clip_ && animated) {
    // The slide advances and commits here, as drawTree() returned without laying out the column.
    if (const int r = drawColumn(); r != 0) return r;
  }
  return MenuWidget::drawPreviewTree();
}

}  // namespace ui
