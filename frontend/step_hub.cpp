/*
 * Builds the step buttons, mode header and indicator, and runs the timed opening and closing of a
 * hub. startOpening and startClosing only set state_ and stamp ui::uiClock; drawTransition turns
 * the time since that stamp into alphas and band limits and moves the state on. When the closing
 * fade has run out it calls close, which tells the owner and puts the hub back on its first step.
 * loadParts and releaseParts handle the textures apart from the widgets.
 */
#include "frontend/step_hub.h"

#include <algorithm>
#include <cmath>

#include "frontend/hub_links.h"
#include "frontend/page_parts.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

template <std::size_t N>
int StepHub<N>::buildParts() {
  setRect(0.0f, 0.0f, 640.0f, 480.0f);
  for (std::size_t i = 0; i < N; ++i) {
    ui::ImageToggleItem& b = steps_[i];
    b.setRect(0.0f, 0.0f, 112.0f, 25.0f);
    if (const int r = b.setTextIdAndTag(&stepSelected_[i], &stepImages_[i], &stepTag_, look_.texts[i]); r != 0)
      return r;
    b.centreText();
    b.setTextTop(2);
    // "Difficulty" and "Players" 87 units apart keep clear of each other.
    b.setTextScale(0.18f);
    b.setColour(0xFFFFFF);
    // All N buttons are built, but only the first look_.placed become children of the indicator.
    if (i < look_.placed)
      if (const int r = indicator_.addChild(&b); r != 0) return r;
  }
  indicator_.setRect(look_.indicatorX, 420.0f, 108.0f, look_.indicatorHeight);
  indicator_.setSpacing(-25);
  indicator_.setOverlayPass(true);

  header_.setRect(55.0f, 40.0f, 164.0f, 30.0f);
  if (const int r = header_.build(look_.headerText); r != 0) return r;
  header_.button().setTitleInRow(true);
  header_.button().face().setCapsuleColour(look_.headerColour);
  header_.button().setPulse(false);
  header_.button().select();
  header_.setOverlayPass(true);
  return 0;
}

template <std::size_t N>
int StepHub<N>::adopt(std::initializer_list<ui::MenuWidget*> pages) {
  // Null entries are skipped here and in the listener loop, so a hub may pass a page pointer that
  // is not set. A failed addChild returns before any page reports to the hub.
  for (ui::MenuWidget* w : pages) {
    if (w == nullptr) continue;
    if (const int r = addChild(w); r != 0) return r;
  }
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&header_), static_cast<ui::MenuWidget*>(&indicator_)})
    if (const int r = addChild(w); r != 0) return r;
  for (ui::MenuWidget* w : pages)
    if (w != nullptr) w->setListener(this);
  return 0;
}

template <std::size_t N>
int StepHub<N>::loadParts() {
  // Every step uses the same two textures, and only the tint tells the steps apart. A failure
  // returns at once without undoing the earlier loads; releaseParts covers the full set.
  for (std::size_t i = 0; i < N; ++i) {
    ui::MenuImage& normal = stepImages_[i];
    ui::MenuImage& selected = stepSelected_[i];
    if (const int r = pageparts::LoadTexture(normal, "xbut", 112, 25); r != 0) return r;
    if (const int r = pageparts::LoadTexture(selected, "xbuta", 112, 25); r != 0) return r;
    normal.setColour(look_.tints[i]);
    selected.setColour(look_.tints[i]);
  }
  if (const int r = pageparts::LoadTexture(stepTag_, "xbuto", 112, 25); r != 0) return r;
  return header_.load();
}

template <std::size_t N>
void StepHub<N>::releaseParts() {
  for (ui::MenuImage& m : stepImages_) m.release();
  for (ui::MenuImage& m : stepSelected_) m.release();
  stepTag_.release();
  header_.release();
}

template <std::size_t N>
void StepHub<N>::leave() {
  ui::PageResources::leave();
  // The set-up step's resources belong to someone else and are null until attachPlayerSetup.
  if (setupResources_ != nullptr) setupResources_->leave();
}

template <std::size_t N>
void StepHub<N>::startOpening() {
  state_ = kOpening;
  openTime_ = ui::uiClock;
}

template <std::size_t N>
void StepHub<N>::showParts() {
  // Undoes the end of a closing fade, which leaves these three widgets and the band's tint at 0.
  for (ui::MenuWidget* w :
       {&firstStep(), static_cast<ui::MenuWidget*>(&header_), static_cast<ui::MenuWidget*>(&indicator_)})
    w->setAlpha(1.0f);
  hub::SetNextBandTint(1.0f);
  hub::SetNextLineSweep(1.0f);
}

template <std::size_t N>
void StepHub<N>::toStep(ui::MenuWidget& from, ui::MenuWidget& to, std::int32_t step) {
  from.hide(true);
  from.deactivate();
  to.show();
  to.activate();
  // A negative step switches the pages but leaves the marked tab as it is.
  if (step >= 0) indicator_.setIndex(step);
}

template <std::size_t N>
void StepHub<N>::startClosing() {
  state_ = kClosing;
  closeTime_ = ui::uiClock;
}

template <std::size_t N>
void StepHub<N>::close(std::int32_t code) {
  // The hub is already hidden and inactive when the owner hears the code. The first step is shown
  // again only after that.
  hide(true);
  deactivate();
  pageparts::SendToOwner(*this, code);
  firstStep().show();
  firstStep().activate();
  // The tabs mark the step the hub opens on next time, not the one it left.
  indicator_.setIndex(0);
}

template <std::size_t N>
void StepHub<N>::drawTransition(float from, float up, float down) {
  // Read once, before this call sets new limits, so the header, the viewport and the indicator are
  // all placed from the same pair.
  const std::int32_t top = hub::BandTop(), bottom = hub::BandBottom();
  if (state_ == kOpening) {
    const float t = ui::uiClock - openTime_;
    // Rises from 0 to 1 over 0.2 s: 0.05 s after the stamp it is 0.25.
    float a = t <= 0.0f ? 0.0f : t / 0.2f;
    if (t > 0.2f) {
      // The rest of this branch still runs with the end values; the open branch takes over on the
      // next call.
      state_ = kOpen;
      a = 1.0f;
    }
    indicator_.setAlpha(a);
    const float e = ui::SlideInLerp(0.0f, 1.0f, std::min(t / 0.2f, 1.0f));
    header_.setRect(55.0f, static_cast<float>(top - 13), header_.rect().width, header_.rect().height);
    hub::SetNextBandTop(static_cast<std::int32_t>(std::lround(from - up * e)));
    hub::SetNextBandBottom(static_cast<std::int32_t>(std::lround(from + down * e)));
    // Both edges count, so 200 to 279 is 80 rows. A height of 0 becomes 1 to keep the viewport
    // from being empty.
    const std::int32_t height = bottom - top + 1;
    ui::previewViewport = ui::IntRect{0, top + 6, 640, height == 0 ? 1 : height};
  } else if (state_ == kOpen) {
    setAlpha(1.0f);
    header_.setRect(55.0f, 40.0f, header_.rect().width, header_.rect().height);
    indicator_.setAlpha(lastStep().isActive() ? 0.0f : 1.0f);
  } else if (state_ == kClosing) {
    const float t = ui::uiClock - closeTime_;
    // Falls from 1 to 0 over 0.5 s: at 0.25 s it is 0.5. Past the end it would go negative, so it
    // is set to 0 below.
    float a = t <= 0.0f ? 1.0f : 1.0f - t / 0.5f;
    if (t > 0.5f) {
      close(ui::kEventClosed);
      a = 0.0f;
    }
    for (ui::MenuWidget* w :
         {&firstStep(), static_cast<ui::MenuWidget*>(&header_), static_cast<ui::MenuWidget*>(&indicator_)})
      w->setAlpha(a);
    hub::SetNextBandTint(a);
  } else {
    drawOtherState();
  }
  // Runs in every state, so the indicator follows the band's bottom edge and the rect from
  // buildParts holds only until the first call.
  indicator_.setRect(479.0f, static_cast<float>(bottom), 108.0f, 25.0f);
}

// The member bodies are visible only in this file, so a hub with another button count needs an
// instantiation here and its extern line in the header.
template class StepHub<2>;
template class StepHub<4>;
