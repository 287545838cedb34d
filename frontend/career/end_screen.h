// The screen a career ends on: "CONGRATULATIONS" at world number 1 or "GAME
// OVER" out of money, a turning trophy, the player's skills and the career's
// statistics; confirm resets the end state in memory (the saved career
// keeps it) and tells the hub, which leaves to the main menu.
#pragma once

#include <cstdint>

#include "ui/models/menu_model.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/text_label.h"

namespace career {

class CareerStatsPage : public ui::MenuWidget, public ui::PageResources {
 public:
  static constexpr int kRows = 7;
  enum Row : int { kName = 0, kAccount, kEarned, kSpent, kWon, kLost, kTraining };

  int build() override;
  int load() override;
  void release() override;

  int draw() override;
  bool handleInput(ui::MenuInput& input) override;
  void activate() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  // Set again by the hub whenever it is activated: the next activation
  // opens the box of the end state.
  std::uint8_t endBoxPending = 1;

  ui::TextLabel& title() { return title_; }
  ui::ModelView& trophyView() { return trophyView_; }
  ui::ModelSlot& wonTrophy() { return won_; }
  ui::ModelSlot& lostTrophy() { return lost_; }
  ui::CaptionedPanel& skills() { return skills_; }
  ui::OwnedTextLabel& caption(int row) { return captions_[row < 0 ? 0 : row >= kRows ? kRows - 1 : row]; }
  ui::OwnedTextLabel& value(int row) { return values_[row < 0 ? 0 : row >= kRows ? kRows - 1 : row]; }
  ui::SelectBar& frame() { return frame_; }
  ui::MessageBox& gameOverBox() { return gameOver_; }
  ui::MessageBox& congratulationsBox() { return congratulations_; }

 private:
  ui::TextLabel title_;
  ui::SelectBar frame_;
  ui::ModelView trophyView_;
  ui::ModelSlot won_, lost_;
  ui::CaptionedPanel skills_;
  ui::OwnedTextLabel captions_[kRows];
  ui::OwnedTextLabel values_[kRows];
  ui::MessageBox gameOver_, congratulations_;
};

// The sum of the eight trainings' levels 0..3 (24 at the top of each).
int TrainingsCompleted();

}  // namespace career
