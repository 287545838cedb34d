/*
 * Steers a strip of tabs and shows the page that belongs to the current one. The selector holds
 * the only index: the container's input moves it, and the container's drawTree reads it to show
 * one page and hide the others, setting the pulse on the way. The selector's drawOverlayTree then
 * places the tabs and draws them in two passes of the same order, so the container's drawTree has
 * to come first for the pulse to be current.
 */
#include "ui/widgets/tabs.h"

#include <cmath>

#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"
#include "ui/widgets/menu_items.h"

namespace ui {

int TabSelector::setIndex(std::int32_t index) {
  // An empty strip refuses even 0, and a refused index leaves the current one as it was.
  if (index < 0 || index >= childCount_) return -1;
  index_ = index;
  return 0;
}

namespace {

// A tab's drawing in the overlay camera, whichever pass it is marked for.
int DrawTab(MenuWidget& tab) { return tab.overlayPass() ? tab.drawOverlayTree() : tab.drawTree(); }

}  // namespace

int TabSelector::drawTree() {
  if (visible_) layout();
  return 0;
}

int TabSelector::drawOverlayTree() {
  if (!visible_) return 0;
  layout();
  const std::int32_t n = childCount_;
  for (std::int32_t i = 0; i < n; ++i) {
    MenuWidget* c = child(i);
    // The whole strip is checked before anything moves, because item() below casts each child
    // without looking at its kind.
    if (c == nullptr || c->kind() != kWidgetToggleItem) return -1;
  }

  // placement, from the last tab to the first
  float x = std::trunc(rect_.x + rect_.width);
  for (std::int32_t i = n - 1; i >= 0; --i) {
    MenuWidget* tab = child(i);
    const float e = tab->scale() * effectiveScale_;
    const WidgetRect& t = tab->rect();
    // Taking the scaled height from the strip's lower edge lines the tabs up at the bottom. The
    // absolute y is added where x is subtracted because the absolute form points up.
    tab->setRect(x - e * t.width - absoluteRect_.x,
                 (rect_.y + rect_.height) - std::trunc(e * t.height) + absoluteRect_.y, t.width, t.height);
    // A negative spacing makes neighbours overlap: width 200 with spacing -40 at scale 1 moves x
    // by 160.
    x -= std::trunc((float(spacing_) + t.width) * e);
  }

  // The order of drawing: the others from the ends inwards, nearer ones over
  // further ones, the current one last, on top.
  auto item = [&](std::int32_t i) { return static_cast<FontTextItem*>(child(i)); };
  const std::int32_t current = index_ >= 0 && index_ < n ? index_ : -1;
  const auto eachInOrder = [&](auto&& drawOne) {
    std::int32_t left = 0, right = n - 1;
    bool fromRight = true;
    // An end that has reached the current tab waits while the other end moves in, so the current
    // one is met last: five tabs with current 2 go 4, 0, 3, 1, then 2.
    while (left <= right) {
      std::int32_t i;
      if (left == current) {
        i = right--;
      } else if (right == current) {
        i = left++;
      } else if (fromRight) {
        i = right--;
      } else {
        i = left++;
      }
      fromRight = !fromRight;
      if (i == current) continue;
      if (const int r = drawOne(i); r != 0) return r;
    }
    return current < 0 ? 0 : drawOne(current);
  };

  // The tabs' pictures first, then every caption over them: the tabs overlap,
  // and a neighbour drawn later would hide the ends of a caption.
  if (const int r = eachInOrder([&](std::int32_t i) {
        FontTextItem* tab = item(i);
        // Set before the visibility test, so that a hidden tab follows the index too.
        if (i == current)
          tab->select();
        else
          tab->deselect();
        if (!tab->isVisible()) return 0;
        tab->layout();
        return tab->draw();
      });
      r != 0)
    return r;
  return eachInOrder([&](std::int32_t i) {
    FontTextItem* tab = item(i);
    if (!tab->isVisible()) return 0;
    const std::uint32_t colour = tab->colour();
    if (i == current && pulse_) {
      const std::uint32_t grey = MenuPulseGrey();
      // A pulse grey of 0 goes in as 1, so the pulse never sets the colour to 0.
      tab->setColour(grey == 0 ? 1u : grey);
    }
    tab->layout();
    int r = 0;
    for (std::int32_t k = 0; k < tab->childCount() && r == 0; ++k)
      if (MenuWidget* c = tab->child(k)) r = DrawTab(*c);
    // Reached even when a child failed, so the pulse colour does not stay in the tab.
    tab->setColour(colour);
    return r;
  });
}

TabSelector* TabContainer::selector() const {
  TabSelector* found = nullptr;
  std::int32_t pages = 0;
  for (std::int32_t i = 0; i < childCount_; ++i) {
    MenuWidget* c = child(i);
    // A null child voids the whole result, which is why drawTree can use its children untested
    // once it has a selector.
    if (c == nullptr) return nullptr;
    if (c->kind() == kWidgetTabSelector) {
      if (found != nullptr) return nullptr;
      found = static_cast<TabSelector*>(c);
    } else if (c->kind() == kWidgetPage) {
      ++pages;
    } else {
      return nullptr;
    }
  }
  return found != nullptr && pages == found->count() ? found : nullptr;
}

MenuWidget* TabContainer::page(std::int32_t index) const {
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < childCount_; ++i) {
    MenuWidget* c = child(i);
    if (c == nullptr || c->kind() != kWidgetPage) continue;
    // The count moves on pages only: with children page, selector, page, index 1 gives the third
    // child.
    if (k++ == index) return c;
  }
  return nullptr;
}

bool TabContainer::handleInput(MenuInput& input) {
  TabSelector* s = selector();
  if (s == nullptr) return false;
  const std::int32_t n = s->count();
  if (input.rightPressed() && s->index() < n - 1) {
    PlayMoveSound();
    s->setIndex(s->index() + 1);
  }
  if (input.leftPressed() && s->index() > 0) {
    PlayMoveSound();
    s->setIndex(s->index() - 1);
  }
  if (input.backPressed()) {
    PlayBackSound();
    for (std::int32_t i = 0; i < childCount_; ++i)
      if (MenuWidget* c = child(i)) c->deactivate();
    // The container goes inactive after its children and before the event, so the parent is told
    // once all of them are off.
    deactivate();
    notify(kEventBack, parent_);
  }
  if (input.confirmPressed()) {
    PlayAcceptSound();
    // With no tabs there is no page at the index, and confirm only plays its sound.
    if (MenuWidget* p = page(s->index())) p->activate();
  }
  return false;
}

int TabContainer::drawTree() {
  if (!visible_) return 0;
  layout();
  if (!overlayPass_) {
    if (const int r = draw(); r != 0) return r;
  }
  TabSelector* s = selector();
  if (s == nullptr) return -1;
  // Pulses only while the container itself is being browsed, not once a page has become active.
  s->setPulse(active_ && noActiveChild());
  for (std::int32_t i = 0, k = 0; i < childCount_; ++i) {
    MenuWidget* c = child(i);
    if (c->kind() != kWidgetPage) continue;
    if (k++ == s->index()) {
      if (!c->isVisible()) c->show();
      if (const int r = c->drawTree(); r != 0) return r;
    } else {
      c->hide(true);
    }
  }
  return s->drawTree();
}

}  // namespace ui
