// The 32 venues: rows 0..23 are match venues, 24..31 training venues.
#pragma once

#include <cstdint>

struct StadiumInfo {
  const char16_t* displayName;  // at most 32 units with the terminator
  const char* folder;           // base name of the venue's files
  std::int32_t crowdStyle;      // 0 filled by the seating, 1 full house
  std::int32_t noGrass;         // 1: court type 3 "Grass" may not be chosen (an indoor venue)
  std::int32_t stadiumClass;    // 0..3
  std::int32_t defaultCourt;    // CourtType 0..3
  std::int32_t layoutMen;       // officials layout 0..11, 100 net only, -1 none
  std::int32_t layoutOther;
  std::uint8_t edgeColour[4];  // red, green, blue, alpha
  std::int32_t skyFirstAtomic;
};

inline constexpr int kStadiumCount = 32;

enum CourtType : int { kCourtCarpet = 0, kCourtSynthetic = 1, kCourtClay = 2, kCourtGrass = 3 };

// Row 0..31, null outside.
const StadiumInfo* GetStadiumInfo(int index);
// The first row whose folder matches, ignoring case; null when none does.
const StadiumInfo* FindStadiumInfo(const char* folder);
