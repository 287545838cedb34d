// The player model's animation timing: loops and their wraps, the held end,
// blends, turning in place, and clips too short to play.
#include "game/scene/player/animation_clock.h"

#include <gtest/gtest.h>

namespace {

struct ClipRun {
  float startTime, speed;
  bool loop, rootMotion;
  float length;
  int updates;
  float step;
  // Expected after the last update.
  float time;
  bool playing;
  int lastWraps;
  bool resetRoot;
};

TEST(AnimationClockTest, TimesOfLoopsEndsAndShortClips) {
  const struct {
    const char* name;
    ClipRun run;
  } cases[] = {
      {"one wrap moves the root back", {0.9f, 1, true, true, 1.0f, 1, 0.35f, 0.25f, true, 1, true}},
      {"three wraps in one update", {0.9f, 1, true, true, 1.0f, 1, 2.35f, 0.25f, true, 3, true}},
      {"wraps without root motion", {0.9f, 1, true, false, 1.0f, 1, 2.35f, 0.25f, true, 3, false}},
      {"at most ten wraps an update", {0, 1, true, false, 0.1f, 1, 5.0f, 4.0f, true, 10, false}},
      {"end held", {0, 1, false, false, 1.0f, 1, 1.5f, 1.0f - 0.0001f, false, 0, false}},
      // Each update runs from the time given at the start, not from the
      // time last set: ten steps of 0.05 from 0.2 reach 0.7.
      {"steady pace", {0.2f, 1, false, false, 2.0f, 10, 0.05f, 0.7f, true, 0, false}},
      {"half speed", {0.2f, 0.5f, false, false, 2.0f, 10, 0.05f, 0.45f, true, 0, false}},
      // A usable length of 0 or less holds the first pose.
      {"empty clip looping", {0.3f, 1, true, true, 0, 5, 0.1f, 0, true, 0, false}},
      {"empty clip", {0.3f, 1, false, false, -0.04f, 5, 0.1f, 0, false, 0, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ClipRun& r = c.run;
    AnimationClock clock;
    clock.advanceClock(3.0f);  // the model has run a while already
    clock.start(r.startTime, r.speed, r.loop, r.rootMotion, r.length);
    AnimationClock::Advance last;
    for (int i = 0; i < r.updates; ++i) {
      clock.advanceClock(r.step);
      last = clock.advance();
      ASSERT_GE(clock.animationTime(), 0.0f);
    }
    EXPECT_NEAR(clock.animationTime(), r.time, 1e-4f);
    EXPECT_EQ(clock.isPlaying(), r.playing);
    EXPECT_EQ(last.wraps, r.lastWraps);
    EXPECT_EQ(last.resetRoot, r.resetRoot);
  }
}

TEST(AnimationClockTest, BlendAtRateEightEndsAfterAnEighth) {
  AnimationClock clock;
  clock.startBlend(0, 8, 1, true, false, 2.0f);
  EXPECT_TRUE(clock.isBlending());
  EXPECT_FLOAT_EQ(clock.blendWeight(), 1);
  float weight = 1;
  for (int i = 1; i <= 5; ++i) {
    clock.advanceClock(0.025f);
    clock.advance();
    EXPECT_LT(clock.blendWeight(), weight);
    weight = clock.blendWeight();
  }
  EXPECT_NEAR(clock.blendWeight(), 0, 1e-5f);
  clock.advanceClock(0.025f);
  clock.advance();
  EXPECT_FALSE(clock.isBlending());
  EXPECT_EQ(clock.blendWeight(), 0);
  // A start without a blend ends any blend at once.
  clock.startBlend(0, 8, 1, true, false, 2.0f);
  clock.start(0, 1, true, false, 2.0f);
  EXPECT_FALSE(clock.isBlending());
  EXPECT_EQ(clock.blendWeight(), 0);
}

TEST(AnimationClockTest, TurnsInPlaceTheShortWay) {
  const struct {
    float from, target, rate, step, after;
  } cases[] = {
      {350, 10, 7.5f, 0.1f, 5},    // through 0: +20, not -340
      {10, 350, 7.5f, 0.1f, 355},  // and back
      {90, 270, 1, 0.5f, 180},     // half a turn: d = +180
      {0, 0, 10, 0.1f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    AnimationClock clock;
    clock.setFacing(c.from);
    clock.setTargetYaw(c.target);
    clock.setTurnRate(c.rate);
    clock.turn();  // not turning in place yet: nothing
    EXPECT_FLOAT_EQ(clock.facing(), c.from);
    clock.setTurnInPlace(true);
    clock.advanceClock(c.step);
    clock.turn();
    EXPECT_NEAR(clock.facing(), c.after, 1e-3f);
  }
  EXPECT_FLOAT_EQ(AnimationClock::NormaliseYaw(-30), 330);
  EXPECT_FLOAT_EQ(AnimationClock::NormaliseYaw(725), 5);
}

TEST(AnimationClockTest, SpeedChangesKeepTheTimeSoFar) {
  AnimationClock clock;
  clock.start(0, 1, false, false, 2.0f);
  clock.advanceClock(0.5f);
  clock.advance();
  clock.setSpeed(2);
  clock.advanceClock(0.1f);
  clock.advance();
  EXPECT_NEAR(clock.animationTime(), 0.7f, 1e-5f);
  EXPECT_NEAR(clock.timeSinceStart(), 0.1f, 1e-5f);
  // Not playing: the speed is left alone.
  clock.advanceClock(2.0f);
  clock.advance();
  EXPECT_FALSE(clock.isPlaying());
  EXPECT_EQ(clock.timeSinceStart(), 0);
  clock.setSpeed(5);
  EXPECT_EQ(clock.speed(), 2);
}

}  // namespace
