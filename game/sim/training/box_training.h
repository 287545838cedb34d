// Training 0: the trainee serves, from alternate sides, at a coloured box
// standing in the far service box; every box knocked out of its zone scores.
#pragma once

#include <array>

#include "game/scene/player/accessory_model.h"
#include "game/sim/physics/rigid_body.h"
#include "game/sim/training/training_mode.h"

class BoxTraining : public TrainingMode {
 public:
  static constexpr int kBoxes = 8;
  // Only the first four are ever placed, and only they join the physics.
  static constexpr int kPlacedBoxes = 4;
  static const TrainingTable kTable;

  struct Box {
    ModelHolder colourModel, shadowModel;
    BoxBody body;
    int active = 0;
    int side = 0;  // 0: the half z >= 0, 1: z <= 0
    float fade = 0;
    int colour = 0;
  };

  BoxTraining();

  int onIntroKey(int key) override;
  int startPlay() override;
  int updateMode(float dt) override;
  int render() override;
  void onBallHitBox(int ball, int box) override;
  void onBallHitStadium(int ball) override;
  void onBoxContact(void* data) override;
  void onBallHitByPlayer(int ball, int player) override;
  void onPlayerValue(int player, float value) override;

  // Box r on side s, at random in its zone or at the fixed spot; 1 when placed.
  int placeAtRandom(int r, int side, bool fixed);
  // Box a at a place in centimetres; 1 when placed.
  int placeAt(const Vec3& cm, int a);
  // The next box: a draw of 0..3, never the one drawn last.
  int drawBox();

  const Box& box(int i) const { return boxes_[std::size_t(i < 0 ? 0 : i >= kBoxes ? kBoxes - 1 : i)]; }
  Box& box(int i) { return boxes_[std::size_t(i < 0 ? 0 : i >= kBoxes ? kBoxes - 1 : i)]; }
  float sizeValue() const;
  int lastPlaced() const { return lastPlaced_; }
  int lastDrawn() const { return lastRandom_; }
  int nextSide() const { return nextSide_; }
  bool isRallyRunning() const { return rallyRunning_ != 0; }
  bool isServeReady() const { return serveReady_ != 0; }
  float serveTimer() const { return serveTimer_; }
  bool boxHit() const { return boxHit_ != 0; }
  bool anyBoxActive() const;
  static float mass(int box);
  static RGBA colour(int box);

 protected:
  int loadProps(DataPathSource& source) override;
  void unloadProps() override;
  int buildGame() override;
  bool parksBalls() const override { return true; }
  void updateFrame(float dt) override;

 private:
  void setBodyAt(Box& b, const Vec3d& at, int index);
  void checkBoxes(float dt);
  void setUpServe();
  bool anyBoxFading() const;

  std::array<Box, kBoxes> boxes_;
  int lastPlaced_ = 0, lastRandom_ = -1, nextSide_ = 0;
  int firstServe_ = 1, boxHit_ = 0;
  float serveTimer_ = 0;
  int rallyRunning_ = 0, serveReady_ = 0, firstPlacementPending_ = 0, serveSignal_ = 0;
  float groundCooldown_ = 0;
};
