// Training 6: the letters B, O, N, U, S stand in a row on the far side of the
// net and the trainee knocks them down with the fed balls. A letter left down
// flashes after 10 s and stands again after its 14th flash; all five down at
// once win a BONUS of 500, and 2 s later all rise again.
#pragma once

#include "game/sim/training/fed_training.h"
#include "game/sim/training/standing_targets.h"
#include "game/sim/training/training_props.h"

class BonusTraining : public FedTraining {
 public:
  static constexpr int kLetters = 5;

  BonusTraining();
  int onIntroKey(int key) override;
  int render() override;

  // Letter 0 is S at z = -300, letter 4 is B at z = 300.
  BonusLetter& letter(int i) { return letters_[i < 0 ? 0 : i >= kLetters ? kLetters - 1 : i]; }
  float downTimer(int i) const { return down_[clamp(i)].timer; }
  int flashCount(int i) const { return down_[clamp(i)].flashes; }
  int standingLetters() const;
  DirectionArrows& arrows() { return arrows_; }
  bool isBonus() const { return bonus_ != 0; }
  bool isFeedingPaused() const { return paused_ != 0; }
  float feedTimer() const { return feedTimer_; }

 protected:
  int loadProps(DataPathSource& source) override;
  void unloadProps() override;
  int buildGame() override;
  int startPlay() override;
  int updateMode(float dt) override;
  void updateFrame(float dt) override;
  void onBallHitProp(int ball, int accessoryId) override;
  void onBallHitObject(int, int) override {
    if (current_ == lastHit_) setRallyLive(0);
  }
  void onBallHitBox(int ball, int) override { endRallyOf(ball); }
  void onBallHitStadium(int ball) override { endRallyOf(ball); }
  void onBallHitByPlayer(int ball, int player) override;

 private:
  struct Down {
    float timer = 0;
    int flashes = 0;  // 0 not flashing
    int flarePending = 0;
  };
  static int clamp(int i) { return i < 0 ? 0 : i >= kLetters ? kLetters - 1 : i; }
  void raiseAll();

  BonusLetter letters_[kLetters];
  Down down_[kLetters];
  DirectionArrows arrows_;
  TextureHandle flare_;
  float feedTimer_ = 0;
  int earlyFeed_ = 0, paused_ = 0, bonus_ = 0, introSeen_ = 0;
  float bonusTimer_ = 0;
};
