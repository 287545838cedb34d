// The robot on its own: its drive from turn to stop, the wait before a throw,
// the throw through the toss request, the drive home, its sounds, and an
// update of no time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/sim/controller_context.h"
#include "game/sim/training/training_robot.h"
#include "tests/game/sim/training/training_fixture.h"

namespace {

struct Robot : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(engine.ok());
    ASSERT_TRUE(audio.ok);
    ball.body.active = 0;
  }
  void init(int stay, Vec3 at = {-1800, 0, -800}) { robot.init(nullptr, nullptr, nullptr, at, &audio.facade, stay); }
  // Updates until the state changes or the time runs out; the states seen.
  std::vector<int> run(float seconds, float dt = 0.02f) {
    std::vector<int> states{robot.state()};
    for (float t = 0; t < seconds; t += dt) {
      robot.update(dt, &context, &ball.body);
      if (robot.state() != states.back()) states.push_back(robot.state());
      if (context.tossPending) {
        ++tosses;
        context.tossPending = 0;
      }
      fired += robot.takeFired();
    }
    return states;
  }

  test_support::StartedGameEngine engine;
  EventLog log;
  training_test::RecordedAudio audio{&log};
  TrainingRobot robot;
  ControllerContext context;
  TestBall ball;
  int tosses = 0, fired = 0;
};

TEST_F(Robot, AMoveToItsOwnPlaceLeavesItIdleAndAShortMoveBrakesAtOnce) {
  init(1);
  robot.moveTo({-1800, 0, -800});
  EXPECT_EQ(robot.state(), TrainingRobot::kIdle);
  robot.moveTo({-1700, 0, -800});
  EXPECT_EQ(robot.state(), TrainingRobot::kTurning);
  EXPECT_FLOAT_EQ(robot.targetHeading(), 90);
  // The turn ends in accelerating, and inside the brake distance that very
  // update brakes: from a standstill it stops where it stands.
  const std::vector<int> states = run(3);
  const std::vector<int> expected = {1, 4, 5, 0};
  EXPECT_EQ(states, expected);
  EXPECT_FLOAT_EQ(robot.position().x, -1800);
  // A long one cruises.
  robot.moveTo({-200, 0, 0});
  const std::vector<int> longer = run(4);
  const std::vector<int> cruising = {1, 2, 3, 4, 5, 0};
  EXPECT_EQ(longer, cruising);
  EXPECT_NEAR(robot.position().x, -200, 250);
  EXPECT_EQ(Count(log, "loop 0x92"), 1) << "the motor loop runs while it moves";
}

TEST_F(Robot, AfterStoppingItWaitsASecondEvenWithAShortFireDelay) {
  init(1);
  robot.setFireDelay(0.2f);
  robot.moveTo({-1000, 0, -800});
  // Straight ahead along +x: the turret need not turn.
  robot.fireAt({1100, 100, -800});
  run(0.04f);
  float stoppedAt = -1, firedAt = -1;
  for (float t = 0; t < 6 && firedAt < 0; t += 0.02f) {
    const int before = robot.state();
    robot.update(0.02f, &context, &ball.body);
    if (before == TrainingRobot::kStopped) stoppedAt = t;
    EXPECT_FALSE(context.tossPending && robot.state() != TrainingRobot::kIdle) << "no throw while driving";
    if (robot.takeFired()) firedAt = t;
  }
  ASSERT_GE(stoppedAt, 0);
  ASSERT_GE(firedAt, 0);
  EXPECT_NEAR(firedAt - stoppedAt, 1.02f, 0.021f);
  EXPECT_TRUE(context.tossPending);
  EXPECT_FLOAT_EQ(context.elevation, 28);
  EXPECT_FLOAT_EQ(context.hitPoint[1], 30);
  EXPECT_EQ(ball.body.active, 1);
}

TEST_F(Robot, WithTheStayFlagItThrowsWhereItStandsAndWithoutItDrivesHome) {
  for (int stay : {1, 0}) {
    log.clear();
    tosses = fired = 0;
    init(stay, {-700, 0, 0});
    robot.fireAt({1100, 100, 300});
    EXPECT_TRUE(robot.isHolding());
    robot.update(0.02f, &context, &ball.body);
    EXPECT_NEAR(ball.body.position().y, 0.8, 1e-9) << "the held ball rides on the robot";
    run(8);
    EXPECT_EQ(tosses, 1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(Count(log, "sound 0x91"), 1) << "one firing sound per shot";
    EXPECT_FALSE(robot.isHolding());
    if (stay) {
      EXPECT_NEAR(robot.position().x, -700, 1e-3);
      EXPECT_EQ(robot.state(), TrainingRobot::kIdle);
      EXPECT_NE(robot.turretYaw(), 0);
    } else {
      // It drove home (its own place) and turned its turret back.
      EXPECT_NEAR(robot.position().x, -700, 1e-3);
      EXPECT_FLOAT_EQ(robot.turretYaw(), 0);
    }
    EXPECT_EQ(robot.takeFired(), 0);
  }
  // Without the stay flag from a place away from home.
  init(0, {-700, 0, 0});
  robot.moveTo({-1200, 0, 400});
  run(3);
  robot.fireAt({1100, 100, 0});
  run(4);
  EXPECT_EQ(robot.state(), TrainingRobot::kIdle);
  EXPECT_NEAR(robot.position().x, -700, 60);
  EXPECT_NEAR(robot.position().z, 0, 60);
}

TEST_F(Robot, ATargetStraightOverItOrAHardDriveLeavesNoNaN) {
  init(1, {-700, 0, 0});
  // Over its own place: no direction to turn to; it still throws.
  robot.fireAt({-700, 300, 0});
  run(2);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(std::isfinite(robot.turretYaw()));
  // Full speed across the court and back: the suspension's sway stays a number.
  for (Vec3 to : {Vec3{-2400, 0, 800}, Vec3{-200, 0, -800}, Vec3{-2400, 0, -800}}) {
    robot.moveTo(to);
    for (int i = 0; i < 200; ++i) {
      robot.update(0.04f, &context, &ball.body);
      ASSERT_TRUE(std::isfinite(robot.swayPitch()) && std::isfinite(robot.swayRoll()) &&
                  std::isfinite(robot.steering()));
    }
  }
  robot.fireAt({1100, 100, 500});
  run(6);
  EXPECT_EQ(fired, 2);
}

TEST_F(Robot, AnUpdateOfNoTimeChangesNothing) {
  init(0);
  robot.moveTo({-1000, 0, 0});
  robot.fireAt({1100, 100, 0});
  run(0.3f);
  const Vec3 p = robot.position();
  const float heading = robot.heading(), speed = robot.speed(), timer = robot.fireTimer(), yaw = robot.turretYaw();
  const int state = robot.state();
  const std::size_t sounds = log.size();
  robot.update(0, &context, &ball.body);
  EXPECT_EQ(robot.position().x, p.x);
  EXPECT_EQ(robot.position().z, p.z);
  EXPECT_EQ(robot.heading(), heading);
  EXPECT_EQ(robot.speed(), speed);
  EXPECT_EQ(robot.fireTimer(), timer);
  EXPECT_EQ(robot.turretYaw(), yaw);
  EXPECT_EQ(robot.state(), state);
  EXPECT_EQ(log.size(), sounds);
}

}  // namespace
