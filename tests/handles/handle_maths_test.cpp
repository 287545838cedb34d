// The handles' free helpers: merged spheres, look-at matrices and the
// half-angle tangent of the view camera.
#include <cmath>

#include "handles/handle_utils.h"
#include "handles/view_camera.h"
#include "tests/handles/view/view_fixture.h"

namespace {

// Each case compares centre and radius with hand-worked values. Take the last one: radii 2 and 1
// with centres 3 apart on y span from -2 to 4, so the merged sphere has radius (2 + 3 + 1) / 2 = 3
// and its centre at y = 1.
TEST(MergeSpheres, ContainedSpheresGiveTheOuterOneAndOthersTheEnclosingSphere) {
  struct Case {
    const char* what;
    BoundingSphere a, b, want;
  } cases[] = {
      {"b inside a", {{0, 0, 0}, 5}, {{1, 1, 0}, 1}, {{0, 0, 0}, 5}},
      {"a inside b", {{1, 0, 0}, 1}, {{0, 0, 0}, 4}, {{0, 0, 0}, 4}},
      {"equal spheres", {{2, 2, 2}, 1}, {{2, 2, 2}, 1}, {{2, 2, 2}, 1}},
      {"touching from inside", {{0, 0, 0}, 3}, {{2, 0, 0}, 1}, {{0, 0, 0}, 3}},
      {"apart on x", {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}},
      {"overlapping, unequal", {{0, 0, 0}, 2}, {{0, 3, 0}, 1}, {{0, 1, 0}, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoundingSphere out{};
    MergeSpheres(&out, &c.a, &c.b);
    EXPECT_NEAR(out.centre.x, c.want.centre.x, 1e-5f);
    EXPECT_NEAR(out.centre.y, c.want.centre.y, 1e-5f);
    EXPECT_NEAR(out.centre.z, c.want.centre.z, 1e-5f);
    EXPECT_NEAR(out.radius, c.want.radius, 1e-5f);
    // In place: the result may be one of the inputs.
    BoundingSphere a = c.a;
    // If the centre were stored before the distance is measured, the last case would see 2 between
    // the centres instead of 3 and give a radius of 2.5.
    MergeSpheres(&a, &a, &c.b);
    EXPECT_NEAR(a.radius, c.want.radius, 1e-5f);
  }
}

// The argument is the full angle in degrees, halved before the tangent: 90 gives tan 45 = 1. Zero
// has to come out exactly.
TEST(TanHalfAngle, SixtyDegreesIsTanThirty) {
  EXPECT_NEAR(TanHalfAngle(60.0f), 0.57735f, 1e-5f);
  EXPECT_NEAR(TanHalfAngle(90.0f), 1.0f, 1e-5f);
  EXPECT_EQ(TanHalfAngle(0.0f), 0.0f);
}

TEST_F(ViewEngineTest, LookAtMatrixIsAnOrthonormalTurnTowardsTheTarget) {
  struct Case {
    Vec3 eye, up, target;
  } cases[] = {
      {{0, 0, 0}, {0, 1, 0}, {0, 0, 5}}, {{1, 2, -4}, {0, 1, 0}, {0, 0.5f, 0}}, {{3, 3, 3}, {0, 0, 1}, {-1, 0, 2}}};
  for (const Case& c : cases) {
    Matrix m{};
    // Filled with nines so that the zero checks on pos below prove the helper writes it.
    m.pos = Vec3{9, 9, 9};
    BuildLookAtMatrix(&m, &c.eye, &c.up, &c.target);
    const Vec3 d = c.target - c.eye;
    const float length = std::sqrt(DotVec3(d, d));
    // With at of unit length, the product reaches the full distance only when at is parallel to d
    // and points the same way; in the first case that is 5.
    EXPECT_NEAR(DotVec3(m.at, d), length, 1e-4f) << "at points at the target";
    EXPECT_NEAR(DotVec3(m.right, m.right), 1, 1e-5f);
    EXPECT_NEAR(DotVec3(m.up, m.up), 1, 1e-5f);
    EXPECT_NEAR(DotVec3(m.right, m.at), 0, 1e-5f);
    EXPECT_NEAR(DotVec3(m.up, m.at), 0, 1e-5f);
    EXPECT_NEAR(DotVec3(m.right, m.up), 0, 1e-5f);
    EXPECT_GT(DotVec3(m.up, c.up), 0) << "up stays on the side of the given up";
    EXPECT_EQ(m.pos.x, 0);
    EXPECT_EQ(m.pos.y, 0);
    EXPECT_EQ(m.pos.z, 0) << "the eye is not the position";
  }
}

}  // namespace
