/*
 * Puts the next pooled ball into play for games that feed the trainee. feed calls takeNextBall
 * first, because the later steps act on the ball current_ then names.
 */
#include "game/sim/training/fed_training.h"

#include "game/sim/physics/ball_body.h"
#include "sound/audio_facade.h"

namespace {

constexpr int kMachineShot = 163;

}  // namespace

void FedTraining::takeNextBall() {
  balls_[std::size_t(current_)].fading = 1;
  // The pool is a ring, so a reused ball may still carry an old fade; the lines below reset it.
  current_ = (current_ + 1) % kBalls;
  TrainingBall& b = balls_[std::size_t(current_)];
  b.fading = 0;
  b.fadeTimer = 0;
  b.fade = 1.0f;
  setMatchBall(current_);
}

void FedTraining::feed(const Vec3& from, const Vec3& aim, float elevation) {
  takeNextBall();
  const float hit[3] = {from.x, from.y, from.z}, target[3] = {aim.x, aim.y, aim.z};
  context(0).requestToss(hit, target, elevation, 0);
  playSound(kMachineShot, from);
  balls_[std::size_t(current_)].body.active = 1;
  setRallyLive(1);
  setShotCount(1);
  started_ = 1;
}

void FedTraining::keepBallVelocities() {
  for (TrainingBall& b : balls_) {
    const Vec3d& v = b.body.flight.velocity;
    // Metres per second to centimetres.
    b.velocity = {static_cast<float>(v.x * 100), static_cast<float>(v.y * 100), static_cast<float>(v.z * 100)};
  }
}
