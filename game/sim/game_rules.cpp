/*
 * Moves the match rules between memory and a fixed 20-byte file image. encode() and decode() must
 * go through the fields in the same order, and load() and save() only carry that image to and from
 * the storage device.
 */
#include "game/sim/game_rules.h"

#include <algorithm>
#include <cstdio>

#include "le_bytes.h"
#include "save_storage.h"

void GameRules::reset() {
  difficulty = 1;
  gamesPerSet = 3;
  sets = 1;
  deuce = 0;
  tiebreak = 0;
  ballSize = 0;
}

int GameRules::setGamesPerSet(int value) {
  if (value < 2 || value > 7) return -1;
  gamesPerSet = value;
  return 0;
}

int GameRules::setSets(int value) {
  if (value < 1 || value > 5) return -1;
  sets = value;
  return 0;
}

// Clamps on reading and leaves the stored value alone: a difficulty of 5 reads as 2.
int GameRules::difficultyLevel() const { return std::clamp(difficulty, 0, 2); }

int GameRules::ballSizeIndex() const { return std::clamp(ballSize, 0, 2); }

std::array<std::uint8_t, GameRules::kFileBytes> GameRules::encode() const {
  std::array<std::uint8_t, kFileBytes> bytes{};
  ByteWriter out(bytes);
  // Three 4-byte numbers, two flag bytes, two padding bytes and the ball size add up to the 20
  // bytes of kFileBytes.
  out.i32(difficulty);
  out.i32(gamesPerSet);
  out.i32(sets);
  out.u8(deuce);
  out.u8(tiebreak);
  out.bytes(padding.data(), padding.size());
  out.i32(ballSize);
  return bytes;
}

bool GameRules::decode(std::span<const std::uint8_t, kFileBytes> bytes) {
  ByteReader in(bytes);
  // Fields go into a separate record first, so this one never holds a half-checked mix. The flag
  // bytes have no range check, as any nonzero value counts as set.
  GameRules read;
  read.difficulty = in.i32();
  read.gamesPerSet = in.i32();
  read.sets = in.i32();
  read.deuce = in.u8();
  read.tiebreak = in.u8();
  in.bytes(read.padding.data(), read.padding.size());
  read.ballSize = in.i32();
  // A damaged file falls back to the defaults as a whole, never field by field.
  if (read.difficulty < 0 || read.difficulty > 2 || read.gamesPerSet < 2 || read.gamesPerSet > 7 || read.sets < 1 ||
      read.sets > 5 || read.ballSize < 0 || read.ballSize > 2) {
    reset();
    return false;
  }
  *this = read;
  return true;
}

int GameRules::load(StorageDevice& storage) {
  std::array<std::uint8_t, kFileBytes> bytes{};
  if (storage.readFolderFile(kFileName, bytes.data(), kFileBytes) != 0) {
    reset();
    return -1;
  }
  // The result is dropped on purpose of the return code: -1 means only that the read failed, and a
  // damaged file still gives 0.
  decode(bytes);
  return 0;
}

int GameRules::save(StorageDevice& storage) const {
  const auto bytes = encode();
  return storage.writeFolderFile(kFileName, bytes.data(), kFileBytes) == 0 ? 0 : -1;
}

std::string GameRules::dump() const {
  char line[160];
  // Prints the flags as stored, so "TieBreak: True" means the byte is nonzero, which by the
  // field's own rule is a set without a tie-break.
  std::snprintf(line, sizeof line, "GameCnt: %d\nSetCnt: %d\nDeuce: %s\nTieBreak: %s\n", gamesPerSet, sets,
                deuce ? "True" : "False", tiebreak ? "True" : "False");
  return line;
}
