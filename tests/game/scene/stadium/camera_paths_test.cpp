// The camera paths of the intro: smooth ones through the engine's eased
// spline evaluation, linear ones between their first two control points.
#include "game/scene/stadium/camera_paths.h"

#include <gtest/gtest.h>

#include <cmath>

#include "venue_fixture.h"

namespace {

using namespace stadium_test;

class CameraPathsTest : public StadiumTest {
 protected:
  void SetUp() override {
    StadiumTest::SetUp();
    if (HasFatalFailure()) return;
    scratch.write("stadium\\camsweep.spl",
                  SplineBytes("camsweep", {{0, 100, 0}, {400, 100, 0}, {800, 300, 0}, {1200, 100, 0}}));
    scratch.write("stadium\\camone.spl", SplineBytes("camone", {{5, 6, 7}}, chunkwriter::kSplineClosed));
  }
};

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(CameraPathsTest, SmoothAndLinearPathsAtTheStartMiddleAndEnd) {
  CameraSplinePath smooth, linear;
  ASSERT_EQ(smooth.load(scratch, "sweep"), 0);
  ASSERT_EQ(linear.load(scratch, "sweep"), 0);
  linear.mode = CameraSplinePath::kLinear;
  Vec3 point{}, direction{};
  // the smooth path passes through its ends and is the engine's eased evaluation
  ASSERT_EQ(smooth.evaluate(0, &point, &direction), &point);
  ExpectNear(point, {0, 100, 0});
  EXPECT_NEAR(std::sqrt(DotVec3(direction, direction)), 1, 1e-3);
  smooth.evaluate(1, &point, nullptr);
  ExpectNear(point, {1200, 100, 0});
  Vec3 engine{}, engineDirection{};
  EvaluateSpline(smooth.spline(), kSplineEased, 0.5f, &engine, &engineDirection);
  smooth.evaluate(0.5f, &point, &direction);
  ExpectNear(point, engine);
  ExpectNear(direction, engineDirection);
  EXPECT_GT(point.x, 400);
  EXPECT_LT(point.x, 800);
  // t beyond the ends is held at them
  smooth.evaluate(3.0f, &point, nullptr);
  ExpectNear(point, {1200, 100, 0});

  // linear: between the first two control points only
  linear.evaluate(0, &point, &direction);
  ExpectNear(point, {0, 100, 0});
  ExpectNear(direction, {1, 0, 0});
  linear.evaluate(0.5f, &point, nullptr);
  ExpectNear(point, {200, 100, 0});
  EXPECT_EQ(linear.evaluate(1, nullptr, &direction), &direction);
  linear.evaluate(-2, &point, nullptr);
  ExpectNear(point, {0, 100, 0});
  linear.evaluate(1, &point, nullptr);
  ExpectNear(point, {400, 100, 0});
}

TEST_F(CameraPathsTest, EmptyAndOnePointPathsGiveNothing) {
  CameraSplinePath missing, one;
  Vec3 point{}, direction{};
  EXPECT_EQ(missing.load(scratch, "nowhere"), -1);
  EXPECT_FALSE(missing.isLoaded());
  EXPECT_EQ(missing.evaluate(0.5f, &point, &direction), nullptr);
  ASSERT_EQ(one.load(scratch, "one"), 0);
  EXPECT_EQ(one.load(scratch, "one"), -1) << "already holds a path";
  one.mode = CameraSplinePath::kLinear;
  // a closed spline of one point has no second control point to run to
  EXPECT_EQ(one.evaluate(0.5f, &point, &direction), nullptr);
  one.mode = CameraSplinePath::kSmooth;
  ASSERT_NE(one.evaluate(0.5f, &point, nullptr), nullptr);
  ExpectNear(point, {5, 6, 7}, 0.01f);
  // beyond the data path's length: a file that cannot be found
  CameraSplinePath far;
  EXPECT_EQ(far.load(scratch, std::string(300, 'x').c_str()), -1);
}

}  // namespace
