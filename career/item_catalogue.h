// Every piece of clothing and gear a player can wear: the texture of each
// item, how a shop category numbers its items for a man and for a woman,
// prices and advertised skill bonuses, how wearing an item changes a look,
// and the skill gains of the career's trainings. Constant tables only.
#pragma once

#include <cstdint>
#include <string>

struct PlayerAppearance;
struct PlayerAttributes;

namespace catalogue {

inline constexpr int kItemTypes = 22;
inline constexpr int kNoItem = 22;  // the type of a number beyond its category
inline constexpr int kSocks = 4;
inline constexpr int kCategories = 4;  // 0 headgear, 1 shoes, 2 clothing, 3 rackets
inline constexpr int kTrainings = 8;
inline constexpr int kLevels = 4;

struct ItemPrice {
  std::int32_t bonusKind;  // shown in the shop only: no skill changes
  std::int32_t bonusAmount;
  std::int32_t price;
};

// The items of a category for the sex of predefined character 0..19.
int categoryCount(int category, int character);
// The type of item `number` of a category and its index within the type
// (-1 with type 22 beyond the category).
int resolve(int category, int number, int character, int* indexInType);
// First + i of the type, the value a look stores; -1 for type 22, an index
// outside the type, or a women's top for a character without a top variant.
int catalogueIndex(int type, int i, int character);
// The texture of item i of a type; empty on the inputs catalogueIndex refuses.
std::string itemTextureName(int type, int i, int character);
// The small model the shop dresses with the item; null outside 0..21.
const char* gearModelName(int type);
// The row of item `number` of a category; null beyond it.
const ItemPrice* itemPrice(int category, int number, int character);
// The text table id of the item's display name; -1 beyond the category.
int itemTextId(int category, int number, int character);

// Wears item `number` of a category: 0, or -1 beyond the category or for
// socks. An item whose catalogue index is refused leaves the look as it was.
int applyItem(int character, PlayerAppearance& appearance, int category, int number);

// Skill 0..12 += amount, unclamped; other indices do nothing.
void addSkill(PlayerAttributes& attributes, int skill, float amount);
// One cell of the training gain table: 0.7 x factor per listed skill.
void applyTrainingGain(PlayerAttributes& attributes, int training, int level);
void addOneToAllSkills(PlayerAttributes& attributes);
void addTwoToAllSkills(PlayerAttributes& attributes);

}  // namespace catalogue
