/*
 * Moves the player through the level page, the set-up page and the ladder page. build adopts all
 * three and hides the last two; from then on the pages report through onChildEvent, which either
 * changes page with toStep or closes the hub. The set-up page may be null, and then the level
 * page's forward event leads nowhere. Each draw passes the hub's state to the level page, which
 * decides by it whether to draw and take input.
 */
#include "frontend/arcade/arcade_hub.h"

#include "frontend/hub_links.h"
#include "frontend/shared_records.h"
#include "game/sim/arcade_setup.h"

ArcadeHub::ArcadeHub() : StepHub({{0x650708, 0x761715}, {79, 78}, 2, 420.0f, 25.0f, 31, 0xC03346}) {}

int ArcadeHub::build() {
  if (const int r = buildParts(); r != 0) return r;
  if (const int r = level_.build(); r != 0) return r;
  if (setup_ != nullptr) setup_->setRect(0.0f, 0.0f, 0.0f, 0.0f);
  if (setupResources_ != nullptr)
    if (const int r = setupResources_->build(); r != 0) return r;
  if (const int r = ladder_.build(); r != 0) return r;
  if (const int r = adopt({&level_, setup_, &ladder_}); r != 0) return r;
  if (setup_ != nullptr) setup_->hide(true);
  ladder_.hide(true);
  indicator_.setIndex(0);
  level_.activate();
  return 0;
}

int ArcadeHub::load() {
  if (const int r = loadParts(); r != 0) return r;
  if (const int r = level_.load(); r != 0) return r;
  if (setupResources_ != nullptr)
    if (const int r = setupResources_->load(); r != 0) return r;
  if (const int r = ladder_.load(); r != 0) return r;
  loaded_ = true;
  return 0;
}

void ArcadeHub::release() {
  releaseParts();
  level_.release();
  if (setupResources_ != nullptr) setupResources_->release();
  ladder_.release();
  loaded_ = false;
}

void ArcadeHub::show() {
  ui::MenuWidget::show();
  startOpening();
  // Clears the previous run and gives side 0 its port. Side 1 gets one only when the mode choice
  // is not 0.
  if (ArcadeSetup* arcade = sharedArcadeSetup) {
    arcade->reset(sharedGameRules, hub::ModeChoice());
    arcade->setSide(0, 0);
    arcade->setPort(0, 0);
    if (hub::ModeChoice() != 0) {
      arcade->setSide(1, 1);
      arcade->setPort(1, 1);
    }
  }
  showParts();
}

// Unlike the quick game's, the arcade's hub also lets its player set-up go.
void ArcadeHub::activate() {
  ui::MenuWidget::activate();
  level_.activate();
  if (setup_ != nullptr) setup_->deactivate();
}

int ArcadeHub::draw() {
  level_.setHubState(state_);
  drawTransition(238.0f, 185.0f, 179.0f);
  hub::SetNextHubPage(indicator_.index());
  return 0;
}

void ArcadeHub::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  // Handled ahead of the filter below, which lets only forward and back through.
  if (code == ArcadeLadderPage::kEventOver) {
    if (sender == &level_ || sender == &ladder_ || (sender != nullptr && sender == setup_)) close(ui::kEventClosed);
    return;
  }
  if (code != ui::kEventForward && code != ui::kEventBack) return;
  const bool forward = code == ui::kEventForward;
  if (sender == &level_) {
    if (forward) {
      if (setup_ != nullptr) toStep(level_, *setup_, 1);
    } else {
      startClosing();
    }
  } else if (sender != nullptr && sender == setup_) {
    // Forward leads to the ladder, back to the level page; the ladder's own back event returns
    // here.
    toStep(*setup_, forward ? static_cast<ui::MenuWidget&>(ladder_) : level_, forward ? -1 : 0);
  } else if (sender == &ladder_ && !forward && setup_ != nullptr) {
    toStep(ladder_, *setup_, 1);
  }
}
