// The arcade's hub: difficulty, player set-up and the ladder of five
// matches, under a mode header and two step buttons, opening and closing with
// the shared band; every visit starts a fresh ladder at the difficulty step.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/arcade/arcade_pages.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/tabs.h"

class ArcadeHub : public ui::MenuPage, public ui::PageResources {
 public:
  enum State : std::int32_t { kOpening = 0, kOpen = 1, kClosing = 2 };

  // The player set-up step: its widget and its resources (one object).
  void attachPlayerSetup(ui::MenuWidget* page, ui::PageResources* resources) {
    setup_ = page;
    setupResources_ = resources;
  }

  int build() override;
  void leave() override;
  int load() override;
  void release() override;
  int draw() override;
  void activate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  std::int32_t state() const { return state_; }
  std::int32_t step() const { return indicator_.index(); }
  ArcadeLevelPage& levelPage() { return level_; }
  ArcadeLadderPage& ladder() { return ladder_; }
  ui::TabSelector& stepIndicator() { return indicator_; }

 private:
  void finish();

  std::array<ui::MenuImage, 2> stepImages_;
  std::array<ui::MenuImage, 2> stepSelected_;
  ui::MenuImage stepTag_;
  std::array<ui::ImageToggleItem, 2> steps_;
  ui::TabSelector indicator_;
  ui::HubButton header_;
  ArcadeLevelPage level_;
  ui::MenuWidget* setup_ = nullptr;
  ui::PageResources* setupResources_ = nullptr;
  ArcadeLadderPage ladder_;
  std::int32_t state_ = kOpening;
  float openTime_ = 0.0f;
  float closeTime_ = 0.0f;
};
