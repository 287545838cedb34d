// The ball-throwing robot of the trainings: three models that drive across
// the court (turn on the spot, accelerate, cruise, brake), swing a turret to
// a target, hold a ball and throw it through the trainee's toss request. It
// raises dust at its wheels, sways on its suspension and plays a motor loop,
// a turret loop and a firing sound.
#pragma once

#include <cstdint>

#include "engine/core/maths/vector.h"
#include "game/scene/player/accessory_model.h"

class AudioFacade;
class BallBody;
class ControllerContext;
class DataPathSource;
class DustEffect;
class PropShadows;
struct World;

class TrainingRobot {
 public:
  enum State { kIdle = 0, kTurning = 1, kAccelerating = 2, kCruising = 3, kBraking = 4, kStopped = 5 };
  // Where part C sits on the chassis, after the parts stand upright.
  static constexpr float kPartC[3] = {-12.543f, 42.638f, 34.632f};

  // "robot02", "robot01" and "robot03"; -1 when one does not load.
  int load(DataPathSource& source);
  void unload();
  // Any of world, shadows, dust and audio may be null. position: centimetres.
  void init(World* world, PropShadows* shadows, DustEffect* dust, const Vec3& position, AudioFacade* audio, int stay);

  void setMaxSpeed(float v) { maxSpeed_ = v; }
  void setAcceleration(float v) { acceleration_ = v; }
  void setDeceleration(float v) { deceleration_ = v; }
  void setTurnRate(float v) { turnRate_ = v; }
  void setBrakeDistance(float v) { brakeDistance_ = v; }
  void setElevation(float v) { elevation_ = v; }
  void setFireDelay(float v) { fireDelay_ = v; }

  void moveTo(const Vec3& target);
  void fireAt(const Vec3& target);
  // 1 once after each shot.
  int takeFired();
  void releaseBall() { holding_ = 0; }
  const Vec3& position() const { return position_; }
  int state() const { return state_; }
  // Nothing at all for dt 0. The throw goes out through the context's toss
  // request with the ball; either may be null.
  void update(float dt, ControllerContext* context, BallBody* ball);

  float heading() const { return heading_; }
  float targetHeading() const { return targetHeading_; }
  float turretYaw() const { return turretYaw_; }
  float targetTurretYaw() const { return targetYaw_; }
  float speed() const { return speed_; }
  float fireTimer() const { return fireTimer_; }
  float swayPitch() const { return swayPitch_; }
  float swayRoll() const { return swayRoll_; }
  float steering() const { return steering_; }
  bool isFirePending() const { return firePending_ != 0; }
  bool isTurretTurning() const { return turretTurning_ != 0; }
  bool isHolding() const { return holding_ != 0; }
  int driveLoop() const { return driveLoop_; }
  int turretLoop() const { return turretLoop_; }
  const Vec3& home() const { return home_; }
  const ModelHolder& part(int i) const { return i == 0 ? partA_ : i == 1 ? partB_ : partC_; }

 private:
  void placeParts();
  void emitDust(bool against);

  ModelHolder partA_, partB_, partC_;
  Vec3 position_{0, 0, 0}, previous_{0, 0, 0}, home_{0, 0, 0};
  Vec3 driveTarget_{0, 0, 0}, fireTarget_{0, 0, 0};
  int stay_ = 0;
  float swayVelocity_[2] = {0, 0}, swayOffset_[2] = {0, 0};
  Vec3 tip_{0, 0, 0}, previousTip_{0, 0, 0};
  float heading_ = 0, targetHeading_ = 0, turretYaw_ = 0, targetYaw_ = 0;
  float swayPitch_ = 0, steering_ = 0, swayRoll_ = 0;
  float direction_[2] = {0, 1};
  float speed_ = 0, previousSpeed_ = 0;
  int state_ = kIdle;
  int firePending_ = 0, aimPending_ = 0, turretTurning_ = 0, fired_ = 0, holding_ = 0;
  float fireTimer_ = 1.0f;
  float motorTime_ = 0;
  float maxSpeed_ = 1100, acceleration_ = 3000, deceleration_ = 2000, turnRate_ = 600, brakeDistance_ = 250;
  float fireDelay_ = 1.0f, elevation_ = 28;
  int dustOn_ = 0;
  DustEffect* dust_ = nullptr;
  float dustTimer_ = 0;
  AudioFacade* audio_ = nullptr;
  int turretLoop_ = -1, driveLoop_ = -1;
};
