// The arrow slider: a return scores the ring it bounced in, and only when it
// then passes the slider; a hit on the target moves it.
#include "game/sim/training/arrow_slider_training.h"
#include "games_fixture.h"

namespace games_test {
namespace {

struct Return {
  bool onTarget;  // the first bounce at the target's centre, else 4 m beside it
  bool thenBounceOnTarget;
  bool throughSlider;
  int points;
  bool targetMoves;
};

TEST_F(GamesTest, AnArrowSliderReturnScoresItsRingOnlyThroughTheSlider) {
  if (IsSkipped() || HasFatalFailure()) return;
  const Return cases[] = {
      {true, false, true, 300, true},  // the centre and the slider: the most one return gives
      {false, false, true, 0, false},  // the slider without the target
      {true, false, false, 0, true},   // the target without the slider: nothing, yet it moves
      {false, true, true, 0, false},   // only the first bounce after the shot counts
  };
  for (const Return& c : cases) {
    SCOPED_TRACE(testing::Message() << c.onTarget << c.thenBounceOnTarget << c.throughSlider);
    auto s = std::make_unique<Session>();
    if (!s->begin(4, 1, 21)) return;
    auto& game = static_cast<ArrowSliderTraining&>(*s->mode);
    s->skipIntro();
    ASSERT_TRUE(s->until([&] { return game.isStarted(); }, 5));
    PlayMode& frame = game;
    const int ball = game.currentBall();
    frame.onBallHitByPlayer(ball, 0);
    const Vec3 t = game.targetSpot();
    s->holdBall(ball, c.onTarget ? Vec3{t.x, 3, t.z} : Vec3{t.x, 3, t.z + 400});
    frame.onBallBounce(ball);
    if (c.thenBounceOnTarget) {
      s->holdBall(ball, {t.x, 3, t.z});
      frame.onBallBounce(ball);
    }
    EXPECT_EQ(game.targetSpot().z != t.z || game.targetSpot().y != t.y, c.targetMoves);
    const Vec3& sl = game.slider().position();
    const float y = sl.y + game.slider().kind().hitHeight + (c.throughSlider ? 0 : 150);
    for (float dx : {30.0f, -30.0f}) {
      s->holdBall(ball, {sl.x + dx, y, sl.z});
      s->frame();
    }
    EXPECT_EQ(game.score(), c.points);
    s->end();
  }
}

TEST_F(GamesTest, TheFirstArrowSliderTargetIsTheLargeOneAtEveryLevel) {
  if (IsSkipped() || HasFatalFailure()) return;
  for (int level : {0, 3}) {
    auto s = std::make_unique<Session>();
    if (!s->begin(4, level, 21)) return;
    auto& game = static_cast<ArrowSliderTraining&>(*s->mode);
    EXPECT_FLOAT_EQ(game.target().size(), 200) << level;
    EXPECT_FLOAT_EQ(game.targetSpot().y, level == 0 ? 200.0f : 150.0f);
    EXPECT_LE(std::fabs(game.targetSpot().z), game.lateralSpread() / 2);
    EXPECT_FLOAT_EQ(game.arrowPoint().z, -3 * game.targetSpot().z);
    EXPECT_FLOAT_EQ(game.sliderAim(), 4 * game.targetSpot().z);
    s->end();
  }
}

}  // namespace
}  // namespace games_test
