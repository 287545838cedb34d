// The options hub behind the main menu's fourth entry: its title entry at the
// top left and two tabs under the globe's band, the game settings (the match
// rules of the "Settings" save) and the sound settings (the two volumes).
// Both pages write their records live; back on a changed page offers to
// discard, a row restores the defaults after a question, and leaving the hub
// saves the records to the "Settings" slot.
#pragma once

#include <cstdint>

#include "frontend/pages/device_pages.h"
#include "frontend/pages/menu_entries.h"
#include "frontend/pages/options_pages.h"
#include "frontend/setup/save_slot_page.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/tabs.h"

class OptionsMenu : public ui::MenuPage, public ui::PageResources {
 public:
  // Five tab buttons are made; the first two reach a page.
  static constexpr int kTabs = 5;
  static constexpr int kAttachedTabs = 2;

  int build() override;
  void leave() override;
  int load() override;
  void release() override;

  int draw() override;
  void activate() override;
  void deactivate() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  std::int32_t phase() const { return phase_; }
  ui::TabSelector& tabs() { return selector_; }
  ui::TabContainer& tabContainer() { return container_; }
  GameSettingsPage& gamePage() { return game_; }
  SoundSettingsPage& soundPage() { return sound_; }
  ModeMenuList& titleEntry() { return title_; }
  // Built, loaded and released with the hub but never attached to a tab.
  SaveSlotPage& memoryUnitPage() { return memoryUnit_; }
  ControllerPage& controllerPage() { return controller_; }
  ScreenPositionPage& screenPage() { return screen_; }
  // The controller, memory-unit and credits tabs, made like the others.
  ui::ImageToggleItem& tabItem(int k) { return tabItems_[k]; }

 private:
  void setPagesAlpha(float alpha);

  ui::MenuImage images_[2 * kTabs + 1];
  ui::ImageToggleItem tabItems_[kTabs];
  ui::TabContainer container_;
  ui::TabSelector selector_;
  ModeMenuList title_;
  SoundSettingsPage sound_;
  GameSettingsPage game_;
  ScreenPositionPage screen_;
  ControllerPage controller_;
  SaveSlotPage memoryUnit_;
  std::int32_t phase_ = 0;
  float openTime_ = 0.0f;
  float closeTime_ = 0.0f;
};
