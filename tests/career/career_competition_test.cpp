// Tournaments and events: offers, entry, the field of a draw, results and
// ranking points.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "career/character_record.h"
#include "career/option_records.h"
#include "career/ranking_list.h"
#include "career/tournament_draw.h"
#include "game/scene/stadium_table.h"
#include "tests/career/career_fixture.h"

namespace {

// Takes competitions from the drawn offers through entry and the draw or match to prize money,
// statistics and ranking points. Several tests rewrite the saved offers to fixed values and then
// follow the order the profile needs: enter, build, play, finish. Entering takes the money, and a
// build that fails gives it back and frees the career for another activity. DrawRanking leaves the
// entry out and fills a one-round draw by hand, so that the points of a single match can be worked
// out from known positions.
TEST_F(CareerTest, OffersOverManySeedsFollowTheClassTable) {
  // Bounds of the entry price in thousands, by stadium class: a class 0 tournament costs from
  // 10,000 up to 39,000, as the upper bound itself is not reached.
  const float eventLow[4] = {5, 15, 35.7f, 112.5f}, eventHigh[4] = {20, 50, 125, 250};
  const float tournamentLow[4] = {10, 30, 75, 225}, tournamentHigh[4] = {40, 100, 250, 500};
  const int anchors[4] = {100, 70, 40, 1};
  std::map<int, std::set<int>> seen;  // class -> stadiums
  int doubles = 0, mixed = 0;
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    storage.folders.clear();
    ASSERT_EQ(world->start(seed % 20, u"Seeker", 0, seed), 0);
    const CareerRecord& r = profile().record();
    for (int i = 0; i < 8; ++i) {
      // The offers come in pairs by class, 0 and 1 for class 0 up to 6 and 7 for class 3, with
      // singles at the even index and doubles or mixed doubles at the odd one.
      const int cls = i / 2;
      for (bool tournament : {false, true}) {
        const CareerEvent& e = tournament ? static_cast<const CareerEvent&>(r.tournaments[i]) : r.events[i];
        SCOPED_TRACE(testing::Message() << "seed " << seed << (tournament ? " tournament " : " event ") << i);
        ASSERT_EQ(StadiumClass(e.stadium), cls);
        seen[cls].insert(e.stadium);
        EXPECT_TRUE(StadiumAllowsCourt(e.stadium, e.courtType)) << "grass is refused indoors";
        if (i % 2 == 0) {
          EXPECT_EQ(e.kind, 0);
        } else {
          EXPECT_TRUE(e.kind == 1 || e.kind == 2);
          (e.kind == 1 ? doubles : mixed) += 1;
        }
        EXPECT_GE(e.startDay, 0);
        EXPECT_LE(e.startDay, 30);
        ASSERT_EQ(e.cost % 1000, 0);
        ASSERT_EQ(e.prize % 1000, 0);
        const int base = e.cost / 1000;
        const float low = tournament ? tournamentLow[cls] : eventLow[cls];
        const float high = tournament ? tournamentHigh[cls] : eventHigh[cls];
        EXPECT_GE(base, static_cast<int>(low));
        EXPECT_LT(base, high);
        const int prize = e.prize / 1000;
        if (tournament) {
          const CareerTournament& t = r.tournaments[i];
          EXPECT_GE(t.rounds, 3);
          EXPECT_LE(t.rounds, 5);
          EXPECT_EQ(t.anchor, anchors[cls]);
          EXPECT_GE(e.duration, 10 + 4 * t.rounds);
          EXPECT_LE(e.duration, 16 + 4 * t.rounds);
          EXPECT_GE(prize, base * 3);
          // The product is formed before the division, so the factor stays 4.19: a base of 10
          // allows a prize of 30 to 41. Dividing 419 by 100 first would leave 4 and refuse the 41.
          EXPECT_LE(prize, base * 419 / 100);
          EXPECT_EQ(profile().tournamentClass(i), cls);
        } else {
          EXPECT_GE(e.duration, 10);
          EXPECT_LE(e.duration, 20);
          EXPECT_GE(prize, base * 2);
          EXPECT_LE(prize, base * 299 / 100);
        }
      }
    }
  }
  // every venue of a class is drawn for it
  for (int v = 0; v < 24; ++v) EXPECT_EQ(seen[StadiumClass(v)].count(v), 1u) << "stadium " << v;
  // mostly doubles, some mixed doubles
  EXPECT_GT(doubles, mixed);
  EXPECT_GT(mixed, 0);
  EXPECT_EQ(profile().tournamentCost(8), -1);
  EXPECT_EQ(profile().eventKind(-1), 0);
  EXPECT_EQ(profile().eventStartDate(8), CalendarDate{});
  CalendarDate start = profile().record().startDate;
  // The start day counts from the first day of the career and not from today, so the date is
  // worked out from startDate.
  start.advanceDays(profile().record().events[3].startDay);
  EXPECT_EQ(profile().eventStartDate(3), start);
}

TEST_F(CareerTest, EntryChecksAsATable) {
  ASSERT_EQ(world->start(2, u"Entrant", 0, 31), 0);  // a man
  // The result is 0 for allowed, 1 for an index outside the offers, 2 for a missing partner, 3 for
  // a partnership that ends too early and 4 for a partner of the wrong sex. An event from day 25
  // lasting 10 days ends on day 35, so 30 partner days fall short and 35 are just enough.
  struct Case {
    const char* what;
    int index;
    int kind;
    int partnerSex;  // -1 none
    int partnerDays;
    int start, duration;
    int result;
  } cases[] = {
      {"outside the offers", 8, 0, -1, 0, 5, 10, 1},
      {"before the offers", -1, 0, -1, 0, 5, 10, 1},
      {"singles needs nobody", 1, 0, -1, 0, 5, 10, 0},
      {"doubles without a partner", 1, 1, -1, 0, 5, 10, 2},
      {"the partnership ends before the event", 1, 1, 1, 30, 25, 10, 3},
      {"the partnership ends the day the event does", 1, 1, 1, 35, 25, 10, 0},
      {"doubles with a woman", 1, 1, 0, 59, 5, 10, 4},
      {"mixed doubles with a man", 1, 2, 1, 59, 5, 10, 4},
      {"mixed doubles with a woman", 1, 2, 0, 59, 5, 10, 0},
  };
  for (const Case& c : cases) {
    reloadWith([&](CareerRecord& r) {
      r.money = 1000000;
      r.partner.release();
      if (c.partnerSex >= 0) {
        // Offer 0 is a man and offer 5 a woman, so only the duration has to be changed to get the
        // partner the case asks for.
        r.partner = r.offers[c.partnerSex ? 0 : 5];
        r.partner.duration = c.partnerDays;
      }
      for (CareerEvent* e : {static_cast<CareerEvent*>(&r.events[1]), static_cast<CareerEvent*>(&r.tournaments[1])}) {
        e->kind = c.kind;
        e->startDay = c.start;
        e->duration = c.duration;
      }
    });
    EXPECT_EQ(profile().checkEventEntry(c.index), c.result) << c.what;
    EXPECT_EQ(profile().checkTournamentEntry(c.index), c.result) << c.what;
  }
  // entering: refused while another activity is pending, or beyond the money
  reloadWith([](CareerRecord& r) {
    r.money = 3000;
    r.events[0].cost = 1000;
    r.events[2].cost = 900000;
  });
  EXPECT_EQ(profile().enterEvent(2), -1);
  // The first level of a training costs 3,000, which is the whole of the money. The checks below
  // show that the refused entries took nothing and left the training pending.
  ASSERT_EQ(profile().enterTraining(0), 0);
  EXPECT_EQ(profile().enterEvent(0), -1);
  EXPECT_EQ(profile().enterTournament(0), -1);
  EXPECT_EQ(profile().money(), 0);
  EXPECT_EQ(profile().pendingActivity(), 1);
}

// The ranking positions and sexes the draw's entrants carry.
std::set<std::pair<int, int>> field(const TournamentDraw& d) {
  std::set<std::pair<int, int>> out;
  for (int line = 0; line < d.entrantCount(); ++line) out.insert({d.getRankingSex(line), d.getRankingPosition(line)});
  return out;
}

TEST_F(CareerTest, TheFieldWindowsOfTheDraw) {
  // a class 3 singles tournament entered by the world number 1
  ASSERT_EQ(world->start(3, u"Number One", 0, 41), 0);
  reloadWith([](CareerRecord& r) {
    r.money = 10000000;
    // Enough points to bring the player to the top of the ranking. Tournament 6 is of class 3 and
    // singles, and its four rounds take 2^4 = 16 entrants, positions 0 to 15.
    r.points = 300000;
    CareerTournament& t = r.tournaments[6];
    t.rounds = 4;
    t.startDay = 0;
  });
  ASSERT_EQ(profile().enterTournament(6), 0);
  EXPECT_EQ(profile().worldRank(), 1);
  TournamentDraw* d = profile().buildTournamentDraw();
  ASSERT_NE(d, nullptr);
  std::set<std::pair<int, int>> expected;
  for (int p = 0; p < 16; ++p) expected.insert({1, p});
  EXPECT_EQ(field(*d), expected);

  // a class 0 tournament of 32 entrants takes positions 68..99
  storage.folders.clear();
  ASSERT_EQ(world->start(13, u"Beginner", 0, 42), 0);  // a woman, last with no points
  reloadWith([](CareerRecord& r) {
    CareerTournament& t = r.tournaments[0];
    // Five rounds of singles take 32 entrants, and the field ends at the anchor of class 0: 100 -
    // 32 = 68 is its first position, and the player at 99 is within it.
    t.rounds = 5;
    t.startDay = 0;
    t.cost = 1000;
  });
  ASSERT_EQ(profile().enterTournament(0), 0);
  d = profile().buildTournamentDraw();
  ASSERT_NE(d, nullptr);
  expected.clear();
  for (int p = 68; p < 100; ++p) expected.insert({0, p});
  EXPECT_EQ(field(*d), expected);
  EXPECT_EQ(d->getPlayerType(d->lineOfTeam(0)), 0);

  // a doubles partner from outside the window takes the place of its last position
  storage.folders.clear();
  ASSERT_EQ(world->start(5, u"Pair", 0, 43), 0);
  reloadWith([&](CareerRecord& r) {
    CareerTournament& t = r.tournaments[1];
    t.kind = 1;
    t.rounds = 3;
    t.startDay = 0;
    t.cost = 1000;
    r.partner = r.offers[0];
    // The partner becomes the man at position 10, far outside a class 0 field. Three rounds of
    // doubles are 8 teams or 16 entrants, so the window is 84 to 99; the player holds 99, and 98
    // makes room for the partner.
    r.partner.identity = ranking().idAt(1, 10);
    r.partner.duration = 59;
  });
  ASSERT_EQ(profile().worldRank(), 100);
  ASSERT_EQ(profile().enterTournament(1), 0);
  d = profile().buildTournamentDraw();
  ASSERT_NE(d, nullptr);
  expected.clear();
  for (int p = 84; p < 98; ++p) expected.insert({1, p});
  expected.insert({1, 99});  // the player
  expected.insert({1, 10});  // the partner, instead of 98
  EXPECT_EQ(field(*d), expected);
}

class DrawRanking : public CareerTest {
 protected:
  // A draw of two teams on the world's draw: the player with a partner
  // against two ranked players, each entrant (sex, position).
  void pairDraw(int mode, std::pair<int, int> partner, std::pair<int, int> a, std::pair<int, int> b, bool playerWins) {
    TournamentDraw& d = *world->draw;
    d.reset(&world->rules, mode, 1, 50.0f);
    d.setStadium(2);
    d.setCourtType(0);
    d.setRoundCount(1);
    CharacterRecord me;
    me.name = profile().playerName();
    me.attributes = profile().playerAttributes();
    me.appearance = profile().playerAppearance();
    d.setPlayerRecord(0, &me);
    d.setPlayerType(0, 0);
    d.setPort(0, 1);
    d.setRankingPosition(0, profile().worldRank() - 1);
    d.setRankingSex(0, 1);
    const std::pair<int, int> others[3] = {partner, a, b};
    for (int line = 1; line < 4; ++line) {
      const auto [sex, position] = others[line - 1];
      const RankedPlayer* r = ranking().recordAt(sex, position);
      d.setCharacter(line, r->attributes.character);
      d.setOutfit(line, r->attributes.outfit);
      d.setRankingPosition(line, position);
      d.setRankingSex(line, static_cast<std::uint8_t>(sex));
      // The identity is kept because an update can move players to other positions; gained() finds
      // the same player again by it.
      ids[line] = {sex, ranking().idAt(sex, position)};
      before[line] = r->points;
    }
    ASSERT_EQ(d.start(), 0);
    MatchSetup setup;
    ASSERT_EQ(d.applyTo(setup), 0);
    // The draw may seat the player's team on either side of the match. Side 0 wins when the player
    // is there and should win, or is not there and should lose.
    const bool playerFirst = setup.getPlayerType(0) == 0 || setup.getPlayerType(1) == 0;
    test_support::CareerWorld::setWinner(setup, playerFirst == playerWins ? 0 : 1);
    ASSERT_EQ(d.recordResult(setup), 1);
  }
  float gained(int line) const {
    return world->ranking->recordById(ids[line].first, ids[line].second)->points - before[line];
  }
  std::pair<int, int> ids[4];
  float before[4] = {};
};

TEST_F(DrawRanking, EqualTeamAveragesGainAsADifferenceOfOne) {
  ASSERT_EQ(world->start(1, u"Even", 0, 51), 0);
  ASSERT_EQ(profile().worldRank(), 100);  // position 99: with the partner at 1 the team stands at 50
  // Both teams average 50, from (99 + 1) / 2 and (40 + 60) / 2. The difference of 0 counts as 1,
  // so the winners gain 100 x 1 + 5 = 105 and the losers 5.
  pairDraw(1, {1, 1}, {1, 40}, {1, 60}, true);
  profile().updateRankingFromDraw(0);
  EXPECT_FLOAT_EQ(profile().points(), 105.0f);
  EXPECT_FLOAT_EQ(gained(1), 105.0f);
  EXPECT_FLOAT_EQ(gained(2), 5.0f);
  EXPECT_FLOAT_EQ(gained(3), 5.0f);
}

TEST_F(DrawRanking, AnEntrantOfTheOtherSexAtThePlayersPositionIsNotThePlayer) {
  ASSERT_EQ(world->start(1, u"Mixed", 0, 52), 0);
  // a man at 99 with a woman at 3, against a man at 20 and the woman at 99
  pairDraw(2, {0, 3}, {1, 20}, {0, 99}, false);
  profile().updateRankingFromDraw(0);
  // Whole-number averages: (20 + 99) / 2 = 59 and (99 + 3) / 2 = 51, so the winners gain 100 x 8 +
  // 5 = 805. If the player were recognised by position alone, the woman at 99 would be taken for
  // him.
  const float gain = 100.0f * ((20 + 99) / 2 - (99 + 3) / 2) + 5.0f;
  EXPECT_FLOAT_EQ(profile().points(), 5.0f);
  EXPECT_FLOAT_EQ(gained(1), 5.0f);
  EXPECT_FLOAT_EQ(gained(2), gain);
  EXPECT_FLOAT_EQ(gained(3), gain);
}

TEST_F(CareerTest, FinishingATournamentWonOrAbandoned) {
  for (bool abandon : {false, true}) {
    storage.folders.clear();
    ASSERT_EQ(world->start(7, u"Finisher", 0, 61), 0);
    reloadWith([](CareerRecord& r) {
      CareerTournament& t = r.tournaments[0];
      t.rounds = 3;
      t.startDay = 2;
      t.cost = 1000;
      t.prize = 9000;
    });
    ASSERT_EQ(profile().enterTournament(0), 0);
    const int money = profile().money();
    TournamentDraw* d = profile().buildTournamentDraw();
    ASSERT_NE(d, nullptr);
    std::vector<std::pair<int, float>> others;  // computer entrants: identity, points
    int unranked = -1;
    for (int line = 0; line < d->entrantCount(); ++line) {
      if (d->getPlayerType(line) == 0) continue;
      const int id = ranking().idAt(1, d->getRankingPosition(line));
      if (unranked < 0) {
        // an entrant without a ranking position is nobody's to credit
        unranked = line;
        continue;
      }
      others.push_back({id, ranking().recordById(1, id)->points});
    }
    // Three rounds of singles have 8 entrants; without the player and the one whose position is
    // taken away, 6 remain.
    ASSERT_EQ(others.size(), 6u);
    d->setRankingPosition(unranked, -1);
    ASSERT_EQ(world->playTournament(true, abandon, d), 0);
    EXPECT_EQ(profile().pendingActivity(), 0);
    EXPECT_EQ(profile().record().abandoned, abandon ? 1 : 0);
    const CareerStatistics& s = profile().statistics();
    if (abandon) {
      // The money was read after entering, so an abandoned tournament costs its entry fee and
      // brings neither prize nor points nor statistics.
      EXPECT_EQ(profile().money(), money);
      EXPECT_EQ(profile().points(), 0.0f);
      EXPECT_EQ(s, CareerStatistics{});
    } else {
      EXPECT_EQ(profile().money(), money + 9000);
      // three won rounds against players above him, and the winner's 2,500
      EXPECT_GT(profile().points(), 2500.0f + 3 * 105.0f);
      EXPECT_EQ(s.tournamentsWon, 1);
      EXPECT_EQ(s.matchesWon, 3);
      EXPECT_EQ(s.matchesPlayed, 3);
    }
    // the others gained from their matches either way
    for (const auto& [id, points] : others) EXPECT_GE(ranking().recordById(1, id)->points, points + 5.0f) << id;
  }
}

TEST_F(CareerTest, ADrawOrMatchThatCannotBeBuiltGivesTheEntryBack) {
  ASSERT_EQ(world->start(9, u"Refused", 0, 71), 0);
  reloadWith([](CareerRecord& r) {
    r.money = 100000;
    r.tournaments[0].cost = r.events[0].cost = 5000;
  });
  // With the first two arguments null neither builder below can succeed, while the ranking and the
  // saves stay attached for the career to continue with.
  profile().attach(nullptr, nullptr, world->ranking.get(), &world->saves);
  ASSERT_EQ(profile().enterTournament(0), 0);
  EXPECT_EQ(profile().money(), 95000);
  EXPECT_EQ(profile().buildTournamentDraw(), nullptr);
  EXPECT_EQ(profile().money(), 100000);
  EXPECT_EQ(profile().moneySpent(), 0);
  EXPECT_EQ(profile().pendingActivity(), 0);
  ASSERT_EQ(profile().enterEvent(0), 0);
  EXPECT_EQ(profile().buildEventMatch(), nullptr);
  EXPECT_EQ(profile().money(), 100000);
  EXPECT_EQ(profile().pendingActivity(), 0);
  // and the career goes on
  EXPECT_EQ(profile().enterTraining(0), 0);
}

TEST_F(CareerTest, AnEventMatchAndItsResult) {
  ASSERT_EQ(world->start(14, u"Eventful", 0, 81), 0);  // a woman
  reloadWith([](CareerRecord& r) {
    r.money = 100000;
    r.events[1].kind = 2;
    r.events[1].startDay = 3;
    r.events[1].cost = 2000;
    r.events[1].prize = 7000;
    r.partner = r.offers[0];  // a man
    r.partner.duration = 59;
  });
  ASSERT_EQ(profile().enterEvent(1), 0);
  MatchSettings* s = profile().buildEventMatch();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isReady());
  EXPECT_EQ(s->mode(), 2);
  EXPECT_EQ(s->stadium(), profile().eventStadium(1));
  EXPECT_FLOAT_EQ(s->seating(), CareerCrowdFill(s->stadium(), profile().worldRank()));
  EXPECT_EQ(s->playerType(0), 0);
  EXPECT_EQ(s->port(0), 1);
  EXPECT_EQ(*s->name(1), profile().record().partner.name);
  EXPECT_EQ(GetPredefinedSex(s->getCharacter(2)), 0);
  EXPECT_EQ(GetPredefinedSex(s->getCharacter(3)), 1);
  EXPECT_NE(*s->name(2), *s->name(3));
  const PlayerAttributes skills = profile().playerAttributes();
  MatchSetup setup;
  ASSERT_EQ(s->applyTo(setup), 0);
  test_support::CareerWorld::setWinner(setup, 0);
  // Worked out before the finish, since the day cycle replaces offers that started in the past,
  // and the duration of this one would be lost. The 3 is the wait until the start day.
  const int days = profile().daysPlayed() + profile().eventDuration(1) + 3;
  ASSERT_EQ(profile().finishEvent(setup), 0);
  EXPECT_EQ(profile().money(), 100000 - 2000 + 7000);
  EXPECT_EQ(profile().statistics().eventsWon, 1);
  EXPECT_EQ(profile().statistics().matchesPlayed, 1);
  EXPECT_EQ(profile().daysPlayed(), days);
  EXPECT_EQ(profile().playerAttributes().skills[5], skills.skills[5] + 1.0f);
  EXPECT_EQ(profile().finishEvent(setup), -1) << "nothing pending";
  EXPECT_FLOAT_EQ(CareerCrowdFill(18, 1), 79.8f);
  EXPECT_FLOAT_EQ(CareerCrowdFill(18, -500), 100.0f);
}

}  // namespace
