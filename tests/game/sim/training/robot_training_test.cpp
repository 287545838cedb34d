// The robot training on its venue: what scores at each level, the target's
// move after a hit at level 3, and whole trainings at every level, played by
// a pilot that volleys the robot's throws (onto the target where it counts)
// and by one that stands idle, on a script of variable frame times; twice
// with the same script and seed for the same event log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "game/sim/training/robot_training.h"
#include "tests/game/sim/training/training_venue.h"

namespace {

using training_test::PilotPad;
using training_test::TrainingVenue;

class RobotGame : public training_test::TrainingPackTest {
 protected:
  void SetUp() override {
    startTrainingPack();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(set.loadGroupPacked(pack, "anims1", AnimationSet::kGroupPlay), 0);
  }
  void TearDown() override {
    set.unloadGroup(AnimationSet::kGroupPlay);
    stopTrainingPack();
  }
  training_test::TrainingPack packs() { return {&pack, &set}; }
  AnimationSet set;
};

// Meets each throw before it bounces, as a good player would: it runs to
// where the ball's flight comes down to racket height on its side (the ball
// on its forehand), swings as it comes within 6 m, and aims its volley at the
// target.
struct RobotPilot {
  bool idle = false;
  void think(TrainingVenue& v) {
    PilotPad& pad = v.pad;
    pad.clear();
    if (training_test::SkipIntro(*v.mode, pad, v.clock) || idle) return;
    auto& game = static_cast<RobotTraining&>(*v.mode);
    const TennisPlayer& p = v.trainee;
    const Vec3 me = p.body.position();
    const TrainingBall& ball = game.trainingBall(game.currentBall());
    const float aimX = game.target().enabled() ? game.target().x() : -900.0f;
    const float aimZ = game.target().enabled() ? game.target().z() : 0.0f;
    if (p.state == TennisPlayer::kSwinging) {
      pad.steerAim(p, aimX, aimZ);
      return;
    }
    if (!game.isRallyLive() || ball.body.flight.velocity.x <= 0) {
      pad.runTo(p, 1250, 0, 80);
      return;
    }
    ControllerContext& c = game.context(0);
    const Vec3* path = c.predictBall();
    Vec3 meet{me.x, 0, me.z};
    for (int k = 0; k < ControllerContext::kPredictionSamples; ++k) {
      const Vec3& q = path[k];
      if (q.y < 8) break;
      if (q.x > 800 && q.y < 160 && q.y > 40) {
        meet = q;
        break;
      }
    }
    pad.runTo(p, meet.x + 40, meet.z - 60, 30);
    const float* b = game.ballPositionSnapshot();
    const float dx = me.x - b[0], dz = me.z - b[2];
    if (std::sqrt(dx * dx + dz * dz) < 600) pad.normal = 1;
  }
};

struct Outcome {
  training_test::Log log;
  int score = -1, passed = -1, frames = 0, throws = 0, firedMoving = 0;
  bool stopped = false;
};

Outcome Play(const training_test::TrainingPack& pack, int level, bool idle, std::uint32_t seed) {
  Outcome out;
  TrainingVenue v;
  if (v.build(pack, 2, level, seed) != 0) {
    ADD_FAILURE() << "set-up of level " << level;
    v.tearDown();
    return out;
  }
  auto& game = static_cast<RobotTraining&>(*v.mode);
  RobotPilot pilot;
  pilot.idle = idle;
  while (v.mode->isRunning() && v.frame < 20000) {
    const std::size_t before = v.log.size();
    v.step([&] { pilot.think(v); });
    for (std::size_t i = before; i < v.log.size(); ++i)
      if (v.log[i].rfind("sound 0x91 ", 0) == 0) {
        ++out.throws;
        out.firedMoving += game.robot().state() != TrainingRobot::kIdle;
      }
  }
  out.stopped = !v.mode->isRunning();
  out.score = v.mode->score();
  out.passed = v.mode->isPassed();
  out.frames = v.frame;
  out.log = std::move(v.log);
  v.tearDown();
  return out;
}

class RobotLevels : public RobotGame, public ::testing::WithParamInterface<int> {};

// The pilot plays up to three seeds until one passes; the idle pilot scores
// nothing. Level 3 (5000 in 120 s, the target moving after every hit) is not
// reached by this pilot: its best is printed and must stay well clear of 0.
TEST_P(RobotLevels, APilotVolleyingPassesAndAnIdlePilotFails) {
  const int level = GetParam();
  static constexpr int kRequired[4] = {1500, 2000, 3500, 5000};
  int best = 0;
  for (std::uint32_t seed = 200u + std::uint32_t(level); seed < 203u + std::uint32_t(level) && best < kRequired[level];
       ++seed) {
    const Outcome good = Play(packs(), level, false, seed);
    const Outcome idle = Play(packs(), level, true, seed);
    std::printf("robot level %d seed %u: pilot %d (%d throws, %d frames), idle %d (%d throws)\n", level, seed,
                good.score, good.throws, good.frames, idle.score, idle.throws);
    for (const Outcome* o : {&good, &idle}) {
      EXPECT_TRUE(o->stopped);
      EXPECT_EQ(Count(o->log, training_test::Say("menu showTrainingResult %d %d %d", o->passed ? 100 : 0, o->score,
                                                 kRequired[level])),
                1);
      EXPECT_GT(o->throws, 10);
      EXPECT_EQ(o->firedMoving, 0) << "the robot never throws while it drives";
    }
    EXPECT_EQ(idle.score, 0);
    best = std::max(best, good.score);
  }
  if (level < 3)
    EXPECT_GE(best, kRequired[level]);
  else
    EXPECT_GE(best, 2500);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, RobotLevels, ::testing::Values(0, 1, 2, 3));

TEST_F(RobotGame, TheSameScriptAndSeedPlayTheSameTraining) {
  const Outcome a = Play(packs(), 2, false, 41);
  const Outcome b = Play(packs(), 2, false, 41);
  EXPECT_GT(a.log.size(), 1000u);
  EXPECT_TRUE(a.log == b.log);
}

TEST_F(RobotGame, VolleysScoreAtTheLowLevelsAndLandingsOnTheTargetAtTheHighOnes) {
  for (int level : {0, 1, 2, 3}) {
    SCOPED_TRACE(level);
    TrainingVenue v;
    ASSERT_EQ(v.build(packs(), 2, level, 7), 0);
    auto& game = static_cast<RobotTraining&>(*v.mode);
    EXPECT_EQ(game.target().enabled(), level >= 2);
    const int ball = game.currentBall();
    // A volley, then the same ball once it has bounced.
    game.onBallHitByPlayer(ball, 0);
    game.onBallBounce(ball);
    game.onBallHitByPlayer(ball, 0);
    EXPECT_EQ(game.score(), level <= 1 ? 100 : 0);
    if (level < 2) {
      v.tearDown();
      continue;
    }
    // The first bounce of a volleyed ball, by ring; later bounces nothing.
    const int next = (ball + 1) % 8;
    const float z0 = game.target().z();
    game.trainingBall(next).body.place({-11.0f, 0.03f, z0 / 100}, {0, 0, 0}, 0, 0);
    game.onBallBounce(next);
    EXPECT_EQ(game.score(), 300);
    EXPECT_EQ(game.target().animating(), level == 3) << "level 3 moves the target after a hit";
    game.onBallBounce(next);
    EXPECT_EQ(game.score(), 300);
    // Off the target: nothing, and the target stays.
    const int third = (ball + 2) % 8;
    for (int i = 0; i < 80; ++i) v.step(nullptr);
    EXPECT_FALSE(game.target().animating());
    const float z1 = game.target().z();
    game.trainingBall(third).body.place({-5.0f, 0.03f, 3.0f}, {0, 0, 0}, 0, 0);
    game.onBallBounce(third);
    EXPECT_EQ(game.score(), 300);
    EXPECT_FALSE(game.target().animating());
    EXPECT_EQ(game.target().z(), z1);
    v.tearDown();
  }
}

}  // namespace
