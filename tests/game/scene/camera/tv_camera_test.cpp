// The TV camera's rules without a device: the target slots and the dead
// zone, the search for the trial position, the spring, the near clip and the
// framing of the rallies a match shows.
#include "game/scene/camera/tv_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/scene/camera/look_at_basis.h"
#include "game/scene/camera/matrix4d.h"
#include "handles/engine_handles.h"
#include "tests/support/engine_fixture.h"

namespace {

TEST(LookAtBasis, GivesAnOrthonormalBasisAndZeroForADegenerateView) {
  LookAtBasis b;
  Vec3d r, u, a;
  b.lookAt(&r, &u, &a);  // the defaults: along +z
  EXPECT_EQ(r, Vec3d(1, 0, 0));
  EXPECT_EQ(u, Vec3d(0, 1, 0));
  EXPECT_EQ(a, Vec3d(0, 0, 1));
  b.setEye({3200, 1025, 0});
  b.setTarget({20, -75, 0});
  b.lookAt(&r, &u, &a);
  EXPECT_NEAR(DotVec3d(r, u), 0, 1e-12);
  EXPECT_NEAR(DotVec3d(r, a), 0, 1e-12);
  EXPECT_NEAR(DotVec3d(u, a), 0, 1e-12);
  for (const Vec3d& v : {r, u, a}) EXPECT_NEAR(LengthVec3d(v), 1, 1e-12);
  EXPECT_NEAR(r.y, 0, 1e-12);
  EXPECT_GT(u.y, 0);
  // eye on the target: every vector zero, nothing divided by zero
  b.setTarget({3200, 1025, 0});
  b.lookAt(&r, &u, &a);
  EXPECT_EQ(a, Vec3d());
  EXPECT_EQ(r, Vec3d());
  EXPECT_EQ(u, Vec3d());
}

TEST(Matrix4d, InvertsWithPivotingAndRefusesASingularMatrix) {
  Matrix4d m;  // a zero on the diagonal needs a row swap
  m.m[0][0] = 0;
  m.m[0][1] = 2;
  m.m[1][0] = 3;
  m.m[1][1] = 1;
  m.m[3][0] = 5;
  m.m[3][2] = -7;
  Matrix4d inv;
  ASSERT_TRUE(InvertMatrix4d(m, &inv));
  const Matrix4d id = MultiplyMatrix4d(m, inv);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(id.m[i][j], i == j ? 1 : 0, 1e-12) << i << j;
  Matrix4d singular;
  singular.m[2][2] = 0;
  Matrix4d untouched;
  untouched.m[0][1] = 9;
  EXPECT_FALSE(InvertMatrix4d(singular, &untouched));
  EXPECT_EQ(untouched.m[0][1], 9);
}

TEST(TvCamera, StartsAtItsStandAndAPlayModesPositionMovesOnlyTheBase) {
  TvCamera tv;
  EXPECT_EQ(tv.currentPosition(), Vec3d(3200, 1000, 0));
  tv.setPosition({-3200, 1025, 0});
  EXPECT_EQ(tv.basePosition().x, -3200);
  EXPECT_EQ(tv.currentPosition(), Vec3d(3200, 1000, 0));
}

TEST(TvCamera, WithoutTargetsTheSearchRunsAllHundredPasses) {
  TvCamera tv;
  tv.update(0.02f, nullptr, 0);
  EXPECT_EQ(tv.searchPasses(), 100);
  EXPECT_EQ(tv.forwardSteps(), 100);
  EXPECT_EQ(tv.sideSteps(), 0);
  // 99 forward steps of 53 from the base
  const Vec3d base(3200, 1000, 0);
  EXPECT_NEAR(LengthVec3d(SubVec3d(tv.trialPosition(), base)), 99 * 53.0, 1e-6);
  EXPECT_EQ(tv.currentPosition(), tv.trialPosition());
}

TEST(TvCamera, TargetCountRefusesMoreThanFiveAndClearsOnlyNewSteadySlots) {
  TvCamera tv;
  ASSERT_EQ(tv.setTargetCount(2), 0);
  ASSERT_EQ(tv.setTarget({100, 0, 100}, 0, 0), 0);
  ASSERT_EQ(tv.setTarget({200, 0, 200}, 1, 0), 0);
  EXPECT_EQ(tv.setTargetCount(6), -1);
  EXPECT_EQ(tv.setTargetCount(-1), -1);
  EXPECT_EQ(tv.targetCount(), 2);
  // shrink and grow again: slot 0 keeps its steady position, slot 1 is new again
  ASSERT_EQ(tv.setTargetCount(1), 0);
  ASSERT_EQ(tv.setTargetCount(3), 0);
  EXPECT_EQ(tv.steadyTarget(0).x, 100);
  EXPECT_EQ(tv.steadyTarget(1).x, 0);
  EXPECT_EQ(tv.steadyTarget(2).x, 0);
  EXPECT_EQ(tv.setTarget({1, 0, 0}, 3, 0), -1);
  EXPECT_EQ(tv.setTarget({1, 0, 0}, -1, 0), -1);
}

TEST(TvCamera, SteadyTargetsFollowOnlyBeyondTheDeadZone) {
  struct Case {
    float move;
    bool jumps;
  };
  for (const Case& c : {Case{10, false}, Case{25, false}, Case{25.01f, true}, Case{300, true}}) {
    TvCamera tv;
    ASSERT_EQ(tv.setTargetCount(1), 0);
    ASSERT_EQ(tv.setTarget({500, 0, 100}, 0, 0), 0);  // beyond the dead zone of (0, 0, 0)
    ASSERT_EQ(tv.setTarget({500, 0, 100 + c.move}, 0, 0), 0);
    EXPECT_EQ(tv.rawTarget(0).z, 100 + c.move);
    EXPECT_EQ(tv.steadyTarget(0).z, c.jumps ? 100 + c.move : 100) << c.move;
  }
}

TEST(TvCamera, NearRadiusTakesOnlyPositiveValuesAndTestsSpheresAroundTheCamera) {
  TvCamera tv;
  EXPECT_EQ(tv.setNearRadius(0), -1);
  EXPECT_EQ(tv.setNearRadius(-5), -1);
  EXPECT_EQ(tv.nearRadius(), 100);
  EXPECT_EQ(tv.setNearRadius(1000), 0);
  EXPECT_EQ(tv.nearRadius(), 1000);
  EXPECT_TRUE(tv.overlapsNearRadius({{3200, 1000, 1500}, 600}));
  EXPECT_FALSE(tv.overlapsNearRadius({{3200, 1000, 1700}, 600}));
}

// Every target far outside the frame on the vertical: the search backs off
// but never beyond fifteen steps.
TEST(TvCamera, ForwardStepsNeverGoBelowTheLimit) {
  TvCamera tv;
  ASSERT_EQ(tv.setTargetCount(2), 0);
  ASSERT_EQ(tv.setTarget({3000, 5000, 0}, 0, 0), 0);
  ASSERT_EQ(tv.setTarget({3000, -5000, 0}, 1, 0), 0);
  tv.update(0.02f, nullptr, 0);
  EXPECT_EQ(tv.forwardSteps(), TvCamera::kMinForwardSteps);
}

// A player off one side of the frame is brought in by side steps towards
// him: along the right vector (which points to the screen's left) for one
// off the left, against it for one off the right. Without forward steps the
// side steps alone do it.
TEST(TvCamera, APlayerOffEitherSideIsFramedBySideStepsTowardsHim) {
  struct Case {
    const char* what;
    std::vector<Vec3> targets;
    int side;  // the sign of the side steps
  } cases[] = {
      {"off the left", {{1176, 0, 1200}}, 1},
      {"off the right", {{1176, 0, -1200}}, -1},
      {"the near player off the left", {{-1176, 0, 0}, {1400, 0, 1000}}, 1},
      {"the near player off the right", {{-1176, 0, 0}, {1400, 0, -1000}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TvCamera tv;
    tv.setAimX(20);
    tv.setPosition({3200, 1025, 0});
    tv.setForwardStep(0);
    ASSERT_EQ(tv.setTargetCount(std::int32_t(c.targets.size())), 0);
    for (std::size_t i = 0; i < c.targets.size(); ++i) ASSERT_EQ(tv.setTarget(c.targets[i], std::int32_t(i), 0), 0);
    tv.update(0.02f, nullptr, 0);
    EXPECT_EQ(tv.sideSteps() > 0 ? 1 : tv.sideSteps() < 0 ? -1 : 0, c.side) << tv.sideSteps();
    EXPECT_LE(std::abs(tv.sideSteps()), 5);
    for (std::size_t i = 0; i < c.targets.size(); ++i) {
      EXPECT_GE(tv.projectedTarget(int(i)).x, 100) << i;
      EXPECT_LE(tv.projectedTarget(int(i)).x, 540) << i;
    }
  }
}

TEST(TvCamera, WithoutSmoothingTheCameraLandsOnTheTrialPosition) {
  TvCamera tv;
  ASSERT_EQ(tv.setTargetCount(2), 0);
  ASSERT_EQ(tv.setTarget({-1176, 0, 0}, 0, 0), 0);
  ASSERT_EQ(tv.setTarget({1176, 0, 0}, 1, 0), 0);
  tv.update(0.02f, nullptr, 1);  // some velocity first
  ASSERT_NE(tv.velocity(), Vec3d());
  tv.update(0.02f, nullptr, 0);
  EXPECT_EQ(tv.currentPosition(), tv.trialPosition());
  EXPECT_EQ(tv.velocity(), Vec3d());
}

TEST(TvCamera, TheSpringReplacesTheVelocityNearTheTrialPositionAndAcceleratesFarFromIt) {
  // the camera lands on a singles rally, then its stand moves by `shift`
  struct Case {
    float shift;
    const char* expect;  // "stop", "replace" or "accelerate"
  };
  for (const Case& c : {Case{0.05f, "stop"}, Case{4, "replace"}, Case{300, "accelerate"}}) {
    SCOPED_TRACE(c.shift);
    TvCamera tv;
    tv.setPosition({3200, 1025, 0});
    ASSERT_EQ(tv.setTargetCount(2), 0);
    ASSERT_EQ(tv.setTarget({-1176, 0, 0}, 0, 0), 0);
    ASSERT_EQ(tv.setTarget({1176, 0, 0}, 1, 0), 0);
    tv.update(0.02f, nullptr, 0);
    tv.setPosition({3200, 1025, c.shift});
    const Vec3d before = tv.currentPosition();
    tv.update(0.02f, nullptr, 1);
    const Vec3d offset = tv.offset();
    const double dt = 0.02f;
    if (std::string(c.expect) == "stop") {
      ASSERT_LT(LengthVec3d(offset), 0.1);
      EXPECT_EQ(tv.velocity(), Vec3d());
      EXPECT_EQ(tv.currentPosition(), before);
    } else if (std::string(c.expect) == "replace") {
      ASSERT_LT(LengthVec3d(offset), 10);
      ASSERT_GT(LengthVec3d(offset), 0.1);
      const Vec3d v = ScaleVec3d(offset, std::pow(0.999, dt));
      EXPECT_NEAR(LengthVec3d(SubVec3d(tv.velocity(), v)), 0, 1e-9);
    } else {
      ASSERT_GT(LengthVec3d(offset), 10);
      const Vec3d v = ScaleVec3d(offset, dt * 88.8);  // from rest
      EXPECT_NEAR(LengthVec3d(SubVec3d(tv.velocity(), v)), 0, 1e-9);
    }
  }
}

// The near clip for the camera's position and targets: always a usable plane.
TEST(TvCamera, NearClipStaysPositiveAndBelowTheFarPlane) {
  struct Case {
    const char* name;
    Vec3 base;
    std::vector<Vec3> targets;
  };
  const std::vector<Case> cases = {
      {"no targets", {3200, 1025, 0}, {}},
      {"singles", {3200, 1025, 0}, {{-1176, 0, 0}, {1176, 0, 0}}},
      {"a target at the lens", {3200, 1025, 0}, {{3200, 1025, 0}, {0, 0, 0}}},
      {"camera by the net line", {100, 1025, 0}, {{-500, 0, 0}, {600, 0, 0}}},
      {"camera on the net line above a target", {0, 1025, 0}, {{0, 0, 200}, {0, 0, -200}}},
      {"doubles from the stand", {3200, 1025, 0}, {{-1176, 0, 300}, {-650, 0, -400}, {1176, 0, -300}, {650, 0, 400}}},
      {"a player wide of the view", {3200, 1025, 0}, {{1100, 0, 500}, {-1300, 0, 0}}},
  };
  test_support::StartedEngine engine;
  ASSERT_TRUE(engine.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraHandle handle;
    ASSERT_EQ(handle.create(), 0);
    ASSERT_NE(handle.setFarClip(30000), nullptr);
    TvCamera tv;
    tv.setCamera(&handle);
    tv.setPosition(c.base);
    ASSERT_EQ(tv.setTargetCount(std::int32_t(c.targets.size())), 0);
    for (std::size_t i = 0; i < c.targets.size(); ++i) ASSERT_EQ(tv.setTarget(c.targets[i], std::int32_t(i), 0), 0);
    for (int frame = 0; frame < 3; ++frame) {
      tv.update(0.02f, handle.camera(), frame == 0 ? 0 : 1);
      EXPECT_TRUE(std::isfinite(tv.nearClip()));
      EXPECT_GE(tv.nearClip(), 1);
      EXPECT_LT(tv.nearClip(), 30000);
      EXPECT_EQ(handle.camera()->nearPlane, tv.nearClip());
      // no target lies in front of the plane, the cut included
      for (const Vec3& t : c.targets) {
        const double depth = DotVec3d(SubVec3d(Vec3dFromVec3(t), tv.currentPosition()), tv.at());
        if (depth > 121) {
          EXPECT_LE(tv.nearClip(), depth - 120 + 1e-3) << frame;
        }
      }
    }
  }
}

TEST(TvCamera, NearClipIsTheNearestTargetLessAMarginWhereItFits) {
  TvCamera tv;  // at (3200, 1000, 0); the limit there is 1650
  ASSERT_EQ(tv.setTargetCount(2), 0);
  ASSERT_EQ(tv.setTarget({2000, 1000, 500}, 0, 0), 0);  // 1200 away in x-y
  ASSERT_EQ(tv.setTarget({-1000, 0, 0}, 1, 0), 0);
  tv.update(0, nullptr, 1);  // no time passes: the camera stays where it is
  ASSERT_EQ(tv.currentPosition(), Vec3d(3200, 1000, 0));
  EXPECT_DOUBLE_EQ(tv.computedNearClip(), 1080);
  // further than the limit along x: the limit over nx
  TvCamera far;
  ASSERT_EQ(far.setTargetCount(1), 0);
  ASSERT_EQ(far.setTarget({-1000, 1000, 0}, 0, 0), 0);  // 4200 away, nx = -1
  far.update(0, nullptr, 1);
  EXPECT_DOUBLE_EQ(far.computedNearClip(), 1650);
}

TEST(TvCamera, NoEffectOperationsLeaveTheViewAsItWas) {
  TvCamera a, b;
  for (TvCamera* tv : {&a, &b}) {
    ASSERT_EQ(tv->setTargetCount(2), 0);
    ASSERT_EQ(tv->setTarget({-1176, 0, 300}, 0, 0), 0);
    ASSERT_EQ(tv->setTarget({1176, 0, -300}, 1, 0), 0);
  }
  // what the play mode passes
  b.setShotStyle(0);
  b.setLookOffset(1, 2, 3);
  b.setBallTracking(1);
  EXPECT_EQ(b.setTiltBias(0), 0);
  EXPECT_EQ(b.setZoomRate(0.7f), 0);
  EXPECT_EQ(b.setFarRange(2500), 0);
  EXPECT_EQ(b.setNearRange(-1500), 0);
  b.setZoomLimit(1.4f);
  b.setViewAxis({0, 0, 1});
  b.setTargetHeight(300.0);
  b.setShake(1, 2);
  b.setBlendRate(9);
  EXPECT_EQ(b.blendRate(), 9);
  for (int i = 0; i < 5; ++i) {
    a.update(0.02f, nullptr, 1);
    b.update(0.02f, nullptr, 1);
  }
  EXPECT_EQ(a.currentPosition(), b.currentPosition());
  EXPECT_EQ(a.at(), b.at());
}

// ---- framing the rallies of a match -------------------------------------------------

struct Rally {
  const char* name;
  std::vector<Vec3> targets;
};

// Target positions as the play mode hands them: the players' positions, and
// for one player the point (-1300, 0, 0) beside it.
const std::vector<Rally>& Rallies() {
  static const std::vector<Rally> rallies = {
      {"singles at both baselines", {{-1176, 0, 0}, {1176, 0, 0}}},
      {"singles wide at the baselines", {{-1250, 0, 400}, {1250, 0, -400}}},
      {"both at the net", {{-250, 0, 100}, {250, 0, -100}}},
      {"doubles spread", {{-1176, 0, 300}, {-650, 0, -400}, {1176, 0, -300}, {650, 0, 400}}},
      {"one player", {{1100, 0, 200}, {-1300, 0, 0}}},
      {"a high lob", {{-1176, 0, 0}, {1176, 0, 0}, {0, 1200, 0}}},
  };
  return rallies;
}

TEST(TvCameraFraming, EveryTargetEndsInsideTheFrameOrTheSearchIsAtItsLimits) {
  int framed = 0;
  for (const Rally& r : Rallies()) {
    for (float base : {3200.0f, -3200.0f}) {
      SCOPED_TRACE(std::string(r.name) + (base > 0 ? " (+x stand)" : " (-x stand)"));
      TvCamera tv;
      tv.setAimX(base > 0 ? 20 : -20);
      tv.setPosition({base, 1025, 0});
      ASSERT_EQ(tv.setTargetCount(std::int32_t(r.targets.size())), 0);
      for (std::size_t i = 0; i < r.targets.size(); ++i) ASSERT_EQ(tv.setTarget(r.targets[i], std::int32_t(i), 0), 0);
      tv.update(0.02f, nullptr, 0);
      const bool atLimits = tv.forwardSteps() == TvCamera::kMinForwardSteps || tv.searchPasses() == 100;
      if (atLimits) continue;
      ++framed;
      for (std::size_t i = 0; i < r.targets.size(); ++i) {
        const Vec3d& p = tv.projectedTarget(int(i));
        EXPECT_GT(p.z, 0) << i;
        EXPECT_GE(p.x, 100) << i;
        EXPECT_LE(p.x, 540) << i;
        EXPECT_GE(p.y, 70) << i;
        EXPECT_LE(p.y, 400) << i;
      }
    }
  }
  // only the lob and the net rally's search run out; the rest settle
  EXPECT_GE(framed, 8);
}

TEST(TvCameraFraming, SmoothMovementTakesBoundedStepsAndSameTargetsGiveSamePositions) {
  for (const Rally& r : Rallies()) {
    SCOPED_TRACE(r.name);
    TvCamera a, b;
    for (TvCamera* tv : {&a, &b}) {
      tv->setAimX(20);
      tv->setPosition({3200, 1025, 0});
      ASSERT_EQ(tv->setTargetCount(std::int32_t(r.targets.size())), 0);
    }
    // the rally swings across the court over two seconds at 50 frames a second
    for (int frame = 0; frame < 100; ++frame) {
      const float sway = 300.0f * std::sin(frame * 0.06f);
      for (TvCamera* tv : {&a, &b})
        for (std::size_t i = 0; i < r.targets.size(); ++i) {
          Vec3 t = r.targets[i];
          t.z += sway;
          ASSERT_EQ(tv->setTarget(t, std::int32_t(i), 0), 0);
        }
      const Vec3d before = a.currentPosition();
      a.update(0.02f, nullptr, frame == 0 ? 0 : 1);
      b.update(0.02f, nullptr, frame == 0 ? 0 : 1);
      if (frame > 0) {
        // at most the whole offset, never an overshoot beyond twice it
        const double step = LengthVec3d(SubVec3d(a.currentPosition(), before));
        EXPECT_LE(step, 2 * LengthVec3d(a.offset()) + 1e-9) << frame;
        EXPECT_LT(step, 200) << frame;
      }
      ASSERT_EQ(a.currentPosition(), b.currentPosition()) << frame;
    }
  }
}

// Every rally from both stands and from a stand by the net line: the plane
// given is positive, finite, short of the far plane and in front of every target.
TEST(TvCameraFraming, TheNearClipIsUsableOnEveryRally) {
  test_support::StartedEngine engine;
  ASSERT_TRUE(engine.ok());
  for (const Rally& r : Rallies()) {
    for (const Vec3& stand : {Vec3{3200, 1025, 0}, Vec3{-3200, 1025, 0}, Vec3{300, 1025, 0}}) {
      SCOPED_TRACE(std::string(r.name) + " from x = " + std::to_string(int(stand.x)));
      CameraHandle handle;
      ASSERT_EQ(handle.create(), 0);
      ASSERT_NE(handle.setFarClip(30000), nullptr);
      TvCamera tv;
      tv.setCamera(&handle);
      tv.setAimX(stand.x > 0 ? 20 : -20);
      tv.setPosition(stand);
      ASSERT_EQ(tv.setTargetCount(std::int32_t(r.targets.size())), 0);
      for (std::size_t i = 0; i < r.targets.size(); ++i) ASSERT_EQ(tv.setTarget(r.targets[i], std::int32_t(i), 0), 0);
      for (int frame = 0; frame < 5; ++frame) {
        tv.update(0.02f, handle.camera(), frame == 0 ? 0 : 1);
        ASSERT_TRUE(std::isfinite(tv.nearClip())) << frame;
        EXPECT_GE(tv.nearClip(), 1) << frame;
        EXPECT_LT(tv.nearClip(), 30000) << frame;
        for (const Vec3& t : r.targets) {
          const double depth = DotVec3d(SubVec3d(Vec3dFromVec3(t), tv.currentPosition()), tv.at());
          if (depth > 121) {
            EXPECT_LE(tv.nearClip(), depth - 120 + 1e-3) << frame;
          }
        }
      }
    }
  }
}

}  // namespace
