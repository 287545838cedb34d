/*
 * Routes input and events through container pages and works out where a list's children sit. A
 * container's draw call first writes new rects into its children and only then runs the page's
 * tree drawing, so a child whose size or scale has changed is moved in that same draw. Events
 * climb from page to page until one has a listener.
 */
#include "ui/widgets/menu_page.h"

namespace ui {

namespace {

// Every child's rect x flush with the container's right edge.
void AlignRight(MenuWidget& container) {
  container.layout();
  for (std::int32_t i = 0; i < container.childCount(); ++i) {
    MenuWidget* c = container.child(i);
    if (c == nullptr) continue;
    c->layout();
    const WidgetRect& r = c->rect();
    c->setRect(container.rect().width - r.width, r.y, r.width, r.height);
  }
}

}  // namespace

bool MenuPage::handleInput(MenuInput&) {
  if (MenuWidget* first = child(0)) first->activate();
  return false;
}

// With neither a listener nor a parent the event is dropped.
void MenuPage::onChildEvent(MenuWidget* sender, std::int32_t code) {
  if (listener_ != nullptr) {
    listener_->onChildEvent(sender, code);
  } else if (parent_ != nullptr) {
    notify(code, parent_);
  }
}

void ListContainer::placeChildren() {
  layout();
  if (mode_ == kRow || mode_ == kColumn) {
    const bool row = mode_ == kRow;
    float sum = 0.0f;
    for (std::int32_t i = 0; i < childCount_; ++i) {
      MenuWidget* c = child(i);
      if (c == nullptr) continue;
      c->layout();
      sum += (row ? c->rect().width : c->rect().height) + kListGap;
    }
    // The children's own sizes against the container's laid-out size.
    const float extent = row ? absoluteRect_.width : absoluteRect_.height;
    // The sum holds one gap per child, so the last is taken off again. Two children 50 wide in a
    // row 200 wide at scale 1 give a sum of 114, a start of (200 - 107) / 2 = 46.5 and a second
    // child at 103.5.
    float at = (extent - (sum - kListGap)) * 0.5f / effectiveScale_;
    for (std::int32_t i = 0; i < childCount_; ++i) {
      MenuWidget* c = child(i);
      if (c == nullptr) continue;
      const WidgetRect r = c->rect();
      if (row) {
        c->setRect(at, r.y, r.width, r.height);
        at += r.width + kListGap;
      } else {
        c->setRect(r.x, at, r.width, r.height);
        at += r.height + kListGap;
      }
    }
  } else if (mode_ == kCentred) {
    // The first child's scale is the unit; an empty container places nothing.
    MenuWidget* first = child(0);
    if (first == nullptr) return;
    float w = 0.0f, h = 0.0f;
    for (std::int32_t i = 0; i < childCount_; ++i) {
      MenuWidget* c = child(i);
      if (c == nullptr) continue;
      c->layout();
      w += c->absoluteRect().width + kListGap;
      h += c->absoluteRect().height + kListGap;
    }
    const float unit = first->effectiveScale();
    // Both axes advance below, so a single child lands in the middle and several run down a
    // diagonal. A child 181.5 wide on screen at scale 1.1, in a container 200 wide, gets x = 18.5
    // / 2 / 1.1, about 8.4.
    float x = (absoluteRect_.width - (w - kListGap)) * 0.5f / unit;
    float y = (absoluteRect_.height - (h - kListGap)) * 0.5f / unit;
    for (std::int32_t i = 0; i < childCount_; ++i) {
      MenuWidget* c = child(i);
      if (c == nullptr) continue;
      const WidgetRect r = c->rect();
      c->setRect(x, y, r.width, r.height);
      x += r.width + kListGap;
      y += r.height + kListGap;
    }
  }
}

int ListContainer::drawTree() {
  // Centring is on by default and wins, so right alignment also needs setCentre(false).
  if (centre_) {
    placeChildren();
  } else if (rightAlign_) {
    AlignRight(*this);
  }
  return MenuPage::drawTree();
}

int ListContainer::drawOverlayTree() {
  if (visible_ && overlayPass_) {
    if (centre_) {
      placeChildren();
    } else if (rightAlign_) {
      AlignRight(*this);
    }
  }
  return MenuPage::drawOverlayTree();
}

int RightAlignContainer::drawTree() {
  if (enabled_) AlignRight(*this);
  return MenuPage::drawTree();
}

}  // namespace ui
