#include "frontend/quick/quick_game_hub.h"

#include <algorithm>
#include <cmath>

#include "frontend/hub_links.h"
#include "frontend/page_parts.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/sim/match_settings.h"
#include "game/sim/match_setup.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace {

constexpr std::uint32_t kStepTints[4] = {0x355021, 0x405D2C, 0x486735, 0x4F703C};
constexpr std::int32_t kStepTexts[4] = {35, 52, 51, 53};

}  // namespace

int ExhibitionMenu::build() {
  setRect(0.0f, 0.0f, 640.0f, 480.0f);
  for (int i = 0; i < 4; ++i) {
    ui::ImageToggleItem& b = steps_[static_cast<std::size_t>(i)];
    b.setRect(0.0f, 0.0f, 112.0f, 25.0f);
    if (const int r = b.setTextIdAndTag(&stepSelected_[static_cast<std::size_t>(i)],
                                        &stepImages_[static_cast<std::size_t>(i)], &stepTag_, kStepTexts[i]);
        r != 0)
      return r;
    b.centreText();
    b.setTextTop(2);
    b.setColour(0xFFFFFF);
    if (i < 3)
      if (const int r = indicator_.addChild(&b); r != 0) return r;
  }
  indicator_.setRect(479.0f, 420.0f, 108.0f, 30.0f);
  indicator_.setSpacing(-25);
  indicator_.setOverlayPass(true);

  header_.setRect(55.0f, 40.0f, 164.0f, 30.0f);
  if (const int r = header_.build(81); r != 0) return r;
  header_.button().setTitleInRow(true);
  header_.button().face().setCapsuleColour(0x5B6330);
  header_.button().setPulse(false);
  header_.button().select();
  header_.setOverlayPass(true);

  if (setup_ != nullptr) setup_->setRect(0.0f, 0.0f, 0.0f, 0.0f);
  if (setupResources_ != nullptr)
    if (const int r = setupResources_->build(); r != 0) return r;
  court_.setRect(0.0f, 0.0f, 0.0f, 0.0f);
  if (const int r = court_.build(); r != 0) return r;
  if (const int r = draw_.build(); r != 0) return r;
  if (const int r = settings_.build(); r != 0) return r;

  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&settings_), setup_, static_cast<ui::MenuWidget*>(&court_),
                            static_cast<ui::MenuWidget*>(&draw_), static_cast<ui::MenuWidget*>(&header_),
                            static_cast<ui::MenuWidget*>(&indicator_)}) {
    if (w == nullptr) continue;
    if (const int r = addChild(w); r != 0) return r;
  }
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&settings_), setup_, static_cast<ui::MenuWidget*>(&court_),
                            static_cast<ui::MenuWidget*>(&draw_)})
    if (w != nullptr) w->setListener(this);
  if (setup_ != nullptr) setup_->hide(true);
  court_.hide(true);
  draw_.hide(true);
  indicator_.setIndex(0);
  settings_.activate();
  return 0;
}

int ExhibitionMenu::load() {
  for (int i = 0; i < 4; ++i) {
    ui::MenuImage& normal = stepImages_[static_cast<std::size_t>(i)];
    ui::MenuImage& selected = stepSelected_[static_cast<std::size_t>(i)];
    if (const int r = pageparts::LoadTexture(normal, "xbut", 112, 25); r != 0) return r;
    if (const int r = pageparts::LoadTexture(selected, "xbuta", 112, 25); r != 0) return r;
    normal.setColour(kStepTints[i]);
    selected.setColour(kStepTints[i]);
  }
  if (const int r = pageparts::LoadTexture(stepTag_, "xbuto", 112, 25); r != 0) return r;
  if (const int r = header_.load(); r != 0) return r;
  if (const int r = settings_.load(); r != 0) return r;
  if (setupResources_ != nullptr)
    if (const int r = setupResources_->load(); r != 0) return r;
  if (const int r = court_.load(); r != 0) return r;
  if (const int r = draw_.load(); r != 0) return r;
  loaded_ = true;
  return 0;
}

void ExhibitionMenu::release() {
  for (ui::MenuImage& m : stepImages_) m.release();
  for (ui::MenuImage& m : stepSelected_) m.release();
  stepTag_.release();
  header_.release();
  settings_.release();
  if (setupResources_ != nullptr) setupResources_->release();
  court_.release();
  draw_.release();
  loaded_ = false;
}

void ExhibitionMenu::leave() {
  ui::PageResources::leave();
  if (setupResources_ != nullptr) setupResources_->leave();
}

void ExhibitionMenu::show() {
  state_ = kOpening;
  openTime_ = ui::uiClock;
  ui::MenuWidget::show();
  if (SessionOptions* options = sharedSessionOptions) {
    options->reset();
    // The options' bound on the players is the quick game's.
    options->setGameMode(SessionOptions::kQuickGame);
    settings_.refresh();
    options->setMatchMode(hub::ModeChoice());
  }
  settings_.show();
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&settings_), static_cast<ui::MenuWidget*>(&header_),
                            static_cast<ui::MenuWidget*>(&indicator_)})
    w->setAlpha(1.0f);
  hub::SetNextBandTint(1.0f);
  hub::SetNextLineSweep(1.0f);
}

void ExhibitionMenu::activate() {
  ui::MenuWidget::activate();
  settings_.activate();
}

void ExhibitionMenu::closed(std::int32_t code) {
  hide(true);
  deactivate();
  pageparts::SendToOwner(*this, code);
  settings_.show();
  settings_.activate();
}

int ExhibitionMenu::draw() {
  hub::SetNextHubPage(indicator_.index());
  settings_.setHubState(state_);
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
    hub::SetNextBandTop(static_cast<std::int32_t>(std::lround(278.0f - 225.0f * e)));
    hub::SetNextBandBottom(static_cast<std::int32_t>(std::lround(278.0f + 139.0f * e)));
    const std::int32_t height = bottom - top + 1;
    ui::previewViewport = ui::IntRect{0, top + 6, 640, height == 0 ? 1 : height};
  } else if (state_ == kOpen) {
    setAlpha(1.0f);
    header_.setRect(55.0f, 40.0f, header_.rect().width, header_.rect().height);
    indicator_.setAlpha(draw_.isActive() ? 0.0f : 1.0f);
  } else if (state_ == kClosing) {
    const float t = ui::uiClock - closeTime_;
    float a = t <= 0.0f ? 1.0f : 1.0f - t / 0.5f;
    if (t > 0.5f) {
      closed(ui::kEventClosed);
      a = 0.0f;
    }
    for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&settings_), static_cast<ui::MenuWidget*>(&header_),
                              static_cast<ui::MenuWidget*>(&indicator_)})
      w->setAlpha(a);
    hub::SetNextBandTint(a);
  } else if (state_ == kStarted) {
    closed(ui::kEventForward);
  }
  indicator_.setRect(479.0f, static_cast<float>(bottom), 108.0f, 25.0f);
  return 0;
}

void ExhibitionMenu::toStep(ui::MenuWidget& from, ui::MenuWidget& to, std::int32_t step) {
  from.hide(true);
  from.deactivate();
  to.show();
  to.activate();
  if (step >= 0) indicator_.setIndex(step);
}

// Posts the match only when the settings are valid and applied: otherwise
// the match played would be the previous one.
bool ExhibitionMenu::startMatch() {
  MatchSettings* settings = sharedMatchSettings;
  MatchSetup* setup = sharedMatchSetup;
  if (settings == nullptr || setup == nullptr || settings->confirm() != 0 || settings->applyTo(*setup) != 0) {
    ui::PlayErrorSound();
    return false;
  }
  startRequest.post(-1);
  return true;
}

void ExhibitionMenu::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (code != ui::kEventForward && code != ui::kEventBack) return;
  const bool forward = code == ui::kEventForward;
  if (sender == &settings_) {
    if (forward) {
      toStep(settings_, court_, 1);
    } else {
      state_ = kClosing;
      closeTime_ = ui::uiClock;
    }
  } else if (sender == &court_) {
    if (forward) {
      if (setup_ != nullptr) toStep(court_, *setup_, 2);
    } else {
      toStep(court_, settings_, 0);
    }
  } else if (sender != nullptr && sender == setup_) {
    if (!forward) {
      toStep(*setup_, court_, 1);
      return;
    }
    SessionOptions* options = sharedSessionOptions;
    const std::int32_t kind = options != nullptr ? options->matchKind() : 0;
    if (kind == 0) {
      // A refused match keeps the players' step where it is.
      if (!startMatch()) return;
      setup_->hide(true);
      setup_->deactivate();
      state_ = kStarted;
    } else if (kind == 1) {
      toStep(*setup_, draw_, 3);
    } else {
      setup_->hide(true);
      setup_->deactivate();
    }
  } else if (sender == &draw_) {
    if (forward) {
      draw_.deactivate();
      draw_.hide(true);
      hide(true);
      deactivate();
      pageparts::SendToOwner(*this, ui::kEventClosed);
      settings_.show();
      settings_.activate();
    } else if (setup_ != nullptr) {
      toStep(draw_, *setup_, 2);
    }
  }
}
