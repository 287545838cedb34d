// Training 3: a wall of glowing bricks on the far side of the net between two
// humming generators; the robot throws, the trainee hits the bricks. An
// ordinary brick scores 100, a bonus brick 500, a solid brick only flashes;
// the last breakable brick knocked out passes the level at once.
#pragma once

#include <cstdint>

#include "game/sim/training/fed_training.h"
#include "game/sim/training/training_robot.h"

class BrickWallTraining : public FedTraining {
 public:
  static constexpr int kSlots = 20;
  enum BrickType { kEmpty = 0, kOrdinary = 1, kSolid = 2, kBonus = 3 };
  static constexpr std::int32_t kFirstBrickId = 0x40000000;

  struct Brick {
    int type = kEmpty;
    ModelHolder body, glow, collision;
    Vec3 base{0, 0, 0};
    int present = 0;
    int knocked = 0;
    float level = 0;  // fade of a knocked brick, flash of a solid one
  };

  BrickWallTraining();
  int isPassed() const override { return remaining_ == 0 ? 1 : 0; }
  int onIntroKey(int key) override;
  int render() override;

  // The level's layout, 0..3 a slot: 0 empty, 1 ordinary, 2 solid, 3 bonus.
  static int layout(int level, int slot);
  const Brick& brick(int slot) const { return bricks_[slot < 0 ? 0 : slot >= kSlots ? kSlots - 1 : slot]; }
  int remaining() const { return remaining_; }
  int wallValue() const { return wallValue_; }
  TrainingRobot& robot() { return robot_; }
  int humLoop(int i) const { return hum_[i == 0 ? 0 : 1]; }
  float throwSpread() const;
  const ModelHolder& generatorGlow(int i) const { return generators_[i == 0 ? 0 : 1][1]; }

 protected:
  int loadProps(DataPathSource& source) override;
  void unloadProps() override;
  int buildGame() override;
  int startPlay() override;
  int stopPlay() override;
  void onPointOver() override;
  int updateMode(float dt) override;
  void updateFrame(float dt) override;
  void onBallBounce(int ball) override;
  void onBallHitObject(int ball, int) override { endRallyOf(ball); }
  void onBallHitBox(int ball, int) override { endRallyOf(ball); }
  void onBallHitStadium(int ball) override { endRallyOf(ball); }
  void onBallHitProp(int ball, int accessoryId) override;
  void onBallHitByPlayer(int ball, int player) override;

 private:
  void animateBricks(float dt);
  void colourBricks();

  Brick bricks_[kSlots];
  ModelHolder generators_[2][2];  // each: "gene01", its glow "gene02"
  TrainingRobot robot_;
  float throwTimer_ = 0;
  int bounces_ = 0;
  int movePending_ = 0, moved_ = 0, earlyThrow_ = 0;
  int remaining_ = 0, wallValue_ = 0;
  float animationTime_ = 0;
  int hum_[2] = {-1, -1};
};
