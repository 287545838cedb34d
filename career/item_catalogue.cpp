/*
 * Maps a shop item, given as category, number and character, to its type, texture name, price,
 * text and effect on the player's appearance, and holds the skill gains of training. An item
 * number counts through the types of its category for the character's sex. resolve turns it into a
 * type and a position within that type, and catalogueIndex turns those into a position in a name
 * list, which is what the appearance stores. Prices and texts skip these steps and work from the
 * category number directly. The tables are constant, so no set-up call is needed here.
 */
#include "career/item_catalogue.h"

#include <array>
#include <span>

#include "game/scene/player_appearance.h"
#include "game/sim/player_attributes.h"
#include "ui/text_ids.h"

namespace catalogue {

namespace {

// ---------------------------------------------------------------------------------------------
// Name lists

constexpr const char* kMenTops[] = {
    "mshirt08", "mshirt09", "mshirt10", "mshirt11", "mshirt12", "mshirt13", "mshirt14", "mshirt21", "mshirt05",
    "mshirt06", "mshirt07", "mshirt18", "mshirt19", "mshirt20", "mshirt01", "mshirt02", "mshirt03", "mshirt04",
    "mshirt15", "mshirt16", "mshirt17", "mshirt22", "mshirt23", "mshirt24", "mshirt25", "mshirt26", "mshirt27",
    "mshirt28", "mshirt29", "mshirt30", "mpolo04",  "mpolo05",  "mpolo06",  "mpolo07",  "mpolo08",  "mpolo09",
    "mpolo10",  "mpolo11",  "mpolo12",  "mpolo21",  "mpolo22",  "mpolo23",  "mpolo13",  "mpolo14",  "mpolo15",
    "mpolo16",  "mpolo17",  "mpolo18",  "mpolo19",  "mpolo20",
};
// Three item types share this list as unbroken runs: men's shorts at 0 to 12, women's shorts at 13
// to 22 and skirts at 23 to 35. Moving a name across a run changes its type, and moving it at all
// changes what a stored index shows.
constexpr const char* kShortsAndSkirts[] = {
    "mshort01", "mshort03", "mshort04", "mshort05", "mshort06", "mshort07", "mshort08", "mshort09", "mshort10",
    "mshort11", "mshort12", "mshort13", "mshort02", "wshort08", "wshort09", "wshort02", "wshort05", "wshort10",
    "wshort03", "wshort06", "wshort01", "wshort04", "wshort07", "wskirt05", "wskirt09", "wskirt03", "wskirt04",
    "wskirt08", "wskirt10", "wskirt12", "wskirt13", "wskirt02", "wskirt06", "wskirt11", "wskirt01", "wskirt07",
};
// Men's shoes take positions 0 to 34 and women's 35 to 61, so a woman's first pair has index 35,
// not 0.
constexpr const char* kShoes[] = {
    "mshoes01", "mshoes02", "mshoes03", "mshoes07", "mshoes09", "mshoes04", "mshoes05", "mshoes06", "mshoes08",
    "mshoes10", "mshoes11", "mshoes12", "mshoes13", "mshoes14", "mshoes15", "mshoes16", "mshoes17", "mshoes18",
    "mshoes20", "mshoes21", "mshoes22", "mshoes23", "mshoes24", "mshoes25", "mshoes19", "mshoes26", "mshoes27",
    "mshoes28", "mshoes29", "mshoes30", "mshoes31", "mshoes32", "mshoes33", "mshoes34", "mshoes35", "wshoes01",
    "wshoes02", "wshoes03", "wshoes04", "wshoes05", "wshoes06", "wshoes07", "wshoes08", "wshoes09", "wshoes10",
    "wshoes11", "wshoes12", "wshoes13", "wshoes14", "wshoes15", "wshoes16", "wshoes17", "wshoes18", "wshoes19",
    "wshoes20", "wshoes21", "wshoes22", "wshoes23", "wshoes24", "wshoes25", "wshoes26", "wshoes27",
};
constexpr const char* kSocksList[] = {"socks01", "socks02", "socks03"};
constexpr const char* kWristbands[] = {"band01", "band02", "band03", "band04", "band05", "band06", "band07"};
constexpr const char* kRackets[] = {"racket01", "racket02", "racket03", "racket04", "racket05",
                                    "racket06", "racket07", "racket08", "racket09", "racket10"};
// Grouped by headgear type. The last entry, at 20, is a type of its own that stands for wearing
// nothing.
constexpr const char* kHeadgear[] = {
    "bandana1", "bandana2", "bandana3", "bucket1", "bucket2", "cap1",   "cap2",
    "sband1",   "sband2",   "sband3",   "sband4",  "sband5",  "sband6", "sband7",
    "tvisor1",  "tvisor2",  "tvisor3",  "tvisor4", "visor1",  "visor2", "nogear",
};
// The women's tops without their variant letter "a".."d".
constexpr const char* kWomenTopBases[] = {
    "wdres07", "wdres08", "wdres09", "wdres01", "wdres05", "wdres06", "wdres02", "wdres03", "wdres04",
    "wshir02", "wshir06", "wshir01", "wshir07", "wshir08", "wshir03", "wshir04", "wshir05", "wpolo04",
    "wpolo10", "wpolo13", "wpolo03", "wpolo05", "wpolo06", "wpolo07", "wpolo08", "wpolo11", "wpolo01",
    "wpolo02", "wpolo09", "wpolo12", "wpolo14", "wpolo15", "wtank05", "wtank07", "wtank10", "wtank01",
    "wtank02", "wtank03", "wtank09", "wtank11", "wtank12", "wtank14", "wtank15", "wtank16", "wtank17",
    "wtank06", "wtank08", "wtank13", "wtank18", "wslev03", "wslev08", "wslev12", "wslev02", "wslev07",
    "wslev05", "wslev09", "wslev11", "wslev01", "wslev04", "wslev06", "wslev10", "wslev13",
};

// The runs in kTypes are written out as plain numbers, so a name added or lost here has to stop
// the build rather than shift them silently.
static_assert(std::size(kMenTops) == 50 && std::size(kShortsAndSkirts) == 36 && std::size(kShoes) == 62 &&
              std::size(kHeadgear) == 21 && std::size(kWomenTopBases) == 62);

// These values index kLists, so both must stay in the same order.
enum List {
  kListMenTops,
  kListShorts,
  kListShoes,
  kListSocks,
  kListWomenTops,
  kListBands,
  kListRackets,
  kListHeadgear
};

constexpr std::span<const char* const> kLists[] = {kMenTops,       kShortsAndSkirts, kShoes,   kSocksList,
                                                   kWomenTopBases, kWristbands,      kRackets, kHeadgear};

// ---------------------------------------------------------------------------------------------
// Item types

struct ItemType {
  List list;
  int first;
  int count;
};

// The position in this table is the type number used by the category lists, the model names and
// the cases in applyItem. Type 9, for example, is the 13 skirts from position 23 of the shorts
// list. Type 4, the socks, appears in no category, so no item number leads to it.
constexpr ItemType kTypes[kItemTypes] = {
    {kListMenTops, 0, 30},  {kListMenTops, 30, 20}, {kListShorts, 0, 13},     {kListShoes, 0, 35},
    {kListSocks, 0, 3},     {kListWomenTops, 0, 9}, {kListShorts, 13, 10},    {kListWomenTops, 17, 15},
    {kListWomenTops, 9, 8}, {kListShorts, 23, 13},  {kListWomenTops, 49, 13}, {kListWomenTops, 32, 17},
    {kListShoes, 35, 27},   {kListBands, 0, 7},     {kListRackets, 0, 10},    {kListHeadgear, 0, 3},
    {kListHeadgear, 3, 2},  {kListHeadgear, 5, 2},  {kListHeadgear, 7, 7},    {kListHeadgear, 14, 4},
    {kListHeadgear, 18, 2}, {kListHeadgear, 20, 1},
};

// Indexed by type. Types 7 and 8 share one model, as do 10 and 11, and type 4 has none.
constexpr const char* kGearModels[kItemTypes] = {
    "mshirt", "mshirt", "mshort", "mshoe",  nullptr,   "wdress", "wshort", "wshirt", "wshirt", "wskirt", "wslev",
    "wslev",  "mshoe",  "band",   "racket", "bandana", "bucket", "cap",    "sband",  "tvisor", "visor",  "nogear",
};

// The types of each category in numbering order, [sex][category] (sex 1 man).
struct CategoryTypes {
  // Slots past `count` are zero, which is also a real type number, so loops must stop at `count`.
  int types[8];
  int count;
};
// The order inside a list fixes the item numbers, and with them the price rows, text ids and owned
// flags. Reordering types here would make all of those point at other items.
constexpr CategoryTypes kCategoryTypes[2][kCategories] = {
    {{{15, 16, 17, 18, 19, 20, 21}, 7}, {{12}, 1}, {{5, 6, 7, 8, 9, 10, 11, 13}, 8}, {{14}, 1}},
    {{{15, 16, 17, 18, 19, 20, 21}, 7}, {{3}, 1}, {{0, 1, 2, 13}, 4}, {{14}, 1}},
};

// Adds up the sizes of a category's types at compile time. A man's category 2 gives 30 + 20 + 13 +
// 7 = 70.
constexpr std::array<std::array<int, kCategories>, 2> countCategories() {
  std::array<std::array<int, kCategories>, 2> counts{};
  for (int sex = 0; sex < 2; ++sex)
    for (int c = 0; c < kCategories; ++c)
      for (int t = 0; t < kCategoryTypes[sex][c].count; ++t)
        counts[sex][c] += kTypes[kCategoryTypes[sex][c].types[t]].count;
  return counts;
}
constexpr auto kCategoryCounts = countCategories();
// Guards the totals that the price rows and the shop's flags are laid out for.
static_assert(kCategoryCounts[1][0] == 21 && kCategoryCounts[1][1] == 35 && kCategoryCounts[1][2] == 70 &&
              kCategoryCounts[1][3] == 10 && kCategoryCounts[0][1] == 27 && kCategoryCounts[0][2] == 92);

// These are the types drawn from the women's tops list, whose names lack their final variant
// letter.
bool isWomensTop(int type) { return type == 5 || type == 7 || type == 8 || type == 10 || type == 11; }

// Reduces any non-zero answer to 1, since the result is used as an array index.
int sexOf(int character) { return GetPredefinedSex(character) ? 1 : 0; }

// ---------------------------------------------------------------------------------------------
// Prices: rows of (first item, bonus kind, amount, price), each up to the next row's first item.

struct PriceBand {
  int first;
  ItemPrice row;
};
constexpr PriceBand kHeadgearPrices[] = {{0, {0, 0, 1000}}, {20, {0, 0, 0}}};
constexpr PriceBand kShoePrices[] = {{0, {4, 5, 4000}}};
// The rows follow the type boundaries: shirts from 0, polos from 30, shorts from 50 and wristbands
// from 63. A change to the size or order of these types has to be matched here.
constexpr PriceBand kManClothingPrices[] = {
    {0, {0, 0, 3500}}, {30, {0, 0, 4000}}, {50, {0, 0, 3000}}, {63, {0, 0, 1000}}};
// The row from 42 covers three types at one price: skirts 42 to 54, then types 10 and 11 up to 84.
// Wristbands start at 85.
constexpr PriceBand kWomanClothingPrices[] = {{0, {0, 0, 4500}},  {9, {0, 0, 3000}},  {19, {0, 0, 4000}},
                                              {34, {0, 0, 3500}}, {42, {0, 0, 3000}}, {85, {0, 0, 1000}}};
constexpr PriceBand kRacketPrices[] = {
    {0, {4, 5, 2000}},   {1, {4, 10, 5000}}, {2, {3, 2, 5000}}, {3, {3, 5, 10000}},  {4, {3, 10, 15000}},
    {5, {3, 15, 25000}}, {6, {2, 2, 5000}},  {7, {2, 5, 7500}}, {8, {2, 10, 12000}}, {9, {2, 15, 15000}},
};

// The default case serves category 3; itemPrice has already turned away numbers outside 0 to 3.
std::span<const PriceBand> priceBands(int category, int sex) {
  switch (category) {
    case 0: return kHeadgearPrices;
    case 1: return kShoePrices;
    case 2:
      return sex ? std::span<const PriceBand>(kManClothingPrices) : std::span<const PriceBand>(kWomanClothingPrices);
    default: return kRacketPrices;
  }
}

// ---------------------------------------------------------------------------------------------
// Training gains: (skill, factor) pairs per training and level

struct Gain {
  std::int8_t skill;
  std::int8_t factor;
};
// Cells differ in length, so `count` says how many of the 11 pairs are real. Unused pairs are zero
// and would otherwise read as skill 0.
struct GainCell {
  Gain gains[11];
  int count;
};

// clang-format off
constexpr GainCell kTrainingGains[kTrainings][kLevels] = {
    {{{{7, 35}, {3, 5}}, 2}, {{{7, 27}, {3, 3}}, 2}, {{{7, 20}, {3, 2}}, 2}, {{{7, 18}, {3, 1}}, 2}},
    {{{{3, 5}, {0, 6}, {1, 5}, {2, 5}, {4, 1}, {6, 5}, {5, 5}, {9, 5}, {10, 5}, {11, 2}}, 10},
     {{{3, 5}, {0, 5}, {1, 3}, {2, 3}, {4, 1}, {6, 3}, {5, 3}, {9, 3}, {10, 3}, {11, 2}}, 10},
     {{{3, 5}, {0, 4}, {1, 2}, {2, 2}, {4, 1}, {6, 2}, {5, 4}, {9, 2}, {10, 2}, {11, 2}}, 10},
     {{{3, 5}, {0, 3}, {1, 2}, {2, 2}, {4, 2}, {6, 2}, {5, 4}, {9, 2}, {10, 2}, {11, 2}}, 10}},
    {{{{0, 5}, {1, 4}, {2, 4}, {3, 0}, {4, 3}, {6, 3}, {5, 5}, {9, 5}, {10, 5}, {11, 2}}, 10},
     {{{0, 4}, {1, 4}, {2, 4}, {3, 0}, {4, 3}, {6, 3}, {5, 4}, {9, 4}, {10, 4}, {11, 0}}, 10},
     {{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 3}, {6, 3}, {5, 4}, {9, 3}, {10, 3}, {11, 2}}, 10},
     {{{0, 5}, {1, 4}, {2, 4}, {3, 4}, {4, 3}, {6, 3}, {5, 2}, {9, 2}, {10, 2}, {11, 2}}, 10}},
    {{{{0, 5}, {1, 5}, {2, 5}, {3, 7}, {4, 5}, {6, 5}, {5, 5}, {9, 5}, {10, 5}, {11, 5}, {12, 3}}, 11},
     {{{0, 4}, {1, 4}, {2, 4}, {3, 5}, {4, 4}, {6, 4}, {5, 4}, {9, 4}, {10, 4}, {11, 4}, {12, 3}}, 11},
     {{{0, 3}, {1, 3}, {2, 3}, {3, 4}, {4, 3}, {6, 3}, {5, 3}, {9, 3}, {10, 3}, {11, 3}, {12, 3}}, 11},
     {{{0, 2}, {1, 2}, {2, 2}, {3, 4}, {4, 2}, {6, 2}, {5, 2}, {9, 2}, {10, 2}, {11, 2}, {12, 3}}, 11}},
    {{{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 5}, {6, 3}, {5, 5}, {9, 5}, {10, 5}, {11, 3}, {12, 20}}, 11},
     {{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 4}, {6, 3}, {5, 4}, {9, 4}, {10, 3}, {11, 3}, {12, 15}}, 11},
     {{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {6, 3}, {5, 4}, {9, 4}, {10, 3}, {11, 3}, {12, 10}}, 11},
     {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 3}, {6, 3}, {5, 2}, {9, 3}, {10, 3}, {11, 3}, {12, 10}}, 11}},
    {{{{0, 4}, {1, 4}, {2, 4}, {3, 7}, {4, 6}, {6, 4}, {5, 5}, {9, 5}, {10, 5}, {11, 4}, {12, 5}}, 11},
     {{{0, 3}, {1, 4}, {2, 4}, {3, 6}, {4, 5}, {6, 4}, {5, 4}, {9, 4}, {10, 4}, {11, 3}, {12, 4}}, 11},
     {{{0, 2}, {1, 4}, {2, 4}, {3, 5}, {4, 4}, {6, 4}, {5, 3}, {9, 3}, {10, 3}, {11, 2}, {12, 3}}, 11},
     {{{0, 1}, {1, 4}, {2, 4}, {3, 4}, {4, 3}, {6, 4}, {5, 2}, {9, 2}, {10, 2}, {11, 1}, {12, 2}}, 11}},
    {{{{0, 6}, {1, 4}, {2, 4}, {3, 4}, {4, 6}, {6, 5}, {5, 4}, {9, 6}, {10, 4}, {11, 4}, {12, 5}}, 11},
     {{{0, 4}, {1, 4}, {2, 4}, {3, 3}, {4, 4}, {6, 4}, {5, 3}, {9, 4}, {10, 3}, {11, 3}, {12, 4}}, 11},
     {{{0, 3}, {1, 4}, {2, 4}, {3, 2}, {4, 3}, {6, 3}, {5, 2}, {9, 3}, {10, 2}, {11, 2}, {12, 3}}, 11},
     {{{0, 2}, {1, 4}, {2, 4}, {3, 1}, {4, 2}, {6, 2}, {5, 2}, {9, 2}, {10, 1}, {11, 1}, {12, 2}}, 11}},
    {{{{0, 6}, {1, 4}, {2, 4}, {3, 4}, {4, 6}, {6, 5}, {5, 6}, {9, 6}, {10, 4}, {11, 4}, {12, 4}}, 11},
     {{{0, 4}, {1, 4}, {2, 4}, {3, 3}, {4, 5}, {6, 5}, {5, 4}, {9, 4}, {10, 3}, {11, 3}, {12, 3}}, 11},
     {{{0, 3}, {1, 4}, {2, 4}, {3, 2}, {4, 5}, {6, 5}, {5, 3}, {9, 3}, {10, 2}, {11, 2}, {12, 2}}, 11},
     {{{0, 2}, {1, 4}, {2, 4}, {3, 1}, {4, 5}, {6, 5}, {5, 2}, {9, 2}, {10, 1}, {11, 1}, {12, 1}}, 11}},
};
// clang-format on

constexpr float kBaseGain = 0.7f;

}  // namespace

int categoryCount(int category, int character) {
  if (category < 0 || category >= kCategories) return -1;
  return kCategoryCounts[sexOf(character)][category];
}

// Walks the category's types, taking each one's size off the number until it fits. For a man,
// number 55 in category 2 becomes 25 after type 0 and 5 after type 1, which fits the 13 of type 2,
// giving type 2, position 5. `indexInType` may be null; when given, it is set to -1 on failure.
int resolve(int category, int number, int character, int* indexInType) {
  auto none = [&] {
    if (indexInType) *indexInType = -1;
    return kNoItem;
  };
  if (category < 0 || category >= kCategories || number < 0) return none();
  const CategoryTypes& c = kCategoryTypes[sexOf(character)][category];
  for (int t = 0; t < c.count; ++t) {
    const int type = c.types[t];
    if (number < kTypes[type].count) {
      if (indexInType) *indexInType = number;
      return type;
    }
    number -= kTypes[type].count;
  }
  return none();
}

int catalogueIndex(int type, int i, int character) {
  if (type < 0 || type >= kItemTypes || i < 0 || i >= kTypes[type].count) return -1;
  // A woman's top also needs a variant from 0 to 3, because its texture name ends in one of the
  // letters a to d. Refusing others here means itemTextureName can add the letter without a check
  // of its own.
  if (isWomensTop(type)) {
    const int variant = CharacterTopVariant(character);
    if (variant < 0 || variant > 3) return -1;
  }
  return kTypes[type].first + i;
}

// For a woman, number 20 in category 2 is type 7, position 1, so index 18 and base "wpolo10";
// variant 1 makes it "wpolo10b". An item without an index gives an empty string.
std::string itemTextureName(int type, int i, int character) {
  const int index = catalogueIndex(type, i, character);
  if (index < 0) return {};
  std::string name = kLists[kTypes[type].list][static_cast<std::size_t>(index)];
  if (isWomensTop(type)) name += static_cast<char>('a' + CharacterTopVariant(character));
  return name;
}

const char* gearModelName(int type) { return type >= 0 && type < kItemTypes ? kGearModels[type] : nullptr; }

const ItemPrice* itemPrice(int category, int number, int character) {
  const int count = categoryCount(category, character);
  if (count < 0 || number < 0 || number >= count) return nullptr;
  const std::span<const PriceBand> bands = priceBands(category, sexOf(character));
  const ItemPrice* row = &bands[0].row;
  // The last row that starts at or below the number wins, so rows must be in ascending order. A
  // man's number 55 passes the rows at 0, 30 and 50 but not 63, and costs 3000. The pointer leads
  // into a constant table and stays valid.
  for (const PriceBand& b : bands)
    if (number >= b.first) row = &b.row;
  return row;
}

// Each category's texts must have consecutive ids in item order, as the number is simply added to
// the first one. Headgear and rackets share their texts between the sexes.
int itemTextId(int category, int number, int character) {
  const int count = categoryCount(category, character);
  if (count < 0 || number < 0 || number >= count) return -1;
  const bool man = sexOf(character) == 1;
  switch (category) {
    case 0: return ui::kHeadgearNames + number;
    case 1: return (man ? ui::kManShoeNames : ui::kWomanShoeNames) + number;
    case 2: return (man ? ui::kManClothingNames : ui::kWomanClothingNames) + number;
    default: return ui::kRacketNames + number;
  }
}

// Changes only the fields the item affects. -1 means that the number led to no item that can be
// put on.
int applyItem(int character, PlayerAppearance& a, int category, int number) {
  int i = -1;
  const int type = resolve(category, number, character, &i);
  if (type == kNoItem || type == kSocks) return -1;
  // Type 21 is "no headgear". It clears both fields and returns early, as the general path would
  // store list index 20 and a head value of 7.
  if (type == 21) {
    a.headgear = 0;
    a.head = 0;
    return 0;
  }
  const int index = catalogueIndex(type, i, character);
  // The position from resolve is already in range, so this happens only for a woman's top without
  // a valid variant. The appearance stays as it was and the result is still 0.
  if (index < 0) return 0;
  switch (type) {
    case 0:
    case 1: a.top = index; break;
    case 2: a.shorts = index; break;
    case 3:
    case 12: a.shoes = index; break;
    case 13: a.wristband = index; break;
    case 14: a.racket = index; break;
    // A dress sets body to 1 and leaves `last` alone, so the separate top worn before it is still
    // known.
    case 5:
      a.top = index;
      a.body = 1;
      break;
    case 7:
    case 8:
    case 10:
    case 11: {
      a.top = index;
      a.last = index;
      // For separate clothes, body encodes the pair: 2 is a skirt with a type 10 or 11 top, 3 a
      // skirt with a type 7 or 8 top, 4 and 5 the same tops with shorts. A new top keeps the lower
      // half: body 3 changes to 2 with a type 10 top, and 5 changes to 4.
      const bool skirt = a.body == 2 || a.body == 3;
      if (type == 10 || type == 11) {
        a.body = skirt ? 2 : 4;
      } else {
        a.body = skirt ? 3 : 5;
      }
      break;
    }
    case 6:
    case 9: {
      a.shorts = index;
      // Brings back the last separate top, since a dress may have replaced `top` and cannot be
      // worn with shorts or a skirt.
      a.top = a.last;
      // The mirror of the case above: the kind of top is kept and the lower half changes. Body 5
      // becomes 3 when a skirt is put on, and 4 becomes 2.
      const bool sleeved = a.body == 3 || a.body == 5;
      if (type == 6) {
        a.body = sleeved ? 5 : 4;
      } else {
        a.body = sleeved ? 3 : 2;
      }
      break;
    }
    default:  // headgear 15..20
      a.headgear = index;
      // Types 15 to 20 become 1 to 6, leaving 0 for a bare head.
      a.head = type - 14;
      break;
  }
  return 0;
}

// A skill number outside the array is ignored, so a table entry cannot write past its end.
void addSkill(PlayerAttributes& attributes, int skill, float amount) {
  if (skill >= 0 && skill < kSkillCount) attributes.skills[skill] += amount;
}

void applyTrainingGain(PlayerAttributes& attributes, int training, int level) {
  if (training < 0 || training >= kTrainings || level < 0 || level >= kLevels) return;
  const GainCell& cell = kTrainingGains[training][level];
  for (int k = 0; k < cell.count; ++k) addSkill(attributes, cell.gains[k].skill, kBaseGain * cell.gains[k].factor);
}

// Goes over the array itself instead of a list of skill numbers, so it also reaches skills that no
// training raises.
void addOneToAllSkills(PlayerAttributes& attributes) {
  for (float& s : attributes.skills) s += 1.0f;
}

void addTwoToAllSkills(PlayerAttributes& attributes) {
  for (float& s : attributes.skills) s += 2.0f;
}

}  // namespace catalogue
