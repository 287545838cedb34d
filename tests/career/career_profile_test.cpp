// New careers, the day cycle and its end tests.
#include <gtest/gtest.h>

#include <algorithm>

#include "career/character_record.h"
#include "career/option_records.h"
#include "career/ranking_list.h"
#include "tests/career/career_fixture.h"

namespace {

// Follows a career from set-up through the day cycle to its win or ruin, and checks the saved
// files along the way. Competitions, trainings, hiring, buying and wearing run the same cycle,
// which moves the calendar, replaces offers gone by, releases a partner whose days ran out, tests
// for the end and saves. Several tests wear the free headgear item 20 just to let one day pass.
// The helper finds the place a point total deserves by counting those with strictly more points,
// passing over the player's own entry with identity -1.
int placeByPoints(const RankingList& list, int sex, float points) {
  int above = 0;
  for (int p = 0; p < 100; ++p) {
    const RankedPlayer* r = list.recordAt(sex, p);
    if (r->identity != -1 && r->points > points) ++above;
  }
  return above;
}

TEST_F(CareerTest, ANewCareerAsATable) {
  struct Case {
    const char16_t* name;
    int character;
    int money;
    bool pointsOfTheFiftieth;
  } cases[] = {
      {u"Ann Player", 12, 25000, false},
      {u"WANTEBRY", 3, 2500000, true},  // rich, and one point above the 50th of his sex
      {u"wantebry", 3, 25000, false},   // the compare is exact
      {u"KIPLAW", 15, 25000, false},    // judged as won only above 100,000
  };
  for (const Case& c : cases) {
    storage.folders.clear();
    // the 50th player of the world the seed draws, before the career joins it
    ranking().generate(0);  // any world: startNew draws its own seed
    ASSERT_EQ(world->start(c.character, c.name, 0, 77), 0);
    const int sex = GetPredefinedSex(c.character);
    EXPECT_EQ(profile().money(), c.money);
    EXPECT_EQ(profile().endState(), 0);
    EXPECT_EQ(profile().daysPlayed(), 0);
    EXPECT_EQ(profile().currentDate(), world->clock.today());
    EXPECT_EQ(profile().pendingActivity(), 0);
    // the position is the place by points from the first ranking update on
    EXPECT_EQ(profile().worldRank() - 1, placeByPoints(ranking(), sex, profile().points()));
    if (c.pointsOfTheFiftieth) {
      EXPECT_GT(profile().points(), 1000.0f);
      EXPECT_LE(profile().worldRank(), 50);
      EXPECT_GE(profile().worldRank(), 49);
    } else {
      EXPECT_EQ(profile().points(), 0.0f);
      EXPECT_EQ(profile().worldRank(), 100);
    }
    for (float s : profile().playerAttributes().skills) {
      EXPECT_GE(s, 10.0f);
      EXPECT_LE(s, 19.0f);
      EXPECT_EQ(s, static_cast<int>(s));
    }
    EXPECT_EQ(profile().playerAttributes().sex, sex);
    EXPECT_EQ(profile().playerAttributes().character, c.character);
    PlayerAppearance look;
    look.set(c.character, 5);
    EXPECT_EQ(profile().playerAppearance(), look);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(profile().trainingLevel(i), 1);
      EXPECT_EQ(profile().record().trainings[i].index, i);
    }
    // the first offers
    EXPECT_EQ(profile().eventCount(), 8);
    EXPECT_EQ(profile().tournamentCount(), 8);
    EXPECT_EQ(profile().offerCount(), 10);
    EXPECT_FALSE(profile().hasPartner());
    EXPECT_EQ(profile().record().shop.counts[2], sex ? 70 : 92);
    // the three files, and the player in the ranking as the profile has him
    ASSERT_EQ(slot().size(), 3u);
    EXPECT_EQ(slot()["challenge.dat"].size(), 2080u);
    EXPECT_FALSE(profile().lastSaveFailed());
    const RankedPlayer* me = ranking().recordAt(sex, profile().worldRank() - 1);
    EXPECT_EQ(me->identity, -1);
    EXPECT_EQ(me->points, profile().points());
    EXPECT_EQ(ranking().playerName(), profile().playerName());
  }
}

TEST_F(CareerTest, TheSetUpRefusesValuesOutOfRangeAndStartsOnlyWhenReady) {
  GameRules rules;
  EXPECT_EQ(profile().beginSetup(nullptr), -1);
  ASSERT_EQ(profile().beginSetup(&rules), 0);
  EXPECT_FALSE(profile().isReady());
  EXPECT_EQ(profile().startNew(), -1);
  EXPECT_EQ(profile().setPort(4), -1);
  EXPECT_EQ(profile().setCharacter(20), -1);
  EXPECT_EQ(profile().setOutfit(-1), -1);
  EXPECT_EQ(profile().setSaveSlot(8), -1);
  EXPECT_EQ(profile().load(), -1);
  EXPECT_EQ(profile().setPort(3), 0);
  EXPECT_EQ(profile().setCharacter(19), 0);
  EXPECT_EQ(profile().setOutfit(15), 0);
  // The save slot is the last thing missing: the refused slot 8 does not count as set, so after
  // port, character and outfit the career is still not ready, and slot 7 completes it.
  EXPECT_FALSE(profile().isReady());
  EXPECT_EQ(profile().setSaveSlot(7), 0);
  EXPECT_TRUE(profile().isReady());  // the name is not needed
  EXPECT_EQ(profile().load(), -1);   // nothing in the slot
  EXPECT_TRUE(storage.folders.empty());
}

TEST_F(CareerTest, EveryCallerOfTheDayCycleMovesTheCalendarByItsDays) {
  ASSERT_EQ(world->start(4, u"Day Counter", 0, 11), 0);
  reloadWith([](CareerRecord& r) {
    r.money = 10000000;
    // Only event 0 and tournament 0 stay open; the rest cost 400,000,000, far more than the
    // 10,000,000 at hand, and lie 30 days ahead.
    closeOffers(r, [](const CareerEvent& e, bool t, int i) { return i == 0 && (t || e.kind == 0); });
    r.events[0].startDay = 6;
    // The event starts on day 6 and lasts at least 10 days, so day 9 is past when it ends and this
    // tournament has been replaced. The expected days are therefore read from the record after the
    // event and not from the 9 set here.
    r.tournaments[0].startDay = 9;
  });
  const CalendarDate start = world->clock.today();
  auto expectDay = [&](int days, const char* what) {
    EXPECT_EQ(profile().daysPlayed(), days) << what;
    CalendarDate d = start;
    d.advanceDays(days);
    EXPECT_EQ(profile().currentDate(), d) << what;
    CharacterRecord saved;
    // The saved file is decoded as well, which fails the check if the save ran before the day was
    // counted. The record is read from the first 240 bytes of the file.
    ASSERT_TRUE(saved.decode(std::span<const std::uint8_t, 240>(slot()["character.dat"].data(), 240)));
    EXPECT_EQ(saved.daysPlayed, days) << what << ": saved after the day";
  };
  int days = 0;
  // an event: its duration after the days waited until it starts
  const int eventDays = profile().eventDuration(0) + 6;
  ASSERT_EQ(profile().enterEvent(0), 0);
  EXPECT_EQ(profile().daysPlayed(), 0) << "entering takes no time";
  ASSERT_EQ(world->playEvent(true), 0);
  expectDay(days += eventDays, "event");
  // a tournament
  const int tournamentDays = profile().tournamentDuration(0) + profile().record().tournaments[0].startDay - days;
  ASSERT_EQ(profile().enterTournament(0), 0);
  ASSERT_EQ(world->playTournament(false), 0);
  expectDay(days += tournamentDays, "tournament");
  // a training: the days of its level
  const int trainingDays = profile().trainingDays(2);
  ASSERT_EQ(world->playTraining(2, true), 0);
  expectDay(days += trainingDays, "training");
  // hiring, buying and wearing: one day each
  ASSERT_EQ(profile().hirePartner(3), 0);
  expectDay(++days, "hire");
  ASSERT_EQ(profile().setShopCategory(3), 0);
  ASSERT_EQ(profile().buyItem(2), 0);
  expectDay(++days, "buy");
  ASSERT_EQ(profile().wearItem(2), 0);
  expectDay(++days, "wear");
  EXPECT_EQ(profile().playerAppearance().racket, 2);
  // The ranking holds its own copy of the appearance, so wearing has to change both.
  const RankedPlayer* me = ranking().recordAt(GetPredefinedSex(4), profile().worldRank() - 1);
  EXPECT_EQ(me->appearance.racket, 2) << "the ranking record wears it too";
}

TEST_F(CareerTest, OffersStartingTodayAreKeptAndOlderOnesReplaced) {
  ASSERT_EQ(world->start(6, u"Keeper", 0, 12), 0);
  CareerRecord before;
  reloadWith([&](CareerRecord& r) {
    r.money = 1000000;
    // Day 30 keeps the other offers well ahead of day 1, so that only the four set below are near
    // the edge the cycle tests.
    for (int i = 0; i < 8; ++i) r.events[i].startDay = r.tournaments[i].startDay = 30;
    r.events[2].startDay = 1;  // today after the next day
    r.events[3].startDay = 0;  // a day older
    r.tournaments[5].startDay = 1;
    r.tournaments[6].startDay = 0;
    before = r;
  });
  ASSERT_EQ(profile().setShopCategory(0), 0);
  ASSERT_EQ(profile().wearItem(20), 0);  // one day
  const CareerRecord& after = profile().record();
  for (int i = 0; i < 8; ++i) {
    // The comparison itself is compared with i != 3: the events must be unchanged but for the one
    // of day 0, which must differ.
    EXPECT_EQ(after.events[i] == before.events[i], i != 3) << "event " << i;
    EXPECT_EQ(after.tournaments[i] == before.tournaments[i], i != 6) << "tournament " << i;
    // Today is day 1, and new offers start between today and 30 days later, so 1 to 31 covers the
    // kept and the new ones.
    EXPECT_GE(after.events[i].startDay, 1);
    EXPECT_LE(after.events[i].startDay, 31);
  }
}

TEST_F(CareerTest, AHiredPartnerIsReleasedOnceHisDaysRanOutBeforeTheNewOffersAreDrawn) {
  ASSERT_EQ(world->start(2, u"Hirer", 0, 13), 0);
  reloadWith([](CareerRecord& r) { r.money = 1000000; });
  ASSERT_EQ(profile().hirePartner(1), 0);
  const PartnerOffer partner = profile().record().partner;
  EXPECT_EQ(profile().record().hiringDay, 0);
  EXPECT_EQ(profile().money(), 1000000 - partner.cost);
  const int partnerPosition = ranking().positionOf(partner.sex, partner.identity);
  // The offers drawn after the hiring leave out the partner's position, for both sexes.
  for (int i = 0; i < 10; ++i) EXPECT_NE(profile().offerWorldRank(i) - 1, partnerPosition);
  // the accessors outside the offers name the hired partner
  EXPECT_EQ(profile().offerDays(-1), partner.duration);
  EXPECT_EQ(*profile().offerName(10), partner.name);

  // still hired on the day hiring day + duration, released the day after
  ASSERT_EQ(profile().setShopCategory(0), 0);
  while (profile().daysPlayed() < partner.duration) ASSERT_EQ(profile().wearItem(20), 0);
  // Hired on day 0 for 40 days, a partner would still be there on day 40 and be gone on day 41;
  // the loop stops on the day equal to the duration.
  EXPECT_TRUE(profile().hasPartner());
  ASSERT_EQ(profile().wearItem(20), 0);
  EXPECT_FALSE(profile().hasPartner());
  EXPECT_EQ(profile().record().partner, PartnerOffer{});
  EXPECT_EQ(profile().offerDays(-1), -1);
  EXPECT_EQ(profile().offerName(-1), nullptr);
}

TEST_F(CareerTest, TheEndTestsInTheirOrder) {
  // End state 0 is running, 1 out of money and 2 won. Winning is tested first: the third case can
  // afford nothing and still ends with 2.
  struct Case {
    const char* what;
    const char16_t* name;
    int money;
    bool rankOne;
    bool onlyDoublesAffordable;
    int endState;
  } cases[] = {
      {"running", u"Runner", 30000, false, false, 0},
      {"out of money when only doubles events are affordable without a partner", u"Runner", 30000, false, true, 1},
      {"won at rank 1 though nothing is affordable", u"Runner", 30000, true, true, 2},
      {"the hidden name wins above 100,000 at any rank", u"KIPLAW", 100001, false, true, 2},
      {"the hidden name needs more than 100,000", u"KIPLAW", 100000, false, true, 1},
  };
  for (const Case& c : cases) {
    storage.folders.clear();
    ASSERT_EQ(world->start(1, c.name, 0, 14), 0) << c.what;
    reloadWith([&](CareerRecord& r) {
      r.money = c.money;
      if (c.rankOne) r.points = 200000.0f;
      closeOffers(r, [&](const CareerEvent& e, bool t, int) { return !c.onlyDoublesAffordable && !t && e.kind == 0; });
      if (c.onlyDoublesAffordable) {
        // With 30,000 at hand a doubles event for 1,000 is affordable but cannot be entered
        // without a partner. Trainings from 3,000 do not keep the career alive either, so only
        // competitions count.
        r.events[1].kind = 1;
        r.events[1].cost = 1000;
      } else {
        // This brings the singles events to 20,000 at most, below the 30,000 at hand, so the
        // running case has something to enter.
        for (CareerEvent& e : r.events) e.cost = std::min(e.cost, 20000);
      }
    });
    ASSERT_EQ(profile().setShopCategory(0), 0);
    // Item 20 is free, which matters for the hidden name: with 100,001 any price would bring the
    // money down to the limit or below it before the end tests run.
    ASSERT_EQ(profile().wearItem(20), 0) << c.what;  // one day: the end tests run
    EXPECT_EQ(profile().endState(), c.endState) << c.what;
    EXPECT_EQ(profile().hasWon(), c.endState == 2);
    EXPECT_EQ(profile().isOutOfMoney(), c.endState == 1);
    EXPECT_EQ(profile().advanceDays(0, 1, false, false), c.endState ? 1 : 0) << c.what;
    CharacterRecord saved;
    ASSERT_TRUE(saved.decode(std::span<const std::uint8_t, 240>(slot()["character.dat"].data(), 240)));
    EXPECT_EQ(saved.endState, c.endState) << c.what;
  }
}

TEST_F(CareerTest, AFailedSaveInTheDayCycleIsToldAndTheSlotKeepsTheDayBefore) {
  ASSERT_EQ(world->start(8, u"Unsaved", 0, 15), 0);
  EXPECT_FALSE(profile().lastSaveFailed());
  const auto before = slot();
  // The limit equals the writes made so far, so the very next write fails; -1 below lifts it
  // again.
  storage.writesBeforeFailure = storage.writes;
  ASSERT_EQ(profile().setShopCategory(0), 0);
  EXPECT_EQ(profile().wearItem(20), 0);  // the result keeps its 0/1 meaning
  EXPECT_TRUE(profile().lastSaveFailed());
  // The day still counts in memory; only the files stay behind until a later save succeeds.
  EXPECT_EQ(profile().daysPlayed(), 1);
  EXPECT_EQ(slot(), before);
  storage.writesBeforeFailure = -1;
  EXPECT_EQ(profile().wearItem(20), 0);
  EXPECT_FALSE(profile().lastSaveFailed());
}

TEST_F(CareerTest, AWholeCareerRunsToItsEnd) {
  struct Case {
    const char16_t* name;
    bool wins;
    int endState;
  } cases[] = {{u"Loser", false, 1}, {u"KIPLAW", true, 2}};
  for (const Case& c : cases) {
    storage.folders.clear();
    ASSERT_EQ(world->start(11, c.name, 0, 21), 0);
    int activities = 0;
    // The cap of 400 keeps the test from running forever; if the career is still running then, the
    // end state is 0 and the check after the loop fails.
    while (profile().endState() == 0 && activities < 400) {
      ASSERT_TRUE(world->playActivity(c.wins)) << "day " << profile().daysPlayed();
      ++activities;
      ASSERT_FALSE(profile().lastSaveFailed());
    }
    EXPECT_EQ(profile().endState(), c.endState) << "after " << activities << " activities";
    // what was saved last loads back as the career in memory
    const CareerRecord last = profile().record();
    // The list is copied before load() replaces the ranking, so that the ranking can be compared
    // as well as the record.
    const auto list = std::make_unique<RankingList>(ranking());
    ASSERT_EQ(profile().load(), 0);
    EXPECT_EQ(profile().record(), last);
    EXPECT_EQ(ranking(), *list);
  }
}

}  // namespace
