/*
 * Grows axis-aligned boxes from points: the first point seeds both corners, each later one pushes
 * a corner outwards where it lies beyond it, and the containment test reads the result.
 */
#include "engine/core/maths/bbox.h"

#include <cfloat>

BoundingBox* InitBoundingBox(BoundingBox* box, const Vec3* point) {
  const Vec3 p = *point;
  box->max = p;
  box->min = p;
  return box;
}

// The maximum tests are not else branches, because a point added to the empty box must set both
// corners: x = 5 is below FLT_MAX and above -FLT_MAX.
BoundingBox* AddPointToBoundingBox(BoundingBox* box, const Vec3* point) {
  const Vec3 p = *point;
  if (p.x < box->min.x) box->min.x = p.x;
  if (p.y < box->min.y) box->min.y = p.y;
  if (p.z < box->min.z) box->min.z = p.z;
  if (p.x > box->max.x) box->max.x = p.x;
  if (p.y > box->max.y) box->max.y = p.y;
  if (p.z > box->max.z) box->max.z = p.z;
  return box;
}

BoundingBox* CalculateBoundingBox(BoundingBox* box, const Vec3* points, std::int32_t count) {
  if (count <= 0 || !points) {
    // There is no first point to start from; the empty box is the honest answer.
    box->max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    box->min = {FLT_MAX, FLT_MAX, FLT_MAX};
    return box;
  }
  InitBoundingBox(box, &points[0]);
  for (std::int32_t i = 1; i < count; ++i) AddPointToBoundingBox(box, &points[i]);
  return box;
}

// Bounds are inclusive, so a box seeded from one point contains that point.
bool IsPointInBoundingBox(const BoundingBox* box, const Vec3* p) {
  return p->x >= box->min.x && p->x <= box->max.x && p->y >= box->min.y && p->y <= box->max.y && p->z >= box->min.z &&
         p->z <= box->max.z;
}
