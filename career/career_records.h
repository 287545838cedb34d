// The records a career keeps, and "challenge.dat": the whole career as one
// 2,080-byte little-endian image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "career/calendar_date.h"
#include "game/scene/player_appearance.h"
#include "game/sim/game_rules.h"
#include "game/sim/player_attributes.h"
#include "game/sim/wide_name.h"

struct CareerImage;

// A single-match event; a tournament adds its rounds and the ranking
// position its field is drawn around.
struct CareerEvent {
  std::int32_t cost = 0;
  std::int32_t prize = 0;
  std::int32_t kind = 0;  // 0 singles, 1 doubles, 2 mixed doubles
  std::int32_t courtType = 0;
  std::int32_t stadium = 0;   // -1 when no venue of the class was found
  std::int32_t startDay = 0;  // in days played
  std::int32_t duration = 0;
  bool operator==(const CareerEvent&) const = default;
};

struct CareerTournament : CareerEvent {
  std::int32_t rounds = 0;  // 3..5
  std::int32_t anchor = 0;  // 100, 70, 40 or 1
  bool operator==(const CareerTournament&) const = default;
};

struct CareerTraining {
  std::int32_t level = 0;  // 0..3
  std::int32_t index = 0;  // record i holds training i
  bool operator==(const CareerTraining&) const = default;
};

struct PartnerOffer {
  std::int32_t identity = -1;  // index within the sex group of the ranking list
  WideName name;
  std::int32_t duration = 0;
  std::int32_t cost = 0;
  std::uint8_t sex = 1;  // 1 male, 0 female

  void release() { *this = PartnerOffer{}; }
  bool operator==(const PartnerOffer&) const = default;
};

// The shop's items of the player's sex per category, and which are owned:
// the flags of category 0 first, then 1, 2 and 3.
struct CareerShop {
  static constexpr int kFlags = 200;
  std::array<std::int32_t, 4> counts{};
  std::array<std::uint8_t, kFlags> owned{};

  void init(int character);
  int flagIndex(int category, int item) const;  // -1 outside
  int totalCount() const { return counts[0] + counts[1] + counts[2] + counts[3]; }
  bool operator==(const CareerShop&) const = default;
};

struct CareerStatistics {
  std::int32_t matchesPlayed = 0;
  std::int32_t matchesWon = 0;
  std::int32_t tournamentsWon = 0;
  std::int32_t eventsWon = 0;
  void clear() { *this = CareerStatistics{}; }
  bool operator==(const CareerStatistics&) const = default;
};

// Everything "challenge.dat" holds but the four collaborator words.
struct CareerRecord {
  static constexpr int kTrainings = 8;
  static constexpr int kEvents = 8;
  static constexpr int kTournaments = 8;
  static constexpr int kOffers = 10;

  GameRules rules;
  std::int32_t endState = 0;  // 0 running, 1 out of money, 2 won
  CalendarDate startDate;
  CalendarDate today;
  std::int32_t daysPlayed = 0;
  std::int32_t position = 99;  // within the player's sex, 0 = world number 1
  std::int32_t money = 0;
  std::int32_t moneySpent = 0;
  std::int32_t moneyEarned = 0;
  std::int32_t pending = 0;  // 0 none, 1 training, 2 tournament, 3 event
  std::int32_t port = -1;
  std::int32_t character = -1;
  std::int32_t outfit = -1;
  WideName name;
  std::int32_t saveSlot = -1;
  PlayerAttributes attributes;
  PlayerAppearance appearance;
  CareerStatistics statistics;
  float points = 0;
  std::uint32_t seed = 0;
  std::array<CareerTraining, kTrainings> trainings{};
  std::int32_t chosenTraining = 0;
  std::array<CareerEvent, kEvents> events{};
  std::int32_t eventCount = 0;
  std::int32_t chosenEvent = 0;
  std::array<CareerTournament, kTournaments> tournaments{};
  std::int32_t tournamentCount = 0;
  std::int32_t chosenTournament = 0;
  std::uint8_t abandoned = 0;
  std::array<PartnerOffer, kOffers> offers{};
  std::int32_t offerCount = 0;
  PartnerOffer partner;
  std::int32_t hiringDay = 0;
  CareerShop shop;
  std::int32_t shopCategory = 0;

  bool operator==(const CareerRecord&) const = default;
};

// The image: collaborator words and padding written as zeros.
void EncodeCareer(const CareerRecord& record, CareerImage& image);
// Every field that is an index, a count, a loop bound or a range is checked;
// false, with `out` untouched, on the first that is not one the career can
// have written. `character` is the saved player's, which sizes the shop.
bool DecodeCareer(const CareerImage& image, int character, CareerRecord& out);
