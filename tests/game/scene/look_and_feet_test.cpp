// The head's look at a target and the feet's tracking.
#include <cmath>

#include <gtest/gtest.h>

#include "game/scene/player/foot_tracker.h"
#include "game/scene/player/look_control.h"

namespace {

TEST(LookControlTest, WeightFollowsWhetherTheTargetIsInReach) {
  const Vec3 head{0, 170, 0};
  const struct {
    const char* name;
    Vec3 target;
    float heading;
    float afterTenth, afterHalf;
  } cases[] = {
      {"too near", {0, 170, 400}, 0, 0, 0},
      {"ahead", {0, 170, 600}, 0, 0.3f, 1},
      {"too far", {0, 170, 8100}, 0, 0, 0},
      {"behind", {0, 170, -2000}, 0, 0, 0},
      {"to the side, within 100 degrees", {2000, 170, -300}, 0, 0.3f, 1},
      {"ahead after turning", {0, 170, -2000}, 180, 0.3f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LookControl look;
    look.setTarget(c.target);
    look.update(head, c.heading, 0.1f);
    EXPECT_EQ(look.weight(), 0);  // not enabled
    look.enable(true);
    look.update(head, c.heading, 0.1f);
    EXPECT_NEAR(look.weight(), c.afterTenth, 1e-5f);
    for (int i = 0; i < 4; ++i) look.update(head, c.heading, 0.1f);
    EXPECT_NEAR(look.weight(), c.afterHalf, 1e-5f);
  }
  // Losing the target lets the weight fall at the same pace.
  LookControl look;
  look.enable(true);
  look.setTarget({0, 170, 600});
  for (int i = 0; i < 5; ++i) look.update(head, 0, 0.1f);
  look.setTarget({0, 170, 400});
  look.update(head, 0, 0.1f);
  EXPECT_NEAR(look.weight(), 0.7f, 1e-5f);
  look.enable(false);
  look.update(head, 0, 0.1f);
  EXPECT_EQ(look.weight(), 0);
}

TEST(FootTrackerTest, DownUntilFourSamplesThenByHeight) {
  FootTracker feet;
  feet.reset();
  Vec3 d;
  for (int n = 0; n < 3; ++n) {
    feet.track({0, 40, float(n) * 10}, {0, 40, 0}, {0, 0, 1}, {0, 0, 1}, 0.02f);
    EXPECT_TRUE(feet.footDown(1));
    EXPECT_TRUE(feet.footDown(0));
    EXPECT_EQ(feet.footSpeed(1), 0);
    EXPECT_FALSE(feet.footDirection(1, &d));
  }
  // The fourth sample: the right foot moved 10 cm in each of three 0.02 s
  // steps (5 m/s), both above the height threshold.
  feet.track({0, 40, 30}, {0, 40, 0}, {0, 0, 1}, {0, 0, 1}, 0.02f);
  EXPECT_FALSE(feet.footDown(1));
  EXPECT_FALSE(feet.footDown(0));
  EXPECT_NEAR(feet.footSpeed(1), 5, 1e-4f);
  EXPECT_EQ(feet.footSpeed(0), 0);
  ASSERT_TRUE(feet.footDirection(1, &d));
  EXPECT_NEAR(d.z, 1, 1e-6f);
  // The left foot comes down to the threshold.
  feet.track({0, 40, 40}, {0, 15, 0}, {0, 0, 1}, {1, 0, 0}, 0.02f);
  EXPECT_TRUE(feet.footDown(0));
  EXPECT_FALSE(feet.footDown(1));
  EXPECT_NEAR(feet.footAngle(0), 90, 1e-4f);
  // Steps of no length do not divide by zero.
  for (int n = 0; n < 4; ++n) feet.track({0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, 0);
  EXPECT_TRUE(std::isfinite(feet.footSpeed(1)));
  feet.setThresholds(2, -1);
  feet.track({0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, 0.02f);
  EXPECT_FALSE(feet.footDown(1));
  feet.reset();
  EXPECT_TRUE(feet.footDown(1));
  EXPECT_EQ(feet.sampleCount(), 0);
}

}  // namespace
