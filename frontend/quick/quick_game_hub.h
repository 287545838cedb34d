// The quick game's hub: the four-step wizard of settings, court, players and,
// for a tournament, the draw, under a mode header and a row of step buttons,
// opening and closing with the shared band. A single match is started from
// here; a tournament is run by the draw page.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/quick/court_select_page.h"
#include "frontend/quick/quick_settings_page.h"
#include "frontend/quick/tournament_draw_page.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/tabs.h"

class ExhibitionMenu : public ui::MenuPage, public ui::PageResources {
 public:
  enum State : std::int32_t { kOpening = 0, kOpen = 1, kClosing = 2, kStarted = 8 };
  static constexpr const char* kIdentity = "Include\\impexhibitionmenu";

  // The player set-up step, which the hub shows, closes and loads: its
  // widget and its resources (one object).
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
  const char* identify() const { return kIdentity; }

  std::int32_t state() const { return state_; }
  std::int32_t step() const { return indicator_.index(); }
  QuickGameSettingsPage& settingsPage() { return settings_; }
  CourtSelectPage& courtSelect() { return court_; }
  TournamentDrawPage& drawPage() { return draw_; }
  ui::TabSelector& stepIndicator() { return indicator_; }
  ui::HubButton& modeHeader() { return header_; }

 private:
  void toStep(ui::MenuWidget& from, ui::MenuWidget& to, std::int32_t step);
  void closed(std::int32_t code);
  bool startMatch();

  std::array<ui::MenuImage, 4> stepImages_;
  std::array<ui::MenuImage, 4> stepSelected_;
  ui::MenuImage stepTag_;
  std::array<ui::ImageToggleItem, 4> steps_;
  ui::TabSelector indicator_;
  ui::HubButton header_;
  QuickGameSettingsPage settings_;
  ui::MenuWidget* setup_ = nullptr;
  ui::PageResources* setupResources_ = nullptr;
  CourtSelectPage court_;
  TournamentDrawPage draw_;
  std::int32_t state_ = kOpening;
  float openTime_ = 0.0f;
  float closeTime_ = 0.0f;
};
