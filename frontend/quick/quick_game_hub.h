// The quick game's hub: the four-step wizard of settings, court, players and,
// for a tournament, the draw, under a mode header and a row of step buttons,
// opening and closing with the shared band. A single match is started from
// here; a tournament is run by the draw page.
#pragma once

#include <cstdint>

#include "frontend/quick/court_select_page.h"
#include "frontend/quick/quick_settings_page.h"
#include "frontend/quick/tournament_draw_page.h"
#include "frontend/step_hub.h"

class ExhibitionMenu : public StepHub<4> {
 public:
  // Closing after a match was started.
  static constexpr std::int32_t kStarted = 8;
  static constexpr const char* kIdentity = "Include\\impexhibitionmenu";

  ExhibitionMenu();

  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  void activate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;
  const char* identify() const { return kIdentity; }

  QuickGameSettingsPage& settingsPage() { return settings_; }
  CourtSelectPage& courtSelect() { return court_; }
  TournamentDrawPage& drawPage() { return draw_; }

 private:
  ui::MenuWidget& firstStep() override { return settings_; }
  const ui::MenuWidget& lastStep() const override { return draw_; }
  void drawOtherState() override;
  bool startMatch();

  QuickGameSettingsPage settings_;
  CourtSelectPage court_;
  TournamentDrawPage draw_;
};
