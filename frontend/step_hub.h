// What the quick-game and arcade hubs share: a row of step buttons over the
// band, the mode header, the player set-up step they show but do not own, and
// the shared band's opening and closing around their first step. N is the
// hub's count of step buttons.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/tabs.h"

template <std::size_t N>
class StepHub : public ui::MenuPage, public ui::PageResources {
 public:
  enum State : std::int32_t { kOpening = 0, kOpen = 1, kClosing = 2 };

  // The player set-up step, which the hub shows, closes and loads: its
  // widget and its resources (one object).
  void attachPlayerSetup(ui::MenuWidget* page, ui::PageResources* resources) {
    setup_ = page;
    setupResources_ = resources;
  }

  void leave() override;

  std::int32_t state() const { return state_; }
  std::int32_t step() const { return indicator_.index(); }
  ui::TabSelector& stepIndicator() { return indicator_; }
  ui::HubButton& modeHeader() { return header_; }

 protected:
  // How a hub dresses the shared parts.
  struct Look {
    std::array<std::uint32_t, N> tints;
    std::array<std::int32_t, N> texts;
    std::size_t placed;  // the first buttons the indicator holds
    float indicatorX, indicatorHeight;
    std::int32_t headerText;
    std::uint32_t headerColour;
  };

  explicit StepHub(const Look& look) : look_(look) {}

  // The step buttons, the indicator and the mode header; 0 or the first failure.
  int buildParts();
  // The steps' pages, the header and the indicator become children in that
  // order, and the pages report to the hub.
  int adopt(std::initializer_list<ui::MenuWidget*> pages);
  int loadParts();
  void releaseParts();

  // The first step, which fades with the band and is shown again on every close.
  virtual ui::MenuWidget& firstStep() = 0;
  // The step during which the indicator is hidden.
  virtual const ui::MenuWidget& lastStep() const = 0;
  // A state of the hub's own beyond the three shared ones.
  virtual void drawOtherState() {}

  // The band's transition: it opens from `from` to `from - up`..`from + down`
  // in 0.2 s, and closing fades it and the first step in 0.5 s.
  void drawTransition(float from, float up, float down);
  // The first step, the header and the indicator opaque, the band lit.
  void showParts();
  void toStep(ui::MenuWidget& from, ui::MenuWidget& to, std::int32_t step);
  void startClosing();
  // The hub goes, tells its owner `code` and is left on its first step.
  void close(std::int32_t code);

  // Opening begins now.
  void startOpening();

 private:
  Look look_;
  std::array<ui::MenuImage, N> stepImages_;
  std::array<ui::MenuImage, N> stepSelected_;
  ui::MenuImage stepTag_;
  std::array<ui::ImageToggleItem, N> steps_;

 protected:
  ui::TabSelector indicator_;
  ui::HubButton header_;
  ui::MenuWidget* setup_ = nullptr;
  ui::PageResources* setupResources_ = nullptr;
  std::int32_t state_ = kOpening;

 private:
  float openTime_ = 0.0f;
  float closeTime_ = 0.0f;
};

extern template class StepHub<2>;
extern template class StepHub<4>;
