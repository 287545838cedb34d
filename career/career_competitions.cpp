// The career's tournaments and single-match events: the offers, who may
// enter, the draw or match each becomes, its result and the ranking points
// of a finished draw.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "career/career_profile.h"
#include "career/character_record.h"
#include "career/item_catalogue.h"
#include "career/name_generator.h"
#include "career/option_records.h"
#include "career/ranking_list.h"
#include "career/tournament_draw.h"
#include "engine/plugins/random.h"
#include "game/sim/match_settings.h"
#include "game/sim/match_setup.h"

namespace {

// One row per stadium class: the price bands an offer's base amount is drawn from, and the ranking
// position around which a tournament of that class picks its field.
struct ClassRow {
  float eventLow, eventHigh;
  float tournamentLow, tournamentHigh;
  int anchor;
};
// Money in thousands.
constexpr ClassRow kClasses[4] = {
    {5, 20, 10, 40, 100},
    {15, 50, 30, 100, 70},
    {35.7f, 125, 75, 250, 40},
    {112.5f, 250, 225, 500, 1},
};

// Counters read from a file stay below the int32 limit whatever they held.
void addCount(std::int32_t& counter, int n) {
  // The sum is made in 64 bits, because a counter already near the limit would overflow int32
  // before std::min could cap it.
  counter = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(counter) + n, INT32_MAX));
}

// Gives 0..range-1, so range must be above zero. Each call takes one number from the shared random
// sequence, so adding, dropping or reordering calls changes everything drawn afterwards.
int draw(int range) { return static_cast<int>(NextRandom() % static_cast<std::uint32_t>(range)); }

// Copies the three parts a draw needs and leaves the record's other fields as they were
// constructed.
CharacterRecord entrantRecord(const WideName& name, const PlayerAttributes& attributes,
                              const PlayerAppearance& appearance) {
  CharacterRecord record;
  record.name = name;
  record.attributes = attributes;
  record.appearance = appearance;
  return record;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Offers

void CareerProfile::generateOffer(CareerEvent& e, int index, int startDay, bool isTournament, CareerTournament* t) {
  // Two neighbouring slots share a class, so index 5 is a class 2 doubles offer. The index must
  // stay below 8, since kClasses has four rows.
  const int cls = index / 2;
  // kind: singles at even indexes, doubles three times in four at odd ones
  e.kind = index % 2 == 0 ? 0 : (draw(4) == 3 ? 2 : 1);
  // a venue of the class
  e.stadium = -1;
  // The first venue of the class is taken without a random draw, and each later one replaces the
  // current choice half the time. With three venues the chances are 1/4, 1/4 and 1/2, so later
  // venues are favoured.
  for (int v = 0; v < 24; ++v) {
    if (StadiumClass(v) != cls) continue;
    if (e.stadium < 0 || NextRandom() % 2 == 1) e.stadium = v;
  }
  e.courtType = draw(4);
  // The redraw covers 0..2, so court type 3 stays only where the first draw found it allowed.
  if (!StadiumAllowsCourt(e.stadium, e.courtType)) e.courtType = draw(3);
  e.startDay = startDay;
  if (isTournament) {
    // Three to five rounds. The duration grows with them: 22 to 28 days for three rounds, 30 to 36
    // for five.
    t->rounds = 3 + draw(3);
    t->anchor = kClasses[cls].anchor;
    e.duration = 10 + 4 * t->rounds + draw(7);
  } else {
    e.duration = 10 + draw(11);
  }
  const float low = isTournament ? kClasses[cls].tournamentLow : kClasses[cls].eventLow;
  const float high = isTournament ? kClasses[cls].tournamentHigh : kClasses[cls].eventHigh;
  // The fraction stops at 4095/4096, so the upper bound is never reached. A class 0 event with a
  // draw of 2048 gives 5 + 0.5 * 15 = 12.5, cut to 12. If the prize draw is then 50, the prize is
  // 12 * 250 / 100 = 30, so the entry costs 12000 and pays 30000.
  const int base = static_cast<int>(low + static_cast<float>(draw(4096)) / 4096.0f * (high - low));
  const int prize = isTournament ? base * (300 + draw(120)) / 100 : base * (200 + draw(100)) / 100;
  e.cost = base * 1000;
  e.prize = prize * 1000;
}

// An offer lives until its start day has passed and is then replaced in the same slot, which keeps
// its class. A count of zero marks a new career, where every slot is filled whatever its start
// day. daysPlayed must already be advanced when this runs, or expired offers would stay.
void CareerProfile::refreshEvents() {
  for (int i = 0; i < CareerRecord::kEvents; ++i) {
    if (r_.eventCount != 0 && r_.events[i].startDay >= r_.daysPlayed) continue;
    const int start = r_.daysPlayed + draw(31);
    generateOffer(r_.events[i], i, start, false, nullptr);
  }
  r_.eventCount = CareerRecord::kEvents;
}

// Follows the same expiry rule as refreshEvents. The slot is passed twice: once as the plain offer
// and once as the tournament that also receives rounds and anchor.
void CareerProfile::refreshTournaments() {
  for (int i = 0; i < CareerRecord::kTournaments; ++i) {
    if (r_.tournamentCount != 0 && r_.tournaments[i].startDay >= r_.daysPlayed) continue;
    const int start = r_.daysPlayed + draw(31);
    generateOffer(r_.tournaments[i], i, start, true, &r_.tournaments[i]);
  }
  r_.tournamentCount = CareerRecord::kTournaments;
}

// ---------------------------------------------------------------------------------------------
// Accessors

const CareerEvent* CareerProfile::event(int i) const { return i >= 0 && i < r_.eventCount ? &r_.events[i] : nullptr; }

const CareerTournament* CareerProfile::tournament(int i) const {
  return i >= 0 && i < r_.tournamentCount ? &r_.tournaments[i] : nullptr;
}

// Each accessor looks the offer up again and gives the fallback for an index outside the count.
// For the kind that fallback is 0, which is also the value for singles, so it does not tell a bad
// index apart.
#define OFFER_FIELD(method, getter, field, fallback) \
  int CareerProfile::method(int i) const {           \
    const auto* e = getter(i);                       \
    return e ? e->field : fallback;                  \
  }
OFFER_FIELD(tournamentCost, tournament, cost, -1)
OFFER_FIELD(tournamentPrize, tournament, prize, -1)
OFFER_FIELD(tournamentKind, tournament, kind, 0)
OFFER_FIELD(tournamentCourtType, tournament, courtType, -1)
OFFER_FIELD(tournamentStadium, tournament, stadium, -1)
OFFER_FIELD(tournamentRounds, tournament, rounds, -1)
OFFER_FIELD(tournamentDuration, tournament, duration, -1)
OFFER_FIELD(eventCost, event, cost, -1)
OFFER_FIELD(eventPrize, event, prize, -1)
OFFER_FIELD(eventKind, event, kind, 0)
OFFER_FIELD(eventCourtType, event, courtType, -1)
OFFER_FIELD(eventStadium, event, stadium, -1)
OFFER_FIELD(eventDuration, event, duration, -1)
#undef OFFER_FIELD

int CareerProfile::tournamentClass(int i) const {
  const CareerTournament* t = tournament(i);
  return t ? StadiumClass(t->stadium) : -1;
}

bool CareerProfile::tournamentIsIndoor(int i) const {
  const CareerTournament* t = tournament(i);
  return t && StadiumIsIndoor(t->stadium);
}

bool CareerProfile::eventIsIndoor(int i) const {
  const CareerEvent* e = event(i);
  return e && StadiumIsIndoor(e->stadium);
}

// Start days count from the career's first day, so a copy of that date is moved forward. A bad
// index or a date that cannot be advanced gives a default CalendarDate.
CalendarDate CareerProfile::tournamentStartDate(int i) const {
  const CareerTournament* t = tournament(i);
  CalendarDate date = r_.startDate;
  if (!t || date.advanceDays(t->startDay) != 0) return CalendarDate{};
  return date;
}

CalendarDate CareerProfile::eventStartDate(int i) const {
  const CareerEvent* e = event(i);
  CalendarDate date = r_.startDate;
  if (!e || date.advanceDays(e->startDay) != 0) return CalendarDate{};
  return date;
}

// Money equal to the cost is enough; entering may leave the player with exactly nothing.
bool CareerProfile::canAffordTournament(int i) const {
  const CareerTournament* t = tournament(i);
  return t && r_.money >= t->cost;
}

bool CareerProfile::canAffordEvent(int i) const {
  const CareerEvent* e = event(i);
  return e && r_.money >= e->cost;
}

// ---------------------------------------------------------------------------------------------
// Entering

int CareerProfile::entryCheck(const CareerEvent* e) const {
  // Results: 0 may enter, 1 no such offer, 2 doubles without a partner, 3 the partner's contract
  // ends too early, 4 the partner's sex does not suit the kind. Singles skip the partner tests.
  // Money is not looked at here, so callers pair this with canAffordTournament or canAffordEvent.
  if (!e) return 1;
  if (e->kind == 0) return 0;
  if (!hasPartner()) return 2;
  // The contract must reach the end of the activity. A partner hired on day 10 for 30 days covers
  // an event from day 20 lasting 20 days, but not one starting on day 21. The 64-bit sums keep
  // large stored values from overflowing.
  if (static_cast<std::int64_t>(r_.hiringDay) + r_.partner.duration <
      static_cast<std::int64_t>(e->startDay) + e->duration)
    return 3;
  // A nonzero partner sex stands for male. Kind 1 needs two players of the same sex, kind 2 one of
  // each.
  const bool sameSex = (r_.partner.sex != 0) == isMale();
  if ((e->kind == 1 && !sameSex) || (e->kind == 2 && sameSex)) return 4;
  return 0;
}

int CareerProfile::checkTournamentEntry(int i) const { return entryCheck(tournament(i)); }

int CareerProfile::checkEventEntry(int i) const { return entryCheck(event(i)); }

int CareerProfile::enterTournament(int i) {
  const CareerTournament* t = tournament(i);
  // All tests come before the first change, so a refused entry costs nothing. pending is 2 for an
  // entered tournament, 3 for an entered event and 0 when neither is open, which allows one
  // activity at a time.
  if (!t || !canAffordTournament(i) || checkTournamentEntry(i) != 0 || r_.pending != 0) return -1;
  spend(t->cost);
  // The waiting days rest the player here but do not move the calendar. finishTournament works out
  // the same wait from the unchanged daysPlayed and adds it then.
  const int waiting = std::max(t->startDay - r_.daysPlayed, 0);
  rest(waiting);
  // The other players' waiting days are simulated now; an event simulates
  // them when it finishes.
  updateRankingByDays(waiting);
  r_.chosenTournament = i;
  r_.pending = 2;
  return 0;
}

int CareerProfile::enterEvent(int i) {
  const CareerEvent* e = event(i);
  if (!e || !canAffordEvent(i) || checkEventEntry(i) != 0 || r_.pending != 0) return -1;
  spend(e->cost);
  // Only the rest is applied on entry; finishEvent passes the same wait to advanceDays, which
  // moves the calendar.
  rest(std::max(e->startDay - r_.daysPlayed, 0));
  r_.chosenEvent = i;
  r_.pending = 3;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// A tournament's draw

TournamentDraw* CareerProfile::buildTournamentDraw() {
  if (r_.pending != 2) return nullptr;
  const CareerTournament& t = r_.tournaments[r_.chosenTournament];
  // A draw that cannot be built gives the entry back, so that the career
  // can go on.
  auto refuse = [&]() -> TournamentDraw* {
    // A negative spend returns the money and also takes the amount back out of moneySpent.
    spend(-t.cost);
    r_.pending = 0;
    return nullptr;
  };
  if (!draw_ || !ranking_) return refuse();
  TournamentDraw& d = *draw_;
  d.reset(&r_.rules, t.kind, 1, CareerCrowdFill(t.stadium, worldRank()));
  d.setStadium(t.stadium);
  d.setCourtType(t.courtType);
  d.setRoundCount(t.rounds);
  const int n = d.entrantCount();
  // Positions run from 0 to 99, so a larger field could not be filled from the window below.
  if (n > 100) return refuse();

  const int mySex = playerSex();
  const CharacterRecord me = entrantRecord(r_.name, r_.attributes, r_.appearance);
  d.setPlayerRecord(0, &me);
  d.setPort(0, r_.port);
  d.setPlayerType(0, 0);
  d.setRankingPosition(0, r_.position);
  d.setRankingSex(0, static_cast<std::uint8_t>(mySex));

  int partnerPosition = -1;
  const int partnerSex = r_.partner.sex;
  if (t.kind != 0) {
    // The partner's skills and looks are read from the ranking list by identity, so they are the
    // current ones and not those at hiring. A partner no longer found there makes the draw
    // impossible.
    const RankedPlayer* p = hasPartner() ? ranking_->recordById(partnerSex, r_.partner.identity) : nullptr;
    if (!p) return refuse();
    partnerPosition = ranking_->positionOf(partnerSex, r_.partner.identity);
    const CharacterRecord partner = entrantRecord(r_.partner.name, p->attributes, p->appearance);
    d.setPlayerRecord(1, &partner);
    d.setPlayerType(1, 1);
    d.setRankingPosition(1, partnerPosition);
    d.setRankingSex(1, static_cast<std::uint8_t>(partnerSex));
  }

  // the field: a window of positions around the anchor
  const int half = t.kind == 2 ? n / 2 : n;
  // A window that sticks out at one end is shifted, not shortened. For 32 singles entrants, anchor
  // 100 gives 84..116, moved to 68..100, and anchor 1 gives -15..17, moved to 0..32; the end is
  // exclusive.
  int start = t.anchor - half / 2, end = start + half;
  if (start < 0) {
    end -= start;
    start = 0;
  }
  if (end > 100) {
    start += 100 - end;
    end = 100;
  }
  int excluded = -1;
  if (t.kind != 0) {
    excluded = partnerPosition;
    if ((excluded < start || excluded >= end) && start < end) {
      excluded = end - 1;
      if (excluded == r_.position) --excluded;
    }
  }
  auto enter = [&](int line, int sex, int position) {
    const RankedPlayer* record = ranking_->recordAt(sex, position);
    // When the player's own position lies outside the window, nothing is skipped for it and one
    // candidate too many remains; the line test drops that one.
    if (!record || line >= n) return;
    WideName name;
    ranking_->nameAt(sex, position, &name);
    const CharacterRecord entrant = entrantRecord(name, record->attributes, record->appearance);
    d.setPlayerRecord(line, &entrant);
    d.setPlayerType(line, 1);
    d.setRankingPosition(line, position);
    d.setRankingSex(line, static_cast<std::uint8_t>(sex));
  };
  // Team mates sit on neighbouring lines, an even one and the next odd one. Mixed doubles
  // therefore puts the player's sex on even lines and the partner's on odd lines, giving each pair
  // one of each.
  if (t.kind == 2) {
    int mine = 2, theirs = 3;
    for (int p = start; p < end; ++p) {
      if (p != r_.position) enter(mine, mySex, p), mine += 2;
      if (p != excluded) enter(theirs, partnerSex, p), theirs += 2;
    }
  } else {
    int line = t.kind == 0 ? 1 : 2;
    for (int p = start; p < end; ++p)
      if (p != r_.position && p != excluded) enter(line++, mySex, p);
  }
  if (d.start() != 0) return refuse();
  return &d;
}

bool CareerProfile::tournamentEntrant(int sex, int position) const {
  // Both sexes number their positions from 0, so position and sex must match together. The caller
  // has to make sure draw_ is set.
  const int n = draw_->entrantCount();
  for (int line = 0; line < n; ++line)
    if (draw_->getRankingPosition(line) == position && draw_->getRankingSex(line) == sex) return true;
  return false;
}

int CareerProfile::finishTournament(const MatchSetup& setup) {
  if (r_.pending != 2 || !draw_) return -1;
  const CareerTournament& t = r_.tournaments[r_.chosenTournament];
  r_.pending = 0;
  // Stored in the record because updateRankingFromDraw, reached later through advanceDays, needs
  // to know that the draw was abandoned.
  r_.abandoned = setup.quit;
  if (!setup.quit) {
    const int myLine = draw_->lineOfTeam(0);
    const int wins = std::max(draw_->winsOfTeam(myLine), 0);
    const bool doubles = t.kind != 0;
    const int winner = draw_->winnerLine(draw_->roundCount() - 1, 0);
    catalogue::addTwoToAllSkills(r_.attributes);
    addCount(r_.statistics.matchesWon, wins);
    // The final's winner is an entrant line while myLine counts teams. In doubles team 3 has
    // entrants 6 and 7, so its first entrant, 2 * 3, is compared.
    if (winner >= 0 && winner == (doubles ? 2 * myLine : myLine)) {
      earn(t.prize);
      addCount(r_.statistics.tournamentsWon, 1);
      addCount(r_.statistics.matchesPlayed, wins);
      // The title bonus comes on top of the points that updateRankingFromDraw credits for each
      // match won.
      r_.points += 2500.0f;
    } else {
      // A player who did not win the title has one defeat besides the wins: two wins make three
      // matches played.
      addCount(r_.statistics.matchesPlayed, wins + 1);
    }
  }
  // The full duration passes even after quitting. The last argument selects ranking by draw
  // results, with the waiting days left out because enterTournament has simulated them. Nothing
  // may read t after this call, as the refresh inside it can overwrite the slot.
  advanceDays(t.duration, t.startDay - r_.daysPlayed, false, true);
  return 0;
}

void CareerProfile::updateRankingFromDraw(int days) {
  // The draw stores ranking positions, not identities, so the list must keep its order from the
  // building of the draw until the last credit. That is why the sort, inside
  // refreshPlayerPosition, comes at the very end.
  if (!draw_ || !ranking_) return;
  const bool abandoned = r_.abandoned != 0;
  // everybody outside the draw lives through the days
  for (int position = 0; position < RankingList::kPerSex; ++position)
    for (int sex : {1, 0})
      if (!tournamentEntrant(sex, position)) ranking_->simulateOne(days, sex, position);

  const bool doubles = draw_->entrantCount() > draw_->teamCount();
  auto credit = [&](int line, float gain) {
    // Only the player's own entrant pays into the player's points, and an
    // abandoned draw pays the player nothing.
    if (draw_->getPlayerType(line) == 0) {
      if (!abandoned) r_.points += gain;
      return;
    }
    ranking_->addPointsAt(draw_->getRankingSex(line), draw_->getRankingPosition(line), gain);
  };
  for (int round = 0; round < draw_->roundCount(); ++round) {
    for (int match = 0; match < draw_->matchesInRound(round); ++match) {
      const int w = draw_->winnerLine(round, match), l = draw_->loserLine(round, match);
      // A match without both a winner and a loser was not decided and pays nobody.
      if (w < 0 || l < 0) continue;
      int wp = draw_->getRankingPosition(w), lp = draw_->getRankingPosition(l);
      if (doubles) {
        // A pair counts with the average position of its members, rounded down: 10 and 15 give 12.
        wp = (wp + draw_->getRankingPosition(w + 1)) / 2;
        lp = (lp + draw_->getRankingPosition(l + 1)) / 2;
      }
      // Equal positions (common for doubles averages) would divide by zero.
      const int d = std::max(std::abs(wp - lp), 1);
      // A higher position number is a worse rank, so beating a better player pays by the size of
      // the gap and beating a weaker one pays little. Position 40 beating 10 earns 100 * 30 + 5 =
      // 3005; position 10 beating 40 earns 100 / 30 + 5, about 8.3.
      const float gain = wp > lp ? 100.0f * static_cast<float>(d) + 5.0f : 100.0f / static_cast<float>(d) + 5.0f;
      // Both members of a pair receive the full amount; it is not split. Losers get 5 points for
      // taking part.
      for (int member = 0; member < (doubles ? 2 : 1); ++member) {
        credit(w + member, gain);
        credit(l + member, 5.0f);
      }
    }
  }
  refreshPlayerPosition();
}

// ---------------------------------------------------------------------------------------------
// An event's match

MatchSettings* CareerProfile::buildEventMatch() {
  if (r_.pending != 3) return nullptr;
  const CareerEvent& e = r_.events[r_.chosenEvent];
  // As with a draw, a match that cannot be set up refunds the cost and frees the career for
  // another entry.
  auto refuse = [&]() -> MatchSettings* {
    spend(-e.cost);
    r_.pending = 0;
    return nullptr;
  };
  if (!settings_ || !ranking_) return refuse();
  MatchSettings& s = *settings_;
  s.reset(&r_.rules, e.kind, 1, CareerCrowdFill(e.stadium, worldRank()));
  s.setStadium(e.stadium);
  s.setCourtType(e.courtType);
  SavedPlayer me{r_.name, r_.attributes, r_.appearance};
  s.setPlayerRecord(0, me);
  s.setPort(0, r_.port);
  s.setSide(0, 0);
  s.setPlayerType(0, 0);

  const NameGenerator* names = ranking_->nameSource();
  const int mySex = playerSex();
  auto opponent = [&](int slot, int character, int outfit, int nameIndex) {
    WideName name;
    if (names) RankedPlayerName(*names, nameIndex, character, &name);
    s.setCharacter(slot, character);
    s.setOutfit(slot, outfit);
    s.setName(slot, &name);
    s.setSide(slot, slot);
    s.setPlayerType(slot, 1);
  };
  // Characters 0..9 are male and 10..19 female, so this base keeps an opponent in the player's own
  // group.
  const int sameSexBase = mySex ? 0 : 10;
  if (e.kind == 0) {
    // Character and outfit are drawn in separate statements because C++ does not fix the order in
    // which call arguments are evaluated; the random sequence would otherwise depend on the
    // compiler.
    const int character = draw(10) + sameSexBase;
    const int outfit = draw(16);
    opponent(1, character, outfit, draw(100));
  } else {
    const RankedPlayer* p = hasPartner() ? ranking_->recordById(r_.partner.sex, r_.partner.identity) : nullptr;
    if (!p) return refuse();
    s.setPlayerRecord(1, SavedPlayer{r_.partner.name, p->attributes, p->appearance});
    s.setSide(1, 1);
    s.setPlayerType(1, 1);
    int outfit = draw(16);
    int character = draw(10) + sameSexBase;
    const int a = draw(100);
    opponent(2, character, outfit, a);
    outfit = draw(16);
    // For mixed doubles, 10 - sameSexBase switches to the other group: 0 becomes 10 and 10 becomes
    // 0.
    character = draw(10) + (e.kind == 1 ? sameSexBase : 10 - sameSexBase);
    int b = draw(100);
    while (b == a) b = draw(100);
    opponent(3, character, outfit, b);
  }
  if (s.confirm() != 0) return refuse();
  return &s;
}

int CareerProfile::finishEvent(const MatchSetup& setup) {
  if (r_.pending != 3) return -1;
  const CareerEvent& e = r_.events[r_.chosenEvent];
  r_.pending = 0;
  // Quitting while ahead is no win, and level sets pay nothing either.
  if (!setup.quit && setup.result.setsWon(0) > setup.result.setsWon(1)) {
    earn(e.prize);
    catalogue::addOneToAllSkills(r_.attributes);
    addCount(r_.statistics.eventsWon, 1);
    addCount(r_.statistics.matchesWon, 1);
  }
  addCount(r_.statistics.matchesPlayed, 1);
  // Waiting and playing days are both simulated for the ranking here, because enterEvent left them
  // out. An event gives no ranking points of its own.
  advanceDays(e.duration, e.startDay - r_.daysPlayed, false, false);
  return 0;
}
