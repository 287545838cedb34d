// Axis-aligned bounding boxes and spheres.
#pragma once

#include <cstdint>

#include "engine/core/maths/vector.h"

struct BoundingBox {
  Vec3 max;
  Vec3 min;
};

struct BoundingSphere {
  Vec3 centre;
  float radius;
};

// The box of count points. No points give the empty box (maximum -FLT_MAX,
// minimum +FLT_MAX on every axis), which contains nothing and which
// AddPointToBoundingBox grows to the first point added.
BoundingBox* CalculateBoundingBox(BoundingBox* box, const Vec3* points, std::int32_t count);
BoundingBox* AddPointToBoundingBox(BoundingBox* box, const Vec3* point);
bool IsPointInBoundingBox(const BoundingBox* box, const Vec3* point);
BoundingBox* InitBoundingBox(BoundingBox* box, const Vec3* point);
