/*
 * Turns a seed into 100 packed name codes for each sex and mix, and unpacks one of them into text
 * when a name is asked for. A code holds only table positions, so the same seed and tables give
 * the same names again. build has to succeed before nameFor gives useful names, because cleared
 * codes all point at the first cells of the tables. Drawing uses the shared random generator, as
 * do the functions for random computer players at the end, so an added or reordered draw changes
 * what follows it.
 */
#include "career/name_generator.h"

#include <algorithm>
#include <vector>

#include "career/name_data.h"
#include "engine/plugins/random.h"
#include "game/scene/player_appearance.h"
#include "game/sim/player_attributes.h"

namespace {

// Characters of the same sex and mix share one block of codes, so the same index gives them the
// same name.
constexpr int kMixOfCharacter[20] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 0, 2, 0, 1, 3, 2, 0, 1, 3, 0, 3};

// Random draws per mix before the rest is taken in order; the pools are
// checked when the program is built to hold enough free codes.
constexpr int kDrawLimit = 100000;

// The fields are not masked, so rows must stay below 4096 and columns below 16. First name (5, 3)
// with surname (2, 1) packs to 0x10023005.
std::uint32_t makeCode(int firstRow, int firstColumn, int surnameRow, int surnameColumn) {
  return static_cast<std::uint32_t>(firstRow) | static_cast<std::uint32_t>(firstColumn) << 12 |
         static_cast<std::uint32_t>(surnameRow) << 16 | static_cast<std::uint32_t>(surnameColumn) << 28;
}

bool setText(WideName* out, const std::u16string& text) {
  return out->set(text.data(), static_cast<int>(text.size())) == 0;
}

}  // namespace

int NameGenerator::mixOf(int character) { return character >= 0 && character < 20 ? kMixOfCharacter[character] : -1; }

int NameGenerator::build(std::uint32_t seed) {
  for (auto& table : codes_) table.fill(0);
  built_ = false;
  for (int sex = 0; sex < 2; ++sex) {
    for (int mix = 0; mix < kMixes; ++mix) {
      // Every pool is checked before the generator is seeded, so a refusal leaves the random
      // sequence untouched, though the old codes are already cleared.
      for (const names::PoolEntry* e = names::Pool(sex, mix); e->firstRow != -1; ++e) {
        const int firstRows = sex ? names::kMenRows : names::kWomenRows;
        if (e->firstRow < 1 || e->firstRow > firstRows || e->surnameRow < 1 || e->surnameRow > names::kMenRows)
          return -1;
      }
    }
  }
  // Men come before women in one random sequence; swapping the calls would change the names of
  // every seed.
  SeedRandom(seed);
  generateCodes(1);
  generateCodes(0);
  built_ = true;
  return 0;
}

void NameGenerator::generateCodes(int sex) {
  auto& table = codes_[sex];
  int count = 0;
  // Searches only the filled part of the table. Zero is a real code, the first cell of both
  // tables, so the unfilled zeros behind count must not look taken.
  auto taken = [&](std::uint32_t code) {
    return std::find(table.begin(), table.begin() + count, code) != table.begin() + count;
  };
  for (int mix = 0; mix < kMixes; ++mix) {
    const names::PoolEntry* pool = names::Pool(sex, mix);
    const int size = names::PoolSize(sex, mix);
    int added = 0;
    for (int draws = 0; added < kCodesPerMix && draws < kDrawLimit; ++draws) {
      const names::PoolEntry& e = pool[NextRandom() % static_cast<std::uint32_t>(size)];
      const int firstColumn = static_cast<int>(NextRandom() % 8);
      const int surnameColumn = static_cast<int>(NextRandom() % 8);
      const std::uint32_t code = makeCode(e.firstRow - 1, firstColumn, e.surnameRow - 1, surnameColumn);
      if (taken(code)) continue;
      // Codes are appended, so each mix must add exactly 100 for code() to find its block at mix *
      // 100.
      table[count++] = code;
      ++added;
    }
    // Bounded: whatever the draws left, the free codes are taken in order.
    for (int i = 0; added < kCodesPerMix && i < size * 64; ++i) {
      // Counts through all 64 column pairs of an entry before the next one: i = 75 is entry 1,
      // first-name column 1, surname column 3.
      const names::PoolEntry& e = pool[i / 64];
      const std::uint32_t code = makeCode(e.firstRow - 1, i / 8 % 8, e.surnameRow - 1, i % 8);
      if (taken(code)) continue;
      table[count++] = code;
      ++added;
    }
  }
}

int NameGenerator::nameFor(int index, int character, WideName* out) const {
  if (index < 0 || index >= kCodesPerMix || character < 0 || character >= 20 || !out) return -1;
  const int sex = GetPredefinedSex(character);
  const std::uint32_t c = code(sex, kMixOfCharacter[character], index);
  // The code is unsigned, so the last shift leaves just the top four bits and needs no mask.
  const int firstRow = c & 0xFFF, firstColumn = c >> 12 & 0xF, surnameRow = c >> 16 & 0xFFF, surnameColumn = c >> 28;
  const std::u16string& first =
      sex ? names::MenFirstName(firstRow, firstColumn) : names::WomenFirstName(firstRow, firstColumn);
  return setText(out, first + u" " + names::Surname(surnameRow, surnameColumn)) ? 0 : -1;
}

int NameGenerator::starPlayerName(int character, WideName* out) {
  if (character < 0 || character >= 20 || !out) return -1;
  return setText(out, names::StarPlayer(character)) ? 0 : -1;
}

int RankedPlayerName(const NameGenerator& names, int index, int character, WideName* out) {
  if (!out) return -1;
  if (index < 0 || index > 99) {
    // The text is set even though the call fails, so a list can still show something in that row.
    setText(out, u"INVALID");
    return -1;
  }
  return names.nameFor(index, character, out);
}

int RandomPlayerAttributes(PlayerAttributes& attributes, int sex) {
  attributes.sex = sex;
  // Men get characters 0..9 and women 10..19. Each skill below becomes a whole number from 20 to
  // 79.
  attributes.character = static_cast<int>(NextRandom() % 10) + (sex ? 0 : 10);
  attributes.outfit = static_cast<int>(NextRandom() % 16);
  for (float& s : attributes.skills) s = static_cast<float>(20 + NextRandom() % 60);
  return 0;
}

int AppearanceFromAttributes(PlayerAttributes& attributes, PlayerAppearance& appearance) {
  // A negative outfit asks for a random one, which is written back so that later calls show the
  // same clothes.
  if (attributes.outfit < 0) attributes.outfit = static_cast<int>(NextRandom() % 16);
  appearance.set(attributes.character, attributes.outfit);
  return 0;
}
