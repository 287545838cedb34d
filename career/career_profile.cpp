/*
 * Holds a career's state in one record and moves it from set-up through each day cycle to its end.
 * Set-up fills in port, character, outfit and slot; then startNew builds a fresh career or load
 * replaces the record from a save slot. Activities change money and skills first and then call
 * advanceDays, which moves the calendar, updates the ranking, renews offers, judges the end and
 * saves, in that order. The settings, draw, ranking list and save manager are shared objects
 * handed in by attach, which has to come before startNew or load.
 */
#include "career/career_profile.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>

#include "career/character_record.h"
#include "career/item_catalogue.h"
#include "career/name_generator.h"
#include "career/option_records.h"
#include "career/ranking_list.h"
#include "career/save_manager.h"
#include "engine/plugins/random.h"

namespace {

// Names that change a career as it starts and as it is judged.
constexpr char16_t kRichName[] = u"WANTEBRY";
constexpr char16_t kWinnerName[] = u"KIPLAW";

// The length is compared first, so a longer name that merely begins with the text does not match.
bool nameIs(const WideName& name, std::u16string_view text) {
  return name.length == static_cast<std::int32_t>(text.size()) &&
         std::equal(text.begin(), text.end(), name.text.begin());
}

// Money stays an int32 whatever the stored amounts were.
std::int32_t clampedSum(std::int64_t a, std::int64_t b) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, INT_MIN, INT_MAX));
}

// The machine's millisecond count, wrapping in 32 bits.
std::uint32_t SystemMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

// A class 3 stadium with the world number 1 gives 60 + 19.8 = 79.8; class 0 at rank 100 gives 0. A
// negative class counts as 0.
float CareerCrowdFill(int stadium, int worldRank) {
  const float fill =
      20.0f * static_cast<float>(std::max(StadiumClass(stadium), 0)) + 0.2f * static_cast<float>(100 - worldRank);
  return std::min(fill, 100.0f);
}

// The pointers are kept and never deleted here, so the objects must outlive their use by the
// profile. Null is accepted; startNew, load and save refuse to run without the objects they test
// for.
int CareerProfile::attach(MatchSettings* settings, TournamentDraw* draw, RankingList* ranking, SaveManager* saves) {
  settings_ = settings;
  draw_ = draw;
  ranking_ = ranking;
  saves_ = saves;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Set-up

int CareerProfile::beginSetup(const GameRules* rules) {
  if (!rules) return -1;
  r_.rules = *rules;
  // -1 means not chosen yet, which is what isReady tests. Money, calendar and offers keep their
  // old values until startNew or load.
  r_.port = r_.character = r_.outfit = r_.saveSlot = -1;
  r_.name.clear();
  r_.attributes.reset();
  r_.appearance.clear();
  r_.statistics.clear();
  r_.points = 0;
  return 0;
}

int CareerProfile::setPort(int port) {
  if (port < 0 || port > 3) return -1;
  r_.port = port;
  return 0;
}

int CareerProfile::setCharacter(int character) {
  if (character < 0 || character >= kCharacterCount) return -1;
  r_.character = character;
  return 0;
}

int CareerProfile::setOutfit(int outfit) {
  if (outfit < 0 || outfit >= kOutfitCount) return -1;
  r_.outfit = outfit;
  return 0;
}

int CareerProfile::setSaveSlot(int slot) {
  if (slot < 0 || slot >= SaveManager::kSlots) return -1;
  r_.saveSlot = slot;
  return 0;
}

int CareerProfile::setName(const WideName* name) {
  if (name) {
    r_.name = *name;
  } else {
    r_.name.clear();
  }
  return 0;
}

// Takes character and outfit from the record as well, so only the port and save slot remain to be
// set for isReady.
int CareerProfile::takeCharacterRecord(const CharacterRecord& record) {
  r_.name = record.name;
  r_.attributes = record.attributes;
  r_.appearance = record.appearance;
  r_.character = record.attributes.character;
  r_.outfit = record.attributes.outfit;
  return 0;
}

bool CareerProfile::isReady() const { return r_.port >= 0 && r_.character >= 0 && r_.outfit >= 0 && r_.saveSlot >= 0; }

bool CareerProfile::isMale() const { return GetPredefinedSex(r_.character) == 1; }

// Reads the character in the attributes, whereas isMale reads the one chosen in set-up. The two
// can differ after setCharacter, until startNew copies the choice into the attributes.
int CareerProfile::playerSex() const { return GetPredefinedSex(r_.attributes.character); }

// ---------------------------------------------------------------------------------------------
// New career

int CareerProfile::startNew() {
  if (!isReady() || !ranking_ || !saves_) return -1;
  r_.endState = 0;
  r_.startDate = r_.today = clock_ ? clock_->today() : CalendarDate::today();
  r_.daysPlayed = 0;
  // Positions count from 0, so 99 is world rank 100.
  r_.position = 99;
  r_.money = kStartMoney;
  r_.moneySpent = r_.moneyEarned = 0;
  r_.points = 0;
  // The product wraps in 32 bits.
  const std::uint32_t millis = clock_ ? clock_->milliseconds() : SystemMilliseconds();
  // The seed is kept in the record because load needs it to rebuild the same name generator.
  r_.seed = NextRandom() * millis * 267250366u;
  r_.pending = 0;

  r_.attributes.reset();
  // Every skill starts between 10 and 19.
  for (float& s : r_.attributes.skills) s = static_cast<float>(10 + NextRandom() % 10);
  r_.attributes.sex = GetPredefinedSex(r_.character);
  // Must be set before the ranking is used below, because playerSex looks at the attributes.
  r_.attributes.character = r_.character;
  r_.attributes.outfit = r_.outfit;
  r_.appearance.set(r_.character, r_.outfit);

  r_.statistics.clear();
  for (int i = 0; i < CareerRecord::kTrainings; ++i) r_.trainings[i] = {0, i};
  r_.events = {};
  // Zero counts make the refresh inside advanceDays fill every event slot, and the same holds for
  // tournaments.
  r_.eventCount = 0;
  r_.tournaments = {};
  r_.tournamentCount = 0;
  r_.shop.init(r_.character);
  r_.shopCategory = 0;
  for (PartnerOffer& o : r_.offers) o.release();
  r_.offerCount = 0;
  r_.partner.release();
  r_.hiringDay = 0;

  ranking_->generate(r_.seed);
  if (nameIs(r_.name, kRichName)) {
    r_.money = 2500000;
    // Position 49 is the fiftieth player; one point more puts this career just ahead when the list
    // is next sorted.
    if (const RankedPlayer* fiftieth = ranking_->recordAt(playerSex(), 49)) r_.points = fiftieth->points + 1.0f;
  }
  // The first save replaces whatever career the slot held as a whole: it is
  // never deleted first, so a save cut short leaves the old career.
  advanceDays(0, 0, false, false);
  // Success here does not say whether the first save worked; lastSaveFailed tells that.
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Load and save

int CareerProfile::load() {
  if (r_.port < 0 || r_.saveSlot < 0 || !ranking_ || !saves_) return -1;
  if (saves_->beginAccess() != 0) return -1;
  CharacterRecord character;
  auto image = std::make_unique<CareerImage>();
  // The list is read into a copy, which keeps its collaborators.
  auto list = std::make_unique<RankingList>(*ranking_);
  // Everything is read into temporaries and access is closed whatever the outcome. The profile and
  // ranking list change only after both the read and the decoding have succeeded.
  const int read = saves_->loadProfile(r_.saveSlot, &character, image.get(), list.get());
  saves_->endAccess();
  CareerRecord loaded;
  if (read != 0 || !DecodeCareer(*image, character.attributes.character, loaded)) return -1;

  *ranking_ = *list;
  ranking_->rebase(ranking_->nameSource(), ranking_->simulationContext());
  if (NameGenerator* names = ranking_->nameSource()) names->build(loaded.seed);

  r_.name = character.name;
  r_.attributes = character.attributes;
  r_.appearance = character.appearance;
  r_.character = character.attributes.character;
  r_.outfit = character.attributes.outfit;
  r_.statistics = loaded.statistics;
  r_.points = loaded.points;
  r_.seed = loaded.seed;
  // The ball size is the one rule that stays as currently set instead of coming from the save.
  const std::int32_t lastOption = r_.rules.ballSize;
  r_.rules = loaded.rules;
  r_.rules.ballSize = lastOption;
  r_.endState = loaded.endState;
  r_.daysPlayed = loaded.daysPlayed;
  r_.startDate = loaded.startDate;
  r_.today = loaded.today;
  r_.position = loaded.position;
  r_.money = loaded.money;
  r_.moneySpent = loaded.moneySpent;
  r_.moneyEarned = loaded.moneyEarned;
  r_.trainings = loaded.trainings;
  r_.events = loaded.events;
  r_.eventCount = loaded.eventCount;
  r_.tournaments = loaded.tournaments;
  r_.tournamentCount = loaded.tournamentCount;
  r_.offers = loaded.offers;
  r_.offerCount = loaded.offerCount;
  r_.partner = loaded.partner;
  r_.hiringDay = loaded.hiringDay;
  r_.shop = loaded.shop;
  // An entered activity is not resumed; a loaded career starts with nothing pending.
  r_.pending = 0;
  r_.shopCategory = 0;
  return 0;
}

int CareerProfile::save() {
  if (!saves_ || !ranking_) return -1;
  CharacterRecord character;
  character.reset();
  character.setName(&r_.name);
  character.setAttributes(r_.attributes);
  character.setAppearance(r_.appearance);
  character.setStartDate(r_.startDate);
  character.setCurrentDate(r_.today, r_.daysPlayed);
  character.setRank(r_.position);
  character.setMoney(r_.money);
  character.setEndState(r_.endState);
  auto image = std::make_unique<CareerImage>();
  // Encoding is finished before access begins, so the storage is held only for the write itself,
  // and endAccess follows even a failed one.
  EncodeCareer(r_, *image);
  if (saves_->beginAccess() != 0) return -1;
  const int result = saves_->saveProfile(r_.saveSlot, &character, image.get(), ranking_);
  saves_->endAccess();
  return result == 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// Money and fatigue

void CareerProfile::spend(int amount) {
  // The amount is widened before its sign is turned, since negating the smallest int would
  // overflow. A negative amount works as a refund and lowers moneySpent too.
  r_.money = clampedSum(r_.money, -static_cast<std::int64_t>(amount));
  r_.moneySpent = clampedSum(r_.moneySpent, amount);
}

void CareerProfile::earn(int amount) {
  r_.money = clampedSum(r_.money, amount);
  r_.moneyEarned = clampedSum(r_.moneyEarned, amount);
}

// The first skill acts as the player's freshness: resting raises it and tire lowers it, by an
// amount based on the days.
void CareerProfile::rest(int days) { PlayerAttributes::gainFirstSkill(r_.attributes, static_cast<float>(days)); }

void CareerProfile::tire(int days) { PlayerAttributes::loseFirstSkill(r_.attributes, static_cast<float>(days)); }

// ---------------------------------------------------------------------------------------------
// The day cycle

int CareerProfile::advanceDays(int activityDays, int waitingDays, bool noTime, bool tournamentRanking) {
  if (!noTime) {
    // Negative values count as zero, so 12 activity days and a wait of -3 advance 12 days.
    const int n = std::max(activityDays, 0) + std::max(waitingDays, 0);
    r_.today.advanceDays(n);
    r_.daysPlayed += n;
    // Only activity days tire the player; the rest for waiting days was given on entry.
    tire(activityDays);
    if (tournamentRanking) {
      updateRankingFromDraw(activityDays);
    } else {
      updateRankingByDays(n);
    }
    // Offers are renewed after daysPlayed moves, so that started ones expire. checkEnd follows
    // because it judges the new offers, and save comes last so that the slot includes the end
    // state.
    refreshEvents();
    refreshTournaments();
  }
  refreshPartnerOffers();
  checkEnd();
  lastSaveFailed_ = save() != 0;
  return r_.endState == 2 || r_.endState == 1 ? 1 : 0;
}

void CareerProfile::refreshPlayerPosition() {
  // The player's current points go into the list before sorting, then the new position is read
  // back. If it is not found, the old position stays. Callers must have checked ranking_.
  ranking_->setPlayer(r_.name, r_.attributes, r_.appearance, r_.points);
  ranking_->sortAll();
  // The player's record is the first of the group.
  const int position = ranking_->positionOf(playerSex(), 0);
  if (position >= 0) r_.position = position;
}

void CareerProfile::updateRankingByDays(int days) {
  if (!ranking_) return;
  if (days > 0) ranking_->simulateDays(days);
  refreshPlayerPosition();
}

bool CareerProfile::spendingEndsCareer(int amount) const {
  // Applies the test checkEnd would make, with the money left after spending. With 30000 and a
  // purchase of 12000, 18000 remains, so an entry costing 20000 no longer counts. Doubles count
  // only when the present partner passes the entry check.
  const int left = r_.money - amount;
  for (int i = 0; i < r_.tournamentCount; ++i)
    if (checkTournamentEntry(i) == 0 && left >= tournamentCost(i)) return false;
  for (int i = 0; i < r_.eventCount; ++i)
    if (checkEventEntry(i) == 0 && left >= eventCost(i)) return false;
  return true;
}

void CareerProfile::checkEnd() {
  // End states are 2 for won, 1 for out of money and 0 for running. This name wins on money alone,
  // above 100000.
  if (nameIs(r_.name, kWinnerName) && r_.money > 100000) {
    r_.endState = 2;
  } else if (worldRank() == 1) {
    r_.endState = 2;
  } else {
    bool open = false;
    // One entry that is both affordable and permitted keeps the career going, and the loops stop
    // at the first. Doubles the player cannot enter for want of a suitable partner do not count,
    // even when affordable.
    for (int i = 0; i < r_.tournamentCount && !open; ++i) open = canAffordTournament(i) && checkTournamentEntry(i) == 0;
    for (int i = 0; i < r_.eventCount && !open; ++i) open = canAffordEvent(i) && checkEventEntry(i) == 0;
    r_.endState = open ? 0 : 1;
  }
}
