// The tournament draw screen's career form as the tournament page takes it:
// the page builds, loads and releases it with its own resources and shows it
// for every entered tournament.
#pragma once

#include "frontend/career/page_kit.h"
#include "frontend/quick/tournament_draw_page.h"

namespace career {

class CareerDrawPage final : public CareerDrawScreen {
 public:
  ui::MenuWidget& screen() override { return page_; }
  void setCareerRounds(int n) override { page_.setCareerRounds(n); }
  int buildScreen() override { return page_.build(); }
  int loadScreen() override { return page_.load(); }
  void releaseScreen() override { page_.release(); }

  TournamentDrawPage& page() { return page_; }

 private:
  TournamentDrawPage page_{true};
};

}  // namespace career
