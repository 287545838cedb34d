/*
 * Finds the triangles of one atomic's geometry that a line, a sphere or another atomic's bounding
 * sphere touches, and hands them to a callback. ForEachGeometryIntersection moves the primitive
 * into model space, then draws candidates from the collision tree if there is one and the geometry
 * has a single morph target, or from the whole triangle list otherwise. Both ways end in
 * GeometryQuery::test, which runs the exact test and ends the walk once the callback returns
 * false. The tests against one triangle have external linkage and also serve the world queries.
 */
#include <cmath>
#include <cstring>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/error.h"
#include "engine/core/maths/matrix.h"
#include "engine/plugins/collision.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"

namespace {

// The sign bit counts -0.0 as negative, which v < 0 would not.
bool Negative(float v) { return std::signbit(v); }

int Outcode(const Vec3& p, const BoundingBox& b) {
  // Each face owns one bit and a point on a face sets none, so 0 means inside or on the box. With
  // a box from 0 to 1, the point (2, -1, 0.5) gives 1 | 8 = 9.
  return (p.x > b.max.x ? 1 : 0) | (p.x < b.min.x ? 2 : 0) | (p.y > b.max.y ? 4 : 0) | (p.y < b.min.y ? 8 : 0) |
         (p.z > b.max.z ? 16 : 0) | (p.z < b.min.z ? 32 : 0);
}

float Coord(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Whether edge a -> a + d crosses the face of bit inside the face's square.
bool EdgeThroughFace(const Vec3& a, const Vec3& d, int bit, const BoundingBox& box) {
  const int face = bit == 1 || bit == 2 ? 0 : bit == 4 || bit == 8 ? 1 : 2;
  const float plane = (bit & (1 | 4 | 16)) ? Coord(box.max, face) : Coord(box.min, face);
  const float df = Coord(d, face);
  if (df == 0) return false;
  const float num = plane - Coord(a, face);  // crossing = a + d * num / df
  for (int other = 0; other < 3; ++other) {
    if (other == face) continue;
    // lo < a + d * num / df < hi, multiplied through by df.
    const float lo = (Coord(box.min, other) - Coord(a, other)) * df;
    const float hi = (Coord(box.max, other) - Coord(a, other)) * df;
    const float at = Coord(d, other) * num;
    // A negative df turns the inequalities round, so the bounds swap. For a box from 0 to 1, a =
    // (2, 0.5, 0.5), d = (-2, 0, 0) and bit 1, num is -1, lo 1, hi -1 and at 0: a crossing inside
    // the square.
    if (df > 0 ? !(lo < at && at < hi) : !(hi < at && at < lo)) return false;
  }
  return true;
}

Vec3 UnitNormal(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  const Vec3 n = CrossVec3(p2 - p1, p3 - p1);
  const float len2 = DotVec3(n, n);
  return len2 > 0 ? n * FastInverseSqrt(len2) : Vec3{0, 0, 0};
}

struct GeometryQuery {
  CollisionPrimitive* primitive;
  AtomicTriangleCallback callback;
  void* data;
  const Geometry* geometry;
  const Vec3* positions;
  const std::uint16_t* indices;
  // Line in model space.
  Vec3 start, delta;
  // Sphere in model space.
  Vec3 centre;
  // scale is 1 / radius, so a sphere's distance comes out as a fraction of its radius, negative
  // behind the triangle.
  float radius, scale;
  bool stopped = false;

  // False once the callback stopped the query.
  bool test(std::int32_t triangle, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    TriangleIntersection hit{};
    float distance = 0;
    if (primitive->type == kCollisionLine) {
      if (!LineTriangleTest(start, delta, p1, p2, p3, &distance)) return true;
      hit.normal = UnitNormal(p1, p2, p3);
    } else {
      float plane = 0;
      if (!SphereTriangleTest(centre, radius, p1, p2, p3, &hit.normal, &plane)) return true;
      distance = plane * scale;
    }
    hit.point = p1;
    hit.index = triangle;
    // These point at the caller's vertices. For blended morph targets that is a local array, so
    // the callback must copy what it wants to keep.
    hit.vertex[0] = &p1;
    hit.vertex[1] = &p2;
    hit.vertex[2] = &p3;
    if (!callback(primitive, &hit, distance, data)) {
      stopped = true;
      return false;
    }
    return true;
  }

  bool testIndexed(std::int32_t triangle) {
    const GeometryTriangle& t = geometry->triangles[triangle];
    return test(triangle, positions[t.vertex[0]], positions[t.vertex[1]], positions[t.vertex[2]]);
  }
};

// A leaf names a run of the tree's index list, which in turn gives the geometry's triangle
// numbers.
int LeafCallback(std::int32_t count, std::int32_t first, void* data) {
  auto* q = static_cast<GeometryQuery*>(data);
  for (std::int32_t i = first; i < first + count; ++i)
    if (!q->testIndexed(q->indices[i])) return 0;
  return 1;
}

}  // namespace

// Solves for the crossing with u, v and t left multiplied by det. det is positive when the line
// runs against the normal, so back faces miss, as do parallel lines. From (0.25, 0.25, 1) along
// (0, 0, -2) onto the triangle (0, 0, 0), (1, 0, 0), (0, 1, 0), det is 2, t is 1 and the distance
// 0.5, a fraction of d.
bool LineTriangleTest(const Vec3& s, const Vec3& d, const Vec3& p1, const Vec3& p2, const Vec3& p3, float* distance) {
  const Vec3 e1 = p2 - p1, e2 = p3 - p1;
  const Vec3 p = CrossVec3(d, e2);
  const float det = DotVec3(p, e1);
  if (!(det > 1e-8f)) return false;
  // The slack grows with det, so a line through an edge shared by two triangles does not slip
  // between them. It also lets the distance fall just outside 0 to 1.
  const float lo = -1e-5f * det, hi = det - lo;
  const Vec3 w = s - p1;
  const float u = DotVec3(p, w);
  if (u < lo || u > hi) return false;
  const Vec3 q = CrossVec3(w, e1);
  const float v = DotVec3(d, q);
  if (v < lo || u + v > hi) return false;
  const float t = DotVec3(e2, q);
  if (t < lo || t > hi) return false;
  *distance = t / det;
  return true;
}

// Looks for a plane that separates the sphere from the triangle; finding none means contact. The
// outputs are written before the last tests, so they can change even when the result is false.
bool SphereTriangleTest(const Vec3& centre, float r, const Vec3& p1, const Vec3& p2, const Vec3& p3, Vec3* normal,
                        float* planeDistance) {
  const Vec3 a = p1 - centre, b = p2 - centre, c = p3 - centre;
  for (int axis = 0; axis < 3; ++axis) {
    const float va = Coord(a, axis), vb = Coord(b, axis), vc = Coord(c, axis);
    if (!Negative(va) && !Negative(vb) && !Negative(vc) && !Negative(va - r) && !Negative(vb - r) && !Negative(vc - r))
      return false;
    if (Negative(va) && Negative(vb) && Negative(vc) && Negative(va + r) && Negative(vb + r) && Negative(vc + r))
      return false;
  }
  Vec3 n = CrossVec3(p2 - p1, p3 - p1);
  const float len2 = DotVec3(n, n);
  if (!(len2 > 0)) return false;
  n = n * FastInverseSqrt(len2);
  // d runs from the centre to the plane along n, so planeDistance, its negation, is positive on
  // the side n points to.
  const float d = DotVec3(n, a);
  if (d < -r || d > r) return false;
  *normal = n;
  *planeDistance = -d;
  const float aa = DotVec3(a, a), bb = DotVec3(b, b), cc = DotVec3(c, c), rr = r * r;
  if (aa <= rr || bb <= rr || cc <= rr) return true;
  // The nearest vertex separates when both others lie beyond its tangent plane.
  const Vec3* x;
  const Vec3* y1;
  const Vec3* y2;
  float xx;
  if (bb <= aa) {
    if (bb <= cc)
      x = &b, y1 = &a, y2 = &c, xx = bb;
    else
      x = &c, y1 = &a, y2 = &b, xx = cc;
  } else {
    if (aa <= cc)
      x = &a, y1 = &b, y2 = &c, xx = aa;
    else
      x = &c, y1 = &a, y2 = &b, xx = cc;
  }
  // The plane through the nearest vertex, square to its direction, is further out than r here.
  // With x = (2, 0, 0) and the others at x = 3, 4 < 6 holds for both.
  if (xx < DotVec3(*x, *y1) && xx < DotVec3(*x, *y2)) return false;
  const Vec3* edges[3][3] = {{&a, &b, &c}, {&b, &c, &a}, {&c, &a, &b}};
  for (const auto& edge : edges) {
    const Vec3 e = *edge[1] - *edge[0];
    const float ee = DotVec3(e, e);
    if (!(ee > 0)) continue;
    // g is the point of the edge's line nearest the centre. If it is outside the sphere and the
    // opposite vertex lies beyond the plane through g, that plane separates.
    const Vec3 g = *edge[0] - e * (DotVec3(*edge[0], e) / ee);
    const float gg = DotVec3(g, g);
    if (gg > rr && gg < DotVec3(*edge[2], g)) return false;
  }
  return true;
}

bool BoxTriangleTest(const BoundingBox& box, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  const Vec3 e1 = p2 - p1, e2 = p3 - p1;
  const Vec3 n = CrossVec3(e1, e2);
  // A zero-area triangle has no plane to report.
  if (!(DotVec3(n, n) > 0)) return false;
  const int o1 = Outcode(p1, box), o2 = Outcode(p2, box), o3 = Outcode(p3, box);
  if (o1 == 0 || o2 == 0 || o3 == 0) return true;
  if (o1 & o2 & o3) return false;
  const struct {
    const Vec3* a;
    const Vec3* b;
    int oa, ob;
  } edges[3] = {{&p1, &p2, o1, o2}, {&p1, &p3, o1, o3}, {&p2, &p3, o2, o3}};
  for (const auto& edge : edges) {
    if (edge.oa & edge.ob) continue;
    const Vec3 d = *edge.b - *edge.a;
    const int differ = edge.oa ^ edge.ob;
    for (int bit = 1; bit <= 32; bit <<= 1)
      if ((differ & bit) && EdgeThroughFace(*edge.a, d, bit, box)) return true;
  }
  // No edge enters the box, so the triangle can only cut right through it. Testing the diagonal
  // closest to the normal is then enough: n = (1, -1, 1) picks the one from (min.x, max.y, min.z)
  // to (max.x, min.y, max.z).
  Vec3 q{box.min.x, 0, 0}, qe{box.max.x, 0, 0};
  if (Negative(n.y) == Negative(n.x))
    q.y = box.min.y, qe.y = box.max.y;
  else
    q.y = box.max.y, qe.y = box.min.y;
  if (Negative(n.z) == Negative(n.x))
    q.z = box.min.z, qe.z = box.max.z;
  else
    q.z = box.max.z, qe.z = box.min.z;
  const Vec3 d = qe - q, w = q - p1;
  const float den = -DotVec3(d, n), num = DotVec3(n, w);
  const Vec3 g = CrossVec3(w, d);
  const float u = DotVec3(e2, g), v = -DotVec3(e1, g);
  if (den >= 0) return 0 < num && num < den && 0 < u && u < den && 0 < v && u + v < den;
  return den < num && num < 0 && den < u && u < 0 && v < 0 && den < u + v;
}

// Returns the atomic also when the callback ended the query early or there was nothing to test;
// null means an unsupported primitive or a missing primitive atomic.
Atomic* ForEachGeometryIntersection(Atomic* atomic, CollisionPrimitive* primitive, AtomicTriangleCallback callback,
                                    void* data) {
  const Geometry* geometry = atomic->geometry;
  GeometryQuery q{primitive, callback, data, geometry, nullptr, nullptr, {}, {}, {}, 0, 0};
  BoundingSphere world{};
  switch (primitive->type) {
    case kCollisionLine:
    case kCollisionSphere: break;
    case kCollisionAtomic:
      if (!primitive->atomic) return SetError(ErrNullArgument);
      world = *GetAtomicWorldBoundingSphere(primitive->atomic);
      break;
    default: {
      const ErrorRecord record{static_cast<std::int32_t>(kCollisionPluginId), ErrCollisionUnsupported};
      SetEngineError(&record);
      return nullptr;
    }
  }
  // A native geometry keeps only its counts: it has no triangles or vertices to test.
  if (!geometry || geometry->triangleCount < 1 || geometry->morphTargetCount < 1 || !geometry->triangles ||
      !geometry->morphTargets[0].positions)
    return atomic;
  Matrix inverse;
  InvertMatrix(&inverse, GetFrameWorldMatrix(GetAtomicFrame(atomic)));
  const CollisionData* collision = GetGeometryCollision(geometry);
  const bool single = geometry->morphTargetCount == 1;
  q.positions = geometry->morphTargets[0].positions;
  if (primitive->type == kCollisionLine) {
    CollisionLine line;
    // Count 2 moves start and end together, so end must follow start in CollisionLine.
    TransformPoints(&line.start, &primitive->line.start, 2, &inverse);
    q.start = line.start;
    // Left unnormalised: the distance is a fraction of the line and thus the same in world space.
    q.delta = line.end - line.start;
    if (single && collision) {
      float slopes[6];
      ComputeLineSlopes(&line, slopes);
      q.indices = collision->indices;
      ForEachCollisionTreeLeafOnLine(collision->tree, &line, slopes, LeafCallback, &q);
      return atomic;
    }
  } else {
    const BoundingSphere& s = primitive->type == kCollisionAtomic ? world : primitive->sphere;
    TransformPoints(&q.centre, &s.centre, 1, &inverse);
    // An atomic scaled by 2 has an inverse axis of length 0.5, which turns radius 3 into 1.5. One
    // axis stands for all three, so this holds for even scaling.
    q.radius = s.radius * GetVectorLength(&inverse.at);
    // A sphere of radius 0 touches only what passes through its centre: distance 0.
    q.scale = q.radius > 0 ? 1 / q.radius : 0;
    if (single && collision) {
      const Vec3 r{q.radius, q.radius, q.radius};
      const BoundingBox box{q.centre + r, q.centre - r};
      q.indices = collision->indices;
      ForEachCollisionTreeLeafInBox(collision->tree, &box, LeafCallback, &q);
      return atomic;
    }
  }
  if (single) {
    for (std::int32_t i = 0; i < geometry->triangleCount; ++i)
      if (!q.testIndexed(i)) break;
    return atomic;
  }
  // Morph targets: the atomic's pair blended, else one target alone.
  const Interpolator& in = atomic->interpolator;
  const std::int32_t count = geometry->morphTargetCount;
  const bool inRange = in.startTarget >= 0 && in.startTarget < count && in.endTarget >= 0 && in.endTarget < count;
  const Vec3* a = geometry->morphTargets[inRange ? in.startTarget : 0].positions;
  const Vec3* b = inRange && in.startTarget != in.endTarget ? geometry->morphTargets[in.endTarget].positions : nullptr;
  const float f = in.position * in.recipTime;
  for (std::int32_t i = 0; i < geometry->triangleCount; ++i) {
    const GeometryTriangle& t = geometry->triangles[i];
    Vec3 v[3];
    for (int k = 0; k < 3; ++k) {
      const Vec3& p = a[t.vertex[k]];
      v[k] = b ? p + (b[t.vertex[k]] - p) * f : p;
    }
    if (!q.test(i, v[0], v[1], v[2])) break;
  }
  return atomic;
}
