/*
 * Turns appearance indices into asset names, and hands out and takes back clothing textures by
 * reference. The names sit in fixed tables: a list number picks a row of kLists and the index
 * picks a name in it, while the women's tops are composed at compile time from a stem and a
 * variant letter. Every lookup checks its range and answers null, 0 or -1 outside it, so reading a
 * texture can go from index to name to file without checks of its own. Table order is data:
 * outfits and written records hold positions, so moving or inserting an entry changes what
 * existing indices mean.
 */
#include "game/scene/player/wardrobe.h"

#include <array>
#include <cstddef>

#include "engine/core/image/texture.h"

namespace wardrobe {

namespace {

constexpr std::uint32_t kClothFilter = 4;  // linear, mip-mapped

constexpr const char* kSkins[8] = {"mskina", "mskinb", "mskinc", "mskind", "wskina", "wskinb", "wskinc", "wskind"};
constexpr const char* kFaces[20] = {"mface01b", "mface02a", "mface03b", "mface04d", "mface05b", "mface06c", "mface07b",
                                    "mface08d", "mface09b", "mface10b", "wface01b", "wface02b", "wface03a", "wface04d",
                                    "wface05b", "wface06d", "wface07c", "wface08d", "wface09d", "wface10d"};
// Men's pairs fill 0..34 and women's 35..61. The order inside each half is not numeric (index 3 is
// "mshoes07"), so a position can't be worked out from the number in a name.
constexpr const char* kShoes[62] = {
    "mshoes01", "mshoes02", "mshoes03", "mshoes07", "mshoes09", "mshoes04", "mshoes05", "mshoes06", "mshoes08",
    "mshoes10", "mshoes11", "mshoes12", "mshoes13", "mshoes14", "mshoes15", "mshoes16", "mshoes17", "mshoes18",
    "mshoes20", "mshoes21", "mshoes22", "mshoes23", "mshoes24", "mshoes25", "mshoes19", "mshoes26", "mshoes27",
    "mshoes28", "mshoes29", "mshoes30", "mshoes31", "mshoes32", "mshoes33", "mshoes34", "mshoes35", "wshoes01",
    "wshoes02", "wshoes03", "wshoes04", "wshoes05", "wshoes06", "wshoes07", "wshoes08", "wshoes09", "wshoes10",
    "wshoes11", "wshoes12", "wshoes13", "wshoes14", "wshoes15", "wshoes16", "wshoes17", "wshoes18", "wshoes19",
    "wshoes20", "wshoes21", "wshoes22", "wshoes23", "wshoes24", "wshoes25", "wshoes26", "wshoes27"};
constexpr const char* kSocks[3] = {"socks01", "socks02", "socks03"};
// Men's entries are 0..12, women's shorts 13..22 and skirts 23..35, again not in numeric order.
constexpr const char* kShorts[36] = {
    "mshort01", "mshort03", "mshort04", "mshort05", "mshort06", "mshort07", "mshort08", "mshort09", "mshort10",
    "mshort11", "mshort12", "mshort13", "mshort02", "wshort08", "wshort09", "wshort02", "wshort05", "wshort10",
    "wshort03", "wshort06", "wshort01", "wshort04", "wshort07", "wskirt05", "wskirt09", "wskirt03", "wskirt04",
    "wskirt08", "wskirt10", "wskirt12", "wskirt13", "wskirt02", "wskirt06", "wskirt11", "wskirt01", "wskirt07"};
constexpr const char* kWristbands[7] = {"band01", "band02", "band03", "band04", "band05", "band06", "band07"};
constexpr const char* kHeadgear[21] = {"bandana1", "bandana2", "bandana3", "bucket1", "bucket2", "cap1",   "cap2",
                                       "sband1",   "sband2",   "sband3",   "sband4",  "sband5",  "sband6", "sband7",
                                       "tvisor1",  "tvisor2",  "tvisor3",  "tvisor4", "visor1",  "visor2", "nogear"};
constexpr const char* kRacketTextures[10] = {"racket01", "racket02", "racket03", "racket04", "racket05",
                                             "racket06", "racket07", "racket08", "racket09", "racket10"};
constexpr const char* kMenTops[50] = {
    "mshirt08", "mshirt09", "mshirt10", "mshirt11", "mshirt12", "mshirt13", "mshirt14", "mshirt21", "mshirt05",
    "mshirt06", "mshirt07", "mshirt18", "mshirt19", "mshirt20", "mshirt01", "mshirt02", "mshirt03", "mshirt04",
    "mshirt15", "mshirt16", "mshirt17", "mshirt22", "mshirt23", "mshirt24", "mshirt25", "mshirt26", "mshirt27",
    "mshirt28", "mshirt29", "mshirt30", "mpolo04",  "mpolo05",  "mpolo06",  "mpolo07",  "mpolo08",  "mpolo09",
    "mpolo10",  "mpolo11",  "mpolo12",  "mpolo21",  "mpolo22",  "mpolo23",  "mpolo13",  "mpolo14",  "mpolo15",
    "mpolo16",  "mpolo17",  "mpolo18",  "mpolo19",  "mpolo20"};
constexpr const char* kWomenTopStems[62] = {
    "wdres07", "wdres08", "wdres09", "wdres01", "wdres05", "wdres06", "wdres02", "wdres03", "wdres04",
    "wshir02", "wshir06", "wshir01", "wshir07", "wshir08", "wshir03", "wshir04", "wshir05", "wpolo04",
    "wpolo10", "wpolo13", "wpolo03", "wpolo05", "wpolo06", "wpolo07", "wpolo08", "wpolo11", "wpolo01",
    "wpolo02", "wpolo09", "wpolo12", "wpolo14", "wpolo15", "wtank05", "wtank07", "wtank10", "wtank01",
    "wtank02", "wtank03", "wtank09", "wtank11", "wtank12", "wtank14", "wtank15", "wtank16", "wtank17",
    "wtank06", "wtank08", "wtank13", "wtank18", "wslev03", "wslev08", "wslev12", "wslev02", "wslev07",
    "wslev05", "wslev09", "wslev11", "wslev01", "wslev04", "wslev06", "wslev10", "wslev13"};

// The women's top stems with the letter of each variant appended.
struct TopName {
  // Room for ten characters of stem, the variant letter and the closing zero; the stems use seven.
  char text[12];
};
// Runs at compile time and fills one row per variant, so that a top keeps the same index in all
// four: stem 0 gives "wdres07a" in row 0 and "wdres07b" in row 1.
constexpr std::array<std::array<TopName, 62>, 4> BuildWomenTops() {
  std::array<std::array<TopName, 62>, 4> out{};
  for (std::size_t v = 0; v < 4; ++v)
    for (std::size_t i = 0; i < 62; ++i) {
      std::size_t n = 0;
      // The + 2 keeps two places free for the letter and the closing zero; a longer stem would be
      // cut short rather than overrun the text.
      for (const char* c = kWomenTopStems[i]; *c != 0 && n + 2 < sizeof(TopName::text); ++c) out[v][i].text[n++] = *c;
      out[v][i].text[n++] = char('a' + v);
      out[v][i].text[n] = 0;
    }
  return out;
}
// Lives as long as the program, so TextureName can return pointers into it that nobody has to
// free.
constexpr std::array<std::array<TopName, 62>, 4> kWomenTops = BuildWomenTops();

struct ListInfo {
  const char* const* names;  // null: the women's tops of the variant
  int size;
  std::uint32_t addressing;
};
// Rows stand in the order of the List enum, which is used directly as the subscript. Each size is
// typed by hand and must follow its table when that grows or shrinks, since it is the only bound
// TextureName checks.
constexpr ListInfo kLists[kListCount] = {
    {kSkins, 8, 1},      {kFaces, 20, 2},    {kShoes, 62, 1},          {kSocks, 3, 1},    {kShorts, 36, 1},
    {kWristbands, 7, 1}, {kHeadgear, 21, 2}, {kRacketTextures, 10, 1}, {kMenTops, 50, 1}, {nullptr, 62, 1},
    {nullptr, 62, 1},    {nullptr, 62, 1},   {nullptr, 62, 1},
};

// Row 0 is high detail and row 1 low; body 0 is the man's, 1..5 the women's.
constexpr const char* kBodies[2][kBodyCount] = {{"maleh", "femha1", "femhb1", "femhb2", "femhb3", "femhb4"},
                                                {"malel", "femla1", "femlb1", "femlb2", "femlb3", "femlb4"}};
// Twenty indices share sixteen models per detail level: 8 repeats the model of 4, 9 that of 0, 18
// that of 15 and 19 that of 11.
constexpr const char* kHeadSets[2][kHeadSetCount] = {
    {"maleh01", "maleh02", "maleh03", "maleh04", "maleh05", "maleh06", "maleh07", "maleh08", "maleh05", "maleh01",
     "femh01",  "femh02",  "femh03",  "femh04",  "femh05",  "femh06",  "femh07",  "femh08",  "femh06",  "femh02"},
    {"malel01", "malel02", "malel03", "malel04", "malel05", "malel06", "malel07", "malel08", "malel05", "malel01",
     "feml01",  "feml02",  "feml03",  "feml04",  "feml05",  "feml06",  "feml07",  "feml08",  "feml06",  "feml02"}};

struct Ponytail {
  int headSet;
  const char* name;
  int preset;
};
// Keyed by head set index, not by model name, so 15 and 18, which share a model, each need a row.
constexpr Ponytail kPonytails[] = {{3, "pony04", 2}, {10, "pony03", 1}, {15, "pony02", 0}, {18, "pony02", 0}};

const Ponytail* FindPonytail(int headSet) {
  for (const Ponytail& p : kPonytails)
    if (p.headSet == headSet) return &p;
  return nullptr;
}

}  // namespace

int ListSize(int list) { return list >= 0 && list < kListCount ? kLists[list].size : 0; }

const char* TextureName(int list, int index) {
  // A bad list has size 0, so this one test refuses it too and the subscripts below stay in range.
  if (index < 0 || index >= ListSize(list)) return nullptr;
  if (kLists[list].names != nullptr) return kLists[list].names[index];
  // The null names leave only the four women's lists here. List 10, index 0 takes row 10 - 9 = 1
  // and gives "wdres07b".
  return kWomenTops[std::size_t(list - kWomenTopsA)][std::size_t(index)].text;
}

std::uint32_t ListAddressing(int list) { return list >= 0 && list < kListCount ? kLists[list].addressing : 0; }

int TextureCount() {
  int n = 0;
  // Each variant of the women's tops counts in full: 217 names in the other lists and 4 * 62 = 248
  // here make 465.
  for (const ListInfo& l : kLists) n += l.size;
  return n;
}

const char* BodyName(int body, bool lowDetail) {
  return body >= 0 && body < kBodyCount ? kBodies[lowDetail ? 1 : 0][body] : nullptr;
}

const char* HeadSetName(int headSet, bool lowDetail) {
  return headSet >= 0 && headSet < kHeadSetCount ? kHeadSets[lowDetail ? 1 : 0][headSet] : nullptr;
}

const char* PonytailName(int headSet) {
  const Ponytail* p = FindPonytail(headSet);
  return p != nullptr ? p->name : nullptr;
}

Texture* ReadClothingTexture(int list, int index) {
  const char* name = TextureName(list, index);
  Texture* t = name != nullptr ? ReadTexture(name, nullptr) : nullptr;
  if (t != nullptr) {
    const std::uint32_t address = ListAddressing(list);
    // The same addressing goes into both fields, for u and v: mode 1 gives 0x1104 and mode 2 gives
    // 0x2204. This is set on every call, also when the texture was already in the dictionary.
    t->filterAddressing = kClothFilter | address << 8 | address << 12;
  }
  return t;
}

void ReleaseClothingTexture(Texture* texture) {
  if (texture == nullptr) return;
  // The dictionary holds a reference of its own.
  const bool last = texture->dictionary != nullptr && texture->refCount == 2;
  // The flag is worked out before this call because a texture without a dictionary may be gone
  // after it. With a count of 2 both references are dropped; with 3 only the caller's is, and the
  // texture stays for its other user.
  ReleaseTexture(texture);
  if (last) ReleaseTexture(texture);
}

int HairPreset(int headSet) {
  const Ponytail* p = FindPonytail(headSet);
  return p != nullptr ? p->preset : -1;
}

}  // namespace wardrobe
