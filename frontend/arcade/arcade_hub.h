// The arcade's hub: difficulty, player set-up and the ladder of five
// matches, under a mode header and two step buttons, opening and closing with
// the shared band; every visit starts a fresh ladder at the difficulty step.
#pragma once

#include <cstdint>

#include "frontend/arcade/arcade_pages.h"
#include "frontend/step_hub.h"

class ArcadeHub : public StepHub<2> {
 public:
  ArcadeHub();

  int build() override;
  int load() override;
  void release() override;
  int draw() override;
  void activate() override;
  void show() override;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override;

  ArcadeLevelPage& levelPage() { return level_; }
  ArcadeLadderPage& ladder() { return ladder_; }

 private:
  ui::MenuWidget& firstStep() override { return level_; }
  const ui::MenuWidget& lastStep() const override { return ladder_; }

  ArcadeLevelPage level_;
  ArcadeLadderPage ladder_;
};
