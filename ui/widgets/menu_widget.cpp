/*
 * Keeps a widget's ordered list of child pointers, derives its place, scale and alpha from its
 * parent's, and carries updates, input and draws down the tree. layout reads what the parent last
 * computed, so a parent has to be laid out before its children; drawTree and drawOverlayTree call
 * it before they descend. Both can call draw, and overlayPass_ decides which of them does. A
 * non-zero result stops the pass and travels back up.
 */
#include "ui/widgets/menu_widget.h"

#include "ui/widgets/quad_batch.h"

namespace ui {

IntRect previewViewport{0, 0, 640, 480};

int MenuWidget::addChild(MenuWidget* child) {
  if (child == nullptr || childCount_ >= capacity()) return -1;
  slot(childCount_) = child;
  ++childCount_;
  child->parent_ = this;
  return 0;
}

int MenuWidget::insertFirstChild(MenuWidget* child) {
  if (child == nullptr || childCount_ >= capacity()) return -1;
  // Works from the end down so that no pointer is overwritten before it is copied: with 3
  // children, slot 2 goes to 3, 1 to 2, then 0 to 1.
  for (std::int32_t i = childCount_; i > 0; --i) slot(i) = slot(i - 1);
  slot(0) = child;
  ++childCount_;
  child->parent_ = this;
  return 0;
}

int MenuWidget::removeChild(MenuWidget* child) {
  for (std::int32_t i = 0; i < childCount_; ++i) {
    if (slot(i) != child) continue;
    child->parent_ = nullptr;
    for (std::int32_t j = i + 1; j < childCount_; ++j) slot(j - 1) = slot(j);
    --childCount_;
    // After the shift this slot still holds a copy of the last pointer.
    slot(childCount_) = nullptr;
    return 0;
  }
  return -1;
}

bool MenuWidget::hasChild(const MenuWidget* child) const {
  for (std::int32_t i = 0; i < childCount_; ++i)
    if (this->child(i) == child) return true;
  return false;
}

MenuWidget* MenuWidget::child(std::int32_t index) const {
  if (index < 0 || index >= childCount_) return nullptr;
  // Index 19 is the last inline child; index 20 reads overflow_[0].
  return index < kInlineChildren ? children_[index] : overflow_[index - kInlineChildren];
}

int MenuWidget::setChild(std::int32_t index, MenuWidget* child) {
  if (index < 0 || index >= childCount_) return -1;
  slot(index) = child;
  return 0;
}

void MenuWidget::setOverlayPass(bool on) {
  overlayPass_ = on;
  for (std::int32_t i = 0; i < childCount_; ++i)
    if (MenuWidget* c = child(i)) c->setOverlayPass(on);
}

bool MenuWidget::noActiveChild() const {
  for (std::int32_t i = 0; i < childCount_; ++i)
    if (const MenuWidget* c = child(i); c != nullptr && c->active_) return false;
  return true;
}

void MenuWidget::setRect(float x, float y, float width, float height) { rect_ = {x, y, width, height}; }

void MenuWidget::setRect(const IntRect& r) {
  setRect(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width), static_cast<float>(r.height));
}

void MenuWidget::layout() {
  if (parent_ != nullptr && relative_) {
    effectiveAlpha_ = parent_->effectiveAlpha() * alpha_;
    const float p = parent_->effectiveScale_;
    effectiveScale_ = p * scale_;
    // With parentScaleOnly_ the widget's own scale_ stays out of its rectangle but still reaches
    // its children through effectiveScale_. For p 2, scale_ 0.5 and width 100 the result is 200
    // wide, against 100 without the flag.
    const float s = parentScaleOnly_ ? p : p * scale_;
    const WidgetRect& base = parent_->absoluteRect_;
    // Rows count downwards in rect_ and upwards here: under a parent at y -100 with scale 1, a
    // child at y 30 lands at -130.
    absoluteRect_ = {base.x + s * rect_.x, base.y - s * rect_.y, s * rect_.width, s * rect_.height};
  } else {
    absoluteRect_ = {rect_.x, -rect_.y, rect_.width, rect_.height};
    effectiveAlpha_ = alpha_;
    effectiveScale_ = scale_;
  }
}

void MenuWidget::hide(bool notifyParent) {
  visible_ = false;
  if (notifyParent && parent_ != nullptr) notify(kEventClosed, parent_);
}

void MenuWidget::onChildEvent(MenuWidget* sender, std::int32_t code) {
  if (listener_ != nullptr) listener_->onChildEvent(sender, code);
}

void MenuWidget::notify(std::int32_t code, MenuWidget* target) {
  if (target != nullptr) target->onChildEvent(this, code);
}

bool MenuWidget::dispatchInput(MenuInput& input) {
  if (!visible_) return false;
  for (std::int32_t i = 0; i < childCount_; ++i) {
    MenuWidget* c = child(i);
    // The first active child settles the matter: its answer is returned even when false, and
    // neither later siblings nor this widget are asked.
    if (c != nullptr && c->active_) return c->dispatchInput(input);
  }
  return handleInput(input);
}

void MenuWidget::updateTree() {
  if (!visible_) return;
  update();
  // update may have hidden this widget, and its children are then left out.
  if (!visible_) return;
  for (std::int32_t i = 0; i < childCount_; ++i)
    if (MenuWidget* c = child(i)) c->updateTree();
}

int MenuWidget::eachChild(int (MenuWidget::*pass)()) {
  for (std::int32_t i = 0; i < childCount_; ++i) {
    MenuWidget* c = child(i);
    if (c == nullptr) continue;
    if (const int r = (c->*pass)(); r != 0) return r;
  }
  return 0;
}

int MenuWidget::drawBackdropTree() {
  if (!visible_) return 0;
  const quad::BatchScope batch;
  return eachChild(&MenuWidget::drawBackdropTree);
}

int MenuWidget::drawTree() {
  if (!visible_) return 0;
  const quad::BatchScope batch;
  layout();
  if (!overlayPass_) {
    if (const int r = draw(); r != 0) return r;
  }
  // A draw may hide its own widget.
  if (!visible_) return 0;
  // draw may have moved or rescaled the widget, and the children lay themselves out from these
  // values.
  layout();
  return eachChild(&MenuWidget::drawTree);
}

int MenuWidget::drawPreviewTree() {
  if (!visible_) return 0;
  const quad::BatchScope batch;
  return eachChild(&MenuWidget::drawPreviewTree);
}

int MenuWidget::drawModelTree() {
  if (!visible_) return 0;
  const quad::BatchScope batch;
  return eachChild(&MenuWidget::drawModelTree);
}

int MenuWidget::drawOverlayTree() {
  if (!visible_) return 0;
  const quad::BatchScope batch;
  layout();
  if (overlayPass_) {
    if (const int r = draw(); r != 0) return r;
  }
  layout();
  return eachChild(&MenuWidget::drawOverlayTree);
}

}  // namespace ui
