// Training 5: four to eight dims targets lie folded on the far side of the
// net and one stands at a time; a ball machine feeds every 3 s and each
// target the trainee knocks over scores 100 and raises another.
#pragma once

#include "game/sim/training/fed_training.h"
#include "game/sim/training/standing_targets.h"

class DimsTraining : public FedTraining {
 public:
  static constexpr int kTargets = 8;
  static constexpr std::int32_t kFirstTargetId = 0x40000000;

  DimsTraining();
  int onIntroKey(int key) override;
  int render() override;

  DimsTarget& target(int i) { return targets_[i < 0 ? 0 : i >= kTargets ? kTargets - 1 : i]; }
  // The targets of the level.
  int targetCount() const;
  static Vec3 targetPosition(int level, int i);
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
  void onBallHitByPlayer(int ball, int) override { lastHit_ = ball; }

 private:
  // Updates the targets and raises the middle one when none stands.
  void updateTargets(float dt);

  DimsTarget targets_[kTargets];
  float feedTimer_ = 0;
};
