// The summary of a saved career kept as "character.dat": who the player is
// and how the career stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "career/calendar_date.h"
#include "game/scene/player_appearance.h"
#include "game/sim/player_attributes.h"
#include "game/sim/wide_name.h"

struct CharacterRecord {
  static constexpr std::size_t kFileBytes = 240;

  WideName name;
  PlayerAttributes attributes;
  PlayerAppearance appearance;
  CalendarDate startDate;
  CalendarDate currentDate;
  std::int32_t daysPlayed = 0;
  std::int32_t rank = 99;  // 0-based world-ranking position
  std::int32_t money = 0;
  std::int32_t endState = 0;  // 0 running, 1 out of money, 2 world number 1

  int reset();
  int setName(const WideName* value);
  int setAttributes(const PlayerAttributes& value);
  int setAppearance(const PlayerAppearance& value);
  int setStartDate(const CalendarDate& value);
  int setCurrentDate(const CalendarDate& value, int days);
  int setRank(int value);
  int setMoney(int value);
  int setEndState(int value);

  std::array<std::uint8_t, kFileBytes> encode() const;
  // False, leaving the record as it was, when a field is out of its range.
  bool decode(std::span<const std::uint8_t, kFileBytes> bytes);

  bool operator==(const CharacterRecord&) const = default;
};
