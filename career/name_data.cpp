// The names are made from syllables of our own, so that every cell of the
// tables holds a distinct, pronounceable name.
#include "career/name_data.h"

#include <vector>

namespace names {
namespace {

// 25 starts, 5 middles and 16 ends make 2000 combinations, the modulus used in makeMenFirst.
// Adding or removing a syllable means changing that number too.
constexpr const char* kMenStarts[] = {"Al",  "Bar", "Cor", "Dan", "Ed",  "Fer", "Gal", "Hal",  "Iv",
                                      "Jor", "Kel", "Lor", "Mar", "Nil", "Os",  "Per", "Quin", "Ror",
                                      "Sel", "Tor", "Ul",  "Val", "Wen", "Yor", "Zan"};
constexpr const char* kMenMiddles[] = {"", "a", "e", "i", "o"};
constexpr const char* kMenEnds[] = {"an", "o",  "ek", "im", "us",  "en", "ard", "ic",
                                    "as", "on", "il", "ar", "ius", "ey", "or",  "el"};
constexpr const char* kSurStarts[] = {"Bren", "Cald", "Dorn", "Fal",   "Grim", "Hart", "Kess", "Lind",  "Mor",   "Norr",
                                      "Pell", "Rask", "Stav", "Thorn", "Vey",  "Wald", "Ash",  "Brook", "Crane", "Dal"};
constexpr const char* kSurMiddles[] = {"", "er", "en", "o", "i", "a"};
constexpr const char* kSurEnds[] = {"ford", "berg", "ley", "son", "ton",  "mark", "wick", "dahl",
                                    "ov",   "ez",   "ini", "eau", "holm", "stad", "vik",  "well"};
constexpr const char* kWomenStarts[] = {"Al", "Bel", "Cor", "Dar", "El", "Fi", "Gre", "Hel",
                                        "Is", "Jo",  "Ka",  "Li",  "Ma", "Ne", "Ro"};
constexpr const char* kWomenEnds[] = {"a", "ina", "elle", "ia", "ette", "ara", "ine", "enna"};

template <std::size_t A, std::size_t B, std::size_t C>
std::u16string compose(const char* const (&a)[A], const char* const (&b)[B], const char* const (&c)[C], int n) {
  // Reads n in mixed bases, the first syllable running fastest. Men's cell 1 has n = 997: 997 % 25
  // = 22 gives "Wen", 39 % 5 = 4 gives "o" and 7 % 16 = 7 gives "ic", so the name is "Wenoic".
  std::string s = std::string(a[n % A]) + b[n / A % B] + c[n / (A * B) % C];
  // Copying char by char into UTF-16 units is right only while the syllables are plain ASCII.
  return std::u16string(s.begin(), s.end());
}

// Cells are spread over the syllable combinations by a step prime to their count.
std::vector<std::u16string> makeMenFirst() {
  std::vector<std::u16string> v;
  // 997 shares no factor with 2000, so the 1128 cells take 1128 different syllable combinations. A
  // step of 1000 would alternate between two of them.
  for (int n = 0; n < kMenRows * kColumns; ++n) v.push_back(compose(kMenStarts, kMenMiddles, kMenEnds, n * 997 % 2000));
  return v;
}
std::vector<std::u16string> makeSurnames() {
  std::vector<std::u16string> v;
  for (int n = 0; n < kMenRows * kColumns; ++n)
    v.push_back(compose(kSurStarts, kSurMiddles, kSurEnds, n * 1009 % 1920));
  return v;
}
std::vector<std::u16string> makeWomenFirst() {
  static constexpr const char* kNone[] = {""};
  std::vector<std::u16string> v;
  // 15 starts and 8 ends give 120 combinations for 15 x 8 = 120 cells, so each combination is used
  // exactly once.
  for (int n = 0; n < kWomenRows * kColumns; ++n) v.push_back(compose(kWomenStarts, kWomenEnds, kNone, n * 7 % 120));
  return v;
}

// Pools: rows spread by steps prime to the table sizes, so that no pool
// holds an entry twice.
struct PoolTable {
  // 117 leaves room for the largest pool, 116 entries, and the end mark behind it.
  std::array<std::array<PoolEntry, 117>, 2 * 4> entries{};
};

constexpr int kPoolSizes[2][4] = {{116, 49, 9, 82}, {80, 41, 28, 85}};

constexpr PoolTable makePools() {
  PoolTable t{};
  for (int sex = 0; sex < 2; ++sex) {
    for (int mix = 0; mix < 4; ++mix) {
      auto& pool = t.entries[sex * 4 + mix];
      const int size = kPoolSizes[sex][mix];
      for (int k = 0; k < size; ++k) {
        pool[k].firstRow = sex ? 1 + (k * 37 + mix * 11) % kMenRows : 1 + (k + mix * 3) % kWomenRows;
        // 53 shares no factor with 141, so surname rows differ within a pool even though the
        // women's first rows repeat every 15 entries. Women's mix 0 has first row 1 at both k = 0
        // and k = 15, but surname rows 1 and 91.
        pool[k].surnameRow = 1 + (k * 53 + mix * 29 + sex * 7) % kMenRows;
      }
      // The name generator's build walks a pool up to this mark without asking its size, so it
      // must directly follow the last entry.
      pool[size] = {-1, -1};
    }
  }
  return t;
}

constexpr PoolTable kPools = makePools();

// Each mix must find 100 codes no earlier mix can have taken: its distinct
// entries give 64 codes each, of which at most 100 per earlier mix are gone.
constexpr bool poolsSuffice() {
  for (int sex = 0; sex < 2; ++sex) {
    for (int mix = 0; mix < 4; ++mix) {
      const auto& pool = kPools.entries[sex * 4 + mix];
      const int size = kPoolSizes[sex][mix];
      for (int a = 0; a < size; ++a)
        for (int b = a + 1; b < size; ++b)
          if (pool[a].firstRow == pool[b].firstRow && pool[a].surnameRow == pool[b].surnameRow) return false;
      // The tightest case is the women's mix 2, where 9 entries give 9 x 64 = 576 codes against
      // the 300 needed.
      if (size * kColumns * kColumns < 100 * (mix + 1)) return false;
    }
  }
  return true;
}
static_assert(poolsSuffice(), "a regional pool cannot give 100 distinct name codes");

constexpr const char16_t* kStars[20] = {
    u"Rafe Calder",    u"Torin Vasse",     u"Emil Brandt",   u"Dario Quell",  u"Nils Holloway",
    u"Joaquin Sereno", u"Kiyan Ardent",    u"Lucas Penrow",  u"Viktor Stale", u"Owen Farrow",
    u"Ilsa Moreau",    u"Petra Lindqvist", u"Nadia Ferrant", u"Sora Kinsey",  u"Greta Holm",
    u"Mira Castell",   u"Yelena Dovic",    u"Tamsin Rhee",   u"Carla Obrist", u"Anouk Verhey",
};

}  // namespace

// Row and column are 0-based and not checked, so a pool's 1-based row must be lowered by one
// first. The table is built on the first call and lives until the program ends, which keeps the
// returned reference valid.
const std::u16string& MenFirstName(int row, int column) {
  static const std::vector<std::u16string> table = makeMenFirst();
  return table[row * kColumns + column];
}

const std::u16string& Surname(int row, int column) {
  static const std::vector<std::u16string> table = makeSurnames();
  return table[row * kColumns + column];
}

const std::u16string& WomenFirstName(int row, int column) {
  static const std::vector<std::u16string> table = makeWomenFirst();
  return table[row * kColumns + column];
}

const PoolEntry* Pool(int sex, int mix) { return kPools.entries[(sex ? 1 : 0) * 4 + mix].data(); }

int PoolSize(int sex, int mix) { return kPoolSizes[sex ? 1 : 0][mix]; }

// Does no range check: the caller must keep character within 0..19.
const char16_t* StarPlayer(int character) { return kStars[character]; }

}  // namespace names
