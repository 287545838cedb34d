// The collect training: the run of returns, the spot it brings, collecting
// it, losing it, and the venue's ball machines.
#include "game/sim/training/collect_training.h"
#include "games_fixture.h"

namespace games_test {
namespace {

std::unique_ptr<Session> Begin(int level, std::uint32_t seed = 51) {
  auto s = std::make_unique<Session>();
  if (!s->begin(7, level, seed)) return nullptr;
  s->skipIntro();
  s->frame();
  return s;
}

// A return of the ball in play: the trainee's shot and the next feed.
void Return(Session& s, CollectTraining& game) {
  // The ball is asked for anew on each call, because the frame below brings the next feed and with
  // it another ball in play.
  static_cast<PlayMode&>(game).onBallHitByPlayer(game.currentBall(), 0);
  s.frame();
}

TEST_F(GamesTest, TheCollectSpotComesAfterTheRunAndPaysByLevel) {
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr int kPoints[4] = {100, 200, 300, 500};
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    auto s = Begin(level);
    ASSERT_NE(s, nullptr);
    auto& game = static_cast<CollectTraining&>(*s->mode);
    ASSERT_EQ(game.feedPointCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_LT(game.feedPoint(i).x, -1176) << "the machines feed from the far end";
    // Taken from the game instead of a table, so the loop holds for whatever run a level asks for:
    // that many returns bring no spot, and the one after them does.
    const int run = game.returnsBeforeSpot();
    for (int r = 1; r <= run; ++r) {
      Return(*s, game);
      EXPECT_EQ(game.returnCounter(), r);
      EXPECT_FALSE(game.spotActive());
    }
    Return(*s, game);
    EXPECT_EQ(game.returnCounter(), run + 1);
    ASSERT_TRUE(game.spotActive());
    if (level == 0) {
      EXPECT_FLOAT_EQ(game.spot().x, 1200);
      EXPECT_FLOAT_EQ(game.spot().z, 0);
    }
    EXPECT_EQ(s->menu.counter, run + 1) << "the interface shows the number + 1";
    // The trainee stands 40 cm off the spot, so collecting works within a reach and not only on
    // the exact point. The idle pilot leaves the trainee there, and the next update does the
    // collecting.
    s->player.takeTrainingPosition(game.context(0), game.spot().x + 40, game.spot().z);
    s->frame();
    EXPECT_FALSE(game.spotActive());
    EXPECT_EQ(game.score(), kPoints[level]);
    EXPECT_EQ(game.returnCounter(), 0);
    s->end();
  }
}

TEST_F(GamesTest, ASecondBounceLosesTheRunAndTheSpot) {
  if (IsSkipped() || HasFatalFailure()) return;
  auto s = Begin(0);
  ASSERT_NE(s, nullptr);
  auto& game = static_cast<CollectTraining&>(*s->mode);
  for (int r = 0; r < 3; ++r) Return(*s, game);
  ASSERT_TRUE(game.spotActive());
  PlayMode& frame = game;
  // No frame runs between the two bounces, so both count against the same ball, and the run and
  // the spot must go inside the second call. Only the interface's counter waits for the next
  // update.
  frame.onBallBounce(game.currentBall());
  EXPECT_TRUE(game.spotActive()) << "one bounce is fair";
  frame.onBallBounce(game.currentBall());
  EXPECT_FALSE(game.spotActive());
  EXPECT_EQ(game.returnCounter(), 0);
  s->frame();
  EXPECT_EQ(s->menu.counter, 0);
  s->end();
}

TEST_F(GamesTest, TheCollectSpotLiesAcrossFromTheTrainee) {
  if (IsSkipped() || HasFatalFailure()) return;
  int kept = 0, flipped = 0;
  for (std::uint32_t seed = 60; seed < 72; ++seed) {
    for (float standZ : {-250.0f, 0.0f, 250.0f}) {
      auto s = Begin(3, seed);
      ASSERT_NE(s, nullptr);
      auto& game = static_cast<CollectTraining&>(*s->mode);
      // Stops one return short of the spot, so that the return made by hand below is the one that
      // draws it.
      for (int r = 0; r < game.returnsBeforeSpot(); ++r) Return(*s, game);
      s->player.takeTrainingPosition(game.context(0), 1300, standZ);
      // Seeding directly before the hit makes the draw repeatable. The hit is reported without
      // Return(), since its frame could use up random numbers or let the trainee collect the spot
      // before it is read.
      SeedRandom(seed * 7);
      static_cast<PlayMode&>(game).onBallHitByPlayer(game.currentBall(), 0);
      ASSERT_TRUE(game.spotActive());
      const float z = game.spot().z;
      if (standZ != 0) {
        // A spot at z 0 is on neither side and passes; only a spot on the trainee's own side
        // fails.
        EXPECT_FALSE((standZ > 0 && z > 0) || (standZ < 0 && z < 0)) << standZ << " " << z;
      } else {
        // the drawn side stands: draw again as the game drew
        SeedRandom(seed * 7);
        // The first draw of the pair is not the one for z, yet it must be taken, or the next call
        // would return the wrong number. The second, times 500, is z in cm.
        RandomSigned();
        const float drawn = RandomSigned() * 500;
        EXPECT_FLOAT_EQ(z, drawn);
        (z > 0 ? kept : flipped) += 1;
      }
      s->end();
    }
  }
  EXPECT_GT(kept + flipped, 0);
}

TEST_F(GamesTest, TheCollectIntroShowsTheSpotInItsSecondKey) {
  if (IsSkipped() || HasFatalFailure()) return;
  auto s = std::make_unique<Session>();
  if (!s->begin(7, 1, 51)) return;
  auto& game = static_cast<CollectTraining&>(*s->mode);
  // keys of 7, 5 and 2 s: the spot stands at (870, 0, 240) through the second
  s->run(6.9f);
  EXPECT_EQ(game.introKeyCounter(), 1);
  EXPECT_FALSE(game.spotActive());
  s->run(0.2f);
  EXPECT_TRUE(game.spotActive());
  EXPECT_FLOAT_EQ(game.spot().x, 870);
  EXPECT_FLOAT_EQ(game.spot().z, 240);
  s->run(5.0f);
  EXPECT_FALSE(game.spotActive());
  EXPECT_TRUE(game.isIntroRunning());
  ASSERT_TRUE(s->until([&] { return !game.isIntroRunning(); }, 3));
  // The intro plays out in full, 7 + 5 + 2 = 14 s, because the idle pilot presses nothing that
  // would skip it.
  EXPECT_NEAR(s->clock, 14.0f, 0.05f);
  EXPECT_EQ(Count(s->log, "ui counter shown 1"), 1);
  EXPECT_EQ(Count(s->log, "ui play"), 1);
  s->end();
}

TEST_F(GamesTest, AVenueWithoutBallMachinesCannotStartTheCollectTraining) {
  if (IsSkipped() || HasFatalFailure()) return;
  // Set up by hand, since begin() would load the game's own venue, 24 + 7 = 31, and record a test
  // failure when the start is refused.
  Session s;
  s.mode = MakeTrainingMode(7);
  Source source;
  ASSERT_EQ(s.stadium.load(source, Stadium::info(25)), 0);
  // Makes sure that the borrowed venue really has no prop of kind 14; with one, the refusal below
  // would prove nothing.
  for (int i = 0; i < s.stadium.props().count(); ++i) ASSERT_NE(s.stadium.props().model(i)->kind, 14);
  TrainingScene scene;
  s.mode->setListener(&s.listener);
  s.listener.ui = &s.menu;
  ASSERT_EQ(s.mode->load(source), 0);
  ASSERT_EQ(s.mode->setUp(&s.rules, &s.stadium, nullptr, nullptr, &s.physics, &s.shell, nullptr, nullptr, scene), 0);
  TestPad pad;
  TennisPlayer player;
  ASSERT_EQ(s.mode->addTrainee(&player, &pad), 0);
  // Loading, set-up and adding the trainee all succeed; the missing machines are found only at the
  // start.
  EXPECT_EQ(s.mode->start(0), -1);
  // The mode goes before the stadium it was set up with, the order end() keeps too.
  s.mode->unload();
  s.stadium.unload();
}

}  // namespace
}  // namespace games_test
