/*
 * Answers overlap, contact and closest-point questions between spheres, cylinders, planes, boxes,
 * segments and triangles. The point-triangle, segment-segment and segment-triangle functions
 * return squared distances, so a caller compares them with a squared limit.
 * SegmentTriangleDistance builds on the other two: it tries for a solution inside both shapes,
 * then takes the smallest of the segment's ends against the triangle and the segment against the
 * three edges. Nothing here keeps state between calls; results leave through the return value and
 * the out pointers.
 */
#include "game/sim/physics/shapes.h"

#include <algorithm>
#include <cmath>

namespace {
// Below this determinant the linear systems of the segment tests count as singular, and the
// boundary searches alone decide the answer. The cut is absolute, so how nearly parallel two
// segments must be to fall under it depends on their lengths.
constexpr double kParallel = 9.99999993922529e-09;
constexpr double kDoubleEpsilon = 2.220446049250313e-16;

double Axis(const Vec3d& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
}  // namespace

bool SpheresOverlap(const SphereShape& a, const SphereShape& b) {
  return a.radius + b.radius >= LengthVec3d(SubVec3d(a.centre, b.centre));
}

bool CylindersOverlap(const CylinderShape& a, const CylinderShape& b) {
  if (a.axis != b.axis) return false;
  if (a.axis < 0 || a.axis > 2) return true;
  const Vec3d d = SubVec3d(a.centre, b.centre);
  if (std::fabs(Axis(d, a.axis)) > a.halfLength + b.halfLength) return false;
  const double along = Axis(d, a.axis);
  // Pythagoras: removing the part along the shared axis from the squared centre distance leaves
  // the squared distance between the two axis lines.
  const double across = d.lengthSquared() - along * along;
  // The right side is (a.radius + b.radius) squared, written out to use the stored squares. Radii
  // 1 and 2 give 1 + 4 + 4 = 9, so axes up to 3 apart overlap, touching included.
  return across <= a.radiusSquared + b.radiusSquared + 2 * a.radius * b.radius;
}

bool IntersectRayPlane(const RayShape& ray, const PlaneShape& plane, double* t) {
  const double nd = DotVec3d(plane.normal, ray.direction);
  // A direction lying in the plane would make the division below blow up. A negative t is not
  // rejected: the plane is then behind the origin.
  if (std::fabs(nd) < kDoubleEpsilon) return false;
  *t = (plane.distance - DotVec3d(plane.normal, ray.origin)) / nd;
  return true;
}

bool SpherePlaneDistance(const SphereShape& sphere, const PlaneShape& plane, double* d) {
  const double a = DotVec3d(plane.normal, sphere.centre) + plane.distance;
  // Written as a negated comparison so that a NaN distance is refused too. With radius 0.5 and a =
  // 0.3 the test passes and d becomes -0.2, so a reported d is negative.
  if (!(a < sphere.radius)) return false;
  *d = a - sphere.radius;
  return true;
}

bool SphereBoxContact(const SphereShape& sphere, const OrientedBoxShape& box, double* depth, Vec3d* normal,
                      Vec3d* point) {
  const Vec3d d = SubVec3d(sphere.centre, box.centre);
  double u = 0, m = 0, best = -1;
  Vec3d n;
  for (int k = 0; k < 3; ++k) {
    const double p = DotVec3d(d, box.axis[k]);
    // Positive e is how far the centre lies outside the pair of faces on this axis. The squares of
    // the positive ones add up in u, the squared distance from centre to box.
    const double e = std::fabs(p) - box.halfSize[k];
    if (e > 0) {
      u += e * e;
      if (e * e > best) {
        best = e * e;
        // Outside the box the normal is the one box axis with the largest excess, signed toward
        // the sphere, and not the diagonal to the nearest corner.
        n = ScaleVec3d(box.axis[k], p > 0 ? 1.0 : -1.0);
      }
    } else if (e * e < m || !(m > 0)) {
      m = e * e;
    }
  }
  if (u > sphere.radiusSquared) return false;
  double reach;
  if (u > 0) {
    *depth = sphere.radius - std::sqrt(u);
    reach = *depth;
  } else {
    // With the centre inside there is no excess to pick an axis from, so the normal runs from the
    // box centre to the sphere centre. If the two centres coincide it stays zero.
    n = d;
    n.normalize();
    reach = std::sqrt(m);
    *depth = reach + sphere.radius;
  }
  *normal = n;
  *point = AddVec3d(sphere.centre, ScaleVec3d(n, reach));
  return true;
}

double PointTriangleDistance(const TriangleShape& tri, const Vec3d& p, Vec3d* closest, double* sOut, double* tOut) {
  // Closest point by the Voronoi regions of the vertices, edges and face.
  const Vec3d a = tri.origin, b = AddVec3d(a, tri.edge0), c = AddVec3d(a, tri.edge1);
  const Vec3d ab = tri.edge0, ac = tri.edge1, ap = SubVec3d(p, a);
  double s = 0, t = 0;
  const double d1 = DotVec3d(ab, ap), d2 = DotVec3d(ac, ap);
  const Vec3d bp = SubVec3d(p, b), cp = SubVec3d(p, c);
  const double d3 = DotVec3d(ab, bp), d4 = DotVec3d(ac, bp), d5 = DotVec3d(ab, cp), d6 = DotVec3d(ac, cp);
  const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
  // Nearest to vertex a: s and t keep their initial zeros. The order of the tests matters, since
  // the vertex regions must be ruled out before the edge formulas are used.
  if (d1 <= 0 && d2 <= 0) {
  } else if (d3 >= 0 && d4 <= d3) {
    s = 1;
  } else if (d6 >= 0 && d5 <= d6) {
    t = 1;
  } else if (vc <= 0 && d1 >= 0 && d3 <= 0) {
    // On edge ab, d1 and -d3 are the projections measured from a and from b. With d1 = 3 and d3 =
    // -1 the closest point is at s = 3/4.
    s = d1 / (d1 - d3);
  } else if (vb <= 0 && d2 >= 0 && d6 <= 0) {
    t = d2 / (d2 - d6);
  } else if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    s = 1 - t;
  } else {
    const double denom = va + vb + vc;
    // A triangle without area can bring the sum to zero; s and t then stay 0 and vertex a is the
    // answer.
    if (std::fabs(denom) > 0) {
      s = vb / denom;
      t = vc / denom;
    }
  }
  const Vec3d q = AddVec3d(a, AddVec3d(ScaleVec3d(ab, s), ScaleVec3d(ac, t)));
  if (closest) *closest = q;
  if (sOut) *sOut = s;
  if (tOut) *tOut = t;
  return SubVec3d(p, q).lengthSquared();
}

double SegmentSegmentDistance(const RayShape& sa, const RayShape& sb, double* sOut, double* tOut) {
  const Vec3d d0 = sa.direction, d1 = sb.direction, r = SubVec3d(sa.origin, sb.origin);
  const double a = DotVec3d(d0, d0), b = DotVec3d(d0, d1), c = DotVec3d(d1, d1);
  const double d = DotVec3d(d0, r), e = DotVec3d(d1, r);
  auto dist = [&](double s, double t) {
    return SubVec3d(AddVec3d(sa.origin, ScaleVec3d(d0, s)), AddVec3d(sb.origin, ScaleVec3d(d1, t))).lengthSquared();
  };
  double bestS = 0, bestT = 0, best = 1e300;
  auto consider = [&](double s, double t) {
    s = std::clamp(s, 0.0, 1.0);
    t = std::clamp(t, 0.0, 1.0);
    const double v = dist(s, t);
    if (v < best) {
      best = v;
      bestS = s;
      bestT = t;
    }
  };
  const double det = a * c - b * b;
  if (std::fabs(det) >= kParallel) {
    const double s = (b * e - c * d) / det, t = (a * e - b * d) / det;
    // An unconstrained minimum outside the unit square is dropped, not clamped, because clamping
    // both parameters at once need not give the nearest point.
    if (s >= 0 && s <= 1 && t >= 0 && t <= 1) consider(s, t);
  }
  if (best > 0) {
    // The minimum lies on an edge of the unit square: each edge is a one-parameter problem.
    consider(0, c > 0 ? e / c : 0);
    consider(1, c > 0 ? (e + b) / c : 0);
    consider(a > 0 ? -d / a : 0, 0);
    consider(a > 0 ? (b - d) / a : 0, 1);
  }
  if (sOut) *sOut = bestS;
  if (tOut) *tOut = bestT;
  return best;
}

double SegmentTriangleDistance(const TriangleShape& tri, const RayShape& seg, double* sOut, double* tOut,
                               double* uOut) {
  const Vec3d e0 = tri.edge0, e1 = tri.edge1, dir = seg.direction, w = SubVec3d(tri.origin, seg.origin);
  const double a00 = DotVec3d(e0, e0), a01 = DotVec3d(e0, e1), a02 = -DotVec3d(e0, dir);
  const double a11 = DotVec3d(e1, e1), a12 = -DotVec3d(e1, dir), a22 = DotVec3d(dir, dir);
  const double b0 = -DotVec3d(e0, w), b1 = -DotVec3d(e1, w), b2 = DotVec3d(dir, w);
  const double c00 = a11 * a22 - a12 * a12, c01 = a02 * a12 - a01 * a22, c02 = a01 * a12 - a02 * a11;
  const double det = a00 * c00 + a01 * c01 + a02 * c02;
  // Three equations for s, t and u, solved with the cofactors of their symmetric matrix. A
  // solution inside both ranges is where the segment crosses the triangle, so the returned value
  // is zero up to rounding.
  if (std::fabs(det) >= kParallel) {
    const double c11 = a00 * a22 - a02 * a02, c12 = a01 * a02 - a00 * a12, c22 = a00 * a11 - a01 * a01;
    const double s = (c00 * b0 + c01 * b1 + c02 * b2) / det;
    const double t = (c01 * b0 + c11 * b1 + c12 * b2) / det;
    const double u = (c02 * b0 + c12 * b1 + c22 * b2) / det;
    if (s >= 0 && t >= 0 && s + t <= 1 && u >= 0 && u <= 1) {
      *sOut = s;
      *tOut = t;
      *uOut = u;
      const Vec3d diff = SubVec3d(AddVec3d(w, AddVec3d(ScaleVec3d(e0, s), ScaleVec3d(e1, t))), ScaleVec3d(dir, u));
      return diff.lengthSquared();
    }
  }
  // On the boundary: the segment's end points against the face, the segment against each edge.
  double best, s, t;
  // Gives best a first value for the comparisons that follow. The three out pointers are written
  // without a null check, unlike in the two functions called here.
  best = PointTriangleDistance(tri, seg.origin, nullptr, &s, &t);
  *sOut = s;
  *tOut = t;
  *uOut = 0;
  const Vec3d end = AddVec3d(seg.origin, dir);
  double v = PointTriangleDistance(tri, end, nullptr, &s, &t);
  if (v < best) {
    best = v;
    *sOut = s;
    *tOut = t;
    *uOut = 1;
  }
  struct Edge {
    RayShape ray;
    double s0, t0, ds, dt;
  };
  Edge edges[3];
  edges[0].ray.set(tri.origin, e0);
  edges[0] = {edges[0].ray, 0, 0, 1, 0};
  edges[1].ray.set(tri.origin, e1);
  edges[1] = {edges[1].ray, 0, 0, 0, 1};
  edges[2].ray.set(AddVec3d(tri.origin, e0), SubVec3d(e1, e0));
  // s0, t0, ds and dt turn a position along the edge into triangle coordinates. On this edge te =
  // 0.25 gives s = 0.75 and t = 0.25.
  edges[2] = {edges[2].ray, 1, 0, -1, 1};
  for (const Edge& edge : edges) {
    double ue, te;
    v = SegmentSegmentDistance(seg, edge.ray, &ue, &te);
    if (v < best) {
      best = v;
      *sOut = edge.s0 + edge.ds * te;
      *tOut = edge.t0 + edge.dt * te;
      *uOut = ue;
    }
  }
  return best;
}
