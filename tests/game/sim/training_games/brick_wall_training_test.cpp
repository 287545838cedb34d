// The brick wall: the wall's value per level, bricks knocked once, solid
// bricks that only flash, and the end as soon as the last breakable brick goes.
#include "game/sim/training/brick_wall_training.h"
#include "games_fixture.h"

namespace games_test {
namespace {

TEST_F(GamesTest, TheLastBreakableBrickEndsAndPassesTheBrickWallAtOnce) {
  if (IsSkipped() || HasFatalFailure()) return;
  // Indexed by level. The same number serves three times below: as the value of the whole wall, as
  // the score once every breakable brick is gone, and as the score the result asks for.
  constexpr int kValue[4] = {2500, 2400, 3400, 3600};
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    auto s = std::make_unique<Session>();
    if (!s->begin(3, level, 9)) return;
    auto& game = static_cast<BrickWallTraining&>(*s->mode);
    EXPECT_EQ(game.wallValue(), kValue[level]);
    s->skipIntro();
    ASSERT_TRUE(s->until([&] { return game.isStarted(); }, 6)) << "the robot throws";
    const int ball = game.currentBall();
    PlayMode& frame = game;
    int solid = -1, last = -1;
    // Picks the first solid slot and the last breakable one. The solid brick is there to show that
    // it does not hold up the end, and the last breakable one is kept back so that a single hit
    // finishes the wall.
    for (int i = 0; i < BrickWallTraining::kSlots; ++i) {
      const int type = game.brick(i).type;
      if (type == BrickWallTraining::kSolid && solid < 0) solid = i;
      if (type == BrickWallTraining::kOrdinary || type == BrickWallTraining::kBonus) last = i;
    }
    ASSERT_GE(solid, 0);
    // a solid brick flashes, stays and never counts
    frame.onBallHitProp(ball, BrickWallTraining::kFirstBrickId + solid);
    // Read before any frame has run, so the flash is still at its full level.
    EXPECT_FLOAT_EQ(game.brick(solid).level, 1.0f);
    EXPECT_EQ(game.score(), 0);
    for (int i = 0; i < BrickWallTraining::kSlots; ++i) {
      const int type = game.brick(i).type;
      // Leaves out the brick kept for the end as well as the empty and solid slots, which have
      // nothing to score.
      if (i == last || (type != BrickWallTraining::kOrdinary && type != BrickWallTraining::kBonus)) continue;
      frame.onBallHitProp(ball, BrickWallTraining::kFirstBrickId + i);
      EXPECT_FALSE(game.brick(i).present) << i;
      // Marking the brick absent is not enough: bit 0 of its collision atomic's flags must be
      // cleared too, or balls would go on bouncing off a brick that is gone.
      EXPECT_EQ(game.brick(i).collision.model.atomic(0)->header.flags & 1, 0) << "the ball passes a knocked brick";
      // a second touch of the same brick is nothing
      const int score = game.score();
      frame.onBallHitProp(ball, BrickWallTraining::kFirstBrickId + i);
      EXPECT_EQ(game.score(), score);
    }
    s->frame();
    EXPECT_FALSE(game.isFinished());
    const float left = game.timeLeft();
    // Plenty of time must be left here, or the zero read further down could come from the clock
    // running out instead of from the last brick.
    EXPECT_GT(left, 10);
    frame.onBallHitProp(ball, BrickWallTraining::kFirstBrickId + last);
    EXPECT_EQ(game.score(), kValue[level]);
    EXPECT_EQ(game.remaining(), 0);
    // The score and the count change inside the hit itself, but the end is noticed by the next
    // update.
    s->frame();
    EXPECT_TRUE(game.isFinished());
    EXPECT_FLOAT_EQ(game.timeLeft(), 0);
    EXPECT_TRUE(game.brick(solid).present) << "solid bricks never go";
    s->playToEnd();
    EXPECT_FALSE(game.isRunning());
    EXPECT_EQ(game.isPassed(), 1);
    // The three numbers are the arguments of showTrainingResult: the outcome, the points made and
    // the points needed. The outcome is 100 for a pass, although isPassed() gives 1.
    EXPECT_EQ(s->menu.result, (std::vector<int>{100, kValue[level], kValue[level]})) << "the wall's value as required";
    s->end();
  }
}

TEST_F(GamesTest, TheBrickWallsLayoutsTypesAndPlaces) {
  if (IsSkipped() || HasFatalFailure()) return;
  auto s = std::make_unique<Session>();
  if (!s->begin(3, 2, 9)) return;
  auto& game = static_cast<BrickWallTraining&>(*s->mode);
  // level 2, row 2 "3 3 1 3 3" at x -950 + 2 x 200, columns 230 apart
  for (int k = 0; k < 5; ++k) {
    // Slots run row by row with five to a row, so row 2 starts at slot 10. Its z falls as k grows:
    // 460 for k = 0, 0 for the middle brick and -460 for k = 4.
    const auto& b = game.brick(10 + k);
    EXPECT_EQ(b.type, k == 2 ? BrickWallTraining::kOrdinary : BrickWallTraining::kBonus);
    EXPECT_FLOAT_EQ(b.base.x, -550);
    EXPECT_FLOAT_EQ(b.base.z, 230.0f * static_cast<float>(2 - k));
    // The collision id carries the slot number, which is how a reported hit finds its brick; the
    // test above builds its ids the same way.
    EXPECT_EQ(b.collision.kind, BrickWallTraining::kFirstBrickId + 10 + k);
  }
  EXPECT_EQ(game.brick(1).type, BrickWallTraining::kEmpty);
  EXPECT_FALSE(game.brick(1).body.model.isValid()) << "an empty slot loads nothing";
  // Counts breakable bricks only; solid ones are left out, or the count could not reach 0 in the
  // test above.
  EXPECT_EQ(game.remaining(), 10);
  s->end();
}

}  // namespace
}  // namespace games_test
