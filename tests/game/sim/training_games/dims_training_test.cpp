// The dims training: which target stands, where the feeds go, and the draw
// of the next target after a knock-over.
#include <map>

#include "game/sim/training/dims_training.h"
#include "games_fixture.h"

namespace games_test {
namespace {

// Gives the one target that is up, -1 when none is, and 99 when there are several. With targets 2
// and 5 up, 2 is found first and 5 turns it into 99, which the range check in the test then
// rejects.
int Standing(DimsTraining& game) {
  int up = -1;
  for (int i = 0; i < game.targetCount(); ++i)
    if (game.target(i).isUp()) up = up < 0 ? i : 99;
  return up;
}

TEST_F(GamesTest, TheMiddleDimsTargetStandsFirstAndTheNextIsNeverTheFirst) {
  if (IsSkipped() || HasFatalFailure()) return;
  std::map<int, int> raised;
  // three trainings of 150 s, a knock-over about every second
  for (std::uint32_t seed : {31u, 32u, 33u}) {
    auto s = std::make_unique<Session>();
    if (!s->begin(5, 3, seed)) return;
    auto& game = static_cast<DimsTraining&>(*s->mode);
    ASSERT_EQ(game.targetCount(), 8);
    s->frame();
    EXPECT_EQ(Standing(game), 4) << "count / 2 while none stands";
    s->skipIntro();
    PlayMode& frame = game;
    const int ball = 0;
    for (int n = 0; n < 100; ++n) {
      const int up = Standing(game);
      ASSERT_GE(up, 0);
      ASSERT_LT(up, 8);
      // until it stands fully, then a ball at its board
      ASSERT_TRUE(s->until([&] { return game.target(up).foldAngle() == 0 && game.target(up).cooldown() == 0; }, 3));
      const Vec3& at = game.target(up).position();
      s->holdBall(ball, {at.x + 20, 114, at.z});
      const int hits = game.hits();
      frame.onBallHitProp(ball, DimsTraining::kFirstTargetId + up);
      ASSERT_EQ(game.hits(), hits + 1) << n;
      // The hit raises the next target at once, so it is looked up before any frame runs.
      int next = -1;
      for (int i = 0; i < 8; ++i)
        if (game.target(i).isUp()) next = i;
      ++raised[next];
      // the knocked one folds down before the next round
      s->until([&] { return Standing(game) == next; }, 3);
    }
    s->end();
  }
  // Asked with count(), because raised[0] would add the key it is meant to find missing.
  EXPECT_EQ(raised.count(0), 0u);
  // Three trainings of 100 knock-overs make 300 draws, 300 / 8 = 37.5 for each of eight equal
  // chances. Target 7 has two of them, so 75. The tolerances are a little over three standard
  // deviations, about 5.7 and 7.5.
  for (int i = 1; i < 7; ++i) EXPECT_NEAR(raised[i], 37.5, 18) << i;
  EXPECT_NEAR(raised[7], 75, 25) << "count - 1 takes the draws of 0 too";
}

TEST_F(GamesTest, DimsFeedsSpreadSidewaysByLevel) {
  if (IsSkipped() || HasFatalFailure()) return;
  // The furthest a feed may go to either side of the middle, in cm, by level; the table below
  // gives the x at which that offset is measured.
  constexpr float kSpread[4] = {0, 100, 200, 300};
  constexpr float kAimX[4] = {800, 800, 1100, 1300};
  for (int level = 0; level < 4; ++level) {
    auto s = std::make_unique<Session>();
    if (!s->begin(5, level, 33)) return;
    auto& game = static_cast<DimsTraining&>(*s->mode);
    if (level == 0) {
      EXPECT_EQ(game.requiredScore(), 1000);
      EXPECT_FLOAT_EQ(game.timeLimit(), 60);
    }
    s->skipIntro();
    float widest = 0;
    for (int feed = 0; feed < 8; ++feed) {
      const int before = game.currentBall();
      ASSERT_TRUE(s->until([&] { return game.currentBall() != before; }, 4));
      const Vec3d& v = game.trainingBall(game.currentBall()).body.flight.velocity;
      // Feeds are taken to leave from x -1500, so at level 3 the distance to the aim is 1300 +
      // 1500 = 2800 cm, and a speed ratio of 0.1 puts the ball 280 cm to the side, within the 300
      // allowed.
      const float z = static_cast<float>(v.z / v.x) * (kAimX[level] + 1500);
      EXPECT_LE(std::fabs(z), kSpread[level] + 1) << level;
      // The widest feed is kept because the upper limit alone would also pass a game that feeds
      // straight every time; at level 3 one feed in eight must go beyond 100 cm.
      widest = std::max(widest, std::fabs(z));
    }
    if (level == 0)
      EXPECT_LT(widest, 0.01f) << "level 0 feeds one point";
    else
      EXPECT_GT(widest, kSpread[level] / 3) << level;
    s->end();
  }
}

}  // namespace
}  // namespace games_test
