/*
 * Writes a weighted mix of two morph targets of one geometry into the first morph target of
 * another. All checks come before the lock, and equal vertex counts keep the loop inside the
 * arrays.
 */
#include "game/scene/player/morph_face.h"

#include <algorithm>

#include "engine/world/geometry.h"

namespace {

constexpr unsigned short kLockPositions = 0x02;

}  // namespace

bool ApplyMorphFace(const Geometry* source, Geometry* target, int from, int to, float weight) {
  if (source == nullptr || target == nullptr || target->morphTargets == nullptr || source->morphTargets == nullptr)
    return false;
  if (from < 0 || to < 0 || from >= source->morphTargetCount || to >= source->morphTargetCount) return false;
  if (source->vertexCount != target->vertexCount) return false;
  const Vec3* a = source->morphTargets[from].positions;
  const Vec3* b = source->morphTargets[to].positions;
  if (a == nullptr || b == nullptr || target->morphTargets[0].positions == nullptr) return false;
  const float w = std::clamp(weight, 0.0f, 1.0f);
  if (LockGeometry(target, kLockPositions) == nullptr) return false;
  Vec3* out = target->morphTargets[0].positions;
  // With weight 0.25, a coordinate of 4 in `from` and 8 in `to` becomes 5.
  for (int i = 0; i < source->vertexCount; ++i) out[i] = a[i] * (1 - w) + b[i] * w;
  UnlockGeometry(target);
  return true;
}
