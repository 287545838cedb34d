// The shot table on the sample player: it learns the racket points the
// generator gave each stroke, and a ball fed at a standing player holding
// "Normal shot" is met by a stroke of the class its height and side call for.
// Draws build/test-artifacts/shot_table.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/frame/camera.h"
#include "engine/d3d8/d3d8_device.h"
#include "game/sim/physics/ball_body.h"
#include "markers.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "player_harness.h"
#include "sample_model.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct SampleCourt : ::testing::Test {
  void SetUp() override {
    if (!pack.open(kWidth, kHeight)) GTEST_SKIP() << "no generated sample pack";
    harness = std::make_unique<PlayerHarness>(&pack.model, 1);
    ASSERT_EQ(harness->init(), 0);
  }
  TennisPlayer& player() { return harness->player; }
  SamplePack pack;
  std::unique_ptr<PlayerHarness> harness;
};

float Distance(const Vec3& a, const Vec3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(SampleCourt, TheTableLearnsTheRacketPointsOfTheSampleStrokes) {
  const ShotTable& table = player().table;
  for (int row = 0; row < ShotTable::kRows; ++row) {
    const makedata::StrokeContact* c = makedata::FindStrokeContact(ShotTable::kTable[row].animation);
    ASSERT_NE(c, nullptr) << row;
    EXPECT_NEAR(table.hitTime(row), c->contact - 0.04f, 1e-6) << row;
    const Vec3 want{c->point[0], c->point[1], c->point[2]};
    EXPECT_LT(Distance(table.racketAtContact[row].position, want), 4.0f) << "row " << row << " animation " << c->id;
  }
  // The serves hit after the toss; the steps carry him sideways.
  EXPECT_GT(table.hitTime(ShotTable::kServeRow), 0.64f);
  EXPECT_NEAR(table.stepDisplacement[0].x, makedata::kSideStep, 1.0f);
  EXPECT_NEAR(table.stepDisplacement[1].x, -makedata::kSideStep, 1.0f);
  EXPECT_NEAR(table.stepLength[0], makedata::kSideStepDuration - 0.04f, 1e-5);
  EXPECT_GT(player().meter.period, 0);
}

// A match ball that passes through `through` (centimetres) from `from`, found by
// aiming its launch over the ball's own prediction.
bool FeedBall(BallBody& ball, const Vec3& from, const Vec3& through, float seconds) {
  ball.setup(static_cast<StadiumCollision*>(nullptr), nullptr, {0, 0, 0});
  ball.flight.setMass(0.134);
  ball.flight.drag = 3.0;
  ball.flight.restitution = 0.936;
  ball.flight.gravity = -18.08;
  ball.flight.speedKept = 0.99;
  const Vec3 start{from.x / 100, from.y / 100, from.z / 100};
  // Over the court without a bounce: up and down again in about the time given.
  double v[3] = {(through.x - from.x) / 100 / seconds * 1.25, (through.y - from.y) / 100 / seconds + 9.04 * seconds, 0};
  auto miss = [&](const double* w, double* e) {
    ball.place(start, {w[0], w[1], w[2]}, 0, 0);
    Vec3 p[128];
    ball.predict(2.0, p, 128, false);
    const float plane = through.x / 100;
    for (int k = 0; k + 1 < 128; ++k)
      if ((p[k].x - plane) * (p[k + 1].x - plane) <= 0) {
        const float f = (plane - p[k].x) / (p[k + 1].x - p[k].x);
        e[0] = (p[k].y + f * (p[k + 1].y - p[k].y)) * 100 - through.y;
        e[1] = (p[k].z + f * (p[k + 1].z - p[k].z)) * 100 - through.z;
        return true;
      }
    return false;
  };
  for (int i = 0; i < 30; ++i) {
    double e[2] = {0, 0}, ey[2] = {0, 0}, ez[2] = {0, 0};
    if (!miss(v, e)) return false;
    if (std::hypot(e[0], e[1]) < 0.5) {
      ball.place(start, {v[0], v[1], v[2]}, 0, 0);
      return true;
    }
    double w[3] = {v[0], v[1] + 0.01, v[2]};
    if (!miss(w, ey)) return false;
    w[1] = v[1];
    w[2] = v[2] + 0.01;
    if (!miss(w, ez)) return false;
    // Each launch component moves one miss component: y by vy, z by vz.
    const double dy = (ey[0] - e[0]) / 0.01, dz = (ez[1] - e[1]) / 0.01;
    if (dy == 0 || dz == 0) return false;
    v[1] -= std::clamp(e[0] / dy, -0.5, 0.5);
    v[2] -= std::clamp(e[1] / dz, -0.5, 0.5);
  }
  return false;
}

TEST_F(SampleCourt, AFedBallIsMetByTheStrokeItsPlaceCallsFor) {
  struct Case {
    const char* what;
    int row;  // whose racket point the ball is fed through
    int strokeClass;
  } cases[] = {
      {"forehand, middle", 15, 8}, {"forehand, low", 14, 8},  {"forehand, high", 16, 8}, {"backhand, middle", 9, 4},
      {"backhand, low", 8, 4},     {"backhand, high", 10, 4}, {"overhead", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerHarness& h = *harness;
    player().takeTrainingPosition(h.context, 800, 0);
    h.step();
    h.rally.rallyLive = 1;
    h.rally.mayHit = 1;
    h.rally.claim = 0;
    h.rally.ballTouched = 0;
    const Vec3 through = player().table.racketFrame(player().body, c.row).position;
    BallBody ball;
    ASSERT_TRUE(FeedBall(ball, {150, 110, 0}, through, 0.75f));
    h.context.matchBall = &ball;
    Vec3 path[128];
    ball.predict(2.0, path, 128, false);
    h.rally.ball[0] = 150;
    h.rally.ball[1] = 110;
    h.rally.ball[2] = 0;

    Pad hold;
    hold.normal = 10;
    h.step(hold);
    ASSERT_EQ(player().state, TennisPlayer::kSwinging);
    const ShotRequest r = player().request;
    EXPECT_EQ(r.willHit, 1);
    EXPECT_EQ(ShotClassOfAnimation(r.animation), c.strokeClass) << "animation " << r.animation;
    // Inside the chosen stroke's racket ellipse.
    const float dy = (r.through.y - r.contact.y) / 20, dz = (r.through.z - r.contact.z) / 25;
    EXPECT_LT(dy * dy + dz * dz, 1.0f);
    // On the prediction: between the two samples around the crossing.
    const int k = static_cast<int>(r.arrival * 64);
    ASSERT_GE(k, 0);
    ASSERT_LT(k + 1, 128);
    const float along = Distance(path[k] * 100.0f, r.contact) + Distance(r.contact, path[k + 1] * 100.0f);
    EXPECT_NEAR(along, Distance(path[k] * 100.0f, path[k + 1] * 100.0f), 0.5f);

    // The shot comes in the step the arrival foretold.
    int steps = 0;
    Pad none;
    while (!h.context.shotPending && steps < 200) {
      h.step(none);
      ++steps;
    }
    ASSERT_EQ(h.context.shotPending, 1);
    EXPECT_NEAR(steps * PlayerHarness::kDt, r.arrival, PlayerHarness::kDt + 1e-4);
    EXPECT_FLOAT_EQ(h.context.hitPoint[0], r.contact.x);
    EXPECT_FLOAT_EQ(h.context.hitPoint[1], r.contact.y);
    h.context.shotPending = 0;
    h.context.matchBall = nullptr;
  }
}

TEST_F(SampleCourt, PictureOfFourContactPosesAndTheLearntRacketPoints) {
  makedata::CourtView view;
  ASSERT_TRUE(view.open(kWidth, kHeight));
  const ShotTable& table = player().table;
  // Side by side along the baseline, facing the net (+x) and the camera: a
  // fall (carried towards the others), a forehand, a backhand and a smash,
  // each with the 41 points around him.
  const struct Figure {
    int row;
    float z;
  } figures[4] = {{15, -190}, {9, 120}, {0, 420}, {36, -640}};
  const float x = -1000;
  view.look({x + 520, 170, -60}, {x, 100, -60}, 1250);
  ASSERT_TRUE(view.begin());
  int drawn = 0;
  for (const Figure& f : figures) {
    const int id = ShotTable::kTable[f.row].animation;
    ASSERT_TRUE(pack.player.playAnimation(id, table.hitTime(f.row), 1, false, false));
    pack.player.place(x, f.z, 90, 0);
    pack.player.pose();
    EXPECT_TRUE(pack.render());
    // The racket point turned with him: model (x, y, z) lies at (z, y, -x) from his feet.
    for (int row = 0; row < ShotTable::kRows; ++row) {
      const Vec3 p = table.racketAtContact[row].position;
      const Vec3 at{x + p.z, p.y, f.z - p.x};
      const std::uint32_t colour = row == f.row ? 0xFFFF00 : row >= 35 && row <= 38 ? 0x3050FF : 0x00E0FF;
      drawn += DrawDiamond(at, row == f.row ? 9.0f : 5.0f, colour) ? 1 : 0;
    }
  }
  ASSERT_TRUE(view.end());
  EXPECT_EQ(drawn, 4 * ShotTable::kRows);
  std::vector<std::uint32_t> pixels;
  UINT w = 0, hgt = 0;
  ASSERT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, hgt));
  int cyan = 0, yellow = 0;
  for (std::uint32_t p : pixels) {
    const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
    cyan += r < 60 && g > 170 && b > 200;
    yellow += r > 200 && g > 200 && b < 80;
  }
  EXPECT_GT(cyan, 200) << "the racket points show";
  EXPECT_GT(yellow, 40) << "each figure's own point shows";
  if (const char* dir = std::getenv("CM_TEST_ARTIFACTS")) {
    win32test::Picture out;
    out.width = int(w);
    out.height = int(hgt);
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/shot_table.png", out));
  }
}

}  // namespace
