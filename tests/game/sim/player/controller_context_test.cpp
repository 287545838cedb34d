// The controller context: its defaults when unbound, the requests, and the
// ball prediction it hands the shot release.
#include "game/sim/controller_context.h"

#include <gtest/gtest.h>

#include "game/sim/physics/ball_body.h"

namespace {

// The getters are gathered in a table so that one loop checks them and a failure prints the
// getter's name. The defaults are not all zero: difficulty and mayHit give 1, server gives -1.
TEST(ControllerContext, UnboundGettersGiveTheirDefaults) {
  ControllerContext c;
  struct Case {
    const char* name;
    int got, want;
  } cases[] = {
      {"isDoubles", c.isDoubles(), 0},     {"difficulty", c.difficulty(), 1},
      {"rallyLive", c.rallyLive(), 0},     {"ballTouched", c.ballTouched(), 0},
      {"serveStruck", c.serveStruck(), 0}, {"mayHit", c.mayHit(), 1},
      {"server", c.server(), -1},          {"shotCount", c.shotCount(), 0},
      {"ballClaimed", c.ballClaimed(), 0}, {"kind", c.kind, 1},
  };
  for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.name;
  EXPECT_EQ(c.partnerPosition(), nullptr);
  EXPECT_EQ(c.opponentPosition(0), nullptr);
  // The setter returns the value passed even with no variable bound to receive it, so its result
  // does not tell whether the claim was kept.
  EXPECT_EQ(c.setBallClaimed(1), 1);
  EXPECT_EQ(c.ballClaimed(), 0) << "nothing stored";

  float opponents[2][3] = {};
  c.opponentPositionValue[0] = opponents[0];
  c.opponentPositionValue[1] = opponents[1];
  // The getter hands back the bound pointer itself, so callers see the live position. Indices
  // other than 0 and 1 give null.
  EXPECT_EQ(c.opponentPosition(1), opponents[1]);
  EXPECT_EQ(c.opponentPosition(2), nullptr);
  EXPECT_EQ(c.opponentPosition(-1), nullptr);
  int claim = 0;
  c.ballClaimedValue = &claim;
  EXPECT_EQ(c.setBallClaimed(1), 1);
  EXPECT_EQ(claim, 1);
}

TEST(ControllerContext, DifficultyOutsideTheRulesIsClampedWhereRead) {
  ControllerContext c;
  for (auto [stored, read] : {std::pair{-3, 0}, {0, 0}, {2, 2}, {7, 2}}) {
    // Bound anew on each pass, because the loop variable lives for one iteration only. Values are
    // held to 0 to 2, so -3 reads as 0 and 7 as 2.
    c.difficultyValue = &stored;
    EXPECT_EQ(c.difficulty(), read) << stored;
  }
}

TEST(ControllerContext, ASecondShotRequestOverwritesTheFirstAndATossClearsTwoSpins) {
  ControllerContext c;
  const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, t[3] = {7, 8, 9};
  c.requestShot(a, b, 10, 0.8f, 0.2f, 0.05f, t, 2);
  // The arrays change places from the first call, so each field shows which request it came from:
  // hitPoint[0] must be b's 4, target[2] a's 3.
  c.requestShot(b, a, 12, -0.5f, 0.1f, 0, a, 3);
  EXPECT_EQ(c.shotPending, 1);
  EXPECT_EQ(c.hitPoint[0], 4);
  EXPECT_EQ(c.target[2], 3);
  EXPECT_EQ(c.elevation, 12);
  EXPECT_EQ(c.spinA, -0.5f);
  EXPECT_EQ(c.launchPoint[1], 2);
  EXPECT_EQ(c.kind, 3);
  c.requestToss(a, b, 88, 0);
  EXPECT_EQ(c.tossPending, 1);
  EXPECT_EQ(c.spinA, 0);
  EXPECT_EQ(c.spinB, 0);
  c.postValue(64);
  EXPECT_EQ(c.valuePending, 1);
  EXPECT_EQ(c.value, 64);
}

TEST(ControllerContext, PredictionIsTheBallsOwnInCentimetresAndLeavesTheBallAlone) {
  ControllerContext c;
  // Without a match ball the prediction comes back cleared.
  c.prediction[5] = {1, 2, 3};
  const Vec3* none = c.predictBall();
  EXPECT_EQ(none[5].x, 0);

  BallBody ball;
  ASSERT_EQ(ball.setup(static_cast<StadiumCollision*>(nullptr), nullptr, {0, 0, 0}), 0);
  ball.flight.setMass(0.134);
  ball.flight.drag = 3.0;
  ball.flight.restitution = 0.936;
  ball.flight.gravity = -18.08;
  ball.place({-11, 1.2f, 1}, {30, 6, -1}, 0.5, 0.2);
  c.matchBall = &ball;
  Vec3 own[128];
  // The ball's own prediction is the reference. The context must return the same 128 points times
  // 100, so an x of -11 m becomes -1100 cm.
  ball.predict(2.0, own, 128, false);
  const Vec3* p = c.predictBall();
  for (int k = 0; k < 128; ++k) {
    EXPECT_FLOAT_EQ(p[k].x, own[k].x * 100) << k;
    EXPECT_FLOAT_EQ(p[k].y, own[k].y * 100) << k;
    EXPECT_FLOAT_EQ(p[k].z, own[k].z * 100) << k;
  }
  // Both predictions have run by now, so the placed position and velocity must have survived each
  // of them.
  EXPECT_EQ(ball.flight.position, Vec3d(-11, 1.2f, 1));
  EXPECT_EQ(ball.flight.velocity, Vec3d(30, 6, -1));
}

}  // namespace
