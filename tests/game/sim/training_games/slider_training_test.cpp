// The slider training: what one return through the sliders scores at each
// level, when the clock starts, which ball counts.
#include "game/sim/training/slider_training.h"
#include "games_fixture.h"

namespace games_test {
namespace {

// Where each slider's ring is met: its hit height above its raise.
Vec3 RingCentre(SliderTarget& s) {
  const Vec3& p = s.position();
  return {p.x, p.y + s.kind().hitHeight, p.z};
}

// The fed ball flown by hand from in front of the net through the first
// `through` sliders' rings, then low under the others, a frame a step.
void FlyThrough(Session& s, SliderTraining& game, int through) {
  const int ball = game.currentBall();
  static_cast<PlayMode&>(game).onBallHitByPlayer(ball, 0);
  std::vector<Vec3> path{{300, 150, 0}};
  for (int i = 0; i < game.usedSliders(); ++i) {
    Vec3 c = RingCentre(game.slider(i));
    if (i >= through) c.y = 5;
    path.push_back({c.x + 30, c.y, c.z});
    path.push_back({c.x - 30, c.y, c.z});
  }
  for (const Vec3& p : path) {
    s.holdBall(ball, p);
    s.frame();
  }
}

TEST_F(GamesTest, ASliderReturnScoresOnlyThroughAllTheLevelsSliders) {
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr int kPoints[4] = {100, 200, 300, 500};
  for (int level = 0; level < 4; ++level) {
    for (int through : {level, level + 1}) {
      SCOPED_TRACE(testing::Message() << "level " << level << " through " << through);
      auto s = std::make_unique<Session>();
      if (!s->begin(1, level, 5)) return;
      auto& game = static_cast<SliderTraining&>(*s->mode);
      ASSERT_EQ(game.usedSliders(), level + 1);
      s->skipIntro();
      const float introEnd = s->clock;
      // the clock waits for the first feed, 3 s after the intro
      while (!game.isStarted() && s->clock < introEnd + 5) {
        EXPECT_FLOAT_EQ(game.timeLeft(), game.timeLimit());
        s->frame();
      }
      ASSERT_TRUE(game.isStarted());
      EXPECT_NEAR(s->clock - introEnd, 3.0f, 0.05f);
      EXPECT_GT(game.timeLeft(), game.timeLimit() - 0.05f);
      s->frame();
      EXPECT_LT(game.timeLeft(), game.timeLimit() - 0.01f);
      FlyThrough(*s, game, through);
      EXPECT_EQ(game.score(), through == level + 1 ? kPoints[level] : 0);
      s->end();
    }
  }
}

TEST_F(GamesTest, OnlyTheLastFedBallScoresThroughASlider) {
  if (IsSkipped() || HasFatalFailure()) return;
  auto s = std::make_unique<Session>();
  if (!s->begin(1, 0, 5)) return;
  auto& game = static_cast<SliderTraining&>(*s->mode);
  s->skipIntro();
  ASSERT_TRUE(s->until([&] { return game.isStarted(); }, 5));
  const int fed = game.currentBall();
  // an earlier ball through the ring scores nothing
  const int other = (fed + 7) % 8;
  static_cast<PlayMode&>(game).onBallHitByPlayer(other, 0);
  for (const Vec3& p : {Vec3{-170, 166, 0}, Vec3{-230, 166, 0}}) {
    s->holdBall(other, p);
    s->frame();
  }
  EXPECT_EQ(game.score(), 0);
  // without the trainee's shot the slider is not armed
  for (const Vec3& p : {Vec3{-170, 166, 0}, Vec3{-230, 166, 0}}) {
    s->holdBall(fed, p);
    s->frame();
  }
  EXPECT_EQ(game.score(), 0);
  FlyThrough(*s, game, 1);
  EXPECT_EQ(game.score(), 100);
  s->end();
}

}  // namespace
}  // namespace games_test
