// Every game at every level from its briefing to its result, played by the
// test pilots on the frame-time script: the good pilot to a pass where it
// can, the same pilot stopping one hit short to a fail, an idle and a wide
// pilot to a fail; what reaches the interface and what the training state
// stores. The same script and seed twice give the same event log.
#include <cstdio>

#include "pilot_plans.h"

namespace games_test {
namespace {

constexpr int kGames[] = {1, 3, 4, 5, 6, 7};

// The most one return can add, by game and level.
int LargestHit(int game, int level) {
  static constexpr int kByLevel[4] = {100, 200, 300, 500};
  switch (game) {
    case 1:
    case 7: return kByLevel[level];
    case 4: return 300;
    case 6: return 500;
    default: return 100;
  }
}

struct Outcome {
  bool passed = false;
  int score = 0;
  EventLog log;
  std::vector<int> result;
};

struct Style {
  Manner how;
  std::uint32_t seed;
};
// The manners the good pilot tries, in turn, until one passes: which serves
// best differs from game to game.
Manner Pressing(float press, float forehand = 0) {
  Manner m;
  m.press = press;
  m.forehand = forehand;
  return m;
}
// looking ahead every frame, and with a press only for a swing that hits
Manner Looking(float press, float forehand = 0, bool sure = false, float pace = 0) {
  Manner m = Pressing(press, forehand);
  m.looks = true;
  m.sure = sure;
  m.pace = pace;
  return m;
}
// leaning far towards the board; at a pace, meeting the ball where it can run to in time
Manner Leaning(float press, float pace) {
  Manner m = Pressing(press);
  m.lean = 200;
  m.pace = pace;
  m.lead = 0.4f;
  return m;
}
// aiming at a point 1.5 m behind the board, foreseeing nothing
Manner Plain() {
  Manner m = Pressing(1000);
  m.plain = true;
  m.beyond = 150;
  return m;
}
// waiting further back, where the robot's fast returns have risen again
Manner Back() {
  Manner m = Pressing(1000);
  m.home = 1200;
  return m;
}
std::vector<Style> StylesOf(int game) {
  const Style first{Pressing(700), 7}, far{Pressing(1000), 7}, side{Pressing(1000, 60), 11};
  switch (game) {
    case 1: return {{Looking(1000), 7}, far};
    case 3: return {first, far, {Back(), 7}};
    case 4: return {{Looking(1000), 7}, {Looking(1000, 0, true), 7}};
    case 5: return {{Leaning(700, 600), 7}, {Leaning(1000, 0), 7}, {Plain(), 7}};
    case 6: return {first, {Looking(1000, 60, true, 500), 11}};
    case 7: return {{Looking(1000, 60, true, 500), 11}, {Looking(1000, 0, true), 7}};
    default: return {first, far, side};
  }
}

Outcome Play(int game, int level, Pilot::Style style, const Style& how, bool short_ = false) {
  auto s = std::make_unique<Session>();
  Outcome o;
  if (!s->begin(game, level, how.seed)) return o;
  s->pilot.style = style;
  s->pilot.how = how.how;
  GivePlan(*s, game);
  if (short_) {
    const int required = s->mode->requiredScore(), hit = LargestHit(game, level);
    // a swing under way as the second last brick goes can still clear the
    // last one: the wall's pilot stops with two left
    if (game == 3)
      s->pilot.stop = [](Session& s) { return static_cast<BrickWallTraining&>(*s.mode).remaining() <= 2; };
    else
      s->pilot.stop = [required, hit](Session& s) { return s.mode->score() + hit >= required; };
  }
  s->skipIntro();
  s->playToEnd();
  EXPECT_FALSE(s->mode->isRunning()) << "the training ends by itself";
  // what the training state stores
  o.passed = static_cast<std::uint8_t>(s->mode->isPassed() != 0) == 1;
  o.score = s->mode->score();
  o.result = s->menu.result;
  o.log = s->log;
  const int needed = game == 3 ? static_cast<BrickWallTraining&>(*s->mode).wallValue() : s->mode->requiredScore();
  EXPECT_EQ(o.result, (std::vector<int>{o.passed ? 100 : 0, o.score, needed})) << "the result page";
  EXPECT_EQ(o.passed, game == 3 ? static_cast<BrickWallTraining&>(*s->mode).remaining() == 0 : o.score >= needed);
  s->end();
  return o;
}

class PilotsTest : public GamesTest, public testing::WithParamInterface<int> {};

// One run serves several checks: the first good run of level 1 is played
// again for the determinism check, and the good pilot stops trying styles at
// its first pass.
TEST_P(PilotsTest, EveryLevelPlaysToItsResultAndTheSameScriptAndSeedPlayTheSameTwice) {
  if (IsSkipped() || HasFatalFailure()) return;
  const int game = GetParam();
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE(testing::Message() << "game " << game << " level " << level);
    int best = 0, required = 0;
    const Style* passing = nullptr;
    const std::vector<Style> styles = StylesOf(game);
    for (const Style& how : styles) {
      const Outcome o = Play(game, level, Pilot::kGood, how);
      best = std::max(best, o.score);
      required = o.result.size() == 3 ? o.result[2] : 0;
      if (level == 1 && &how == &styles[0]) {
        const Outcome again = Play(game, level, Pilot::kGood, how);
        EXPECT_GT(o.log.size(), 20u) << "determinism";
        EXPECT_EQ(o.log, again.log) << "determinism";
        EXPECT_EQ(o.score, again.score) << "determinism";
      }
      if (o.passed) {
        passing = &how;
        break;
      }
    }
    // every level's outcome, for the table of the trainings
    std::printf("game %d level %d: %s, best score %d of %d required\n", game, level,
                passing != nullptr ? "passed" : "no pilot passes", best, required);
    if (passing != nullptr) {
      EXPECT_FALSE(Play(game, level, Pilot::kGood, *passing, true).passed) << "one hit short";
    }
    for (Pilot::Style style : {Pilot::kIdle, Pilot::kWide}) {
      // The collect game scores the running onto its spots, whatever the aim.
      if (style == Pilot::kWide && game == 7) continue;
      const Outcome o = Play(game, level, style, styles[0]);
      EXPECT_FALSE(o.passed) << (style == Pilot::kIdle ? "idle" : "wide");
      if (style == Pilot::kIdle) {
        EXPECT_EQ(o.score, 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Games, PilotsTest, testing::ValuesIn(kGames));

}  // namespace
}  // namespace games_test
