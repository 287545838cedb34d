// Names of computer players: from a seed, 100 distinct name codes per sex
// for each of four regional mixes; a (ranked index, character) pair names a
// first name and a surname. Also the star players' fixed names and random
// computer players.
#pragma once

#include <array>
#include <cstdint>

#include "game/sim/wide_name.h"

struct PlayerAttributes;
struct PlayerAppearance;

class NameGenerator {
 public:
  static constexpr int kMixes = 4;
  static constexpr int kCodesPerMix = 100;

  // Checks the pools, seeds the shared random generator and draws the
  // men's codes, then the women's; -1 without drawing when a pool is bad.
  int build(std::uint32_t seed);
  int nameFor(int index, int character, WideName* out) const;
  static int starPlayerName(int character, WideName* out);
  static int mixOf(int character);  // -1 outside 0..19

  // Bits 0..11 first-name row, 12..15 its column, 16..27 surname row, 28..31 its column.
  std::uint32_t code(int sex, int mix, int index) const { return codes_[sex][mix * kCodesPerMix + index]; }
  bool built() const { return built_; }

 private:
  void generateCodes(int sex);
  std::array<std::array<std::uint32_t, kMixes * kCodesPerMix>, 2> codes_{};  // [0] women, [1] men
  bool built_ = false;
};

// The names of a ranking world (the arcade passes its own fixed seed).
inline int BuildRankingNames(NameGenerator& names, std::uint32_t seed) { return names.build(seed); }

// The ranking list's names: "INVALID" and -1 for an index outside 0..99.
int RankedPlayerName(const NameGenerator& names, int index, int character, WideName* out);

int RandomPlayerAttributes(PlayerAttributes& attributes, int sex);
int AppearanceFromAttributes(PlayerAttributes& attributes, PlayerAppearance& appearance);
