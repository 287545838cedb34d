// A player's view of the rally and its outbox of launch requests. The play
// mode owns four and points them at its own rally state before every point;
// every pointer may be null, and each getter then gives its default.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/maths/vector.h"

class BallBody;

class ControllerContext {
 public:
  static constexpr int kPredictionSamples = 128;
  // Seconds the prediction reaches ahead; sample k lies (k + 1) / 64 s ahead.
  static constexpr double kPredictionHorizon = 2.0;

  // Pointers into the play mode.
  const int* doubles = nullptr;
  const float* courtData = nullptr;  // 6 floats: max x, _, max z, min x, _, min z
  const int* rallyLiveFlag = nullptr;
  const int* ballTouchedFlag = nullptr;
  const int* difficultyValue = nullptr;
  float* ballPositionValue = nullptr;
  float* partnerPositionValue = nullptr;
  float* opponentPositionValue[2] = {nullptr, nullptr};
  float* launchVelocityValue = nullptr;
  float* shotTargetValue = nullptr;
  const int* serveStruckFlag = nullptr;
  const int* mayHitFlag = nullptr;
  int* ballClaimedValue = nullptr;
  const int* serverValue = nullptr;
  float* shotOriginValue = nullptr;
  const int* shotCountValue = nullptr;

  // The requests, read and cleared by the play mode after the players' step.
  float hitPoint[3] = {0, 0, 0};
  float target[3] = {0, 0, 0};
  float elevation = 0;
  float spinA = 0, spinB = 0, spinC = 0;
  float launchPoint[3] = {0, 0, 0};
  int kind = 1;
  int shotPending = 0;
  int tossPending = 0;
  int valuePending = 0;
  float value = 0;

  BallBody* matchBall = nullptr;
  std::array<Vec3, kPredictionSamples> prediction{};

  int isDoubles() const { return doubles != nullptr && *doubles != 0; }
  const float* court() const { return courtData; }
  // Clamped where read: the tables it indexes have three rows.
  int difficulty() const;
  int rallyLive() const { return rallyLiveFlag != nullptr && *rallyLiveFlag != 0; }
  int ballTouched() const { return ballTouchedFlag != nullptr && *ballTouchedFlag != 0; }
  int serveStruck() const { return serveStruckFlag != nullptr && *serveStruckFlag != 0; }
  int mayHit() const { return mayHitFlag != nullptr ? *mayHitFlag : 1; }
  int server() const { return serverValue != nullptr ? *serverValue : -1; }
  int shotCount() const { return shotCountValue != nullptr ? *shotCountValue : 0; }
  int ballClaimed() const { return ballClaimedValue != nullptr ? *ballClaimedValue : 0; }
  int setBallClaimed(int flag) {
    if (ballClaimedValue != nullptr) *ballClaimedValue = flag;
    return 1;
  }
  float* ballPosition() const { return ballPositionValue; }
  float* partnerPosition() const { return partnerPositionValue; }
  float* opponentPosition(int i) const { return i == 0 || i == 1 ? opponentPositionValue[i] : nullptr; }
  float* launchVelocity() const { return launchVelocityValue; }
  float* shotTarget() const { return shotTargetValue; }
  float* shotOrigin() const { return shotOriginValue; }

  // The match ball's own flight over 2 s in 128 samples, centimetres; the
  // ball is left as it was. Without a match ball the prediction is cleared.
  const Vec3* predictBall();

  void requestShot(const float* hit, const float* aim, float elevation, float spinA, float spinB, float spinC,
                   const float* through, int kind);
  void requestToss(const float* hit, const float* aim, float elevation, float spinC);
  void postValue(float v) {
    value = v;
    valuePending = 1;
  }
  // The requests and the prediction cleared, as before every point.
  void clearRequests();
};
