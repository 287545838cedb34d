// The shot table against synthetic straight ball paths, the shot release and
// swing through the actor, the elevation, the aim cursor and the power meter.
#include "game/sim/player/shot_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "game/sim/physics/ball_body.h"
#include "player_harness.h"

namespace {

// A straight path at height y and across position z, moving along x at vx cm/s,
// that crosses x = 760 (the racket points' plane) at the given arrival.
std::vector<Vec3> StraightPath(float y, float z, float vx, float arrival) {
  std::vector<Vec3> p(128);
  for (int k = 0; k < 128; ++k) p[k] = {760 + vx * (k - arrival * 64) / 64, y, z};
  return p;
}

struct Table {
  PlayerHarness h{StrokesByClass()};
  Table() {
    EXPECT_EQ(h.init(), 0);
    h.player.takeTrainingPosition(h.context, 800, 0);
  }
  int choose(const std::vector<Vec3>& path, int current, ShotRequest* r) {
    h.player.table.evaluate(h.player.body, path.data(), 128);
    return h.player.table.choose(h.player.body, h.context, current, r);
  }
};

TEST(ShotTableSetup, LearnsHitTimesSamplesStepsAndRacketPoints) {
  Table t;
  const ShotTable& s = t.h.player.table;
  EXPECT_FLOAT_EQ(s.hitTime(14), 0.5f);
  EXPECT_FLOAT_EQ(s.hitTime(15), 0.75f);
  EXPECT_FLOAT_EQ(s.hitTime(-1), -1);
  EXPECT_FLOAT_EQ(s.hitTime(41), -1);
  for (int row = 0; row < ShotTable::kRows; ++row) EXPECT_EQ(s.sampleCount[row], row >= 8 && row <= 19 ? 2 : 0);
  EXPECT_FLOAT_EQ(s.sampleTime[15][0], 0.6f);
  EXPECT_FLOAT_EQ(s.sampleTime[15][1], 0.375f);
  EXPECT_FLOAT_EQ(s.stepLength[0], 0.5f);
  EXPECT_FLOAT_EQ(s.stepDisplacement[0].x, 30);
  EXPECT_FLOAT_EQ(s.racketAtContact[14].position.x, -50);
  const RacketFrame placed = s.racketFrame(t.h.player.body, 14);
  EXPECT_NEAR(placed.position.x, 760, 1e-3);
  EXPECT_NEAR(placed.position.z, -50, 1e-3);
  EXPECT_NEAR(placed.position.y, 100, 1e-3);
}

TEST(ShotTableSetup, AContactThatIsNoTimeWithinItsStrokeRefusesTheTable) {
  for (float contact : {INFINITY, NAN, 1.25f}) {
    SCOPED_TRACE(contact);
    FakeModel model = StrokesByClass();
    model.clips[30].contact = contact;  // a stroke of one second
    PlayerHarness h{model};
    EXPECT_EQ(h.init(), -1);
  }
}

TEST(ShotTableChoice, PassOrderOnStraightPaths) {
  struct Case {
    const char* what;
    float y, z, vx, arrival;
    int current;
    int chosen;  // 1 or 0
    int willHit, animation, step;
  } cases[] = {
      {"idle: the forehand at normal speed over faster ones", 100, -50, 1500, 0.5f, anim::kIdle, 1, 1, 36, 0},
      {"running: the latest arrival, here the first", 100, -50, 1500, 0.5f, anim::kRun, 1, 1, 36, 0},
      {"backhand side", 100, 50, 1500, 0.5f, anim::kIdle, 1, 1, 30, 0},
      {"overhead: a smash", 250, -30, 1500, 0.5f, anim::kIdle, 1, 1, 22, 0},
      {"90 cm from the forehand: a swing that misses", 100, -140, 1500, 0.5f, anim::kRun, 1, 0, 36, 0},
      {"30 cm from the forehand, idle: a side-step", 100, -20, 1500, 0.5f, anim::kIdle, 1, 1, 38, 1},
      {"30 cm from the forehand, running: no side-step", 100, -20, 1500, 0.5f, anim::kRun, 1, 1, 36, 0},
      {"far from everything", 100, -600, 1500, 0.5f, anim::kIdle, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Table t;
    ShotRequest r;
    ASSERT_EQ(t.choose(StraightPath(c.y, c.z, c.vx, c.arrival), c.current, &r), c.chosen) << c.what;
    if (!c.chosen) continue;
    EXPECT_EQ(r.willHit, c.willHit) << c.what;
    EXPECT_EQ(r.animation, c.animation) << c.what;
    EXPECT_EQ(r.step, c.step) << c.what;
    if (c.step) {
      EXPECT_EQ(r.stepAnimation, anim::kStepL) << "stepl moves him towards +z on court";
    }
  }
}

TEST(ShotTableChoice, NothingBeyondARowsMaximumSpeed) {
  std::mt19937 random(77);
  for (int i = 0; i < 60; ++i) {
    Table t;
    const float arrival = 0.05f + 0.9f * static_cast<float>(random() % 1000) / 1000;
    const float y = 80 + static_cast<float>(random() % 200), z = -100 + static_cast<float>(random() % 200);
    ShotRequest r;
    if (!t.choose(StraightPath(y, z, 1500, arrival), anim::kIdle, &r)) continue;
    const float factor = t.h.player.table.hitTime(r.shotIndex) - r.startTime;
    if (!r.step) {
      EXPECT_LE(factor / r.arrival, ShotTable::kTable[r.shotIndex].maxSpeed + 1e-4) << i;
    }
  }
  // A smash that would need 2.8 times its speed is not played, however close.
  Table t;
  ShotRequest r;
  const float arrival = t.h.player.table.hitTime(0) / 2.8f;
  if (t.choose(StraightPath(250, -30, 1500, arrival), anim::kIdle, &r)) {
    EXPECT_NE(ShotClassOfAnimation(r.animation), 1);
  }
}

TEST(ShotTableChoice, SlowerFitsWaitOrCreepAndLeanIsShortened) {
  Table t;
  ShotRequest r;
  // Arriving at 0.9 s, every forehand is slower than normal: the first waits.
  ASSERT_EQ(t.choose(StraightPath(100, -50, 1500, 0.9f), anim::kRun, &r), 1);
  EXPECT_FLOAT_EQ(r.speed, 1.0f);
  EXPECT_TRUE(r.wait > 0 || r.slowStart);
  if (r.slowStart) {
    EXPECT_FLOAT_EQ(r.slowStartLength, 0.2f);
    EXPECT_NEAR(r.slowStartRate, 0.2f / (r.arrival - r.hitTime), 1e-5);
  } else {
    EXPECT_NEAR(r.wait, r.arrival - r.hitTime, 1e-5);
  }
  EXPECT_EQ(r.animation, 36);
  // A ball 30 cm off the forehand's point: a ground stroke leans at most 70 x 0.2 cm.
  ASSERT_EQ(t.choose(StraightPath(100, -20, 1500, 0.5f), anim::kRun, &r), 1);
  EXPECT_EQ(r.animation, 36);
  EXPECT_NEAR(std::hypot(r.leanX, r.leanZ), 14.0f, 1e-3);
}

// A ball body flying straight at constant speed, no gravity, no drag.
struct StraightBall {
  BallBody ball;
  StraightBall(ControllerContext& context, Vec3 metres, Vec3d velocity) {
    ball.setup(static_cast<StadiumCollision*>(nullptr), nullptr, {0, 0, 0});
    ball.flight.gravity = 0;
    ball.flight.drag = 0;
    ball.place(metres, velocity, 0, 0);
    context.matchBall = &ball;
  }
  // Where the ball will be after the seconds, centimetres.
  void advance(ControllerContext& context, float seconds) {
    ball.place(Vec3FromVec3d(AddVec3d(ball.flight.position, ScaleVec3d(ball.flight.velocity, seconds))),
               ball.flight.velocity, 0, 0);
    const Vec3d p = ball.flight.position;
    context.ballPosition()[0] = static_cast<float>(p.x * 100);
    context.ballPosition()[1] = static_cast<float>(p.y * 100);
    context.ballPosition()[2] = static_cast<float>(p.z * 100);
  }
};

// A player of side 1 at (800, 0, 0) and a ball heading straight for his
// forehand; for side 0 the same turned about the court's centre.
struct Swing {
  PlayerHarness h{StrokesByClass()};
  std::unique_ptr<StraightBall> ball;
  Swing(float arrival, float z = -50, int side = 1) {
    EXPECT_EQ(h.init(), 0);
    const double s = side == 1 ? 1 : -1;
    h.player.takeTrainingPosition(h.context, static_cast<float>(800 * s), 0);
    h.rally.rallyLive = 1;
    // Crossing x = 7.6 m at the computed arrival (sample index = arrival x 64).
    const double v = 8;
    const double x = 7.6 - v * (arrival * 64 + 1) / 64;
    ball = std::make_unique<StraightBall>(
        h.context, Vec3{static_cast<float>(x * s), 1.0f, static_cast<float>(z * s / 100)}, Vec3d(v * s, 0, 0));
    ball->advance(h.context, 0);
  }
  int run(const Pad& pad, int steps) {
    int i = 0;
    for (; i < steps && !h.context.shotPending; ++i) {
      h.step(pad);
      ball->advance(h.context, PlayerHarness::kDt);
    }
    return i;
  }
};

TEST(ShotRelease, DriveFlagFromTheButtons) {
  struct Case {
    int normal, lob, spin, drive;
  } cases[] = {{10, 0, 0, 1}, {0, 10, 0, 0}, {10, 10, 0, 1}, {0, 0, -10, 1}, {0, 10, 10, 0}};
  for (const Case& c : cases) {
    PlayerBody body;
    Pad p;
    p.normal = c.normal;
    p.lob = c.lob;
    p.spinValue = c.spin;
    body.drive = -1;
    EXPECT_TRUE(body.shotButton(p));
    EXPECT_EQ(body.drive, c.drive) << c.normal << c.lob << c.spin;
  }
}

TEST(ShotRelease, AMetBallIsLaunchedAtContactWithTheLatenessAsSpin) {
  for (float arrival : {0.5f, 0.51f}) {
    Swing s(arrival);
    Pad press;
    press.normal = 10;
    s.h.step(press);
    ASSERT_EQ(s.h.player.state, TennisPlayer::kSwinging) << arrival;
    EXPECT_EQ(s.h.rally.claim, 1);
    EXPECT_EQ(ShotClassOfAnimation(s.h.player.request.animation), 8);
    s.run(Pad{}, 60);
    ASSERT_EQ(s.h.context.shotPending, 1) << arrival;
    EXPECT_EQ(s.h.context.kind, 1);
    EXPECT_NEAR(s.h.context.spinC, s.h.player.shot.swingTime - s.h.player.request.arrival, 1e-6);
    // Contact comes at the first step whose swing time reaches the arrival.
    EXPECT_GE(s.h.context.spinC, 0);
    EXPECT_LT(s.h.context.spinC, PlayerHarness::kDt);
    if (arrival == 0.51f) {
      EXPECT_NEAR(s.h.context.spinC, 0.01f, 1e-4) << "late by a hundredth";
    }
    EXPECT_EQ(s.h.heard.grunts, 1);
    EXPECT_FLOAT_EQ(s.h.context.hitPoint[2], s.h.player.request.contact.z);
  }
}

// A run leaves the body's facing where it ran, but a stroke plays with the
// turn in place off, facing the net again: the stroke is chosen for that body.
TEST(ShotRelease, AfterARunSidewaysTheStrokeIsChosenForTheBodyFacingTheNet) {
  for (float facing : {90.0f, 180.0f, 0.0f}) {
    SCOPED_TRACE(facing);
    Swing s(0.5f);
    s.h.player.animation.setFacing(facing);
    s.h.player.animation.setTurnInPlace(0);
    Pad press;
    press.normal = 10;
    s.h.step(press);
    ASSERT_EQ(s.h.player.state, TennisPlayer::kSwinging);
    EXPECT_EQ(s.h.player.request.willHit, 1);
    EXPECT_EQ(ShotClassOfAnimation(s.h.player.request.animation), 8) << "the forehand";
    EXPECT_NEAR(s.h.player.request.contact.z, -50, 1);
  }
}

// The curve is the player's own: the same press bends the shot the same way
// for him from either end, so the spin sent with it is mirrored for side 1.
TEST(ShotRelease, TheCurveSpinIsMirroredForSideOne) {
  float spin[2][2] = {};  // [side][curve left, right]
  for (int side : {0, 1}) {
    for (int right : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "side " << side << (right ? " curve right" : " curve left"));
      Swing s(0.5f, -50, side);
      ASSERT_EQ(s.h.player.body.side, side);
      Pad press;
      press.normal = 10;
      press.curveValue = right ? 10 : -10;
      s.h.step(press);
      ASSERT_EQ(s.h.player.state, TennisPlayer::kSwinging);
      EXPECT_EQ(ShotClassOfAnimation(s.h.player.request.animation), 8) << "the same stroke from both ends";
      s.run(press, 60);
      ASSERT_EQ(s.h.context.shotPending, 1);
      spin[side][right] = s.h.context.spinB;
    }
  }
  EXPECT_GT(spin[0][1], 0.0f);
  EXPECT_FLOAT_EQ(spin[0][0], -spin[0][1]);
  EXPECT_FLOAT_EQ(spin[1][1], -spin[0][1]);
  EXPECT_FLOAT_EQ(spin[1][0], spin[0][1]);
}

TEST(ShotRelease, TheSecondPartnerSwingsWithoutLaunchAndRaisesTheCrowd) {
  Swing s(0.5f);
  s.h.rally.claim = 1;  // the partner committed first
  Pad press;
  press.normal = 10;
  s.h.step(press);
  ASSERT_EQ(s.h.player.state, TennisPlayer::kSwinging);
  EXPECT_EQ(s.h.player.shot.willHit, 0);
  s.run(Pad{}, 40);
  EXPECT_EQ(s.h.context.shotPending, 0);
  EXPECT_EQ(s.h.heard.crowd, 1);
  EXPECT_EQ(s.h.heard.crowdKind, 1);
  EXPECT_EQ(s.h.player.shot.struck, 1);
}

TEST(ShotRelease, ADeflectionLongBeforeContactAbortsAndShortlyBeforeCompletesWithoutLaunch) {
  for (auto [deflectAfter, aborted] : {std::pair{5, true}, {22, false}}) {
    Swing s(0.5f);
    Pad press;
    press.normal = 10;
    s.h.step(press);
    ASSERT_EQ(s.h.player.state, TennisPlayer::kSwinging);
    s.run(Pad{}, deflectAfter);
    s.h.rally.ballTouched = 1;
    s.run(Pad{}, 30);
    EXPECT_EQ(s.h.context.shotPending, 0);
    if (aborted) {
      EXPECT_EQ(s.h.player.shot.struck, 0) << "abandoned 0.4 s before contact";
      EXPECT_EQ(s.h.player.currentAnimation(), anim::kIdle);
    } else {
      EXPECT_EQ(s.h.player.shot.struck, 1) << "completed 0.06 s before contact";
    }
    EXPECT_EQ(s.h.player.state, TennisPlayer::kReady);
  }
}

TEST(ShotRelease, NoReleaseBeforeTheRallyIsLiveOrOutOfReach) {
  Swing s(0.5f);
  Pad press;
  press.normal = 10;
  s.h.rally.rallyLive = 0;
  s.h.step(press);
  EXPECT_NE(s.h.player.state, TennisPlayer::kSwinging);
  s.h.rally.rallyLive = 1;
  s.h.rally.mayHit = 0;
  s.h.step(press);
  EXPECT_NE(s.h.player.state, TennisPlayer::kSwinging);
  s.h.rally.mayHit = 1;
  s.h.rally.ball[0] = -2000;  // 28 m away in singles
  s.h.step(press);
  EXPECT_NE(s.h.player.state, TennisPlayer::kSwinging);
}

TEST(ShotElevation, ServeDriveAndLobWithinTheirLimits) {
  PlayerBody body;
  PlayerAttributes a;
  a.skills.fill(50);
  body.bind(nullptr, &a, nullptr, nullptr);
  ShotRequest r;
  r.animation = 37;
  EXPECT_FLOAT_EQ(ShotTable::elevation(body, {}, {}, r, true, 100), -5);
  EXPECT_FLOAT_EQ(ShotTable::elevation(body, {}, {}, r, true, 0), 4);
  // A deep drive gets no extra lift; a short one up to 4 degrees.
  const Vec3 contact{-900, 100, 0};
  const float deep = ShotTable::elevation(body, contact, {1300, 0, 0}, r, false, 100);
  const float deeper = ShotTable::elevation(body, contact, {1500, 0, 0}, r, false, 100);
  const float shortAim = ShotTable::elevation(body, contact, {0, 0, 0}, r, false, 100);
  EXPECT_FLOAT_EQ(deep, deeper);
  EXPECT_FLOAT_EQ(shortAim - deep, 4);
  EXPECT_FLOAT_EQ(deep, 5.8f + 2 * body.tuning.driveLift);
  body.drive = 0;
  EXPECT_FLOAT_EQ(ShotTable::elevation(body, contact, {1300, 0, 0}, r, false, 100), 20 + 4 * body.tuning.lobLift);
  std::mt19937 random(5);
  for (int i = 0; i < 500; ++i) {
    body.drive = static_cast<int>(random() % 2);
    r.animation = 22 + static_cast<int>(random() % 39);
    r.wait = static_cast<float>(random() % 3) - 1;
    r.speed = static_cast<float>(random() % 40) / 10;
    const Vec3 c{static_cast<float>(random() % 4000) - 2000, static_cast<float>(random() % 500) - 100, 0};
    const float e = ShotTable::elevation(body, c, {static_cast<float>(random() % 3000) - 1500, 0, 0}, r,
                                         random() % 4 == 0, static_cast<float>(random() % 300) - 100);
    EXPECT_GE(e, -10);
    EXPECT_LE(e, 80);
  }
}

TEST(AimCursor, BoxBaseAndRates) {
  PlayerHarness h;
  ASSERT_EQ(h.init(), 0);
  h.player.takeTrainingPosition(h.context, 800, 200);
  AimCursor& aim = h.player.aim;
  aim.reset(h.player.body, h.context, 0);
  EXPECT_FLOAT_EQ(aim.boxMin.x, -1176);
  EXPECT_FLOAT_EQ(aim.boxMax.x, -100);
  EXPECT_FLOAT_EQ(aim.boxMax.z, 396);
  EXPECT_FLOAT_EQ(aim.base.x, -775);
  EXPECT_FLOAT_EQ(aim.base.z, 120);
  // Not serving: 500 x aim factor (1.0 at skill 50), x tripled, less 200 x the hold time.
  Pad up;
  up.y = 10;
  aim.update(h.player.body, 0.02f, up, h.context);
  EXPECT_NEAR(aim.offset.x, -(500 - 200 * 0.02f) * 0.02f * 3, 1e-3);
  EXPECT_NEAR(aim.offset.z, 0, 1e-6);

  // A server before the serve: the box ends at the service line, the base
  // stands 200 cm towards his half, the cursor moves at 200 cm/s.
  h.player.takeServePosition(h.context, 1, 0);
  aim.reset(h.player.body, h.context, anim::kServe);
  EXPECT_FLOAT_EQ(aim.boxMin.x, -647);
  EXPECT_FLOAT_EQ(aim.base.z, -200);
  Pad side;
  side.x = 10;
  aim.update(h.player.body, 0.1f, side, h.context);
  EXPECT_NEAR(aim.offset.z, -20, 1e-3);
  for (int i = 0; i < 100; ++i) aim.update(h.player.body, 0.1f, side, h.context);
  EXPECT_GE(aim.base.z + aim.offset.z, -396 - 1e-3) << "held inside the box";
}

TEST(PowerMeter, CurveFrozenAndPostedOnAPress) {
  PowerMeter m;
  m.setPeriod(0.4f);
  PlayerAttributes a;
  a.skills.fill(0);
  m.setCurve(&a);
  EXPECT_FLOAT_EQ(m.blend, 0);
  EXPECT_FLOAT_EQ(m.curve(0.2f), 100);
  EXPECT_NEAR(m.curve(0.1f), 100 * std::pow(0.5f, 5), 1e-3);
  EXPECT_NEAR(m.curve(0.3f), 100 * std::pow(0.5f, 5), 1e-3);
  EXPECT_FLOAT_EQ(m.curve(0.4f), 0);
  EXPECT_FLOAT_EQ(m.curve(0.9f), 0);
  a.skills[7] = 100;
  m.setCurve(&a);
  EXPECT_FLOAT_EQ(m.blend, 0.5f);
  EXPECT_NEAR(m.curve(0.1f), 100 * (std::pow(0.5f, 5) * 0.5f + 0.25f), 1e-3);

  PlayerBody body;
  ControllerContext context;
  m.start();
  for (int i = 0; i < 5; ++i) m.update(body, 0.02f, Pad{}, context);
  EXPECT_EQ(context.valuePending, 0);
  Pad press;
  press.lob = 10;
  m.update(body, 0.02f, press, context);
  EXPECT_EQ(m.running, 0);
  EXPECT_EQ(context.valuePending, 1);
  EXPECT_NEAR(context.value, m.curve(0.12f), 1e-3);
  const float frozen = m.value();
  m.update(body, 0.02f, Pad{}, context);
  EXPECT_FLOAT_EQ(m.value(), frozen);
}

}  // namespace
