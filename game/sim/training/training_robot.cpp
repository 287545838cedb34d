/*
 * Runs a robot that drives to a spot, aims its turret and throws a ball. moveTo and fireAt record
 * orders; update carries them out in numbered steps, from turning through speeding up and braking
 * to idle, the one state in which it throws. The throw is a toss requested from the controller
 * context, and takeFired reports it once. Unless told to stay, the robot then drives home. Loading
 * comes before init, which sets the speeds and delays that update relies on and places the parts.
 * The sway, the steering and the looped sounds follow from the same motion.
 */
#include "game/sim/training/training_robot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/maths/matrix.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "game/scene/effects/dust_effect.h"
#include "game/scene/shadow/shadow_loaders.h"
#include "game/sim/controller_context.h"
#include "game/sim/physics/ball_body.h"
#include "game/sim/training/training_props.h"
#include "sound/audio_facade.h"

namespace {

constexpr float kRadians = 0.017453294f;
constexpr float kDegrees = 1.0f / kRadians;

// fmod keeps the sign of its input, so a negative remainder is moved up a turn: -30 becomes 330,
// and 750 becomes 30.
float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  return a < 0 ? a + 360 : a;
}

// The play mode's launch solves only throws that end no higher than they
// start, and sends any other at a fixed low speed that falls far short; the
// robot's target stands above its launch point. So the robot asks for the
// point where the same drag-free arc through its target comes back down to
// the launch height: the launch then takes the arc through the target.
void ThrowAim(const float launch[3], const Vec3& target, float elevation, float out[3]) {
  // The target itself is the answer unless the arc can be solved: it must be above the launch, not
  // straight overhead, and below the line of the elevation. The test below also keeps the division
  // from a zero or negative divisor.
  out[0] = target.x, out[1] = target.y, out[2] = target.z;
  const double dx = (target.x - launch[0]) / 100.0, dz = (target.z - launch[2]) / 100.0;
  const double d = std::sqrt(dx * dx + dz * dz), rise = (target.y - launch[1]) / 100.0;
  const double a = elevation * 0.017453292519943295, t = std::tan(a), c = std::cos(a);
  if (rise <= 0 || d <= 0 || !(d * t > rise)) return;
  constexpr double kGravity = 9.82;
  // The squared speed of the arc through the target, in metres. At 45 degrees with d = 4 and rise
  // = 2 it is 78.56, and the reach is 8: the target is the top of the arc, halfway along.
  const double speed2 = kGravity * d * d / (2 * c * c * (d * t - rise));
  const double reach = speed2 * std::sin(2 * a) / kGravity;
  out[0] = launch[0] + static_cast<float>(100 * reach * dx / d);
  out[1] = launch[1];
  out[2] = launch[2] + static_cast<float>(100 * reach * dz / d);
}

// The sway is a spring: a large push would take asin out of its domain.
float Asin(float v) { return std::asin(std::clamp(v, -1.0f, 1.0f)) * kDegrees; }

}  // namespace

int TrainingRobot::load(DataPathSource& source) {
  if (LoadPropModel(partA_, source, "robot02") != 0 || LoadPropModel(partB_, source, "robot01") != 0 ||
      LoadPropModel(partC_, source, "robot03") != 0)
    return -1;
  return 0;
}

// The loops are stopped while audio_ is still set; -1 then marks that none is playing.
void TrainingRobot::unload() {
  if (audio_ != nullptr) {
    if (driveLoop_ >= 0) audio_->stopLoop(driveLoop_);
    if (turretLoop_ >= 0) audio_->stopLoop(turretLoop_);
  }
  driveLoop_ = turretLoop_ = -1;
  for (ModelHolder* h : {&partA_, &partB_, &partC_}) ReleasePropModel(*h);
  audio_ = nullptr;
  dust_ = nullptr;
}

void TrainingRobot::init(World* world, PropShadows* shadows, DustEffect* dust, const Vec3& position, AudioFacade* audio,
                         int stay) {
  audio_ = audio;
  maxSpeed_ = 1100, acceleration_ = 3000, deceleration_ = 2000, turnRate_ = 600, brakeDistance_ = 250;
  fireDelay_ = 1.0f, elevation_ = 28;
  stay_ = stay;
  state_ = kIdle;
  heading_ = targetHeading_ = turretYaw_ = targetYaw_ = 0;
  position_ = previous_ = home_ = driveTarget_ = position;
  // Matches the tip that update works out for a turret yaw of 0, so the first update sees no jump
  // and starts no sway.
  tip_ = previousTip_ = {position.x, position.y, position.z + 40};
  swayVelocity_[0] = swayVelocity_[1] = swayOffset_[0] = swayOffset_[1] = 0;
  swayPitch_ = swayRoll_ = steering_ = 0;
  speed_ = previousSpeed_ = 0;
  dust_ = dust;
  dustOn_ = dust != nullptr ? 1 : 0;
  dustTimer_ = 0;
  for (ModelHolder* h : {&partA_, &partB_, &partC_}) {
    if (world != nullptr && h->model.isValid()) h->model.addToWorld(world);
    if (shadows != nullptr && h->model.isValid()) AddPropShadowCaster(*shadows, &h->model);
  }
  // Placed as every update places them, so the parts stand together from the start.
  placeParts();
  firePending_ = aimPending_ = turretTurning_ = fired_ = holding_ = 0;
  fireTimer_ = fireDelay_;
  motorTime_ = 0;
  turretLoop_ = driveLoop_ = -1;
  if (audio_ != nullptr) audio_->loadScene(25);
}

void TrainingRobot::moveTo(const Vec3& target) {
  driveTarget_ = target;
  const float dx = target.x - position_.x, dz = target.z - position_.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Already there: without this the direction would be divided by zero.
  if (length == 0) {
    state_ = kIdle;
    return;
  }
  direction_[0] = dx / length;
  direction_[1] = dz / length;
  // The heading is folded to 0 to 180, an axis rather than a direction, since the robot drives
  // either way along it. Targets straight along +x and -x both give 90; direction_ keeps the true
  // sense.
  float h = Asin(dx / length);
  if (dz < 0) h = -h;
  if (h < 0) h += 180;
  targetHeading_ = h;
  state_ = kTurning;
}

// Only flags and the target are set here. The ball is held from the next update that is given one,
// and the throw waits until the robot is idle.
void TrainingRobot::fireAt(const Vec3& target) {
  firePending_ = aimPending_ = holding_ = turretTurning_ = 1;
  fireTarget_ = target;
}

// Reading the flag clears it, so each throw is reported to one caller only.
int TrainingRobot::takeFired() {
  if (!fired_) return 0;
  fired_ = 0;
  return 1;
}

void TrainingRobot::emitDust(bool against) {
  // At most one burst goes out per call, and each uses up 0.05 s of the timer. The timer also runs
  // between drives, so the state changes in update reset it: 0 waits for the first burst, 0.05
  // lets it out at once.
  if (!dustOn_ || dust_ == nullptr || dustTimer_ <= 0.05f) return;
  dustTimer_ -= 0.05f;
  const float axle = (heading_ + 90) * kRadians;
  // Dust flies against the travel while speeding up and along it while braking, with a random
  // sideways part added for each wheel.
  const float sign = against ? -1.0f : 1.0f;
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 wheel{position_.x + side * 25 * std::sin(axle), 0, position_.z + side * 25 * std::cos(axle)};
    const float a = static_cast<float>(NextRandom() % 360) * kRadians;
    const Vec3 d{sign * direction_[0] + 0.7f * std::sin(a), 0, sign * direction_[1] + 0.7f * std::cos(a)};
    dust_->emit(wheel, d);
  }
}

void TrainingRobot::placeParts() {
  for (ModelHolder* h : {&partA_, &partB_, &partC_}) h->model.rotateUpright(kCombineReplace);
  // The order matters: partC_ tilts about its own origin, then moves out to its offset, so the
  // later turret turn carries it round the robot's centre.
  RotateModelY(partC_.model, -(steering_ - 34));
  RotateModelX(partC_.model, swayPitch_);
  RotateModelZ(partC_.model, swayRoll_);
  TranslateModel(partC_.model, {kPartC[0], kPartC[1], kPartC[2]}, false);
  RotateModelY(partB_.model, heading_ + 90);
  RotateModelY(partA_.model, turretYaw_);
  RotateModelY(partC_.model, turretYaw_);
  for (ModelHolder* h : {&partA_, &partB_, &partC_}) {
    TranslateModel(h->model, position_, false);
    h->model.clearAtomicFlags(kAtomicCollisionTest);
  }
}

void TrainingRobot::update(float dt, ControllerContext* context, BallBody* ball) {
  // A zero step must change nothing, including changes that do not depend on dt, such as kStopped
  // becoming kIdle.
  if (dt == 0) return;
  // 1.
  dustTimer_ += dt;
  motorTime_ += dt;

  // 2. the state's step
  switch (state_) {
    case kTurning: {
      heading_ = Wrap360(heading_);
      const float r = dt * turnRate_;
      float h = heading_;
      // The heading is compared on the same folded scale as targetHeading_, then put back in its
      // own half. From 270 with a target of 60, h is 90 and the robot turns 30 degrees down to
      // 240, not 210 round to 60.
      const bool back = h > 180;
      if (back) h -= 180;
      const float reached = targetHeading_ + (back ? 180.0f : 0.0f);
      if (h < targetHeading_) {
        heading_ += r;
        if (h + r > targetHeading_) state_ = kAccelerating, dustTimer_ = 0, heading_ = reached;
      } else {
        heading_ -= r;
        if (h - r < targetHeading_) state_ = kAccelerating, dustTimer_ = 0.05f, heading_ = reached;
      }
      break;
    }
    case kAccelerating:
      speed_ += dt * acceleration_;
      emitDust(true);
      if (speed_ > maxSpeed_) speed_ = maxSpeed_, state_ = kCruising;
      break;
    case kBraking:
      speed_ -= dt * deceleration_;
      emitDust(false);
      if (speed_ < 0) speed_ = 0, state_ = kStopped;
      break;
    // Lasts a single update and restarts the delay, so a throw comes no sooner than a second after
    // the drive ends.
    case kStopped:
      state_ = kIdle;
      fireTimer_ = 1.0f;
      break;
    default: break;
  }

  // 3. the motor's loop
  if (audio_ != nullptr) {
    const float f = speed_ / maxSpeed_;
    // The loop starts and stops on the change between zero and non-zero speed. This works because
    // braking sets the speed to exactly 0.
    if (previousSpeed_ == 0 && speed_ != 0 && driveLoop_ < 0) {
      audio_->playLoop(146, &driveLoop_, position_.x, position_.y, position_.z, f * 0.2f + 0.8f);
    } else if (previousSpeed_ != 0 && speed_ == 0) {
      if (driveLoop_ >= 0) audio_->stopLoop(driveLoop_);
      driveLoop_ = -1;
    } else if (speed_ != 0 && driveLoop_ >= 0) {
      audio_->updateLoop(driveLoop_, position_.x, position_.y, position_.z, f * 0.35f + 0.25f, f * 0.2f + 0.8f);
    }
  }
  previousSpeed_ = speed_;

  // 4. driving
  if (state_ >= kAccelerating && state_ <= kStopped) {
    if (state_ == kAccelerating || state_ == kCruising) {
      const float dx = driveTarget_.x - position_.x, dz = driveTarget_.z - position_.z;
      if (std::sqrt(dx * dx + dz * dz) < brakeDistance_) state_ = kBraking, dustTimer_ = 0.05f;
    }
    position_.x += dt * speed_ * direction_[0];
    position_.z += dt * speed_ * direction_[1];
  }

  // 5. firing
  if (state_ == kIdle && firePending_) {
    // Aimed once per order, and only when idle, because the angle depends on where the robot has
    // come to rest.
    if (aimPending_) {
      aimPending_ = 0;
      const float dx = fireTarget_.x - position_.x, dz = fireTarget_.z - position_.z;
      const float distance = std::sqrt(dx * dx + dz * dz);
      // Straight above or below the robot there is no direction: the turret stays.
      if (distance > 0)
        targetYaw_ = std::acos(std::clamp(dz / distance, -1.0f, 1.0f)) * kDegrees - 90;
      else
        targetYaw_ = turretYaw_;
      if (audio_ != nullptr && turretLoop_ < 0)
        audio_->playLoop(144, &turretLoop_, position_.x, position_.y, position_.z, 1.0f);
    }
    fireTimer_ -= dt;
    if (fireTimer_ < 0 && !turretTurning_) {
      // The hold ends before the ball step below, which would otherwise put the thrown ball back
      // in place.
      firePending_ = holding_ = 0;
      fired_ = 1;
      const float launch[3] = {position_.x, position_.y + 30, position_.z};
      float aim[3];
      ThrowAim(launch, fireTarget_, elevation_, aim);
      if (context != nullptr) context->requestToss(launch, aim, elevation_, 0);
      if (ball != nullptr) ball->active = 1;
      if (audio_ != nullptr) audio_->playSoundAt(145, launch);
      if (!stay_) {
        moveTo(home_);
        targetYaw_ = 0;
        turretTurning_ = 1;
      }
    }
  }

  // 6. the turret
  if (turretTurning_) {
    // 20 degrees a second, so a 45 degree turn takes 2.25 s. Passing the target snaps to it, and a
    // turret already there finishes at once.
    const float step = 20 * dt;
    bool reached;
    if (turretYaw_ < targetYaw_) {
      turretYaw_ += step;
      reached = turretYaw_ >= targetYaw_;
    } else {
      turretYaw_ -= step;
      reached = turretYaw_ <= targetYaw_;
    }
    if (reached) {
      turretYaw_ = targetYaw_;
      turretTurning_ = 0;
      if (audio_ != nullptr && turretLoop_ >= 0) audio_->stopLoop(turretLoop_);
      turretLoop_ = -1;
    }
  }

  // 7. the parts
  placeParts();

  // 8. the ball in the robot's hold
  if (holding_ && ball != nullptr) {
    // Centimetres become metres. Position and zero velocity are written on every update, so the
    // held ball rides along and does not fall.
    ball->flight.position = {position_.x * 0.01, position_.y * 0.01 + 0.8, position_.z * 0.01};
    ball->flight.velocity = {0, 0, 0};
    ball->postStep();
  }

  // 9. the sway, driven by the turret tip's motion
  const float yaw = turretYaw_ * kRadians;
  tip_ = {position_.x + 40 * std::sin(yaw), position_.y, position_.z + 40 * std::cos(yaw)};
  const float motion[2] = {tip_.x - previousTip_.x, tip_.z - previousTip_.z};
  previousTip_ = tip_;
  float increment[2];
  for (int k = 0; k < 2; ++k) {
    // A damped spring on each axis: the velocity loses 3 times itself per second and is pulled
    // back by 77.7 times the offset. The tip's motion pushes the offset directly, 10 cm adding
    // 0.55.
    swayVelocity_[k] = swayVelocity_[k] - dt * swayVelocity_[k] * 3 - dt * swayOffset_[k] * 77.7f;
    increment[k] = dt * swayVelocity_[k] + 0.055f * motion[k];
    swayOffset_[k] += increment[k];
  }
  // An offset of 10 tilts by 30 degrees. Motion along z pitches about x, and motion along x rolls
  // about z.
  swayPitch_ = Asin(-0.05f * swayOffset_[1]);
  swayRoll_ = Asin(0.05f * swayOffset_[0]);

  // 10. the steering follows the sway and the drive
  const float e = increment[0] + dt * (previous_.x - position_.x);
  const float d = increment[1] + dt * (previous_.z - position_.z);
  previous_ = position_;
  const float length = std::sqrt(e * e + d * d);
  // With no motion there is no angle to steer to, so the old one stays; this must remain the last
  // step.
  if (length == 0) return;
  float angle = Asin(e / length);
  if (d > 0) angle = 180 - angle;
  angle = Wrap360(angle + 180);
  steering_ = Wrap360(steering_);
  const float rate = length * 0.0445f;
  // Picks the shorter way round: from 10 to 350 the difference is 340, so the steering goes down
  // by a share of 20 instead of up.
  const float difference = Wrap360(angle - steering_);
  if (difference <= 180)
    steering_ += difference * rate;
  else
    steering_ -= (360 - difference) * rate;
}
