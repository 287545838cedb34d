// The predefined characters' looks: men first, then women, each with the sex's outfit table.
#include <gtest/gtest.h>

#include "game/scene/player_appearance.h"

namespace {

TEST(PlayerAppearance, CharacterTenIsTheFirstWoman) {
  struct Case {
    int character, outfit;
    PlayerAppearance want;
  };
  const Case cases[] = {
      // body, head, face, skin, shoes, socks, top, shorts, wristband, headgear, racket, top variant, last
      {9, 2, {0, 1, 9, 1, 3, 0, 26, 11, 0, 2, 3, -1, -1}},
      // Outfit 2 of the women is a dress: no shorts, and 9 for the last value.
      {10, 2, {1, 0, 10, 5, 45, 0, 8, -1, 2, 6, 3, 1, 9}},
      {10, 0, {3, 6, 10, 5, 39, 0, 31, 33, 5, 18, 1, 1, 31}},
      {19, 15, {2, 4, 19, 7, 43, 0, 53, 35, 5, 12, 6, 3, 53}},
  };
  for (const Case& c : cases) {
    PlayerAppearance a;
    ASSERT_EQ(a.set(c.character, c.outfit), 0) << c.character << "," << c.outfit;
    EXPECT_EQ(a, c.want) << c.character << "," << c.outfit;
    EXPECT_TRUE(a.isValid()) << c.character << "," << c.outfit;
  }
  PlayerAppearance a;
  EXPECT_EQ(a.set(20, 0), -1);
  EXPECT_EQ(a.set(-1, 0), -1);
  EXPECT_EQ(a.set(10, 16), -1);
}

}  // namespace
