// The predefined characters' looks: men first, then women, each with the sex's outfit table.
#include <gtest/gtest.h>

#include "game/scene/player_appearance.h"

#include <array>
#include <string>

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

namespace {

using Part = OutfitTextureNames::Part;

std::string Name(const OutfitTextureNames& n, int part) { return n[part] != nullptr ? n[part] : "(null)"; }

TEST(PlayerAppearanceTextures, NamesComeFromTheWardrobeListsOfTheRecord) {
  struct Case {
    int character, outfit;
    std::array<const char*, 9> want;  // face, skin, shoes, socks, top, shorts, band, headgear, racket
  };
  const Case cases[] = {
      // Men wear the men's tops.
      {0, 0, {"mface01b", "mskinb", "mshoes08", "socks01", "mpolo06", "mshort07", "band06", "cap2", "racket02"}},
      {9, 2, {"mface10b", "mskinb", "mshoes07", "socks01", "mshirt27", "mshort13", "band01", "bandana3", "racket04"}},
      // Women the list of their variant: character 10 wears b, 16 c, 19 d.
      {10, 0, {"wface01b", "wskinb", "wshoes05", "socks01", "wpolo15b", "wskirt11", "band06", "visor1", "racket02"}},
      {16, 5, {"wface07c", "wskinc", "wshoes10", "socks01", "wslev02c", "wshort02", "band02", "bandana1", "racket07"}},
      {19, 15, {"wface10d", "wskind", "wshoes09", "socks01", "wslev07d", "wskirt07", "band06", "sband6", "racket07"}},
      // A dress (body 1): no shorts.
      {10, 2, {"wface01b", "wskinb", "wshoes11", "socks01", "wdres04b", nullptr, "band03", "cap2", "racket04"}},
      // Women's outfit 12 has no top; the other eight name their textures.
      {12, 12, {"wface03a", "wskina", "wshoes11", "socks01", nullptr, "wskirt11", "band03", "cap1", "racket04"}},
  };
  for (const Case& c : cases) {
    PlayerAppearance a;
    ASSERT_EQ(a.set(c.character, c.outfit), 0);
    const OutfitTextureNames names = a.textureNames();
    for (int p = 0; p < OutfitTextureNames::kPartCount; ++p)
      EXPECT_EQ(Name(names, p), c.want[std::size_t(p)] != nullptr ? c.want[std::size_t(p)] : "(null)")
          << c.character << "," << c.outfit << " part " << p;
  }
  PlayerAppearance dress;
  ASSERT_EQ(dress.set(10, 2), 0);
  EXPECT_EQ(dress.body, 1);
  EXPECT_EQ(dress.shorts, -1);
  EXPECT_STREQ(dress.bodyName(false), "femha1");
  EXPECT_STREQ(dress.bodyName(true), "femla1");
}

TEST(PlayerAppearanceTextures, EveryIndexAtAndBeyondItsListsEdgesOfARecordMadeInMemory) {
  // A record made in memory names nothing for an index outside its list,
  // and isValid refuses it; the last entry and 0 are names.
  struct Field {
    std::int32_t PlayerAppearance::*field;
    int part;
    int size;
  };
  const Field fields[] = {
      {&PlayerAppearance::face, Part::kFace, 20},
      {&PlayerAppearance::skin, Part::kSkin, 8},
      {&PlayerAppearance::shoes, Part::kShoes, 62},
      {&PlayerAppearance::socks, Part::kSocks, 3},
      {&PlayerAppearance::top, Part::kTop, 50},
      {&PlayerAppearance::shorts, Part::kShorts, 36},
      {&PlayerAppearance::wristband, Part::kWristband, 7},
      {&PlayerAppearance::headgear, Part::kHeadgear, 21},
      {&PlayerAppearance::racket, Part::kRacket, 10},
  };
  for (const Field& f : fields) {
    for (int value : {0, f.size - 1, f.size, -1, -2, 1 << 30}) {
      PlayerAppearance a;
      ASSERT_EQ(a.set(0, 0), 0);
      a.*f.field = value;
      const bool inside = value >= 0 && value < f.size;
      const bool none = value == -1 && (f.part == Part::kTop || f.part == Part::kShorts);
      EXPECT_EQ(a.textureNames()[f.part] != nullptr, inside) << f.part << " = " << value;
      EXPECT_EQ(a.isValid(), inside || none) << f.part << " = " << value;
    }
  }
  // The women's lists are longer, and a variant outside a..d names no top.
  PlayerAppearance w;
  ASSERT_EQ(w.set(13, 1), 0);
  for (int top : {61, 62}) {
    w.top = top;
    EXPECT_EQ(w.textureNames()[Part::kTop] != nullptr, top == 61);
  }
  w.top = 0;
  for (int variant : {3, 4, -2}) {
    w.topVariant = variant;
    EXPECT_EQ(w.textureNames()[Part::kTop] != nullptr, variant == 3) << variant;
    EXPECT_EQ(w.isValid(), variant == 3) << variant;
  }
  // Bodies and heads index the models; outside, no body name.
  for (int body : {5, 6, -1}) {
    PlayerAppearance a;
    a.body = body;
    EXPECT_EQ(a.bodyName(false) != nullptr, body == 5);
    EXPECT_EQ(a.isValid(), body == 5);
  }
  PlayerAppearance a;
  a.head = 12;
  EXPECT_FALSE(a.isValid());
}

}  // namespace
