/*
 * Tests whether a target lies within distance and angle limits of a bone, and moves a weight up or
 * down by the result. The weight stays within 0..1 and takes a third of a second to cross that
 * range.
 */
#include "game/scene/player/look_control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/maths/matrix.h"

namespace {

// Degrees between two vectors; 0 when either has no length (nothing to turn).
float AngleBetween(Vec3 a, Vec3 b) {
  const float n = std::sqrt(DotVec3(a, a) * DotVec3(b, b));
  if (!(n > 0)) return 0;
  return std::acos(std::clamp(DotVec3(a, b) / n, -1.0f, 1.0f)) * 57.29577951308232f;
}

}  // namespace

bool LookTargetVisible(const Vec3& bone, const Vec3& target, float heading, const LookLimits& limits) {
  const Vec3 v = target - bone;
  const float d = std::sqrt(DotVec3(v, v));
  // Written as a negation so that a NaN distance is refused too.
  if (!(d >= limits.minDistance && d <= limits.maxDistance)) return false;
  Matrix turn;
  SetMatrixIdentity(&turn);
  const Vec3 y{0, 1, 0}, ahead{0, 0, 100};
  RotateMatrix(&turn, &y, heading, kCombineReplace);
  Vec3 f;
  TransformVectors(&f, &ahead, 1, &turn);
  if (AngleBetween({f.x, 0, f.z}, {v.x, 0, v.z}) > limits.maxHorizontal) return false;
  return AngleBetween({f.x, f.y, 0}, {v.x, v.y, 0}) <= limits.maxVertical;
}

void LookControl::update(const Vec3& bone, float heading, float step) {
  // Switching off drops the weight to 0 at the next update, without the gradual fall.
  if (!enabled_) {
    blend_ = 0;
    return;
  }
  if (LookTargetVisible(bone, target_, heading, limits))
    blend_ = std::min(1.0f, blend_ + 3 * step);
  else
    blend_ = std::max(0.0f, blend_ - 3 * step);
}
