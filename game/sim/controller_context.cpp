/*
 * Gives a player controller its view of the ball's flight and holds its launch request until the
 * play mode collects it. Shots and tosses share the same fields, so a later request overwrites an
 * earlier one's values.
 */
#include "game/sim/controller_context.h"

#include <algorithm>

#include "game/sim/physics/ball_body.h"

int ControllerContext::difficulty() const {
  return difficultyValue != nullptr ? std::clamp(*difficultyValue, 0, 2) : 1;
}

const Vec3* ControllerContext::predictBall() {
  prediction.fill(Vec3{0, 0, 0});
  if (matchBall == nullptr) return prediction.data();
  matchBall->predict(kPredictionHorizon, prediction.data(), kPredictionSamples, false);
  // The body predicts in metres, while the players work in centimetres.
  for (Vec3& p : prediction) p = {p.x * 100, p.y * 100, p.z * 100};
  return prediction.data();
}

void ControllerContext::requestShot(const float* hit, const float* aim, float e, float a, float b, float c,
                                    const float* through, int k) {
  std::copy(hit, hit + 3, hitPoint);
  std::copy(aim, aim + 3, target);
  elevation = e;
  spinA = a;
  spinB = b;
  spinC = c;
  std::copy(through, through + 3, launchPoint);
  kind = k;
  shotPending = 1;
}

// Leaves launchPoint and kind as they were; only a shot request sets them.
void ControllerContext::requestToss(const float* hit, const float* aim, float e, float c) {
  std::copy(hit, hit + 3, hitPoint);
  std::copy(aim, aim + 3, target);
  elevation = e;
  spinA = spinB = 0;
  spinC = c;
  tossPending = 1;
}

// Resets the requests and samples but not the pointers into the play mode. The resting value of
// kind is 1, not 0.
void ControllerContext::clearRequests() {
  std::fill(std::begin(hitPoint), std::end(hitPoint), 0.0f);
  std::fill(std::begin(target), std::end(target), 0.0f);
  std::fill(std::begin(launchPoint), std::end(launchPoint), 0.0f);
  elevation = spinA = spinB = spinC = value = 0;
  kind = 1;
  shotPending = tossPending = valuePending = 0;
  prediction.fill(Vec3{0, 0, 0});
}
