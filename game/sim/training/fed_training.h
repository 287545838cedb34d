// What the games that play balls at the trainee share: the ball in play taken
// in turn from the pool, fed by a ball machine through the trainee's toss
// request or thrown by the robot, and the shot that ends its rally.
#pragma once

#include "engine/core/maths/vector.h"
#include "game/sim/training/training_mode.h"

class FedTraining : public TrainingMode {
 public:
  using TrainingMode::TrainingMode;

  int currentBall() const { return current_; }
  // The ball the trainee hit last; -1 before the first return.
  int lastHitBall() const { return lastHit_; }

 protected:
  // The ball in play so far is left to fade; the next in turn becomes the
  // play mode's ball, opaque and not fading.
  void takeNextBall();
  // takeNextBall, then a toss from the machine (cm) at the aim (cm), the ball
  // in the physics world and a live rally of one shot; the clock may run.
  void feed(const Vec3& from, const Vec3& aim, float elevation);
  // A contact of the ball in play that ends its rally.
  void endRallyOf(int ball) {
    if (ball == current_) setRallyLive(0);
  }
  // The positions of every ball that has not faded out yet, metres.
  template <typename F>
  void forEachLiveBall(F&& f) {
    for (int i = 0; i < kBalls; ++i) {
      const TrainingBall& b = balls_[std::size_t(i)];
      if (b.fading && b.fade == 0) continue;
      f(i, ballMetres(i));
    }
  }
  // Each ball's velocity kept in cm/s for the targets' hit tests.
  void keepBallVelocities();

  int current_ = 0;
  int lastHit_ = -1;
};
