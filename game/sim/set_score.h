// The result of a match, the games of five sets for two sides as signed
// bytes (10 bytes: side 0's sets, then side 1's), and the draw pairing.
#pragma once

#include <array>
#include <cstdint>

struct SetScore {
  static constexpr int kSets = 5;
  // games[side][set]; a negative first set on either side: not played.
  std::array<std::array<std::int8_t, kSets>, 2> games{};

  void reset();                                // every byte -1
  int setGames(int side, int set, int value);  // -1 outside side 0..1, set 0..4
  int getGames(int side, int set) const;       // -1 outside
  bool isPlayed() const;
  // Sets are won by having more games; side 1 wins a tie of sets.
  int setsWon(int side) const;
  bool secondSideWins() const;
  bool firstSideWins() const { return !secondSideWins(); }

  bool operator==(const SetScore&) const = default;
};

struct Pairing {
  std::int32_t first = -1;
  std::int32_t second = -1;
  std::int32_t winner = -1;
  void reset() { first = second = winner = -1; }
};
