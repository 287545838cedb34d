/*
 * Checks the shop's catalogue as pure functions of a category, an item number and a character,
 * whose sex selects the table. An item number is resolved to a type and an index within that type,
 * and names, prices and changes to the look are checked for the same numbers. Wearing items is
 * tested as a sequence, because for a woman the resulting body depends on what she wore before.
 * The last test covers the arithmetic of skill gains, which are not limited here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "career/item_catalogue.h"
#include "game/scene/player_appearance.h"
#include "game/sim/player_attributes.h"
#include "ui/text_ids.h"

namespace {

constexpr int kMan = 3, kWoman = 13;  // predefined characters of each sex (13 wears variant "d")

TEST(ItemCatalogue, CategoriesNumberTheirItemsPerSexAndEveryNameIsInTheTextTable) {
  // Rows are indexed by sex, columns by category. Row 0 is the women's: 92 pieces of clothing,
  // numbered 0 to 91, against 70 for men, numbered 0 to 69.
  const int counts[2][4] = {{21, 27, 92, 10}, {21, 35, 70, 10}};
  const auto& ids = ui::RequiredTextIds();
  for (int character : {kMan, kWoman}) {
    const int sex = GetPredefinedSex(character);
    for (int category = 0; category < 4; ++category) {
      ASSERT_EQ(catalogue::categoryCount(category, character), counts[sex][category]);
      for (int n = 0; n < counts[sex][category]; ++n) {
        const int id = catalogue::itemTextId(category, n, character);
        EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), id)) << "text " << id;
        // Starts outside the valid range, so an index that resolve failed to set would not pass
        // for a real one.
        int i = -1;
        const int type = catalogue::resolve(category, n, character, &i);
        ASSERT_NE(type, catalogue::kNoItem);
        EXPECT_FALSE(catalogue::itemTextureName(type, i, character).empty()) << category << " " << n;
        EXPECT_NE(catalogue::gearModelName(type), nullptr);
        ASSERT_NE(catalogue::itemPrice(category, n, character), nullptr);
      }
      // Starts at 0 so that the -1 checked below must have been written by resolve. The number
      // used is one past the last item, the first that has to be refused.
      int i = 0;
      EXPECT_EQ(catalogue::resolve(category, counts[sex][category], character, &i), catalogue::kNoItem);
      EXPECT_EQ(i, -1);
      EXPECT_EQ(catalogue::itemPrice(category, counts[sex][category], character), nullptr);
      EXPECT_EQ(catalogue::itemTextId(category, -1, character), -1);
      PlayerAppearance look;
      // A refused item must leave the whole look as it was, not just return -1.
      look.set(character, 0);
      const PlayerAppearance before = look;
      EXPECT_EQ(catalogue::applyItem(character, look, category, counts[sex][category]), -1);
      EXPECT_EQ(look, before);
    }
  }
  EXPECT_EQ(catalogue::itemTextId(2, 69, kMan), ui::kManClothingNames + 69);
  EXPECT_EQ(catalogue::itemTextId(1, 3, kWoman), ui::kWomanShoeNames + 3);
}

TEST(ItemCatalogue, TextureNamesPricesAndTheEdgesOfTheTables) {
  // Each case gives the item, then the expected type, texture, price and bonus. The digits in a
  // texture name are not the item number: a man's clothing item 0 is "mshirt08". Both sexes end on
  // "band07", at 69 for men and 91 for women.
  struct Case {
    int category, number, character;
    int type;
    const char* texture;
    int price, bonusKind, bonusAmount;
  } cases[] = {
      {2, 69, kMan, 13, "band07", 1000, 0, 0},    // the last man's clothing is a wristband
      {2, 91, kWoman, 13, "band07", 1000, 0, 0},  // and the last woman's the same one
      {2, 0, kMan, 0, "mshirt08", 3500, 0, 0},      {2, 30, kMan, 1, "mpolo04", 4000, 0, 0},
      {2, 62, kMan, 2, "mshort02", 3000, 0, 0},     {2, 0, kWoman, 5, "wdres07d", 4500, 0, 0},
      {2, 85, kWoman, 13, "band01", 1000, 0, 0},    {2, 84, kWoman, 11, "wtank18d", 3000, 0, 0},
      {2, 67, kWoman, 10, "wslev13d", 3000, 0, 0},  {0, 20, kMan, 21, "nogear", 0, 0, 0},
      {0, 19, kWoman, 20, "visor2", 1000, 0, 0},    {1, 34, kMan, 3, "mshoes35", 4000, 4, 5},
      {1, 0, kWoman, 12, "wshoes01", 4000, 4, 5},   {3, 5, kMan, 14, "racket06", 25000, 3, 15},
      {3, 9, kWoman, 14, "racket10", 15000, 2, 15},
  };
  for (const Case& c : cases) {
    int i = -1;
    const int type = catalogue::resolve(c.category, c.number, c.character, &i);
    EXPECT_EQ(type, c.type) << c.texture;
    EXPECT_EQ(catalogue::itemTextureName(type, i, c.character), c.texture);
    const catalogue::ItemPrice* p = catalogue::itemPrice(c.category, c.number, c.character);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->price, c.price) << c.texture;
    EXPECT_EQ(p->bonusKind, c.bonusKind) << c.texture;
    EXPECT_EQ(p->bonusAmount, c.bonusAmount) << c.texture;
  }
  // entry 0 of variant a; socks are never sold but have their names
  EXPECT_EQ(catalogue::itemTextureName(5, 0, 12), "wdres07a");
  EXPECT_EQ(catalogue::itemTextureName(catalogue::kSocks, 2, kMan), "socks03");
  // catalogueIndex goes the other way, from a type and index back to an item number. Type 9 ends
  // at index 12, which is item 35, so index 13 gives -1.
  EXPECT_EQ(catalogue::catalogueIndex(catalogue::kNoItem, 0, kMan), -1);
  EXPECT_EQ(catalogue::catalogueIndex(9, 13, kWoman), -1);
  EXPECT_EQ(catalogue::catalogueIndex(9, 12, kWoman), 35);
  EXPECT_TRUE(catalogue::itemTextureName(7, -1, kWoman).empty());
}

TEST(ItemCatalogue, WearingChangesTheLookByType) {
  PlayerAppearance look;
  look.set(kMan, 0);
  // Set to values other than zero so that "nogear" can be seen to clear both fields.
  look.head = 3;
  look.headgear = 9;
  EXPECT_EQ(catalogue::applyItem(kMan, look, 0, 20), 0);  // "nogear"
  EXPECT_EQ(look.head, 0);
  EXPECT_EQ(look.headgear, 0);
  EXPECT_EQ(catalogue::applyItem(kMan, look, 0, 7), 0);  // the first "sband"
  EXPECT_EQ(look.head, 4);
  EXPECT_EQ(look.headgear, 7);
  EXPECT_EQ(catalogue::applyItem(kMan, look, 2, 45), 0);
  EXPECT_EQ(look.top, 45);
  EXPECT_EQ(catalogue::applyItem(kMan, look, 3, 4), 0);
  EXPECT_EQ(look.racket, 4);

  // a woman in a wpolo top and shorts, then a dress, then a skirt
  PlayerAppearance w;
  w.set(kWoman, 0);
  // The look stores its own index for the top, 17, not the clothing number 19. The same index goes
  // into "last", which a later dress leaves alone; that is how the skirt further down brings 17
  // back.
  EXPECT_EQ(catalogue::applyItem(kWoman, w, 2, 19), 0);  // wpolo, first of type 7
  EXPECT_EQ(w.top, 17);
  EXPECT_EQ(w.last, 17);
  EXPECT_EQ(catalogue::applyItem(kWoman, w, 2, 9), 0);  // shorts under a sleeved top
  EXPECT_EQ(w.body, 5);
  EXPECT_EQ(catalogue::applyItem(kWoman, w, 2, 4), 0);  // a dress
  EXPECT_EQ(w.body, 1);
  EXPECT_EQ(w.top, 4);
  EXPECT_EQ(catalogue::applyItem(kWoman, w, 2, 42), 0);  // a skirt: body 2, the remembered top back
  EXPECT_EQ(w.body, 2);
  EXPECT_EQ(w.top, 17);
  EXPECT_EQ(w.shorts, 23);
  EXPECT_EQ(catalogue::applyItem(kWoman, w, 2, 75), 0);  // a wtank top over the skirt
  EXPECT_EQ(w.body, 2);
  EXPECT_EQ(catalogue::applyItem(kWoman, w, 2, 27), 0);  // a wpolo top over the skirt
  EXPECT_EQ(w.body, 3);
}

// The women's five bodies: 1 dress, 2 skirt under a short-sleeved top, 3 skirt
// under a sleeved top, 4 shorts under a short-sleeved top, 5 shorts under a
// sleeved top. Changing the shorts or the skirt keeps the kind of top.
TEST(ItemCatalogue, AWomansShortsAndSkirtsKeepTheSleevesOfHerTop) {
  // These are item numbers in the clothing category, not types. The body follows from the order of
  // wearing: a sleeved top with shorts gives 5, and a skirt after that gives 3, while a tank top
  // leads to 4 and then 2.
  constexpr int kSleevedTop = 19, kTankTop = 75, kShorts = 9, kSkirt = 42, kDress = 4;
  struct Case {
    const char* what;
    std::vector<int> items;  // worn in this order from the clothing category
    std::int32_t body;
  } cases[] = {
      {"sleeved top, shorts", {kSleevedTop, kShorts}, 5},
      {"sleeved top, shorts, shorts again", {kSleevedTop, kShorts, kShorts}, 5},
      {"sleeved top, shorts, then a skirt", {kSleevedTop, kShorts, kSkirt}, 3},
      {"sleeved top, skirt, then shorts", {kSleevedTop, kSkirt, kShorts}, 5},
      {"tank top, shorts", {kTankTop, kShorts}, 4},
      {"tank top, shorts, shorts again", {kTankTop, kShorts, kShorts}, 4},
      {"tank top, shorts, then a skirt", {kTankTop, kShorts, kSkirt}, 2},
      {"tank top, skirt, then shorts", {kTankTop, kSkirt, kShorts}, 4},
      {"a dress has no sleeves", {kDress, kShorts}, 4},
  };
  for (const Case& c : cases) {
    // Each case starts from the character's default look, so no case depends on the one before.
    PlayerAppearance w;
    w.set(kWoman, 0);
    for (int item : c.items) ASSERT_EQ(catalogue::applyItem(kWoman, w, 2, item), 0) << c.what;
    EXPECT_EQ(w.body, c.body) << c.what;
  }
}

TEST(ItemCatalogue, TrainingGainsAddUnclampedAndOutsideTheTableDoNothing) {
  PlayerAttributes a;
  // A start of 90 lets one gain pass 100, which shows that no upper limit is applied.
  a.skills.fill(90.0f);
  catalogue::applyTrainingGain(a, 4, 0);
  EXPECT_FLOAT_EQ(a.skills[12], 104.0f);  // 0.7 x 20: above 100 until the career clamps
  EXPECT_FLOAT_EQ(a.skills[7], 90.0f);
  EXPECT_FLOAT_EQ(a.skills[8], 90.0f);
  catalogue::applyTrainingGain(a, 0, 0);
  // The gain is 0.7 x 35 = 24.5, so the skill reaches 114.5.
  EXPECT_FLOAT_EQ(a.skills[7], 90.0f + 0.7f * 35);
  const PlayerAttributes before = a;
  // Three calls just outside the tables: training 8, level 4 and skill 13. Each has to leave every
  // attribute unchanged.
  catalogue::applyTrainingGain(a, 8, 0);
  catalogue::applyTrainingGain(a, 0, 4);
  catalogue::addSkill(a, 13, 5.0f);
  EXPECT_EQ(a, before);
  catalogue::addSkill(a, 8, -200.0f);
  // 90 - 200 = -110: there is no lower limit either. Adding two and then one to all skills makes
  // it -107.
  EXPECT_FLOAT_EQ(a.skills[8], -110.0f);
  catalogue::addTwoToAllSkills(a);
  catalogue::addOneToAllSkills(a);
  EXPECT_FLOAT_EQ(a.skills[8], -107.0f);
}

}  // namespace
