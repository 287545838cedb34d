// The list of the eight profile slots that every slot screen shows: a scroll
// list framed as a titled box with a "Select" hint, whose bar grows open over
// half a second when asked to, and whose highlight pulses while it has the
// focus. The owner adds the rows and reads the focused index.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/sprite_widget.h"

struct CharacterRecord;

class SlotList : public ui::ScrollList, public ui::PageResources {
 public:
  static constexpr float kOpenSeconds = 0.5f;
  static constexpr ui::IntRect kCellSource{0, 0, 256, 20};

  SlotList();
  ~SlotList() override { releaseImages(); }

  int draw() override;
  // Open at once.
  void show() override;
  int drawTree() override;
  int drawOverlayTree() override;

  using ui::PageResources::build;
  using ui::PageResources::load;
  // The bar over the list's rect with its caption; the first failure.
  int build(const char16_t* caption);
  // The frame pieces, the cell image (null: "xhdcela") and the bar; the
  // first failure, with nothing kept.
  int load(const char* cellImage);
  int load() override { return load(nullptr); }
  void release() override;

  // Collapsed: the bar grows open from now on; else open at once.
  void setOpen(bool collapsed);
  void placeHint(float y) { bar_.placeHintAt(y); }
  // 0 while growing, 1 open.
  std::int32_t openState() const { return state_; }
  // Of the bar's full height, what the next draw shows (0..1).
  float openShare() const;

  ui::SelectBar& bar() { return bar_; }
  ui::MenuImage& cellImage() { return cell_; }
  ui::SevenPartFrame& frame() { return frame_; }

 private:
  void releaseImages();
  // The bar's and the frame's heights from the rect the build was given.
  void applyHeights();
  // Draws `w` as if it were a child, in the given pass.
  int drawAside(ui::MenuWidget& w, int (ui::MenuWidget::*pass)());

  ui::SelectBar bar_;
  ui::SevenPartFrame frame_;
  ui::SpriteWidget frameSprite_;
  ui::MenuImage cell_;
  std::int32_t state_ = 1;
  bool opening_ = false;
  float startTime_ = 0.0f;
  float fullHeight_ = 0.0f;
};

// What a slot row reads for a slot: "Empty", "Corrupted" or the saved player
// with his money or result; valid until the next call.
const char16_t* SlotRowText(bool empty, bool corrupted, const CharacterRecord& record);
