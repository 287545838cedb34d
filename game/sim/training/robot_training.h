// Training 2: the robot drives about the far side and throws balls at the
// trainee, who volleys them; at the two higher levels a volley scores only
// where it lands on the flashing target, by its ring.
#pragma once

#include <array>

#include "game/sim/training/training_mode.h"
#include "game/sim/training/training_props.h"
#include "game/sim/training/training_robot.h"

class RobotTraining : public TrainingMode {
 public:
  static const TrainingTable kTable;

  RobotTraining();

  int onIntroKey(int key) override;
  int startPlay() override;
  int updateMode(float dt) override;
  int render() override;
  void onBallBounce(int ball) override;
  void onBallHitBox(int ball, int box) override;
  void onBallHitStadium(int ball) override;
  void onBallHitByPlayer(int ball, int player) override;

  TrainingRobot& robot() { return robot_; }
  TargetFlash& target() { return flash_; }
  DirectionArrows& arrows() { return arrows_; }
  int currentBall() const { return current_; }
  int bounces(int ball) const { return bounces_[std::size_t(ball & 7)]; }
  float throwTimer() const { return throwTimer_; }
  const Vec3& throwTarget() const { return throwTarget_; }

 protected:
  int loadProps(DataPathSource& source) override;
  void unloadProps() override;
  int buildGame() override;
  void updateFrame(float dt) override;

 private:
  void sendRobotAway();
  void prepareThrow();

  TrainingRobot robot_;
  TargetFlash flash_;
  DirectionArrows arrows_;
  std::array<int, kBalls> bounces_{};
  float throwTimer_ = 0;
  int current_ = 0;
  int hitFlag_ = 0, retarget_ = 0;
  Vec3 destination_{0, 0, 0};
  Vec3 throwTarget_{0, 0, 0};
};
