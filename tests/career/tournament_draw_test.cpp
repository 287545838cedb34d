/*
 * Drives a knockout draw through its life: set-up, validation, start, then one match after another
 * until a winner stands. The order of calls matters: bind supplies the ranking list, reset the
 * rules and mode, the setters the entrants, and start checks these, fills empty lines and
 * shuffles. After that applyTo copies the pending match into a MatchSetup, and recordResult reads
 * the score back from it and moves on. The tests write scores by hand instead of simulating
 * matches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "career/character_record.h"
#include "career/name_generator.h"
#include "career/ranking_list.h"
#include "career/tournament_draw.h"
#include "engine/plugins/random.h"
#include "game/sim/game_rules.h"
#include "game/sim/match_setup.h"
#include "tests/support/engine_fixture.h"

namespace {

class Draw : public test_support::EngineFixture {
 protected:
  void attachPlugins() override { AttachRandomPlugin(); }
  void SetUp() override {
    EngineFixture::SetUp();
    ranking = std::make_unique<RankingList>();
    ranking->attach(&names, nullptr);
    // Only the names are built, no ranking world: naming computer entrants needs nothing more.
    ranking->buildNames();
    draw = std::make_unique<TournamentDraw>();
    draw->bind(ranking.get());
  }
  // A quick-game draw: two humans on ports 0 and 1, the rest empty.
  void quickGame(int mode, int rounds) {
    // 80 is the limit that the skills of computer entrants stay below.
    draw->reset(&rules, mode, 0, 80.0f);
    draw->setStadium(3);
    draw->setCourtType(1);
    draw->setRoundCount(rounds);
    const int humans[2][2] = {{2, 0}, {5, 1}};  // character, port
    for (int h = 0; h < 2; ++h) {
      const int line = mode == 0 ? h : 2 * h;  // two teams in doubles: the second member is a computer
      draw->setCharacter(line, humans[h][0]);
      draw->setOutfit(line, h);
      draw->setPlayerType(line, 0);
      draw->setPort(line, humans[h][1]);
      if (mode != 0) {
        // Humans 2 and 5 are men, so mixed doubles pairs them with the women 10 and 11, and mode 1
        // pairs both with a man, 7.
        draw->setCharacter(line + 1, mode == 2 ? 10 + h : 7);
        draw->setOutfit(line + 1, 3);
      }
    }
  }
  // Clearing the result first removes the scores of the match before, as the setup is reused. One
  // set decides: 6-3 for side 0 or 2-6 for side 1.
  static void win(MatchSetup& setup, int side) {
    setup.result.reset();
    setup.result.setGames(0, 0, side == 0 ? 6 : 2);
    setup.result.setGames(1, 0, side == 0 ? 3 : 6);
  }

  GameRules rules;
  NameGenerator names;
  std::unique_ptr<RankingList> ranking;
  std::unique_ptr<TournamentDraw> draw;
};

TEST_F(Draw, ValidationRefusesEachBrokenRuleAndChangesNothing) {
  struct Case {
    const char* what;
    int mode;
    std::function<void(TournamentDraw&)> change;
  };
  // quickGame makes a draw that starts, and the change then breaks one thing. The first two cases
  // must reset it, since quickGame has already set the stadium and the round count.
  const Case cases[] = {
      {"no stadium", 0,
       [](TournamentDraw& d) {
         d.reset(nullptr, 0, 0, 80), d.setCourtType(1), d.setRoundCount(2), d.setCharacter(0, 1), d.setOutfit(0, 1);
       }},
      {"no round count", 0, [](TournamentDraw& d) { d.reset(nullptr, 0, 0, 80), d.setStadium(1), d.setCourtType(1); }},
      {"nobody in it", 0, [](TournamentDraw& d) { d.setCharacter(0, -1), d.setCharacter(1, -1); }},
      {"both sexes in singles", 0, [](TournamentDraw& d) { d.setCharacter(3, 12), d.setOutfit(3, 0); }},
      {"an outfit of 16", 0, [](TournamentDraw& d) { d.setOutfit(1, 16); }},
      {"a character of 20", 0, [](TournamentDraw& d) { d.setCharacter(1, 20); }},
      {"a human without a port", 0, [](TournamentDraw& d) { d.setPort(1, -1); }},
      {"a half-filled doubles team", 1, [](TournamentDraw& d) { d.setCharacter(1, -1); }},
      {"a mixed team of two men", 2, [](TournamentDraw& d) { d.setCharacter(1, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    quickGame(c.mode, 3);
    c.change(*draw);
    std::vector<int> lines;
    for (int team = 0; team < 64; ++team) lines.push_back(draw->lineOfTeam(team));
    EXPECT_EQ(draw->start(), -1);
    EXPECT_EQ(draw->currentRound(), -1);
    for (int team = 0; team < 64; ++team) EXPECT_EQ(draw->lineOfTeam(team), lines[team]);  // not shuffled
    // The last line is empty in these set-ups, so a name there would mean that start filled it
    // before refusing. The null check covers a draw without that line.
    const int last = draw->entrantCount() - 1;
    EXPECT_EQ(draw->getName(last) ? draw->getName(last)->length : 0, 0);  // not filled
    MatchSetup setup;
    EXPECT_EQ(draw->applyTo(setup), -1);
  }
  // The same set-ups start when unchanged, so the refusals above come from the changes.
  for (int mode : {0, 1, 2}) {
    quickGame(mode, 3);
    EXPECT_EQ(draw->start(), 0) << "mode " << mode;
  }
}

TEST_F(Draw, ComputerEntrantsFillTheEmptyLinesWithDistinctNamesOfTheDrawsSex) {
  quickGame(0, 5);
  ASSERT_EQ(draw->start(), 0);
  EXPECT_EQ(draw->drawSex(), 1);
  EXPECT_EQ(draw->humansAtStart(), 2);
  std::set<std::u16string> computerNames;
  int humans = 0;
  for (int line = 0; line < draw->entrantCount(); ++line) {
    const PlayerAttributes* a = draw->getAttributes(line);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sex, 1);
    EXPECT_TRUE(a->isValid());
    if (draw->getPlayerType(line) == 0) {
      ++humans;
      EXPECT_EQ(a->skills, GetPredefinedPlayer(a->character).skills);  // the predefined row
      continue;
    }
    for (float s : a->skills) EXPECT_TRUE(s >= 20 && s < 80);
    const WideName* n = draw->getName(line);
    computerNames.insert(std::u16string(n->text.data(), n->length));
  }
  EXPECT_EQ(humans, 2);
  // Five rounds give 32 lines, and 32 less the two humans is 30 names without a repeat.
  EXPECT_EQ(computerNames.size(), 30u);
  EXPECT_EQ(computerNames.count(u""), 0u);

  // Mixed: an empty team is a man and a woman.
  quickGame(2, 2);
  ASSERT_EQ(draw->start(), 0);
  for (int line = 0; line < draw->entrantCount(); line += 2)
    EXPECT_NE(draw->getAttributes(line)->sex, draw->getAttributes(line + 1)->sex);
}

TEST_F(Draw, TheStartUpBindingLeavesTheRulesUnsetAndAnUnboundDrawNamesNoComputerEntrant) {
  TournamentDraw fresh;
  EXPECT_EQ(fresh.rankingList(), nullptr);
  EXPECT_EQ(fresh.rules(), nullptr);
  fresh.reset(&rules, 0, 0, 80.0f);
  // bind clears the rules that reset has just set, so a draw must be bound before it is reset, as
  // SetUp and quickGame do.
  fresh.bind(ranking.get());
  EXPECT_EQ(fresh.rankingList(), ranking.get());
  EXPECT_EQ(fresh.rules(), nullptr);

  quickGame(0, 2);
  EXPECT_EQ(draw->rules(), &rules);
  draw->unbind();
  EXPECT_EQ(draw->rankingList(), nullptr);
  EXPECT_EQ(draw->rules(), nullptr);
  // unbind dropped the rules as well, and this sets them again: the draw starts without a ranking
  // list, but its computer entrants stay nameless.
  quickGame(0, 2);
  ASSERT_EQ(draw->start(), 0);
  for (int line = 0; line < draw->entrantCount(); ++line) {
    if (draw->getPlayerType(line) == 1) {
      EXPECT_EQ(draw->getName(line)->length, 0) << line;
    }
  }
}

TEST_F(Draw, SeedingIsAPermutationThatTheSeedDecides) {
  auto positions = [&](std::uint32_t seed) {
    quickGame(0, 4);
    // Seeded right before start, so the shuffle does not depend on numbers drawn earlier.
    SeedRandom(seed);
    EXPECT_EQ(draw->start(), 0);
    std::vector<int> lines;
    for (int team = 0; team < 16; ++team) lines.push_back(draw->lineOfTeam(team));
    return lines;
  };
  const auto a = positions(11);
  EXPECT_EQ(positions(11), a);
  EXPECT_NE(positions(12), a);
  std::vector<int> sorted = a;
  std::sort(sorted.begin(), sorted.end());
  // Equal to 0 to 15 after sorting means that no line is lost or given twice.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(sorted[i], i);
  EXPECT_EQ(draw->lineOfTeam(16), -1);
}

TEST_F(Draw, ResultsAreRecordedRoundByRoundUpToTheWinner) {
  // R, mode, and who wins each match in order (side 0 or 1).
  struct Case {
    int rounds, mode;
    std::vector<int> winners;
  };
  // A knockout of R rounds has 2^R - 1 matches, so 3 rounds need 7 winners and 6 rounds 63.
  const Case cases[] = {
      {1, 0, {1}},
      {2, 0, {0, 1, 1}},
      {3, 1, {0, 0, 1, 1, 0, 1, 0}},
      {6, 0, std::vector<int>(63, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rounds) + " rounds, mode " + std::to_string(c.mode));
    quickGame(c.mode, c.rounds);
    ASSERT_EQ(draw->start(), 0);
    EXPECT_EQ(draw->entrantCount(), (1 << c.rounds) * (c.mode ? 2 : 1));
    MatchSetup setup;
    for (std::size_t i = 0; i < c.winners.size(); ++i) {
      const int round = draw->currentRound(), match = draw->currentMatch();
      ASSERT_EQ(draw->applyTo(setup), 0);
      EXPECT_EQ(setup.matchKind, 2);
      EXPECT_EQ(setup.final, i + 1 == c.winners.size() ? 1 : 0);
      EXPECT_EQ(setup.stadium, 3);
      // In doubles, entrants 0 and 1 form side 0 and entrants 2 and 3 side 1, so side 1 is read
      // from entrant 2, and in singles from entrant 1.
      const int side0 = setup.getEntrantId(0);
      if (c.mode) {
        EXPECT_EQ(setup.getEntrantId(1), side0);  // both members of one team
      }
      if (round == 0) {
        EXPECT_EQ(draw->winnerLine(0, match), -1);
      }
      win(setup, c.winners[i]);
      EXPECT_EQ(draw->recordResult(setup), i + 1 == c.winners.size() ? 1 : 0);
      const int winner = draw->winnerLine(round, match), loser = draw->loserLine(round, match);
      // winnerLine gives a place in the draw, and getEntrantIndex turns it into the id that
      // applyTo put into the setup.
      EXPECT_EQ(draw->getEntrantIndex(winner), c.winners[i] == 0 ? side0 : setup.getEntrantId(c.mode ? 2 : 1));
      EXPECT_EQ(draw->getEntrantIndex(loser), c.winners[i] == 1 ? side0 : setup.getEntrantId(c.mode ? 2 : 1));
    }
    EXPECT_EQ(draw->currentRound(), c.rounds);
    const int champion = draw->winnerLine(c.rounds - 1, 0);
    EXPECT_EQ(draw->winsOfTeam(c.mode ? champion / 2 : champion), c.rounds);
    EXPECT_EQ(draw->winsOfTeam(draw->teamCount()), -1);
    // The draw is over: nothing is pending any more.
    EXPECT_EQ(draw->applyTo(setup), -1);
    EXPECT_EQ(draw->recordResult(setup), -1);
    EXPECT_EQ(draw->currentRound(), c.rounds);
    EXPECT_EQ(draw->matchesInRound(0), 1 << (c.rounds - 1));
    for (int r : {-1, c.rounds}) EXPECT_EQ(draw->matchesInRound(r), 0) << "round " << r;
  }
  EXPECT_EQ(TournamentDraw().matchesInRound(0), 0) << "no rounds set";
}

TEST_F(Draw, HumansLeftCountsLosingHumansAndATiedSetCountGoesToSideOne) {
  quickGame(0, 1);
  draw->setCharacter(1, 5);
  draw->setOutfit(1, 1);
  ASSERT_EQ(draw->start(), 0);
  EXPECT_EQ(draw->humansLeft(), 2);
  MatchSetup setup;
  ASSERT_EQ(draw->applyTo(setup), 0);
  setup.result.reset();
  setup.result.setGames(0, 0, 6), setup.result.setGames(1, 0, 4);
  // 6-4 and 4-6 leave one set each. The loser is human, so humansLeft drops from 2 to 1.
  setup.result.setGames(0, 1, 4), setup.result.setGames(1, 1, 6);
  EXPECT_EQ(draw->recordResult(setup), 1);
  EXPECT_EQ(draw->humansLeft(), 1);
  EXPECT_EQ(draw->winnerLine(0, 0), 1);  // one set each: side 1
  EXPECT_EQ(draw->loserLine(0, 0), 0);
}

TEST_F(Draw, EntrantSettersAddressLinesAfterTheShuffle) {
  quickGame(0, 3);
  ASSERT_EQ(draw->start(), 0);
  WideName n;
  n.set(u"Renamed", 7);
  const int line = draw->lineOfTeam(0) == 0 ? 1 : 0;
  ASSERT_EQ(draw->setName(line, &n), 0);
  EXPECT_EQ(*draw->getName(line), n);
  EXPECT_EQ(draw->setName(8, &n), -1);
  EXPECT_EQ(draw->getName(-1), nullptr);
  EXPECT_EQ(draw->getPlayerType(99), 1);
  CharacterRecord record;
  record.reset();
  record.attributes = GetPredefinedPlayer(3);
  record.attributes.skills.fill(55);
  EXPECT_EQ(draw->setPlayerRecord(2, &record), 0);
  EXPECT_EQ(draw->getAttributes(2)->skills[0], 55.0f);
  EXPECT_EQ(draw->setPlayerRecord(2, nullptr), -1);
}

}  // namespace
