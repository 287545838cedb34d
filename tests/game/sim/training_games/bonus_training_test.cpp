// The bonus training: the BONUS for all five letters down, a letter's rise
// after its wait and flashes, and where the feeds go.
#include "game/sim/training/bonus_training.h"
#include "games_fixture.h"

namespace games_test {
namespace {

// A ball held in front of the letter's post and reported on it.
void Knock(Session& s, BonusTraining& game, int letter) {
  // Ball 0 is used whichever ball is in play, since the hit is reported straight to the mode and
  // no flight has to lead up to it. Holding it 10 cm in front of the post gives the game a
  // believable ball position to read.
  const Vec3& at = game.letter(letter).position();
  s.holdBall(0, {at.x + 10, 67.3f, at.z});
  static_cast<PlayMode&>(game).onBallHitProp(0, game.letter(letter).collisionId());
}

// Returns null when the session could not start, so each caller asserts on it before touching the
// mode. The extra frame after the intro lets play begin, which is when the letters rise; a knock
// before it would meet letters that are not up yet.
std::unique_ptr<Session> Begin(int level) {
  auto s = std::make_unique<Session>();
  if (!s->begin(6, level, 41)) return nullptr;
  s->skipIntro();
  s->frame();
  return s;
}

TEST_F(GamesTest, FourLettersDownScoreNothingAndTheFifthWinsTheBonus) {
  if (IsSkipped() || HasFatalFailure()) return;
  auto s = Begin(2);
  ASSERT_NE(s, nullptr);
  auto& game = static_cast<BonusTraining&>(*s->mode);
  EXPECT_EQ(game.standingLetters(), 5) << "they rise as play starts";
  for (int i = 0; i < 4; ++i) {
    Knock(*s, game, i);
    EXPECT_FALSE(game.letter(i).isUp()) << i;
  }
  s->frame();
  EXPECT_EQ(game.score(), 0);
  Knock(*s, game, 4);
  s->frame();
  EXPECT_EQ(game.score(), 500) << "the BONUS at once";
  EXPECT_TRUE(game.isFeedingPaused());
  const float won = s->clock;
  ASSERT_TRUE(s->until([&] { return game.standingLetters() == 5; }, 3));
  // The condition is looked at once a frame and a frame lasts up to 0.04 s, so the measured 2 s
  // can come out late by that much; the tolerance of 0.05 s covers it.
  EXPECT_NEAR(s->clock - won, 2.0f, 0.05f);
  EXPECT_FALSE(game.isFeedingPaused());
  EXPECT_FALSE(game.isBonus());
  s->end();
}

TEST_F(GamesTest, ALetterLeftDownRisesAfterItsWaitAndFlashesAndAHitRestartsIt) {
  if (IsSkipped() || HasFatalFailure()) return;
  // 10 s down, then flashes of 0.7 s less 0.05 s for each one before
  float flashes = 0;
  // The flashes last 0.65 s, 0.60 s and so on down to 0 for the fourteenth: 14 x 0.7 - 0.05 x 105
  // = 4.55 s. With the 10 s wait a letter is down for about 14.55 s, well inside the 20 s limit
  // below.
  for (int k = 1; k <= 14; ++k) flashes += 0.7f - 0.05f * static_cast<float>(k);
  for (bool again : {false, true}) {
    auto s = Begin(0);
    ASSERT_NE(s, nullptr);
    auto& game = static_cast<BonusTraining&>(*s->mode);
    Knock(*s, game, 2);
    ASSERT_FALSE(game.letter(2).isUp());
    float from = s->clock;
    if (again) {
      // After 11 s the wait is over and the letter is about 1 s into its flashes, in the second of
      // them (0.65 s to 1.25 s), so the knock that follows has a flash count to clear.
      s->run(11);
      EXPECT_GT(game.flashCount(2), 0) << "flashing";
      Knock(*s, game, 2);
      EXPECT_EQ(game.flashCount(2), 0);
      EXPECT_FLOAT_EQ(game.downTimer(2), 0);
      from = s->clock;
    }
    ASSERT_TRUE(s->until([&] { return game.letter(2).isUp(); }, 20));
    EXPECT_NEAR(s->clock - from, 10 + flashes, 0.1f) << again;
    s->end();
  }
}

TEST_F(GamesTest, BonusFeedsGoToTheMiddleAtLevelZeroAndShowTheArrowsAtLevelOne) {
  if (IsSkipped() || HasFatalFailure()) return;
  for (int level : {0, 1}) {
    auto s = Begin(level);
    ASSERT_NE(s, nullptr);
    auto& game = static_cast<BonusTraining&>(*s->mode);
    for (int feed = 0; feed < 4; ++feed) {
      const int before = game.currentBall();
      ASSERT_TRUE(s->until([&] { return game.currentBall() != before; }, 7));
      const Vec3d& v = game.trainingBall(game.currentBall()).body.flight.velocity;
      // The ratio of the two speeds has no unit, so times 2400 cm it gives the sideways offset
      // where the feed reaches its aim. A ratio of 0.1 would mean 240 cm to the side.
      const float z = static_cast<float>(v.z / v.x) * 2400;
      if (level == 0) {
        EXPECT_NEAR(z, 0, 0.01f);
        EXPECT_FLOAT_EQ(game.arrows().pulse(), 0);
      } else {
        EXPECT_NEAR(game.arrows().position().x, 900, 0.01f);
        EXPECT_NEAR(game.arrows().position().z, z, 1.0f) << "the arrows stand at the aim";
        // The pulse starts only with an update after the feed, hence one more frame before it is
        // read.
        s->frame();
        EXPECT_GT(game.arrows().pulse(), 0);
      }
    }
    s->end();
  }
}

}  // namespace
}  // namespace games_test
