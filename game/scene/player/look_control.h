// Whether a player can turn the head to a target: near enough, not too near,
// and within the horizontal and vertical reach of the head from the body's
// heading. The look weight follows at 3 per second.
#pragma once

#include "engine/core/maths/vector.h"

struct LookLimits {
  float maxHorizontal = 100;  // degrees
  float maxVertical = 40;     // degrees
  float minDistance = 500;
  float maxDistance = 8000;
};

// `heading`: degrees about y of the body's forward direction (+z at 0).
bool LookTargetVisible(const Vec3& bone, const Vec3& target, float heading, const LookLimits& limits);

class LookControl {
 public:
  LookLimits limits;

  void enable(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  void setTarget(const Vec3& target) { target_ = target; }
  const Vec3& target() const { return target_; }
  // One update: the blend rises while the target is visible, falls otherwise.
  void update(const Vec3& bone, float heading, float step);
  float weight() const { return blend_; }

 private:
  bool enabled_ = false;
  Vec3 target_{0, 0, 0};
  float blend_ = 0;
};
