// The strip of overlapping tabs along the top of a hub and the container of
// the strip and one page per tab: left and right move the current tab,
// confirm opens its page, back leaves. The tabs are toggle items drawn
// right-aligned in the overlay pass, the current one last and pulsing while
// the tabs are browsed; the captions go over all the tabs' pictures.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_widget.h"

namespace ui {

class TabSelector : public MenuWidget {
 public:
  int draw() override { return 0; }
  bool handleInput(MenuInput&) override { return false; }
  std::int32_t kind() const override { return kWidgetTabSelector; }
  // Lays out only: the tabs draw in the overlay pass.
  int drawTree() override;
  int drawOverlayTree() override;

  // -1 outside 0..count-1.
  int setIndex(std::int32_t index);
  std::int32_t index() const { return index_; }
  std::int32_t count() const { return childCount_; }
  void setPulse(bool on) { pulse_ = on; }
  bool pulses() const { return pulse_; }
  void setSpacing(std::int32_t spacing) { spacing_ = spacing; }
  std::int32_t spacing() const { return spacing_; }

 private:
  bool pulse_ = false;
  std::int32_t index_ = 0;
  std::int32_t spacing_ = -40;
};

class TabContainer : public MenuWidget {
 public:
  int draw() override { return 0; }
  bool handleInput(MenuInput& input) override;
  int drawTree() override;

  // The selector, or null when the children are not one selector and one
  // page per tab.
  TabSelector* selector() const;
  // The i-th page (pages only counted); null outside them.
  MenuWidget* page(std::int32_t i) const;
};

}  // namespace ui
