/*
 * Draws two-capsule captioned entries and runs the column that moves a focus through them. A
 * column's input handler reads confirm, back, down and up, and a confirm calls select on the
 * focused entry, which reports to that entry's parent. On each draw the column places its children
 * first and then draws them, so a placer can move entries from frame to frame. Build and load
 * return 0 or the first failing code, and callers must check it.
 */
#include "frontend/pages/menu_entries.h"

#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

ModeMenuList::ModeMenuList() {
  titleX_ = 14;
  parentScaleOnly_ = false;
}

int ModeMenuList::build(std::int32_t textId, std::uint32_t colour) {
  colour_ = colour;
  coloured_.setCapsuleColour(colour);
  white_.setCapsuleColour(0xFFFFFF);
  // The rect must be set before this call: half its height becomes the capsule radius, so a height
  // of 30 gives 15.
  coloured_.setHalfHeight(rect_.height * 0.5f);
  white_.setHalfHeight(rect_.height * 0.5f);
  if (const int r = setup(nullptr, nullptr, textId); r != 0) return r;
  title_.setColour(0xFFFFFF);
  title_.setScale(0.25f);
  title_.setRect(static_cast<float>(titleX_), 3.0f, 100.0f, 50.0f);
  return 0;
}

int ModeMenuList::loadBoxes(const ui::IntRect& source) {
  if (ui::sharedDataPath == nullptr) return -1;
  if (const int r = coloured_.load(*ui::sharedDataPath, "xcircle", source); r != 0) return r;
  if (const int r = white_.load(*ui::sharedDataPath, "xcircle", source); r != 0) {
    // Undoes the first load, so a failure leaves neither box held and loaded_ unchanged.
    coloured_.release();
    return r;
  }
  loaded_ = true;
  return 0;
}

int ModeMenuList::load() { return loadBoxes(kEntrySource); }

void ModeMenuList::release() {
  coloured_.release();
  white_.release();
  loaded_ = false;
}

void ModeMenuList::select() {
  selected_ = true;
  notify(ui::kEventChosen, parent_);
}

int ModeMenuList::draw() {
  // The fade of a leaving list passes the chosen entry by.
  const float a = ownAlpha_ ? alpha_ : effectiveAlpha_;
  drawnAlpha_ = a;
  title_.setAlpha(1.0f);
  // A caption wider than its capsule is drawn smaller, ending before the
  // capsule's round end.
  if (titleScale_ == 0.0f) titleScale_ = title_.scale();
  // The room runs from the caption's left edge to half a height before the right end: 164 wide, 30
  // high and a caption at 14 leave 135. Fitting from the saved scale keeps one frame's shrinking
  // from feeding into the next.
  ui::FitTextToRoom(title_, titleScale_, rect_.width - title_.rect().x - rect_.height * 0.5f);
  whiteBox().draw(absoluteRect_, a, effectiveScale_, ui::kDrawFill, false);
  colouredBox().draw(absoluteRect_, a, effectiveScale_, ui::kDrawFill, false);
  return 0;
}

bool EntryColumn::dispatchInput(ui::MenuInput& input) {
  if (!visible_) return false;
  return handleInput(input);
}

bool EntryColumn::handleInput(ui::MenuInput& input) {
  inputThisFrame_ = false;
  const std::int32_t rows = childCount_;
  if (rows == 0) return false;
  const std::int32_t old = focus_;
  // Confirm is tested first and returns, so a back or a move pressed in the same frame is ignored.
  if (input.confirmPressed()) {
    inputThisFrame_ = true;
    ui::PlayAcceptSound();
    if (ModeMenuList* e = entry(focus_)) e->select();
    return false;
  }
  if (input.backPressed()) {
    ui::PlayBackSound();
    notify(ui::kEventBack, parent_);
    return false;
  }
  if (input.downPressed()) {
    inputThisFrame_ = true;
    if (focus_ < rows - 1) {
      ++focus_;
      ui::PlayMoveSound();
    }
  }
  if (input.upPressed()) {
    inputThisFrame_ = true;
    if (focus_ > 0) {
      --focus_;
      ui::PlayMoveSound();
    }
  }
  // Compared after both moves: down and up together from row 1 of 4 go to 2 and back to 1, and no
  // entry is switched.
  if (focus_ != old) {
    if (MenuWidget* a = child(old)) a->deactivate();
    if (MenuWidget* b = child(focus_)) b->activate();
  }
  return false;
}

int EntryColumn::drawTree() {
  if (!visible_) return 0;
  layout();
  // The overlay pass skips only the column's own drawing; its children are still placed and
  // visited.
  if (!overlayPass_) {
    if (const int r = draw(); r != 0) return r;
  }
  for (std::int32_t i = 0; i < childCount_; ++i) {
    MenuWidget* c = child(i);
    if (c == nullptr) continue;
    if (placer_ != nullptr) {
      placer_->placeEntry(*c, i);
    } else {
      // With the default spacing of 40, entry 2 lands at y 80; x and size stay as they were.
      c->setRect(c->rect().x, spacing_ * static_cast<float>(i), c->rect().width, c->rect().height);
    }
    if (const int r = c->drawTree(); r != 0) return r;
  }
  return 0;
}

void EntryColumn::activate() {
  for (std::int32_t i = 0; i < childCount_; ++i)
    if (MenuWidget* c = child(i)) c->activate();
  MenuWidget::activate();
}

void EntryColumn::deactivate() {
  for (std::int32_t i = 0; i < childCount_; ++i)
    if (MenuWidget* c = child(i)) c->deactivate();
  MenuWidget::deactivate();
}

ModeMenuList* EntryColumn::entry(std::int32_t k) const { return dynamic_cast<ModeMenuList*>(child(k)); }

void EntryColumn::setFocus(std::int32_t k) {
  if (k < 0 || k >= childCount_) return;
  // Deactivating first means that choosing the current focus again still leaves it active.
  if (MenuWidget* a = child(focus_)) a->deactivate();
  focus_ = k;
  if (MenuWidget* b = child(focus_)) b->activate();
}

bool EmptyHub::handleInput(ui::MenuInput& input) {
  if (input.backPressed()) {
    ui::PlayBackSound();
    hide(true);
    deactivate();
  }
  return false;
}
