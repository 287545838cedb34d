// Training 1: a ball machine on the far baseline feeds a ball every 6 s and
// the trainee returns it through a line of one to four sliders; a return
// through as many sliders as the level has scores 100, 200, 300 or 500.
#pragma once

#include "game/sim/training/fed_training.h"
#include "game/sim/training/slider_target.h"

class SliderTraining : public FedTraining {
 public:
  static constexpr int kSliders = 4;

  SliderTraining();
  int onIntroKey(int key) override;
  int render() override;

  SliderTarget& slider(int i) { return sliders_[i < 0 ? 0 : i >= kSliders ? kSliders - 1 : i]; }
  int usedSliders() const { return level_ + 1; }
  int passCount() const { return passes_; }
  float feedTimer() const { return feedTimer_; }

 protected:
  int loadProps(DataPathSource& source) override;
  void unloadProps() override;
  int buildGame() override;
  int startPlay() override;
  int updateMode(float dt) override;
  void updateFrame(float dt) override;
  void onBallHitProp(int ball, int accessoryId) override;
  void onBallHitBox(int ball, int) override { endRallyOf(ball); }
  void onBallHitStadium(int ball) override { endRallyOf(ball); }
  void onBallHitByPlayer(int ball, int player) override;

 private:
  void passTest(float dt);

  SliderTarget sliders_[kSliders];
  float feedTimer_ = 0;
  int passes_ = 0;
  int reaimPending_ = 0;
};
