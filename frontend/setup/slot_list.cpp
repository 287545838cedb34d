/*
 * Draws a scrolling list of save slots inside a titled bar and a frame, and words the row of a
 * slot. The bar, frame and highlight are not permanent children; drawTree() attaches them one at a
 * time around the normal drawing of the rows. state_ and startTime_ decide whether the list is
 * still growing, when the bar alone is drawn, or fully open. The piece heights need both the
 * layout from build() and the images from load(), so both methods can set them.
 */
#include "frontend/setup/slot_list.h"

#include <algorithm>

#include "career/character_record.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace {

constexpr ui::IntRect kEndPiece{0, 0, 256, 24};
constexpr ui::IntRect kMiddlePiece{0, 0, 256, 32};
// Around the rows: the bar's title above, its caption and the hint below.
constexpr float kBarLeft = -10.0f;
constexpr float kBarTop = -30.0f;
constexpr float kBarExtraWidth = 20.0f;
constexpr float kBarExtraHeight = 16.0f;

}  // namespace

SlotList::SlotList() {
  backReports = true;
  focusFirst = false;
  gap_ = 0;
  highlight_.setImage(&cell_);
}

// The bar is larger than the rows' area: a list of 256 x 203 gets a bar of 276 x 219.
int SlotList::build(const char16_t* caption) {
  const float w = rect_.width + kBarExtraWidth;
  fullHeight_ = rect_.height + kBarExtraHeight;
  bar_.setRect(kBarLeft, kBarTop, w, fullHeight_);
  if (const int r = bar_.build(caption, u""); r != 0) return r;
  bar_.setParentScaleOnly(true);
  frameSprite_.setImage(&frame_);
  frameSprite_.setRect(-4.0f, -4.0f, rect_.width + 8.0f, rect_.height + 8.0f);
  // The front end loads its pages before it builds them.
  if (loaded_) applyHeights();
  return 0;
}

void SlotList::applyHeights() {
  // The middle piece takes what the two end pieces leave of the full height.
  const float box = fullHeight_ - 2.0f * ui::SelectBar::kEndHeight;
  bar_.fill().setPieceHeight(1, box);
  bar_.outline().setPieceHeight(1, box);
  frame_.setPieceHeight(0, 4.0f);
  frame_.setPieceHeight(1, rect_.height);
  frame_.setPieceHeight(2, 4.0f);
}

int SlotList::load(const char* cellImage) {
  // Images from an earlier load go first, so that loading again starts from empty images.
  releaseImages();
  if (ui::sharedDataPath == nullptr) return -1;
  ui::DataPath& path = *ui::sharedDataPath;
  // Top, middle and bottom are loaded in the order of the piece numbers 0, 1 and 2 that
  // applyHeights() uses.
  int r = frame_.loadPart(path, "xhdslott", kEndPiece);
  if (r == 0) r = frame_.loadPart(path, "xhdslotm", kMiddlePiece);
  if (r == 0) r = frame_.loadPart(path, "xhdslotb", kEndPiece);
  if (r == 0) r = cell_.load(path, cellImage != nullptr ? cellImage : "xhdcela", kCellSource);
  if (r == 0) r = bar_.load(fullHeight_ - 2.0f * ui::SelectBar::kEndHeight, false, false, false);
  if (r != 0) {
    releaseImages();
    return r;
  }
  applyHeights();
  loaded_ = true;
  return 0;
}

void SlotList::releaseImages() {
  frame_.release();
  cell_.release();
  bar_.release();
}

void SlotList::release() {
  releaseImages();
  loaded_ = false;
}

// With collapsed true the list starts to grow from this moment; with false it is fully open at
// once, as show() asks for.
void SlotList::setOpen(bool collapsed) {
  state_ = collapsed ? 0 : 1;
  opening_ = collapsed;
  startTime_ = ui::uiClock;
}

void SlotList::show() {
  setOpen(false);
  ui::ScrollList::show();
}

float SlotList::openShare() const {
  if (state_ == 1) return 1.0f;
  // The clock counts seconds, so growing takes half a second: after 0.1 the share is 0.2, and from
  // 0.5 on it stays at 1.
  return std::clamp(2.0f * (ui::uiClock - startTime_), 0.0f, 1.0f);
}

int SlotList::draw() {
  highlight_.setAlpha(active_ ? ui::MenuPulse() : 0.0f);
  bar_.showHint = active_;
  return 0;
}

int SlotList::drawAside(ui::MenuWidget& w, int (ui::MenuWidget::*pass)()) {
  // The widget is a child just for this one pass. Left in, it would count among the children,
  // where child(focus_) expects rows. If it cannot be added, it is not drawn and no error is
  // reported.
  if (addChild(&w) != 0) return 0;
  const int r = (w.*pass)();
  removeChild(&w);
  return r;
}

int SlotList::drawTree() {
  if (!visible_) return 0;
  layout();
  draw();
  // Growing: only the bar, as tall as the time since the start allows.
  const float share = openShare();
  if (state_ == 0 && share >= 1.0f) state_ = 1;
  if (state_ == 0) {
    const float h = fullHeight_ * share;
    bar_.setRect(kBarLeft, kBarTop, bar_.rect().width, h);
    // The middle piece is hidden while the bar is too short to hold both ends.
    bar_.setPieceHidden(2, h < 2.0f * ui::SelectBar::kEndHeight);
    bar_.showHint = false;
    return drawAside(bar_, &ui::MenuWidget::drawTree);
  }
  // Undoes the shortened height and the hidden piece that the growing phase may have left.
  bar_.setRect(kBarLeft, kBarTop, bar_.rect().width, fullHeight_);
  bar_.setPieceHidden(2, false);
  if (const int r = drawAside(bar_, &ui::MenuWidget::drawTree); r != 0) return r;
  if (const int r = drawAside(frameSprite_, &ui::MenuWidget::drawTree); r != 0) return r;
  if (const int r = ui::ScrollList::drawTree(); r != 0) return r;
  // the focused row's highlight, pulsing only while the list has the focus
  ui::MenuWidget* row = child(focus_);
  // A window of -1 means no limit. With first_ = 2 and window_ = 4, rows 2 to 5 can carry the
  // highlight.
  const bool inWindow = window_ == -1 || (focus_ >= first_ && focus_ < first_ + window_);
  if (!active_ || row == nullptr || !inWindow) return 0;
  // The rows are wider than some lists (the chooser's, the new career's):
  // the highlight ends at the list's edge rather than past its frame.
  const float width = std::clamp(rect_.width - row->rect().x, 0.0f, row->rect().width);
  // For a row at x = 0 and 256 wide in a list 237 wide, the width is 237.
  highlight_.setRect(row->rect().x, row->rect().y, width, row->rect().height);
  return drawAside(highlight_, &ui::MenuWidget::drawTree);
}

int SlotList::drawOverlayTree() {
  // While the list grows its rows are not drawn, so their overlays are held back too.
  if (!visible_ || state_ == 0) return 0;
  return ui::ScrollList::drawOverlayTree();
}

const char16_t* SlotRowText(bool empty, bool corrupted, const CharacterRecord& record) {
  // Tested before corrupted, because a new SlotReading has both flags set and should read as
  // empty.
  if (empty) return u"Empty";
  if (corrupted) return u"Corrupted";
  static ui::SlotCharacter c;
  c.nameLength = std::clamp(record.name.length, 0, 30);
  // The static record is reused between calls, so the whole name is cleared first; otherwise a
  // short name would be followed by the end of a longer one.
  std::fill(std::begin(c.name), std::end(c.name), u'\0');
  std::copy_n(record.name.text.begin(), c.nameLength, c.name);
  c.money = record.money;
  c.resultState = record.endState;
  return ui::FormatSlotResult(c);
}
