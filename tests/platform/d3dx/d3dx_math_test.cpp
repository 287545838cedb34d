// The look-at and plane-line helpers against values worked out by hand.
#include <gtest/gtest.h>

#include "platform/d3dx/d3dx8math.h"

namespace {

// The expected matrix is in row-vector form: the camera's axes stand in the columns of the first
// three rows, the translation in the last row.
struct LookAtCase {
  const char* name;
  D3DXVECTOR3 eye, at, up;
  float m[4][4];
};

TEST(D3dxMath, LookAtLeftHandedGivesTheHandWorkedMatrix) {
  // Worked for "straight down": z = at - eye, normalized, is (0, -1, 0); x = up cross z is (1, 0,
  // 0); y = z cross x is (0, 0, 1). The last row holds the negated dot products with the eye (2,
  // 3, 4): -2, -4 and 3.
  const LookAtCase cases[] = {
      {"along +z from the origin",
       {0, 0, 0},
       {0, 0, 1},
       {0, 1, 0},
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
      {"eye moved back", {0, 0, -5}, {0, 0, 0}, {0, 1, 0}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}}},
      {"along +x", {0, 0, 0}, {3, 0, 0}, {0, 1, 0}, {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}}},
      {"straight down, z up",
       {2, 3, 4},
       {2, -7, 4},
       {0, 0, 1},
       {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {-2, -4, 3, 1}}},
      // An up hint off the perpendicular is straightened: only its plane counts.
      {"tilted up hint", {0, 0, 0}, {0, 0, 2}, {0, 4, 3}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
  };
  for (const LookAtCase& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXMATRIX out;
    ASSERT_EQ(D3DXMatrixLookAtLH(&out, &c.eye, &c.at, &c.up), &out);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(out.m[r][k], c.m[r][k], 1e-6f) << r << "," << k;
  }
}

TEST(D3dxMath, PlaneIntersectLineMeetsTheWholeLineAndRefusesParallelOnes) {
  struct Case {
    const char* name;
    D3DXPLANE plane;
    D3DXVECTOR3 v1, v2;
    bool meets;
    D3DXVECTOR3 point;
  };
  // A plane {a, b, c, d} holds the points with ax + by + cz + d = 0, so x = 5 is {1, 0, 0, -5}.
  // From (0, 0, 0) towards (1, 1, 1) the factor is 5 / 1, which gives (5, 5, 5): it may lie
  // outside 0..1.
  const Case cases[] = {
      {"down onto the ground", {0, 1, 0, 0}, {1, 2, 3}, {1, 1, 3}, true, {1, 0, 3}},
      {"beyond the second point", {0, 1, 0, 0}, {0, 10, 0}, {1, 9, 0}, true, {10, 0, 0}},
      {"the plane x = 5", {1, 0, 0, -5}, {0, 0, 0}, {1, 1, 1}, true, {5, 5, 5}},
      {"a slanted plane", {1, 1, 0, -2}, {0, 0, 7}, {2, 2, 7}, true, {1, 1, 7}},
      {"behind the first point", {0, 1, 0, -3}, {4, 1, 0}, {4, 0, 0}, true, {4, 3, 0}},
      {"parallel above the ground", {0, 1, 0, 0}, {0, 1, 0}, {5, 1, 3}, false, {}},
      {"lying in the plane", {0, 1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false, {}},
      {"one point twice", {0, 1, 0, 0}, {2, 2, 2}, {2, 2, 2}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The -9 values show that a refused line leaves the output as it was.
    D3DXVECTOR3 out{-9, -9, -9};
    D3DXVECTOR3* result = D3DXPlaneIntersectLine(&out, &c.plane, &c.v1, &c.v2);
    if (!c.meets) {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(out.x, -9);
      EXPECT_EQ(out.y, -9);
      EXPECT_EQ(out.z, -9);
      continue;
    }
    ASSERT_EQ(result, &out);
    EXPECT_NEAR(out.x, c.point.x, 1e-5f);
    EXPECT_NEAR(out.y, c.point.y, 1e-5f);
    EXPECT_NEAR(out.z, c.point.z, 1e-5f);
  }
}

}  // namespace
