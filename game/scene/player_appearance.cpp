/*
 * Builds a player's look from fixed character and outfit tables, checks it, and dresses a model
 * from it. A record is filled by set or readFrom; textureEntries turns its indices into wardrobe
 * positions and textureNames turns those into names, which applyTo, addRefTextures and
 * releaseTextures look up in a dictionary. These three find textures but never read them, so the
 * textures must have been loaded there before. readFrom stores what it gets unchecked: isValid is
 * the test for such a record, and applyTo runs it itself.
 */
#include "game/scene/player_appearance.h"

#include "engine/core/image/texture.h"
#include "game/scene/player/player_model.h"
#include "game/scene/player/wardrobe.h"
#include "le_bytes.h"

namespace {

using wardrobe::ListSize;

struct CharacterLook {
  int variant, skin, face;
};
// Characters 0..9 are men and 10..19 women. The variant in a man's row is not used by set, which
// stores -1 for him.
constexpr CharacterLook kCharacterLooks[20] = {
    {0, 1, 0},  {1, 0, 1},  {0, 1, 2},  {1, 3, 3},  {0, 1, 4},  {1, 2, 5},  {0, 1, 6},
    {1, 3, 7},  {0, 1, 8},  {1, 1, 9},  {1, 5, 10}, {1, 5, 11}, {0, 4, 12}, {3, 7, 13},
    {1, 5, 14}, {3, 7, 15}, {2, 6, 16}, {3, 7, 17}, {3, 7, 18}, {3, 7, 19},
};

struct Outfit {
  int shoes, socks, shorts, wristband, headgear, top, head, racket, body;
};
// The first block is for men, the second for women. A shorts value of -1 goes with body 1, the
// dress, and a top of -1 means that no top texture is named.
constexpr Outfit kOutfits[2][16] = {
    {
        {8, 0, 5, 5, 6, 32, 3, 1, 0},
        {32, 0, 7, 2, 1, 6, 1, 2, 0},
        {3, 0, 11, 0, 2, 26, 1, 3, 0},
        {31, 0, 12, 3, 0, 40, 1, 4, 0},
        {31, 0, 8, 3, 6, 33, 3, 5, 0},
        {5, 0, 10, 5, 3, 12, 2, 6, 0},
        {21, 0, 2, 5, 4, 28, 2, 7, 0},
        {11, 0, 12, 3, 5, 18, 0, 8, 0},
        {6, 0, 7, 4, 11, 13, 0, 9, 0},
        {18, 0, 6, 5, 6, 45, 0, 0, 0},
        {18, 0, 5, 5, 5, 5, 3, 1, 0},
        {29, 0, 12, 3, 8, 19, 0, 2, 0},
        {34, 0, 10, 3, 3, 39, 2, 3, 0},
        {21, 0, 10, 3, 8, 22, 0, 4, 0},
        {8, 0, 7, 4, 4, 9, 0, 5, 0},
        {29, 0, 8, 6, 18, 3, 6, 6, 0},
    },
    {
        {39, 0, 33, 5, 18, 31, 6, 1, 3},
        {51, 0, 23, 3, 12, 55, 4, 2, 2},
        {45, 0, -1, 2, 6, 8, 0, 3, 1},
        {37, 0, -1, 0, 6, 3, 3, 4, 1},
        {60, 0, 25, 2, 18, 18, 6, 5, 3},
        {44, 0, 15, 1, 0, 52, 1, 6, 4},
        {43, 0, 34, 0, 18, 34, 6, 7, 2},
        {49, 0, 33, 0, 7, 56, 4, 8, 2},
        {36, 0, 17, 5, 18, 26, 6, 9, 5},
        {40, 0, -1, 5, 9, 1, 0, 0, 1},
        {37, 0, 20, 0, 3, 37, 2, 1, 4},
        {53, 0, 29, 4, 11, 44, 4, 2, 2},
        {45, 0, 33, 2, 5, -1, 3, 3, 3},
        {60, 0, 17, 4, 13, 13, 0, 4, 5},
        {52, 0, 23, 0, 2, 23, 0, 5, 3},
        {43, 0, 35, 5, 12, 53, 4, 6, 2},
    },
};

// False for -1, so fields that may be "none" must allow for it separately.
bool in(int v, int count) { return v >= 0 && v < count; }

}  // namespace

int PlayerAppearance::set(int character, int outfit) {
  if (character < 0 || character >= 20 || outfit < 0 || outfit >= 16) return -1;
  const bool woman = character >= 10;
  const Outfit& o = kOutfits[woman][outfit];
  const CharacterLook& c = kCharacterLooks[character];
  // Tested before the first field is written, so a refused call leaves the record as it was.
  if (woman && (c.variant < 0 || c.variant > 3)) return -1;
  body = o.body;
  head = o.head;
  shoes = o.shoes;
  socks = o.socks;
  wristband = o.wristband;
  headgear = o.headgear;
  racket = o.racket;
  top = o.top;
  face = c.face;
  skin = c.skin;
  if (!woman) {
    shorts = o.shorts;
    topVariant = -1;
    last = -1;
  } else {
    // Body 1 has no shorts, and last then gets top 9, the first one after the dresses at 0..8.
    // Character 12 in outfit 2 gets body 1, top 8, shorts -1, last 9 and variant 0, hence the top
    // texture "wdres04a".
    shorts = o.body == 1 ? -1 : o.shorts;
    last = o.body == 1 ? 9 : o.top;
    topVariant = c.variant;
  }
  return 0;
}

// Gives the raw table value, also for men: character 1 yields 1 here, although set stores -1 for
// him.
int CharacterTopVariant(int character) { return in(character, 20) ? kCharacterLooks[character].variant : -1; }

bool PlayerAppearance::isValid() const {
  // The four women's lists have equal size, so the first stands for all. Top 55 is therefore valid
  // for a woman but not for a man, whose list ends at 49.
  const int tops = ListSize(topVariant == -1 ? wardrobe::kMenTops : wardrobe::kWomenTopsA);
  return in(body, wardrobe::kBodyCount) && in(head, PlayerModel::kMaxHeads) && in(face, ListSize(wardrobe::kFaces)) &&
         in(skin, ListSize(wardrobe::kSkins)) && in(shoes, ListSize(wardrobe::kShoes)) &&
         in(socks, ListSize(wardrobe::kSocks)) && (top == -1 || in(top, tops)) &&
         (shorts == -1 || in(shorts, ListSize(wardrobe::kShorts))) && in(wristband, ListSize(wardrobe::kWristbands)) &&
         in(headgear, ListSize(wardrobe::kHeadgear)) && in(racket, ListSize(wardrobe::kRackets)) &&
         (topVariant >= -1 && topVariant <= 3) && (last == -1 || in(last, tops));
}

// The order must be that of OutfitTextureNames::Part, not of the wardrobe lists, because the
// position in this array becomes the model part. Variant 2 with top 5 gives list 11, index 5,
// which is "wdres06c".
std::array<OutfitTextureEntry, OutfitTextureNames::kPartCount> PlayerAppearance::textureEntries() const {
  return {{{wardrobe::kFaces, face},
           {wardrobe::kSkins, skin},
           {wardrobe::kShoes, shoes},
           {wardrobe::kSocks, socks},
           // -1 (none) and a variant outside a..d name nothing here
           {topVariant == -1                     ? int(wardrobe::kMenTops)
            : topVariant >= 0 && topVariant <= 3 ? wardrobe::kWomenTopsA + topVariant
                                                 : -1,
            top},
           {wardrobe::kShorts, shorts},
           {wardrobe::kWristbands, wristband},
           {wardrobe::kHeadgear, headgear},
           {wardrobe::kRackets, racket}}};
}

OutfitTextureNames PlayerAppearance::textureNames() const {
  OutfitTextureNames out;
  const auto entries = textureEntries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    out.names[i] = wardrobe::TextureName(entries[i].list, entries[i].index);
  return out;
}

int PlayerAppearance::applyTo(TextureDictionary* dictionary, PlayerModel* model) const {
  // Everything is checked before the model is touched, so a refused record never leaves it half
  // dressed.
  if (dictionary == nullptr || model == nullptr || !isValid()) return -1;
  // A head set without this variant keeps the head it shows.
  model->selectHead(head);
  const OutfitTextureNames names = textureNames();
  for (int part = 0; part < OutfitTextureNames::kPartCount; ++part) {
    // A part with no name and a part whose texture is not in the dictionary end up alike: both are
    // cleared below.
    Texture* t = names[part] != nullptr ? FindTexture(dictionary, names[part]) : nullptr;
    // A body's materials may be shared with another model dressed before: a
    // part without a texture of its own is cleared, not left in that dress.
    if (t != nullptr)
      model->applyTexture(part, t);
    else
      model->clearTexture(part);
  }
  return 0;
}

// Bad indices yield null names and are passed over, so 0 does not tell that any texture was found.
int PlayerAppearance::addRefTextures(TextureDictionary* dictionary) const {
  if (dictionary == nullptr) return -1;
  for (const char* name : textureNames().names)
    if (name != nullptr)
      if (Texture* t = FindTexture(dictionary, name)) AddTextureReference(t);
  return 0;
}

// Names are worked out afresh from the current indices. The record must therefore be the same as
// at the matching addRefTextures call, or the references dropped belong to other textures.
int PlayerAppearance::releaseTextures(TextureDictionary* dictionary) const {
  if (dictionary == nullptr) return -1;
  for (const char* name : textureNames().names)
    if (name != nullptr)
      if (Texture* t = FindTexture(dictionary, name)) wardrobe::ReleaseClothingTexture(t);
  return 0;
}

const char* PlayerAppearance::bodyName(bool lowDetail) const { return wardrobe::BodyName(body, lowDetail); }

// Thirteen 32-bit values make the 52 bytes of kFileBytes. The order is the record's layout and
// must stay the same as in readFrom.
void PlayerAppearance::writeTo(ByteWriter& out) const {
  for (std::int32_t v :
       {body, head, face, skin, shoes, socks, top, shorts, wristband, headgear, racket, topVariant, last})
    out.i32(v);
}

void PlayerAppearance::readFrom(ByteReader& in) {
  for (std::int32_t* v :
       {&body, &head, &face, &skin, &shoes, &socks, &top, &shorts, &wristband, &headgear, &racket, &topVariant, &last})
    *v = in.i32();
}
