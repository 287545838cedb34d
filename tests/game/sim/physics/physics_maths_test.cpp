// Double-precision maths and the shape proximity tests on hand-computed cases.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/sim/physics/shapes.h"
#include "game/sim/physics/vec3d.h"

namespace {

constexpr double kPi = std::numbers::pi;

void ExpectNear(const Vec3d& a, const Vec3d& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(PhysicsMaths, RotationsAboutUnnormalisedAxesAndTheZeroAxis) {
  struct Case {
    Vec3d v, axis;
    double angle;
    Vec3d expected;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, kPi / 2, {0, 0, -1}},
      {{1, 0, 0}, {0, 2, 0}, kPi / 2, {0, 0, -1}},
      {{0, 1, 0}, {0, 0, 5}, kPi / 2, {-1, 0, 0}},
      {{1, 2, 3}, {1, 1, 1}, 2 * kPi / 3, {3, 1, 2}},  // a third of a turn cycles the axes
      {{2, -4, 6}, {0, 0, 0}, kPi / 3, {1, -2, 3}},    // zero axis: cos(angle) v
  };
  for (const Case& c : cases) ExpectNear(RotateVec3d(c.v, c.angle, c.axis), c.expected);
}

TEST(PhysicsMaths, EllipseInsideIsStrictAndProjectsOnUnnormalisedAxes) {
  const Vec3d a1{2, 0, 0}, a2{0, 0, 3}, c{1, 0, 1};  // half lengths 2 and 1 below
  struct Case {
    Vec3d p;
    bool inside;
  } cases[] = {
      {{1, 0, 1}, true},      {{3, 0, 1}, false},  // on the boundary, q1 = 1
      {{1, 0, 1.999}, true},  {{1, 0, 2}, false},
      {{2.4, 5, 1.6}, true},   // 0.49 + 0.36; the height off the plane is not looked at
      {{2.6, 0, 1.7}, false},  // 0.64 + 0.49
  };
  for (const Case& k : cases) EXPECT_EQ(IsInsideEllipse(a1, a2, c, k.p, 2, 1), k.inside) << k.p.x << "," << k.p.z;
}

TEST(PhysicsMaths, OrthonormalizeKeepsTheIdentityAndZeroesParallelColumns) {
  Mat3d m = Mat3d::identity();
  m.orthonormalize();
  EXPECT_EQ(m, Mat3d::identity());

  Mat3d p;
  p.setColumn(0, {2, 0, 0});
  p.setColumn(1, {5, 0, 0});
  p.setColumn(2, {0, 0, 7});
  p.orthonormalize();
  ExpectNear(p.column(0), {1, 0, 0});
  ExpectNear(p.column(1), {0, 0, 0});
  ExpectNear(p.column(2), {0, 0, 0});

  Mat3d s;
  s.setColumn(0, {0, 3, 0});
  s.setColumn(1, {1, 1, 0});
  s.orthonormalize();
  ExpectNear(s.column(0), {0, 1, 0});
  ExpectNear(s.column(2), {0, 0, -1});
  ExpectNear(s.column(1), {1, 0, 0});
}

TEST(PhysicsMaths, CholeskyAndTriangularInverseGiveTheInverse) {
  Mat3d id = Mat3d::identity();
  Cholesky3(id);
  EXPECT_EQ(id, Mat3d::identity());

  // A = L L^T with L = [[2,0,0],[1,3,0],[-1,2,4]]
  Mat3d a;
  const double rows[3][3] = {{4, 2, -2}, {2, 10, 5}, {-2, 5, 21}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a.m[i][j] = rows[i][j];
  Mat3d l = a;
  Cholesky3(l);
  const double expected[3][3] = {{2, 1, -1}, {1, 3, 2}, {-1, 2, 4}};  // mirrored above the diagonal
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(l.m[i][j], expected[i][j], 1e-12);

  Mat3d lower, upper;
  SplitTriangles(l, lower, upper);
  EXPECT_EQ(lower.m[0][1], 0);
  EXPECT_EQ(upper.m[1][0], 0);
  EXPECT_EQ(upper.m[0][2], -1);
  EXPECT_EQ(InvertLowerTriangular(lower), 0);
  const Mat3d inverse = lower.transpose().multiply(lower);
  const Mat3d product = inverse.multiply(a);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1 : 0, 1e-12);

  Mat3d d = Mat3d::diagonal(2, 4, -8);
  d.m[0][1] = 7;
  InvertDiagonal(d);
  EXPECT_EQ(d.m[0][0], 0.5);
  EXPECT_EQ(d.m[2][2], -0.125);
  EXPECT_EQ(d.m[0][1], 7);  // off-diagonal untouched
}

TEST(PhysicsMaths, VectorAngleQuadrantsAndNearZeroComponents) {
  struct Case {
    float x, y;
    double expected;
  } cases[] = {
      {0, 1, 1.5707964f},
      {-1, 0, 3.1415927f},
      {0, -1, static_cast<float>(4.71238911151886)},
      {0, 0, static_cast<float>(4.71238911151886)},
      {1e-8f, 2, 1.5707964f},  // below epsilon counts as zero
      {3, 0, 0},
      {1, 1, std::atan(1.0f)},
      {-1, 1, 3.1415927f - std::atan(1.0f)},
      {-1, -1, 3.1415927f + std::atan(1.0f)},
      {1, -1, TwoPi - std::atan(1.0f)},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(VectorAngle2D(c.x, c.y), static_cast<float>(c.expected)) << c.x << "," << c.y;

  float x = 1, y = 0;
  RotatePoint2D(&x, &y, static_cast<float>(kPi / 2));
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 1, 1e-6);
}

TEST(Shapes, SpheresCylindersAndRayPlane) {
  SphereShape a, b;
  a.set({0, 0, 0}, 1);
  b.set({3, 0, 0}, 2);
  EXPECT_TRUE(SpheresOverlap(a, b));  // touching exactly
  b.set({3.000001, 0, 0}, 2);
  EXPECT_FALSE(SpheresOverlap(a, b));

  struct Case {
    int axisA, axisB;
    Vec3d centreB;
    bool overlap;
  } cylinders[] = {
      {1, 0, {0, 0, 0}, false},                                    // different axes never overlap
      {1, 1, {0, 1, 0}, true},                                     // halfLength 0.5 + 0.5 reach exactly
      {1, 1, {0, 1.01, 0}, false}, {1, 1, {2, 0, 0}, true},        // radii 1 + 1
      {1, 1, {2, 0, 0.1}, false},  {5, 5, {100, 100, 100}, true},  // an unknown axis overlaps
  };
  for (const auto& c : cylinders) {
    CylinderShape ca, cb;
    ca.set({0, 0, 0}, c.axisA, 1, 0.5);
    cb.set(c.centreB, c.axisB, 1, 0.5);
    EXPECT_EQ(CylindersOverlap(ca, cb), c.overlap) << c.centreB.x << " " << c.centreB.y;
  }

  RayShape ray;
  ray.set({0, 5, 0}, {1, -2, 0});
  PlaneShape plane;
  plane.set({0, 1, 0}, 1);
  double t = -7;
  ASSERT_TRUE(IntersectRayPlane(ray, plane, &t));
  EXPECT_DOUBLE_EQ(t, 2);
  ray.set({0, 5, 0}, {1, 0, 0});
  t = -7;
  EXPECT_FALSE(IntersectRayPlane(ray, plane, &t));
  EXPECT_EQ(t, -7);

  // n.x + distance = 0: plane y = 1 with distance -1
  SphereShape s;
  s.set({0, 1.5, 0}, 1);
  plane.set({0, 1, 0}, -1);
  double d = 0;
  ASSERT_TRUE(SpherePlaneDistance(s, plane, &d));
  EXPECT_DOUBLE_EQ(d, -0.5);
  s.set({0, 2, 0}, 1);
  EXPECT_FALSE(SpherePlaneDistance(s, plane, &d));
}

TEST(Shapes, SphereBoxContactOutsideInsideAndOnAFace) {
  OrientedBoxShape box;
  box.set({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 0.5, 1, 2);  // turned a quarter about z
  struct Case {
    Vec3d centre;
    double r;
    bool hit;
    double depth;
    Vec3d normal, point;
  } cases[] = {
      // centre at the box centre: zero normal, smallest half size + r
      {{1, 0, 0}, 0.25, true, 0.75, {0, 0, 0}, {1, 0, 0}},
      // touching the +y face from outside (axis0 = +y, half 0.5)
      {{1, 0.75, 0}, 0.25, true, 0, {0, 1, 0}, {1, 0.75, 0}},
      {{1, 0.7, 0}, 0.25, true, 0.05, {0, 1, 0}, {1, 0.75, 0}},
      // beyond the -x face (axis1 = -x, half 1): the normal is +axis1
      {{-0.2, 0, 0}, 0.5, true, 0.3, {-1, 0, 0}, {-0.5, 0, 0}},
      // off an edge: excess 0.3 along axis0 and 0.4 along axis2; the larger names the normal
      {{1, 0.8, -2.4}, 0.6, true, 0.1, {0, 0, -1}, {1, 0.8, -2.5}},
      {{1, 3, 0}, 0.5, false, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SphereShape s;
    s.set(c.centre, c.r);
    double depth = -1;
    Vec3d n, p;
    ASSERT_EQ(SphereBoxContact(s, box, &depth, &n, &p), c.hit) << c.centre.x << " " << c.centre.y;
    if (!c.hit) continue;
    EXPECT_NEAR(depth, c.depth, 1e-12);
    ExpectNear(n, c.normal);
    ExpectNear(p, c.point);
  }
}

TEST(Shapes, PointSegmentAndTriangleDistances) {
  TriangleShape tri;
  tri.set({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
  struct Case {
    Vec3d p;
    double d2;
    Vec3d closest;
  } points[] = {
      {{0.5, 0.5, 3}, 9, {0.5, 0.5, 0}},  // over the face
      {{-1, -1, 0}, 2, {0, 0, 0}},        // beyond the origin vertex
      {{3, -1, 0}, 2, {2, 0, 0}},         // beyond vertex origin + edge0
      {{1, -2, 1}, 5, {1, 0, 0}},         // beyond edge0
      {{2, 2, 0}, 2, {1, 1, 0}},          // beyond the hypotenuse
      {{-3, 1, 0}, 9, {0, 1, 0}},         // beyond edge1
  };
  for (const Case& c : points) {
    Vec3d q;
    EXPECT_NEAR(PointTriangleDistance(tri, c.p, &q), c.d2, 1e-12) << c.p.x << "," << c.p.y;
    ExpectNear(q, c.closest);
  }

  RayShape a, b;
  a.set({0, 0, 0}, {2, 0, 0});
  b.set({1, 1, -1}, {0, 0, 2});  // crossing above the middle
  double s, t;
  EXPECT_NEAR(SegmentSegmentDistance(a, b, &s, &t), 1, 1e-12);
  EXPECT_NEAR(s, 0.5, 1e-12);
  EXPECT_NEAR(t, 0.5, 1e-12);
  b.set({3, 1, 0}, {2, 0, 0});  // parallel, beyond the end
  EXPECT_NEAR(SegmentSegmentDistance(a, b, &s, &t), 2, 1e-12);
  EXPECT_NEAR(s, 1, 1e-12);
  EXPECT_NEAR(t, 0, 1e-12);

  // segment through the face: distance 0 inside; above an edge: the edge candidate
  RayShape seg;
  double u;
  seg.set({0.5, 0.5, 1}, {0, 0, -2});
  EXPECT_NEAR(SegmentTriangleDistance(tri, seg, &s, &t, &u), 0, 1e-12);
  EXPECT_NEAR(u, 0.5, 1e-12);
  EXPECT_NEAR(s, 0.25, 1e-12);
  seg.set({1, -1, 1}, {0, 0, -2});
  EXPECT_NEAR(SegmentTriangleDistance(tri, seg, &s, &t, &u), 1, 1e-12);
  EXPECT_NEAR(u, 0.5, 1e-12);
  seg.set({-1, 1, 2}, {0, 0, 1});  // off the edge1 side, moving away
  EXPECT_NEAR(SegmentTriangleDistance(tri, seg, &s, &t, &u), 5, 1e-12);
  EXPECT_NEAR(u, 0, 1e-12);

  // a zero-length segment is the point test of its origin at u = 0
  for (const Case& c : points) {
    seg.set(c.p, {0, 0, 0});
    EXPECT_NEAR(SegmentTriangleDistance(tri, seg, &s, &t, &u), c.d2, 1e-12);
    EXPECT_EQ(u, 0);
  }
}

}  // namespace
