// The fixed wardrobe the players are dressed from: the clothing texture
// lists the appearance indices point into, and the models of the bodies,
// head sets and ponytails by index.
#pragma once

#include <cstdint>

struct Texture;

namespace wardrobe {

// The clothing lists in the order they are loaded.
enum List : int {
  kSkins,
  kFaces,
  kShoes,
  kSocks,
  kShorts,
  kWristbands,
  kHeadgear,
  kRackets,
  kMenTops,
  kWomenTopsA,  // the women's tops, variants a..d: one list of stems each
  kWomenTopsB,
  kWomenTopsC,
  kWomenTopsD,
  kListCount
};

// Entries of the list; 0 for another list.
int ListSize(int list);
// The texture name at that index of the list; null outside either.
const char* TextureName(int list, int index);
// The list's addressing mode in u and v (1 wrap, 2 mirror); 0 for another list.
std::uint32_t ListAddressing(int list);
// Names of every list together.
int TextureCount();

inline constexpr int kBodyCount = 6;
inline constexpr int kHeadSetCount = 20;  // one per predefined character

// player\<name>.chr of body 0..5; null outside.
const char* BodyName(int body, bool lowDetail);
// player\<name>.hds of head set 0..19; null outside.
const char* HeadSetName(int headSet, bool lowDetail);
// player\<name>.dff of the head set's ponytail; null for none or outside.
const char* PonytailName(int headSet);
// The hair preset of that ponytail; -1 for none or outside.
int HairPreset(int headSet);

// Reads a clothing texture into the current dictionary, or finds it there,
// with the filter and addressing of its list and one reference for the
// caller; null when nothing is named or it cannot be read.
Texture* ReadClothingTexture(int list, int index);

// Drops one reference on a clothing texture; when that leaves the texture
// held by its dictionary alone, nobody can use it any more and it goes too.
void ReleaseClothingTexture(Texture* texture);

}  // namespace wardrobe
