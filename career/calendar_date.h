// The career's date: a local file-time count (100 ns since 1 January 1601)
// that advances by whole days, with its day, month and year at hand.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;

struct CalendarDate {
  static constexpr std::size_t kFileBytes = 20;
  static constexpr std::uint64_t kTicksPerDay = 864000000000ull;

  std::uint32_t low = 0;
  std::uint32_t high = 0;
  std::int32_t day = 0;
  std::int32_t month = 0;
  std::int32_t year = 0;

  void clear() { *this = CalendarDate{}; }
  static CalendarDate today();
  std::uint64_t ticks() const { return std::uint64_t{high} << 32 | low; }
  // Adds n days (n may be 0) and sets day, month and year from the new
  // count; -1 and no change when the count does not convert to a date.
  int advanceDays(int n);
  // A date read from a save: a count that converts, a day 1..31, a month 1..12.
  bool isValid() const;

  void writeTo(ByteWriter& out) const;
  void readFrom(ByteReader& in);

  bool operator==(const CalendarDate&) const = default;
};
