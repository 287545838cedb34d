// A career: one created player on a calendar of days, spending money on
// tournaments, events, trainings, doubles partners and shop items, earning
// prizes and climbing the world ranking until world number 1 or until
// nothing is affordable any more. Saved whole after every day.
#pragma once

#include <cstdint>

#include "career/career_records.h"
#include "career/save_manager.h"

class MatchSettings;
class RankingList;
class TournamentDraw;
struct CharacterRecord;
struct MatchSetup;
struct TrainingSetup;

// Where a new career takes its start date and the millisecond count its
// seed mixes in: the machine's, unless a test sets its own.
class CareerClock {
 public:
  virtual CalendarDate today() const = 0;
  virtual std::uint32_t milliseconds() const = 0;

 protected:
  ~CareerClock() = default;
};

// 20 x the stadium's class + 0.2 x (100 - world rank), at most 100.
float CareerCrowdFill(int stadium, int worldRank);

class CareerProfile {
 public:
  static constexpr int kStartMoney = 25000;

  int attach(MatchSettings* settings, TournamentDraw* draw, RankingList* ranking, SaveManager* saves);
  void setClock(const CareerClock* clock) { clock_ = clock; }

  // ---- set-up, before a career is started or loaded
  int beginSetup(const GameRules* rules);
  int setPort(int port);            // 0..3
  int setCharacter(int character);  // 0..19
  int setOutfit(int outfit);        // 0..15
  int setSaveSlot(int slot);        // 0..7
  int setName(const WideName* name);
  int takeCharacterRecord(const CharacterRecord& record);
  bool isReady() const;
  int startNew();
  // A refused load (unreadable or damaged files) leaves the profile and the
  // ranking list exactly as they were.
  int load();

  // ---- accessors
  CalendarDate currentDate() const { return r_.today; }
  int daysPlayed() const { return r_.daysPlayed; }
  int worldRank() const { return r_.position + 1; }
  int money() const { return r_.money; }
  int moneySpent() const { return r_.moneySpent; }
  int moneyEarned() const { return r_.moneyEarned; }
  bool isOutOfMoney() const { return r_.endState == 1; }
  bool hasWon() const { return r_.endState == 2; }
  int endState() const { return r_.endState; }
  // The end screen's confirm: the career runs again in memory, the slot keeps its end.
  void clearEndState() { r_.endState = 0; }
  int pendingActivity() const { return r_.pending; }
  const PlayerAttributes& playerAttributes() const { return r_.attributes; }
  const PlayerAppearance& playerAppearance() const { return r_.appearance; }
  const WideName& playerName() const { return r_.name; }
  const CareerStatistics& statistics() const { return r_.statistics; }
  bool isMale() const;
  int outfit() const { return r_.outfit; }
  int port() const { return r_.port; }
  int character() const { return r_.character; }
  int saveSlot() const { return r_.saveSlot; }
  float points() const { return r_.points; }
  const GameRules& rules() const { return r_.rules; }
  const CareerRecord& record() const { return r_; }
  // True when the last save of a day cycle failed: the day went on in
  // memory, but the slot still holds the career before it.
  bool lastSaveFailed() const { return lastSaveFailed_; }

  // ---- money and fatigue
  void spend(int amount);
  void earn(int amount);
  void rest(int days);
  void tire(int days);

  // ---- the day cycle; 1 when the career ended, else 0
  int advanceDays(int activityDays, int waitingDays, bool noTime, bool tournamentRanking);
  void updateRankingByDays(int days);
  void checkEnd();
  // Whether spending the amount now would leave too little for every entry
  // still open to the player, so that the career ends for lack of money.
  bool spendingEndsCareer(int amount) const;
  int save();

  // ---- tournaments and events (index 0..count-1)
  int tournamentCount() const { return r_.tournamentCount; }
  int tournamentCost(int i) const;
  int tournamentPrize(int i) const;
  int tournamentKind(int i) const;
  int tournamentCourtType(int i) const;
  int tournamentStadium(int i) const;
  int tournamentClass(int i) const;
  bool tournamentIsIndoor(int i) const;
  int tournamentRounds(int i) const;
  CalendarDate tournamentStartDate(int i) const;
  int tournamentDuration(int i) const;
  bool canAffordTournament(int i) const;
  int checkTournamentEntry(int i) const;
  int enterTournament(int i);
  TournamentDraw* buildTournamentDraw();
  int finishTournament(const MatchSetup& setup);

  int eventCount() const { return r_.eventCount; }
  int eventCost(int i) const;
  int eventPrize(int i) const;
  int eventKind(int i) const;
  int eventCourtType(int i) const;
  int eventStadium(int i) const;
  bool eventIsIndoor(int i) const;
  CalendarDate eventStartDate(int i) const;
  int eventDuration(int i) const;
  bool canAffordEvent(int i) const;
  int checkEventEntry(int i) const;
  int enterEvent(int i);
  MatchSettings* buildEventMatch();
  int finishEvent(const MatchSetup& setup);

  void refreshEvents();
  void refreshTournaments();
  void updateRankingFromDraw(int days);

  // ---- trainings (index 0..7)
  int trainingCost(int i) const;
  int trainingLevel(int i) const;  // level + 1
  int trainingDays(int i) const;
  bool canAffordTraining(int i) const;
  int enterTraining(int i);
  int fillTrainingSetup(TrainingSetup& setup);
  int finishTraining(const TrainingSetup& setup);

  // ---- partners: an index outside the offers names the hired partner
  int offerCount() const { return r_.offerCount; }
  int offerCost(int i) const;
  const PlayerAttributes* offerAttributes(int i) const;
  int offerWorldRank(int i) const;
  int offerDays(int i) const;
  const WideName* offerName(int i) const;
  bool hasPartner() const { return r_.partner.identity >= 0; }
  bool canAffordOffer(int i) const;
  int hirePartner(int i);
  void refreshPartnerOffers();

  // ---- shop
  int setShopCategory(int category);  // 0..3
  int shopCategory() const { return r_.shopCategory; }
  int shopItemCount() const;
  int shopItemIndex(int i) const;
  int shopItemPrice(int i) const;
  int shopItemBonusKind(int i) const;
  int shopItemBonusValue(int i) const;
  bool isItemOwned(int i) const;
  bool canAffordItem(int i) const;
  int buyItem(int i);
  int wearItem(int i);

 private:
  const CareerEvent* event(int i) const;
  const CareerTournament* tournament(int i) const;
  const PartnerOffer* offer(int i) const;  // the hired partner outside the offers, null when none
  int entryCheck(const CareerEvent* e) const;
  bool tournamentEntrant(int sex, int position) const;
  void generateOffer(CareerEvent& e, int index, int startDay, bool tournament, CareerTournament* t);
  void refreshPlayerPosition();
  int playerSex() const;

  CareerRecord r_;
  MatchSettings* settings_ = nullptr;
  TournamentDraw* draw_ = nullptr;
  RankingList* ranking_ = nullptr;
  SaveManager* saves_ = nullptr;
  const CareerClock* clock_ = nullptr;
  bool lastSaveFailed_ = false;
};
