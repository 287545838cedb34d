// The status bar, the offer cards and the tournament and event pages on a
// live career: card texts as a table, the refusals with their boxes, entries
// played through the draw screen and the match launcher and applied once.
#include <gtest/gtest.h>

#include "career/ranking_list.h"
#include "career/tournament_draw.h"
#include "frontend/career/event_page.h"
#include "frontend/career/status_bar.h"
#include "frontend/career/tournament_page.h"
#include "frontend/quick/tournament_draw_page.h"
#include "game/sim/match_settings.h"
#include "tests/frontend/career_pages/career_pages_fixture.h"

namespace {

using careertest::CareerPagesTest;
using careertest::Text;
using test_support::ScriptedMenuInput;

std::string Of(const ui::OwnedTextLabel& l) { return Text(l.characters(), l.count()); }
std::string Money(int amount) {
  char16_t money[ui::kFormatBufferSize];
  ui::FormatMoney(amount, money);
  int n = 0;
  while (money[n] != 0) ++n;
  return Text(money, n);
}
// Whether a label borrows the text of table entry `id`.
bool Shows(const ui::TextLabel& label, const ui::TextTable& table, int id) {
  const ui::TextEntry* e = table.find(id);
  return e != nullptr && label.text() == e->text;
}

// The draw screen's career variant as the tournament page sees it: while
// active it plays the whole draw the profile built (the player's matches won
// or lost as the test says, the others simulated), then reports to its parent.
class StandInDrawScreen : public ui::MenuPanel, public career::CareerDrawScreen {
 public:
  ui::MenuWidget& screen() override { return *this; }
  void setCareerRounds(int n) override { rounds = n; }
  bool handleInput(ui::MenuInput&) override {
    TournamentDraw& d = *sharedTournamentDraw;
    MatchSetup& setup = *sharedMatchSetup;
    for (int done = 0; done == 0;) {
      if (d.applyTo(setup) != 0) break;
      const bool human = setup.getPlayerType(0) == 0 || setup.getPlayerType(1) == 0 ||
                         (setup.mode != 0 && (setup.getPlayerType(2) == 0 || setup.getPlayerType(3) == 0));
      SimulateComputerMatch(setup);
      if (human) {
        ++played;
        const bool first = setup.getPlayerType(0) == 0 || (setup.mode != 0 && setup.getPlayerType(1) == 0);
        test_support::CareerWorld::setWinner(setup, first == win ? 0 : 1);
      }
      done = d.recordResult(setup);
    }
    notify(ui::kEventForward, parent_);
    return false;
  }
  int rounds = -1;
  int played = 0;
  bool win = true;
};

class OfferPages : public CareerPagesTest {};

TEST_F(OfferPages, StatusBarShowsNoneUntilAHireAndTheDateWithItsYear) {
  startCareer();
  career::TournamentPage page;
  StandInDrawScreen screen;
  page.setDrawScreen(&screen);
  mount(page);
  frame();
  career::CareerStatusBar& bar = page.statusBar();
  EXPECT_EQ(Of(bar.partnerValue()), "none");
  EXPECT_EQ(Of(bar.playerValue()), "Alex Reed");
  const CalendarDate d = profile().currentDate();
  EXPECT_EQ(Of(bar.dateValue()), std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year));
  EXPECT_EQ(Of(bar.rankValue()), std::to_string(profile().worldRank()));
  ASSERT_GT(profile().offerCount(), 0);
  reloadWith([](CareerRecord& r) { r.money = 10000000; });
  ASSERT_EQ(profile().hirePartner(0), 0);
  frame();
  const WideName* partner = profile().offerName(-1);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(Of(bar.partnerValue()), Text(partner->text.data(), partner->length));
}

// Cards showing a given offer, for the values a saved career cannot hold.
template <typename Card>
struct FixedCard : Card {
  career::OfferCard::Offer offer;
  career::OfferCard::Offer read(int) const override { return offer; }
};

TEST_F(OfferPages, CardsDescribeTheirOffer) {
  startCareer();
  struct Case {
    int kind, rounds, stadiumClass, duration, court;
    const char* tournament;  // the description lines
    const char* event;
    const char* courtName;  // null: unchanged
  };
  // 1 day, 0 and negative durations are singular; a class or kind outside
  // the table adds no word.
  const Case cases[] = {
      {2, 4, 2, 31, 3, "4 round mixed double pro tournament over 31 days", "mixed double match using 31 days", "Grass"},
      {1, 3, 0, 1, 0, "3 round double beginner tournament over 1 day", "double match using 1 day", "Carpet"},
      {0, 5, 1, 0, 1, "5 round single amateur tournament over 0 day", "single match using 0 day", "Synthetic"},
      {0, 3, 3, -2, 2, "3 round single elite tournament over -2 day", "single match using -2 day", "Clay"},
      {7, 3, -1, 2, 9, "3 round over 2 days", " match using 2 days", nullptr},
  };
  FixedCard<career::TournamentCard> tournament;
  FixedCard<career::EventCard> event;
  for (career::OfferCard* c : {static_cast<career::OfferCard*>(&tournament), static_cast<career::OfferCard*>(&event)}) {
    c->setRect(60, 100, 501, 61);
    ASSERT_EQ(c->setup(-1, {0, 0, 30, 30}, 0), 0);
    ASSERT_EQ(c->load(nullptr, {0, 0, 30, 30}, "cbigbara", "cbigbar", {0, 0, 501, 61}), 0);
  }
  for (const Case& c : cases) {
    for (career::OfferCard::Offer* o : {&tournament.offer, &event.offer}) {
      o->kind = c.kind;
      o->rounds = c.rounds;
      o->stadiumClass = c.stadiumClass;
      o->duration = c.duration;
      o->courtType = c.court;
      o->cost = 1500;
      o->prize = 1234567;
      o->stadium = 3;
    }
    tournament.draw();
    event.draw();
    EXPECT_EQ(Of(tournament.descriptionLabel()), c.tournament);
    EXPECT_EQ(Of(event.descriptionLabel()), c.event);
    if (c.courtName != nullptr) {
      EXPECT_EQ(Of(tournament.courtLabel()), c.courtName);
      EXPECT_EQ(Of(event.courtLabel()), c.courtName);
    }
    EXPECT_EQ(Of(tournament.costLabel()), "Cost : " + Money(1500));
    EXPECT_EQ(Of(event.prizeLabel()), "Win : " + Money(1234567));
  }
  // A court type outside the table keeps the last court's name.
  EXPECT_EQ(Of(tournament.courtLabel()), "Clay");
  tournament.release();
  event.release();
}

TEST_F(OfferPages, CardsFollowTheProfileAfterADayCycle) {
  startCareer();
  career::TournamentPage tournaments;
  StandInDrawScreen screen;
  tournaments.setDrawScreen(&screen);
  career::EventPage events;
  mount(tournaments);
  mount(events);
  frame();
  const std::string before = Of(tournaments.card(0).dateLabel()) + Of(events.card(0).dateLabel());
  // Enough days for every offer of the first day to start.
  profile().advanceDays(0, 40, false, false);
  frame();
  // The cards in the lists' windows, which are the ones drawn.
  for (int i = 0; i < 3; ++i) {
    const CalendarDate t = profile().tournamentStartDate(i), e = profile().eventStartDate(i);
    EXPECT_EQ(Of(tournaments.card(i).dateLabel()), "Date:" + std::to_string(t.day) + "/" + std::to_string(t.month));
    EXPECT_EQ(Of(events.card(i).dateLabel()), "Date:" + std::to_string(e.day) + "/" + std::to_string(e.month));
    EXPECT_EQ(Of(tournaments.card(i).costLabel()), "Cost : " + Money(profile().tournamentCost(i)));
    EXPECT_EQ(Of(events.card(i).prizeLabel()), "Win : " + Money(profile().eventPrize(i)));
  }
  EXPECT_NE(Of(tournaments.card(0).dateLabel()) + Of(events.card(0).dateLabel()), before);
}

TEST_F(OfferPages, OnlyTheMatchVenuesPickAStadiumModel) {
  startCareer();
  // An offer may name no venue (-1), and the training venues have no model.
  for (int stadium : {-1, 24, 31, 1000}) EXPECT_EQ(career::StadiumModel(stadium), nullptr) << stadium;
  career::TournamentPage page;
  StandInDrawScreen screen;
  page.setDrawScreen(&screen);
  career::EventPage events;
  mount(page);
  mount(events);
  for (int stadium : {0, 7, 23}) {
    reloadWith([&](CareerRecord& r) { r.tournaments[0].stadium = r.events[1].stadium = stadium; });
    frame();
    EXPECT_EQ(page.card(0).shownSlot(), &stadiumModels[stadium]) << stadium;
    EXPECT_EQ(events.card(1).shownSlot(), &stadiumModels[stadium]) << stadium;
  }
}

TEST_F(OfferPages, ANewCareerListsNoTournamentBeforeItsFirstDay) {
  ASSERT_EQ(world_->start(0, u"Alex Reed", 0, 77), 0);
  career::TournamentPage page;
  StandInDrawScreen screen;
  page.setDrawScreen(&screen);
  mount(page);
  EXPECT_EQ(page.list().childCount(), profile().tournamentCount());
  profile().advanceDays(0, 1, false, false);
  page.show();
  EXPECT_EQ(page.list().childCount(), profile().tournamentCount());
  EXPECT_GT(profile().tournamentCount(), 0);
}

// Which box a refusal opens, and its second line, by page.
TEST_F(OfferPages, RefusalsOpenTheirBoxWithTheErrorSound) {
  struct Case {
    const char* what;
    int character;       // 0..9 men, 10..19 women
    int kind;            // of offer 0
    int partner;         // -1 none, else the partner's sex
    bool shortContract;  // the partnership ends before the offer does
    bool poor;
    int box;   // 0 no partner, 1 partner sex, 2 partnership, 3 not affordable
    int line;  // the partner-sex box's second line
  };
  const Case cases[] = {
      {"not affordable", 0, 0, -1, false, true, 3, -1},
      {"doubles without partner", 0, 1, -1, false, false, 0, -1},
      {"partnership too short", 0, 1, 1, true, false, 2, -1},
      {"man, doubles, woman partner", 0, 1, 0, false, false, 1, 335},
      {"woman, doubles, man partner", 12, 1, 1, false, false, 1, 154},
      {"man, mixed, man partner", 0, 2, 1, false, false, 1, 154},
      {"woman, mixed, woman partner", 12, 2, 0, false, false, 1, 335},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_ = std::make_unique<test_support::CareerWorld>(storage_);
    sharedCareerProfile = &world_->profile;
    sharedRankingList = world_->ranking.get();
    sharedTournamentDraw = world_->draw.get();
    sharedMatchSettings = &world_->settings;
    startCareer(c.character);
    reloadWith([&](CareerRecord& r) {
      for (CareerEvent* e : {static_cast<CareerEvent*>(&r.tournaments[0]), &r.events[0]}) {
        e->kind = c.kind;
        e->startDay = r.daysPlayed + 2;
        e->duration = 3;
        e->cost = c.poor ? r.money + 1 : 100;
      }
      if (c.partner >= 0) {
        r.partner = r.offers[0];
        r.partner.sex = static_cast<std::uint8_t>(c.partner);
        // A contract of 30 days from day 0 ends before an offer from day 29 does.
        r.partner.duration = c.shortContract ? 30 : 59;
        r.hiringDay = c.shortContract ? 0 : r.daysPlayed;
        if (c.shortContract) r.tournaments[0].startDay = r.events[0].startDay = r.daysPlayed + 29;
      }
    });
    career::TournamentPage tournaments;
    StandInDrawScreen screen;
    tournaments.setDrawScreen(&screen);
    career::EventPage events;
    mount(tournaments);
    const int money = profile().money();
    cues().clear();
    press(&ScriptedMenuInput::confirm);
    career::EntryBoxes* both[2] = {&tournaments.boxes(), &events.boxes()};
    ui::MessageBox* boxes[4] = {&both[0]->noPartner, &both[0]->partnerSex, &both[0]->partnership,
                                &both[0]->notAffordable};
    EXPECT_TRUE(boxes[c.box]->isActive() && boxes[c.box]->parent() == &tournaments);
    EXPECT_FALSE(tournaments.list().isActive());
    EXPECT_TRUE(heard(ui::kSoundError));
    if (c.line >= 0) {
      EXPECT_TRUE(Shows(boxes[1]->line(1), table_, c.line));
    }
    // Dismissed, the list has the input again and nothing changed.
    press(&ScriptedMenuInput::confirm);
    EXPECT_EQ(boxes[c.box]->parent(), nullptr);
    EXPECT_TRUE(tournaments.list().isActive());
    EXPECT_EQ(profile().money(), money);
    EXPECT_EQ(profile().pendingActivity(), 0);

    root_.removeChild(&tournaments);
    mount(events);
    cues().clear();
    press(&ScriptedMenuInput::confirm);
    ui::MessageBox* eventBoxes[4] = {&both[1]->noPartner, &both[1]->partnerSex, &both[1]->partnership,
                                     &both[1]->notAffordable};
    EXPECT_TRUE(eventBoxes[c.box]->isActive());
    EXPECT_TRUE(heard(ui::kSoundError));
    if (c.line >= 0) {
      EXPECT_TRUE(Shows(eventBoxes[1]->line(1), table_, c.line));
    }
    EXPECT_EQ(profile().money(), money);
    root_.removeChild(&events);
  }
}

TEST_F(OfferPages, AnEnteredTournamentIsPlayedOnTheDrawScreenAndAppliedOnce) {
  startCareer();
  reloadWith([](CareerRecord& r) {
    r.tournaments[0].kind = 0;
    r.tournaments[0].cost = 500;
    r.tournaments[0].startDay = r.daysPlayed;
  });
  career::TournamentPage page;
  StandInDrawScreen screen;
  page.setDrawScreen(&screen);
  mount(page);
  const int money = profile().money();
  const int days = profile().daysPlayed();
  cues().clear();
  press(&ScriptedMenuInput::confirm);
  EXPECT_TRUE(heard(ui::kSoundAccept));
  EXPECT_EQ(profile().pendingActivity(), 2);
  EXPECT_EQ(profile().money(), money - 500);
  EXPECT_EQ(screen.rounds, profile().tournamentRounds(0) - 1);
  EXPECT_FALSE(page.list().isVisible());
  EXPECT_FALSE(page.title().isVisible());
  // The draw screen has the input: it plays and reports in the next frame.
  frame();
  EXPECT_GT(screen.played, 0);
  EXPECT_EQ(profile().pendingActivity(), 0);
  EXPECT_GT(profile().daysPlayed(), days);
  EXPECT_TRUE(page.list().isActive());
  EXPECT_TRUE(page.list().isVisible());
  EXPECT_TRUE(page.title().isVisible());
  const CareerStatistics once = profile().statistics();
  frames(3);
  EXPECT_EQ(profile().statistics(), once) << "applied exactly once";
}

// The page's own screen, the draw screen's career form: the bracket laid out
// for the tournament's rounds, the player's matches started through the start
// request (the stand-in plays them, the player winning or losing as the case
// says), the others simulated, and the tournament applied once when it ends.
TEST_F(OfferPages, TheCareerDrawScreenPlaysTheEnteredTournamentToItsEnd) {
  struct Case {
    const char* what;
    bool playerWins;
  };
  for (const Case c : {Case{"the player wins every match", true}, Case{"the player loses his first", false}}) {
    SCOPED_TRACE(c.what);
    world_ = std::make_unique<test_support::CareerWorld>(storage_);
    sharedCareerProfile = &world_->profile;
    sharedRankingList = world_->ranking.get();
    sharedTournamentDraw = world_->draw.get();
    sharedMatchSettings = &world_->settings;
    startCareer();
    reloadWith([](CareerRecord& r) {
      r.tournaments[0].kind = 0;
      r.tournaments[0].cost = 500;
      r.tournaments[0].startDay = r.daysPlayed;
    });
    ui::gameMode = 2;
    plays = 0;
    career::TournamentPage page;
    mount(page);
    TournamentDrawPage& screen = page.ownDrawScreen().page();
    ASSERT_TRUE(screen.isCareer());
    ASSERT_EQ(screen.parent(), &page);
    EXPECT_FALSE(screen.isVisible());
    const int rounds = profile().tournamentRounds(0);
    const CareerStatistics before = profile().statistics();
    press(&ScriptedMenuInput::confirm);
    ASSERT_EQ(profile().pendingActivity(), 2);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(screen.isActive());
    frame();
    EXPECT_EQ(screen.usedCells(), (1 << rounds) - 1) << "the bracket of the tournament's rounds";
    EXPECT_EQ(screen.phase(), TournamentDrawPage::kPresenting) << "the career's draw starts without a rounds choice";
    // A match of computers takes 1 s, the player's 3 s: 1200 frames are far
    // more than any draw needs, and a screen that never ends fails here.
    int frameCount = 0;
    for (; profile().pendingActivity() == 2 && frameCount < 1200; ++frameCount) {
      if (startRequest.start != 0) {
        const bool playerFirst = setup_.getPlayerType(0) == 0 || (setup_.mode != 0 && setup_.getPlayerType(1) == 0);
        matchWon = playerFirst == c.playerWins;
      }
      frame();
    }
    ASSERT_EQ(profile().pendingActivity(), 0) << "the screen reported and the page applied the tournament";
    EXPECT_EQ(plays, c.playerWins ? rounds : 1) << "only the player's matches were started";
    EXPECT_EQ(profile().statistics().tournamentsWon, before.tournamentsWon + (c.playerWins ? 1 : 0));
    EXPECT_EQ(profile().statistics().matchesPlayed, before.matchesPlayed + plays);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_FALSE(screen.isActive());
    EXPECT_TRUE(page.list().isActive());
    EXPECT_TRUE(page.title().isVisible());
    const CareerStatistics once = profile().statistics();
    frames(3);
    EXPECT_EQ(profile().statistics(), once) << "applied exactly once";
    EXPECT_EQ(plays, c.playerWins ? rounds : 1);
    root_.removeChild(&page);
    page.release();
  }
  ui::gameMode = 0;
}

TEST_F(OfferPages, ATournamentWhoseDrawCannotBeBuiltIsUndone) {
  startCareer();
  reloadWith([](CareerRecord& r) {
    r.tournaments[0].kind = 0;
    r.tournaments[0].cost = 500;
  });
  // Without a draw the profile cannot build one.
  profile().attach(&world_->settings, nullptr, world_->ranking.get(), &world_->saves);
  career::TournamentPage page;
  StandInDrawScreen screen;
  page.setDrawScreen(&screen);
  mount(page);
  const int money = profile().money();
  cues().clear();
  press(&ScriptedMenuInput::confirm);
  EXPECT_TRUE(heard(ui::kSoundError));
  EXPECT_EQ(profile().money(), money);
  EXPECT_EQ(profile().pendingActivity(), 0);
  EXPECT_TRUE(page.list().isActive());
  EXPECT_FALSE(screen.isActive());
  EXPECT_EQ(screen.rounds, -1);
}

TEST_F(OfferPages, TheLauncherStartsOnTheFrameAfterTheChoiceAndReportsOnTheFrameAfterTheReturn) {
  startCareer();
  reloadWith([](CareerRecord& r) {
    r.events[0].kind = 0;
    r.events[0].cost = 300;
    r.events[0].prize = 4000;
  });
  career::EventPage page;
  mount(page);
  const int money = profile().money();
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(profile().pendingActivity(), 3);
  EXPECT_EQ(plays, 0);
  EXPECT_TRUE(page.launcher().isActive());
  EXPECT_FALSE(page.list().isActive());
  frame();  // the launcher applies and posts; the stand-in plays at once
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(setup_.getPlayerType(0), 0) << "the event's settings were applied";
  EXPECT_EQ(profile().pendingActivity(), 3);
  frame();  // the first frame after the return reports
  EXPECT_EQ(profile().pendingActivity(), 0);
  EXPECT_EQ(profile().money(), money - 300 + 4000);
  EXPECT_EQ(profile().statistics().eventsWon, 1);
  EXPECT_TRUE(page.list().isActive());
  frames(3);
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(profile().statistics().eventsWon, 1) << "applied exactly once";
}

TEST_F(OfferPages, AnEventWhoseMatchCannotBeSetUpIsUndone) {
  startCareer();
  reloadWith([](CareerRecord& r) {
    r.events[0].kind = 0;
    r.events[0].cost = 300;
  });
  profile().attach(nullptr, world_->draw.get(), world_->ranking.get(), &world_->saves);
  career::EventPage page;
  mount(page);
  const int money = profile().money();
  cues().clear();
  press(&ScriptedMenuInput::confirm);
  frames(2);
  EXPECT_TRUE(heard(ui::kSoundError));
  EXPECT_EQ(plays, 0);
  EXPECT_EQ(profile().money(), money);
  EXPECT_EQ(profile().pendingActivity(), 0);
  EXPECT_TRUE(page.list().isActive());
  EXPECT_FALSE(page.launcher().isActive());
}

}  // namespace
