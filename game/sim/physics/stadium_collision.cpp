/*
 * Serves stadium queries from two plain triangle lists, one for world geometry and one for
 * atomics. Triangles are built with a normal taken from their winding, and both queries run the
 * same linear scan, handing the callback those within the radius.
 */
#include "game/sim/physics/stadium_collision.h"

#include <cmath>

#include "game/sim/physics/shapes.h"

bool IsUsableNormal(const Vec3d& n) {
  // Catches the zero normal MakeTriangle leaves for a triangle without area, as well as NaN and
  // infinity.
  const double l = n.lengthSquared();
  return std::isfinite(l) && l > 0;
}

StadiumTriangle TriangleListCollision::MakeTriangle(const Vec3d& a, const Vec3d& b, const Vec3d& c, const void* atomic,
                                                    std::uint32_t userId) {
  StadiumTriangle t;
  t.vertex[0] = a;
  t.vertex[1] = b;
  t.vertex[2] = c;
  // With a at the origin, b on +x and c on +y the normal is +z; swapping b and c turns it round.
  t.normal = CrossVec3d(SubVec3d(b, a), SubVec3d(c, a)).normalize();
  t.atomic = atomic;
  t.userId = userId;
  return t;
}

void TriangleListCollision::AddQuad(std::vector<StadiumTriangle>& list, const Vec3d& a, const Vec3d& b, const Vec3d& c,
                                    const Vec3d& d, const void* atomic, std::uint32_t userId) {
  list.push_back(MakeTriangle(a, b, c, atomic, userId));
  list.push_back(MakeTriangle(a, c, d, atomic, userId));
}

namespace {
void Visit(const std::vector<StadiumTriangle>& list, const Vec3d& centre, double radius,
           StadiumTriangleCallback callback, void* data) {
  for (const StadiumTriangle& t : list) {
    TriangleShape shape;
    shape.set(t.vertex[0], SubVec3d(t.vertex[1], t.vertex[0]), SubVec3d(t.vertex[2], t.vertex[0]));
    // The distance comes back squared, hence the squared radius. A triangle exactly at the radius
    // is still reported.
    if (PointTriangleDistance(shape, centre, nullptr) > radius * radius) continue;
    // The callback gets a reference into the list being walked, so it must not add or remove
    // triangles there.
    if (!callback(t, data)) return;
  }
}
}  // namespace

void TriangleListCollision::forEachWorldTriangle(const Vec3d& centre, double radius, StadiumTriangleCallback callback,
                                                 void* data) {
  Visit(world, centre, radius, callback, data);
}

void TriangleListCollision::forEachAtomicTriangle(const Vec3d& centre, double radius, StadiumTriangleCallback callback,
                                                  void* data) {
  Visit(atomics, centre, radius, callback, data);
}
