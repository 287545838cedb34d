// Where a player's feet are and whether they are on the ground, from the
// last four positions of a marker under each foot: footprints and dust use it.
#pragma once

#include <array>

#include "engine/core/maths/vector.h"

class FootTracker {
 public:
  static constexpr int kSamples = 4;
  // 0: the left foot (bone 7), 1: the right foot (bone 8).
  static constexpr int kFeet = 2;

  void reset();
  void setThresholds(float speed, float height) {
    speedThreshold_ = speed;
    heightThreshold_ = height;
  }
  float speedThreshold() const { return speedThreshold_; }
  float heightThreshold() const { return heightThreshold_; }

  // One update: each foot's marker point and ground-plane forward axis, and
  // the step it took to get there.
  void track(const Vec3& right, const Vec3& left, const Vec3& rightForward, const Vec3& leftForward, float step);

  int sampleCount() const { return count_; }
  // Flag set: the right foot. Until four samples: down, still, angle 0 and
  // no direction.
  bool footDown(int right) const;
  float footSpeed(int right) const;  // metres per second
  float footAngle(int right) const;  // degrees
  bool footDirection(int right, Vec3* out) const;

 private:
  static int Foot(int right) { return right ? 1 : 0; }

  float speedThreshold_ = 2.0f, heightThreshold_ = 15.0f;
  std::array<std::array<Vec3, kSamples>, kFeet> samples_{};
  std::array<Vec3, kFeet> forward_{};
  std::array<float, kSamples> steps_{};
  int count_ = 0;
  std::array<bool, kFeet> down_{true, true};
  std::array<float, kFeet> speed_{};
};
