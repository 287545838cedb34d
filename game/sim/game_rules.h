// The rules record kept as "game.dat" in the "Settings" save folder: computer
// difficulty, games per set, sets, the deuce and tie-break flags and the
// ball size, 20 bytes little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class StorageDevice;

struct GameRules {
  static constexpr std::size_t kFileBytes = 20;
  static constexpr const char* kFileName = "game.dat";

  std::int32_t difficulty = 1;  // 0 easy, 1 medium, 2 hard
  std::int32_t gamesPerSet = 3;
  std::int32_t sets = 1;
  std::uint8_t deuce = 0;     // 0: advantage after deuce; else the point after deuce decides
  std::uint8_t tiebreak = 0;  // 0: a tie-break at games-all; else none
  std::array<std::uint8_t, 2> padding{};
  std::int32_t ballSize = 0;  // 0 normal, 1 one and a half, 2 twice the size

  // The defaults; the padding keeps what it held.
  void reset();
  void setDifficulty(int value) { difficulty = value; }
  int setGamesPerSet(int value);  // 2..7, else -1
  int setSets(int value);         // 1..5, else -1
  void setDeuce(std::uint8_t value) { deuce = value; }
  void setTiebreak(std::uint8_t value) { tiebreak = value; }
  void setBallSize(int value) { ballSize = value; }

  // The setters keep any difficulty and ball size; what indexes a table by
  // them reads these, which stay inside 0..2.
  int difficultyLevel() const;
  int ballSizeIndex() const;

  // Reads "game.dat" from the device's current folder: -1 with the defaults
  // when the read fails; a value out of range gives the defaults and 0.
  int load(StorageDevice& storage);
  int save(StorageDevice& storage) const;

  std::array<std::uint8_t, kFileBytes> encode() const;
  // The record from a file image; false with the defaults when a field is
  // out of range.
  bool decode(std::span<const std::uint8_t, kFileBytes> bytes);

  // "GameCnt", "SetCnt", "Deuce" and "TieBreak" lines.
  std::string dump() const;

  bool operator==(const GameRules&) const = default;
};
