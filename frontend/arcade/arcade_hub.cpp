#include "frontend/arcade/arcade_hub.h"

#include <algorithm>
#include <cmath>

#include "frontend/hub_links.h"
#include "frontend/page_parts.h"
#include "frontend/shared_records.h"
#include "game/sim/arcade_setup.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace {

constexpr std::uint32_t kStepTints[2] = {0x650708, 0x761715};
constexpr std::int32_t kStepTexts[2] = {79, 78};

}  // namespace

int ArcadeHub::build() {
  setRect(0.0f, 0.0f, 640.0f, 480.0f);
  for (int i = 0; i < 2; ++i) {
    ui::ImageToggleItem& b = steps_[static_cast<std::size_t>(i)];
    b.setRect(0.0f, 0.0f, 112.0f, 25.0f);
    if (const int r = b.setTextIdAndTag(&stepSelected_[static_cast<std::size_t>(i)],
                                        &stepImages_[static_cast<std::size_t>(i)], &stepTag_, kStepTexts[i]);
        r != 0)
      return r;
    b.centreText();
    b.setTextTop(2);
    b.setColour(0xFFFFFF);
    if (const int r = indicator_.addChild(&b); r != 0) return r;
  }
  indicator_.setRect(420.0f, 420.0f, 108.0f, 25.0f);
  indicator_.setSpacing(-25);
  indicator_.setOverlayPass(true);
  header_.setRect(55.0f, 40.0f, 164.0f, 30.0f);
  if (const int r = header_.build(31); r != 0) return r;
  header_.button().setTitleInRow(true);
  header_.button().face().setCapsuleColour(0xC03346);
  header_.button().setPulse(false);
  header_.button().select();
  header_.setOverlayPass(true);

  if (const int r = level_.build(); r != 0) return r;
  if (setup_ != nullptr) setup_->setRect(0.0f, 0.0f, 0.0f, 0.0f);
  if (setupResources_ != nullptr)
    if (const int r = setupResources_->build(); r != 0) return r;
  if (const int r = ladder_.build(); r != 0) return r;
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&level_), setup_, static_cast<ui::MenuWidget*>(&ladder_),
                            static_cast<ui::MenuWidget*>(&header_), static_cast<ui::MenuWidget*>(&indicator_)}) {
    if (w == nullptr) continue;
    if (const int r = addChild(w); r != 0) return r;
  }
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&level_), setup_, static_cast<ui::MenuWidget*>(&ladder_)})
    if (w != nullptr) w->setListener(this);
  if (setup_ != nullptr) setup_->hide(true);
  ladder_.hide(true);
  indicator_.setIndex(0);
  level_.activate();
  return 0;
}

int ArcadeHub::load() {
  for (int i = 0; i < 2; ++i) {
    ui::MenuImage& normal = stepImages_[static_cast<std::size_t>(i)];
    ui::MenuImage& selected = stepSelected_[static_cast<std::size_t>(i)];
    if (const int r = pageparts::LoadTexture(normal, "xbut", 112, 25); r != 0) return r;
    if (const int r = pageparts::LoadTexture(selected, "xbuta", 112, 25); r != 0) return r;
    normal.setColour(kStepTints[i]);
    selected.setColour(kStepTints[i]);
  }
  if (const int r = pageparts::LoadTexture(stepTag_, "xbuto", 112, 25); r != 0) return r;
  if (const int r = header_.load(); r != 0) return r;
  if (const int r = level_.load(); r != 0) return r;
  if (setupResources_ != nullptr)
    if (const int r = setupResources_->load(); r != 0) return r;
  if (const int r = ladder_.load(); r != 0) return r;
  loaded_ = true;
  return 0;
}

void ArcadeHub::release() {
  for (ui::MenuImage& m : stepImages_) m.release();
  for (ui::MenuImage& m : stepSelected_) m.release();
  stepTag_.release();
  header_.release();
  level_.release();
  if (setupResources_ != nullptr) setupResources_->release();
  ladder_.release();
  loaded_ = false;
}

void ArcadeHub::leave() {
  ui::PageResources::leave();
  if (setupResources_ != nullptr) setupResources_->leave();
}

void ArcadeHub::show() {
  ui::MenuWidget::show();
  state_ = kOpening;
  openTime_ = ui::uiClock;
  if (ArcadeSetup* arcade = sharedArcadeSetup) {
    arcade->reset(sharedGameRules, hub::ModeChoice());
    arcade->setSide(0, 0);
    arcade->setPort(0, 0);
    if (hub::ModeChoice() != 0) {
      arcade->setSide(1, 1);
      arcade->setPort(1, 1);
    }
  }
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&level_), static_cast<ui::MenuWidget*>(&header_),
                            static_cast<ui::MenuWidget*>(&indicator_)})
    w->setAlpha(1.0f);
  hub::SetNextBandTint(1.0f);
  hub::SetNextLineSweep(1.0f);
}

void ArcadeHub::activate() {
  ui::MenuWidget::activate();
  level_.activate();
  if (setup_ != nullptr) setup_->deactivate();
}

void ArcadeHub::finish() {
  hide(true);
  deactivate();
  pageparts::SendToOwner(*this, ui::kEventClosed);
  level_.show();
  level_.activate();
}

int ArcadeHub::draw() {
  level_.setHubState(state_);
  const std::int32_t top = hub::BandTop(), bottom = hub::BandBottom();
  if (state_ == kOpening) {
    const float t = ui::uiClock - openTime_;
    float a = t <= 0.0f ? 0.0f : t / 0.2f;
    if (t > 0.2f) {
      state_ = kOpen;
      a = 1.0f;
    }
    indicator_.setAlpha(a);
    const float e = ui::SlideInLerp(0.0f, 1.0f, std::min(t / 0.2f, 1.0f));
    header_.setRect(55.0f, static_cast<float>(top - 13), header_.rect().width, header_.rect().height);
    hub::SetNextBandTop(static_cast<std::int32_t>(std::lround(238.0f - 185.0f * e)));
    hub::SetNextBandBottom(static_cast<std::int32_t>(std::lround(238.0f + 179.0f * e)));
    const std::int32_t height = bottom - top + 1;
    ui::previewViewport = ui::IntRect{0, top + 6, 640, height == 0 ? 1 : height};
  } else if (state_ == kOpen) {
    setAlpha(1.0f);
    header_.setRect(55.0f, 40.0f, header_.rect().width, header_.rect().height);
    indicator_.setAlpha(ladder_.isActive() ? 0.0f : 1.0f);
  } else if (state_ == kClosing) {
    const float t = ui::uiClock - closeTime_;
    float a = t <= 0.0f ? 1.0f : 1.0f - t / 0.5f;
    if (t > 0.5f) {
      finish();
      a = 0.0f;
    }
    for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&level_), static_cast<ui::MenuWidget*>(&header_),
                              static_cast<ui::MenuWidget*>(&indicator_)})
      w->setAlpha(a);
    hub::SetNextBandTint(a);
  }
  indicator_.setRect(479.0f, static_cast<float>(bottom), 108.0f, 25.0f);
  hub::SetNextHubPage(indicator_.index());
  return 0;
}

void ArcadeHub::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (code == ArcadeLadderPage::kEventOver) {
    if (sender == &level_ || sender == &ladder_ || (sender != nullptr && sender == setup_)) finish();
    return;
  }
  if (code != ui::kEventForward && code != ui::kEventBack) return;
  const bool forward = code == ui::kEventForward;
  auto move = [&](ui::MenuWidget& from, ui::MenuWidget& to, std::int32_t step) {
    from.hide(true);
    from.deactivate();
    to.show();
    to.activate();
    if (step >= 0) indicator_.setIndex(step);
  };
  if (sender == &level_) {
    if (forward) {
      if (setup_ != nullptr) move(level_, *setup_, 1);
    } else {
      state_ = kClosing;
      closeTime_ = ui::uiClock;
    }
  } else if (sender != nullptr && sender == setup_) {
    move(*setup_, forward ? static_cast<ui::MenuWidget&>(ladder_) : level_, forward ? -1 : 0);
  } else if (sender == &ladder_ && !forward && setup_ != nullptr) {
    move(ladder_, *setup_, 1);
  }
}
