// The entries of the main menu, its popups and the hubs' title entries: a
// caption over two "xcircle" capsules (a white one behind a coloured one),
// the column that moves a focus through such entries, and the empty hub that
// stands behind a main-menu entry whose pages do not exist yet.
#pragma once

#include <cstdint>

#include "ui/data_path.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/text_label.h"

inline constexpr ui::IntRect kEntrySource{0, 0, 164, 30};

// One entry: the white box, the coloured box over it and the caption. The
// boxes are the entry's own unless its owner lends it a pair (the main
// menu's list keeps the eight of its four entries). Choosing it (select)
// reports event 1 to its parent; moving the focus onto it does not.
class ModeMenuList : public ui::LabelledItem {
 public:
  ModeMenuList();

  // The caption (white, from the text table) over boxes of the colour; the
  // entry keeps the rect it was given. 0 or the caption's binding failure.
  int build(std::int32_t textId, std::uint32_t colour);
  // The own boxes from "xcircle" at the source rect; 0 or the first failure.
  int load() override;
  int loadBoxes(const ui::IntRect& source);
  void release() override;

  int draw() override;
  bool handleInput(ui::MenuInput&) override { return false; }
  void activate() override { MenuWidget::activate(); }
  void deactivate() override { MenuWidget::deactivate(); }
  void select() override;

  // Null pair: the own boxes.
  void lendBoxes(ui::CapsuleImage* coloured, ui::CapsuleImage* white) {
    lentColoured_ = coloured;
    lentWhite_ = white;
  }
  ui::CapsuleImage& colouredBox() { return lentColoured_ != nullptr ? *lentColoured_ : coloured_; }
  ui::CapsuleImage& whiteBox() { return lentWhite_ != nullptr ? *lentWhite_ : white_; }
  // Drawn at the entry's own alpha, whatever its parents fade to.
  void setOwnAlpha(bool on) { ownAlpha_ = on; }
  bool ownAlpha() const { return ownAlpha_; }
  std::uint32_t colour() const { return colour_; }

 private:
  ui::CapsuleImage coloured_;
  ui::CapsuleImage white_;
  ui::CapsuleImage* lentColoured_ = nullptr;
  ui::CapsuleImage* lentWhite_ = nullptr;
  std::uint32_t colour_ = 0xFFFFFF;
  bool ownAlpha_ = false;
  float titleScale_ = 0.0f;  // the caption's scale as built, before any fit
};

// Asked for each entry's place while a column lays out.
class EntryPlacer {
 public:
  virtual ~EntryPlacer() = default;
  virtual void placeEntry(ui::MenuWidget& entry, std::int32_t index) = 0;
};

// A column of entries with a focus that up and down move (with the move
// cue, none at either end); confirm chooses the focused entry (accept cue)
// and back reports event 4 to the parent (back cue). The entries take no
// input of their own. Without a placer each entry sits `spacing` below the
// one before.
class EntryColumn : public ui::ScrollList {
 public:
  bool dispatchInput(ui::MenuInput& input) override;
  bool handleInput(ui::MenuInput& input) override;
  int drawTree() override;
  int drawOverlayTree() override { return MenuWidget::drawOverlayTree(); }
  int drawPreviewTree() override { return MenuWidget::drawPreviewTree(); }
  void activate() override;
  void deactivate() override;

  // The entry k or null.
  ModeMenuList* entry(std::int32_t k) const;
  void setFocus(std::int32_t k);
  void setPlacer(EntryPlacer* placer) { placer_ = placer; }
  void setSpacing(float spacing) { spacing_ = spacing; }
  bool hadInput() const { return inputThisFrame_; }

 protected:
  EntryPlacer* placer_ = nullptr;
  float spacing_ = 40.0f;
  bool inputThisFrame_ = false;
};

// A hub whose pages come with a later step: a page that reports event 2
// (closed) to the main menu when back is pressed on it, so the entry leads
// back to where it came from. setMode keeps the popup choice it was opened with.
class EmptyHub : public ui::MenuPage, public ui::PageResources {
 public:
  bool handleInput(ui::MenuInput& input) override;
  int build() override { return 0; }
  int load() override {
    loaded_ = true;
    return 0;
  }
  void release() override { loaded_ = false; }
  void setMode(std::int32_t mode) { mode_ = mode; }
  std::int32_t mode() const { return mode_; }

 private:
  std::int32_t mode_ = 0;
};
