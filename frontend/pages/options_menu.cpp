/*
 * Slides a band open, holds two tabbed option pages under it and fades them out again. activate()
 * starts phase 0, draw() moves on to phase 1 once the opening time has passed, and a back event
 * from the tab container starts phase 2, at whose end draw() hides and deactivates the hub.
 * Deactivating is also what writes the shared option records to the save. The band's position goes
 * through the shared menuState, read from its current values and written to its next ones.
 */
#include "frontend/pages/options_menu.h"

#include <algorithm>

#include "career/option_records.h"
#include "career/save_manager.h"
#include "frontend/root/menu_globals.h"
#include "frontend/shared_records.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace {

constexpr ui::IntRect kTabSource{0, 0, 112, 25};
constexpr float kOpenSeconds = 0.2f;
constexpr float kCloseSeconds = 0.5f;
// The options row of the main menu, where the band opens from.
constexpr float kBandFrom = 3 * 40 + 238;

int LoadImage(ui::MenuImage& image, const char* name, const ui::IntRect& source) {
  if (ui::sharedDataPath == nullptr) return -1;
  return image.load(*ui::sharedDataPath, name, source);
}

}  // namespace

int OptionsMenu::build() {
  title_.setRect(55, 40, 164, 30);
  // The title entry only shows: it takes no input, which goes to the tabs.
  if (const int r = title_.build(35, 0x3F3F5F); r != 0) return r;
  title_.setOverlayPass(true);

  static constexpr std::int32_t kTabTexts[kTabs] = {49, 48, 47, 50, 159};
  for (int k = 0; k < kTabs; ++k) {
    ui::ImageToggleItem& tab = tabItems_[k];
    tab.setRect(0, 0, 112, 25);
    // Tab k takes images 2k+1 and 2k as its own pair, and the last image, index 10, serves all
    // five tabs. These are addresses into images_, which load() fills in the same order.
    if (const int r = tab.setTextIdAndTag(&images_[2 * k + 1], &images_[2 * k], &images_[2 * kTabs], kTabTexts[k]);
        r != 0)
      return r;
    tab.centreText();
    tab.setTextTop(2);
    tab.setColour(0xFFFFFF);
    // The tabs overlap by 25 units: "Game settings" must stay on its tab,
    // clear of the neighbour's caption.
    tab.setTextScale(0.13f);
  }
  selector_.setRect(479, 420, 108, 30);
  selector_.setSpacing(-25);
  for (int k = 0; k < kAttachedTabs; ++k)
    if (const int r = selector_.addChild(&tabItems_[k]); r != 0) return r;
  selector_.setOverlayPass(true);

  if (const int r = sound_.build(); r != 0) return r;
  if (const int r = game_.build(); r != 0) return r;
  if (const int r = memoryUnit_.build(); r != 0) return r;
  if (const int r = controller_.build(); r != 0) return r;
  if (const int r = screen_.build(); r != 0) return r;

  // The game page goes in ahead of the sound page, matching activate(), which selects index 0 and
  // shows the game page.
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&selector_), static_cast<ui::MenuWidget*>(&game_),
                            static_cast<ui::MenuWidget*>(&sound_)})
    if (const int r = container_.addChild(w); r != 0) return r;
  if (const int r = addChild(&title_); r != 0) return r;
  if (const int r = addChild(&container_); r != 0) return r;
  container_.activate();
  return 0;
}

int OptionsMenu::load() {
  static constexpr std::uint32_t kPairColours[kTabs] = {0x2D304A, 0x363953, 0x3E405A, 0x454761, 0x4B4C67};
  int r = 0;
  for (int k = 0; k < kTabs && r == 0; ++k) {
    r = LoadImage(images_[2 * k], "xbut", kTabSource);
    if (r == 0) r = LoadImage(images_[2 * k + 1], "xbuta", kTabSource);
    // Both images of a pair get the same tint, so the two states of a tab differ by picture and
    // not by colour.
    images_[2 * k].setColour(kPairColours[k]);
    images_[2 * k + 1].setColour(kPairColours[k]);
  }
  if (r == 0) r = LoadImage(images_[2 * kTabs], "xbuto", kTabSource);
  if (r == 0) r = title_.load();
  if (r == 0) r = sound_.load();
  if (r == 0) r = game_.load();
  if (r == 0) r = memoryUnit_.load();
  if (r == 0) r = controller_.load();
  if (r == 0) r = screen_.load();
  // The first failure skips the loads after it, and release() then goes over everything, including
  // parts whose load was not reached.
  if (r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void OptionsMenu::release() {
  for (ui::MenuImage& image : images_) image.release();
  title_.release();
  sound_.release();
  game_.release();
  memoryUnit_.release();
  controller_.release();
  screen_.release();
  loaded_ = false;
}

void OptionsMenu::leave() {
  sound_.leave();
  game_.leave();
  PageResources::leave();
}

// Reaches the title and the tab selector as well as the pages, and among the pages also the three
// without a tab.
void OptionsMenu::setPagesAlpha(float alpha) {
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&game_), static_cast<ui::MenuWidget*>(&sound_),
                            static_cast<ui::MenuWidget*>(&memoryUnit_), static_cast<ui::MenuWidget*>(&controller_),
                            static_cast<ui::MenuWidget*>(&screen_), static_cast<ui::MenuWidget*>(&title_),
                            static_cast<ui::MenuWidget*>(&selector_)})
    w->setAlpha(alpha);
}

void OptionsMenu::activate() {
  openTime_ = ui::uiClock;
  phase_ = 0;
  MenuWidget::activate();
  container_.activate();
  // show() copies the rules into the page's rows, which has to come before the page draws, because
  // its draw writes the rows back into the rules.
  game_.show();
  setPagesAlpha(1.0f);
  selector_.setIndex(0);
  menuState.bandTint.next = 1.0f;
  menuState.lineSweep.next = 1.0f;
}

void OptionsMenu::deactivate() {
  // Leaving the hub keeps the options: the "Settings" slot is written
  // whenever the hub lets the focus go. A failed save leaves the records as
  // edited, and the next leave writes them again.
  if (isActive() && sharedSaveManager != nullptr && sharedGameRules != nullptr && sharedSoundOptions != nullptr &&
      sharedScreenOffset != nullptr && sharedControlOptions != nullptr && sharedStadiumLocks != nullptr) {
    BeginSaveAccess();
    // Each pointer tested above is dereferenced here, so a single missing record skips the whole
    // save.
    sharedSaveManager->saveOptions(*sharedGameRules, *sharedSoundOptions, *sharedScreenOffset, *sharedControlOptions,
                                   *sharedStadiumLocks);
    EndSaveAccess();
  }
  MenuWidget::deactivate();
}

int OptionsMenu::draw() {
  menuState.hubPage.next = selector_.index();
  const float bandTop = static_cast<float>(menuState.bandTop.current);
  const float bandBottom = static_cast<float>(menuState.bandBottom.current);
  switch (phase_) {
    case 0: {
      const float t = ui::uiClock - openTime_;
      float a = 0.0f;
      if (t > kOpenSeconds) {
        phase_ = 1;
        a = 1.0f;
      } else if (t > 0.0f) {
        a = t / kOpenSeconds;
      }
      selector_.setAlpha(a);
      // The ratio is held at 1, so a late frame does not carry the band past its open position.
      const float s = ui::SlideInLerp(0.0f, 1.0f, std::min(t / kOpenSeconds, 1.0f));
      // With the band's top at its final 53 this gives 40, the resting place set in phase 1, so
      // the title does not jump between the phases.
      title_.setRect(55, bandTop - 13, 164, 30);
      // Both edges start at 358 and part from there: with s at 0.5 the top goes to 205 and the
      // bottom to 387, with s at 1 they reach 53 and 417.
      menuState.bandTop.next = static_cast<std::int32_t>(kBandFrom + (53.0f - kBandFrom) * s);
      menuState.bandBottom.next = static_cast<std::int32_t>(kBandFrom + (417.0f - kBandFrom) * s);
      const std::int32_t top = menuState.bandTop.current, bottom = menuState.bandBottom.current;
      // The window follows the current edges, not the ones just requested: 205 and 387 give a y of
      // 211 and a height of 183. The height stays at least 1 even if the edges meet or cross.
      ui::previewViewport = ui::IntRect{0, top + 6, 640, std::max(bottom - top + 1, 1)};
      break;
    }
    case 1:
      setPagesAlpha(1.0f);
      title_.setRect(55, 40, 164, 30);
      break;
    default: {
      const float t = ui::uiClock - closeTime_;
      float a = 1.0f;
      if (t > kCloseSeconds) {
        a = 0.01f;
        setPagesAlpha(a);
        menuState.bandTint.next = a;
        hide(true);
        // The save happens in this call, after the fade has run out. The early return also skips
        // moving the tabs.
        deactivate();
        return 0;
      }
      if (t > 0.0f) a = 1.0f - t / kCloseSeconds;
      setPagesAlpha(a);
      menuState.bandTint.next = a;
      break;
    }
  }
  selector_.setRect(479, bandBottom, 108, 25);
  return 0;
}

void OptionsMenu::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &container_ && code == ui::kEventBack) {
    phase_ = 2;
    closeTime_ = ui::uiClock;
  }
}
