/*
 * Generates ranking worlds from a seed and simulates them, checking that equal seeds give equal
 * worlds, that order and point limits hold, and that a decoded world continues as the live one
 * does. The lists share the fixture's name generator through a pointer. Computer matches are
 * checked separately, set by set, against the rules in the match setup.
 */
#include <gtest/gtest.h>

#include <memory>

#include "career/name_generator.h"
#include "career/ranking_list.h"
#include "engine/plugins/random.h"
#include "game/sim/match_setup.h"
#include "tests/support/engine_fixture.h"

namespace {

class RankingWorld : public test_support::EngineFixture {
 protected:
  void attachPlugins() override { AttachRandomPlugin(); }
  // The days argument counts steps of seven days, so 30 simulates 210.
  std::unique_ptr<RankingList> world(std::uint32_t seed, int days) {
    auto list = std::make_unique<RankingList>();
    list->attach(&names, nullptr);
    list->generate(seed);
    for (int d = 0; d < days; ++d) list->simulateDays(7);
    return list;
  }
  static void expectSortedWithinGroups(const RankingList& list) {
    for (int sex : {0, 1}) {
      const auto& order = list.order(sex);
      for (int p = 0; p < 100; ++p) {
        const int index = order[p];
        // Records 0 to 99 belong to sex 1 and 100 to 199 to sex 0, so the order of one sex must
        // never hold an index of the other. Equal points may stand in either order.
        EXPECT_EQ(index / 100, sex ? 0 : 1) << "position " << p;
        if (p > 0) {
          EXPECT_GE(list.records()[order[p - 1]].points, list.records()[index].points);
        }
        EXPECT_LE(list.records()[index].points, 130000.0f);
      }
    }
  }
  NameGenerator names;
};

TEST_F(RankingWorld, TheSameSeedGivesTheSamePlayersAndRankingAfterSimulatedDays) {
  auto a = world(77, 0);
  auto b = world(77, 0);
  EXPECT_EQ(*a, *b);
  WideName na, nb;
  ASSERT_EQ(a->nameAt(1, 3, &na), 0);
  ASSERT_EQ(b->nameAt(1, 3, &nb), 0);
  EXPECT_EQ(na, nb);
  for (const RankedPlayer& r : a->records()) {
    EXPECT_TRUE(r.attributes.isValid());
    EXPECT_TRUE(r.appearance.isValid());
    EXPECT_GE(r.points, 1000.0f);
    EXPECT_EQ(r.attributes.sex, r.identity < 100 ? 1 : 0);
  }
  expectSortedWithinGroups(*a);

  a = world(77, 30);
  b = world(77, 30);
  EXPECT_EQ(*a, *b);
  expectSortedWithinGroups(*a);
  EXPECT_NE(*a, *world(78, 30));
  EXPECT_NE(*a, *world(77, 0));
}

TEST_F(RankingWorld, ASavedAndReloadedWorldSimulatesOnIdentically) {
  auto live = world(5, 10);
  const RankingList::Image image = live->encode();
  auto reloaded = std::make_unique<RankingList>();
  reloaded->attach(&names, nullptr);
  ASSERT_TRUE(reloaded->decode(image));
  reloaded->rebase(&names, nullptr);
  // Simulation draws from the one shared random source. Seeding it alike before both runs leaves
  // the decoded state as the cause of any difference.
  SeedRandom(31337);
  live->simulateDays(40);
  SeedRandom(31337);
  reloaded->simulateDays(40);
  EXPECT_EQ(*reloaded, *live);
}

TEST_F(RankingWorld, ThePlayersRecordLookupsAndPointRules) {
  auto list = world(9, 0);
  PlayerAttributes me = GetPredefinedPlayer(14);  // a woman
  PlayerAppearance look;
  look.set(14, 2);
  WideName name;
  name.set(u"Me", 2);
  // 200000 lies above the 130000 that generated players are held to, so she sorts first. Her
  // identity is -1, yet her id is 0: ids count within a sex, and id 0 of sex 0 is record 100.
  list->setPlayer(name, me, look, 200000);
  list->sortAll();
  EXPECT_EQ(list->idAt(0, 0), 0);
  EXPECT_EQ(list->recordAt(0, 0)->identity, -1);
  WideName shown;
  ASSERT_EQ(list->nameAt(0, 0, &shown), 0);
  EXPECT_EQ(shown, name);
  EXPECT_EQ(list->positionOf(0, 0), 0);
  EXPECT_EQ(list->recordAt(1, 100), nullptr);
  EXPECT_EQ(list->recordAt(0, -1), nullptr);
  EXPECT_EQ(list->idAt(1, 100), -1);
  EXPECT_EQ(list->positionOf(1, 100), -1);
  EXPECT_EQ(list->recordById(0, 0), &list->records()[100]);

  // Up to 110000 a gain counts in full, above that one fifth: 110001 + 100 / 5 is 110021. 129990 +
  // 5000 / 5 would be 130990 and is capped at 130000.
  const struct {
    float points, gain, expected;
  } cases[] = {{1000, 50, 1050}, {110000, 100, 110100}, {110001, 100, 110021}, {129990, 5000, 130000}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(AddRankingPoints(c.points, c.gain), c.expected);

  // Three days or fewer only rest: nothing but the clock moves.
  RankedPlayer r = list->records()[5];
  const RankedPlayer before = r;
  for (int days = 1; days <= 3; ++days) SimulatePlayerDays(r, days, 4);
  EXPECT_EQ(r, before);
}

TEST_F(RankingWorld, ComputerMatchesFillEverySetOfTheRules) {
  GameRules rules;
  rules.setSets(3);
  rules.setGamesPerSet(4);
  PlayerAttributes strong = GetPredefinedPlayer(0), none;
  MatchSetup setup;
  setup.rules = &rules;
  EXPECT_EQ(SimulateComputerMatch(setup), -1);  // no players
  setup.setAttributes(0, &strong);
  setup.setAttributes(1, &none);
  // The "game.dat" flag is "no tie-break": at 0 the winner of each set gets
  // the tie-break's game on top of the games per set.
  for (std::uint8_t noTiebreak : {0, 1}) {
    SCOPED_TRACE(int(noTiebreak));
    rules.setTiebreak(noTiebreak);
    ASSERT_EQ(SimulateComputerMatch(setup), 0);
    // The sets are played out even after one side has won two, so set 2 has a score as well, while
    // index 3 lies past the three sets and gives -1.
    for (int s = 0; s < 3; ++s) {
      const int more = std::max(setup.result.getGames(0, s), setup.result.getGames(1, s));
      const int fewer = std::min(setup.result.getGames(0, s), setup.result.getGames(1, s));
      EXPECT_EQ(more, noTiebreak ? 4 : 5);
      EXPECT_LT(fewer, 4);
    }
    EXPECT_EQ(setup.result.getGames(0, 3), -1);
  }
  // Two sides without skill play evenly instead of dividing by zero.
  setup.setAttributes(0, &none);
  ASSERT_EQ(SimulateComputerMatch(setup), 0);
  EXPECT_TRUE(setup.result.isPlayed());
}

}  // namespace
