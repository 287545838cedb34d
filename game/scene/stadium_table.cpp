/*
 * Holds the constant venue rows and finds one by index or by folder name. Both lookups return a
 * pointer into the one table, so a result stays valid for the whole run and is never freed, and
 * both answer null when nothing matches. A venue's number is simply its row position, so
 * reordering rows changes what every stored index refers to.
 */
#include "game/scene/stadium_table.h"

#include <cctype>

namespace {

// Folder numbers run one ahead of the index: row 0 is "stad01", row 31 "stad32". No row with
// noGrass set has 3 as its default court, and a new row should keep to that. The array size is
// fixed, so a row left out would become a zeroed one at the end with a null folder, which the name
// search would then dereference.
constexpr StadiumInfo kStadiumTable[kStadiumCount] = {
    {u"Hague Center", "stad01", 1, 1, 1, 0, 2, 10, {215, 215, 215, 255}, 0},
    {u"Avli Athena", "stad02", 0, 0, 2, 3, 0, 9, {251, 251, 251, 255}, 0},
    {u"Recurso Sportivo", "stad03", 1, 0, 0, 2, 5, 8, {251, 251, 251, 255}, 0},
    {u"York Tennis Club", "stad04", 1, 0, 0, 3, 3, 6, {251, 251, 251, 255}, 0},
    {u"Baseler Dom", "stad05", 0, 1, 1, 2, 2, 8, {234, 234, 234, 255}, 0},
    {u"Stade L'Europe", "stad06", 0, 1, 1, 1, 3, 6, {234, 234, 234, 255}, 0},
    {u"Stadio Rio", "stad07", 0, 0, 2, 3, 1, 7, {251, 251, 251, 255}, 0},
    {u"Houston Circle", "stad08", 0, 0, 1, 2, 1, 11, {215, 215, 215, 255}, 0},
    {u"Stade de Nice", "stad09", 0, 0, 2, 3, 0, 9, {251, 251, 251, 255}, 0},
    {u"Stockholm Center", "stad10", 1, 1, 1, 2, 1, 7, {234, 234, 234, 255}, 0},
    {u"Caribbean Resort", "stad11", 1, 0, 0, 3, 4, 7, {251, 251, 251, 255}, 0},
    {u"The Globe", "stad12", 0, 1, 2, 2, 3, 6, {215, 215, 215, 255}, 0},
    {u"Campi Milano", "stad13", 1, 0, 0, 3, 2, 8, {234, 234, 234, 255}, 0},
    {u"Estadio Madrid", "stad14", 0, 0, 2, 2, 2, 10, {251, 251, 251, 255}, 0},
    {u"Neue Halle", "stad15", 0, 1, 1, 0, 3, 6, {251, 251, 251, 255}, 0},
    {u"Warwickshire", "stad16", 0, 0, 0, 2, 0, 9, {251, 251, 251, 255}, 0},
    {u"Old Castle", "stad17", 0, 0, 0, 3, 1, 11, {234, 234, 234, 255}, 0},
    {u"M\u00FCnchner Arena", "stad18", 0, 0, 2, 2, 0, 9, {234, 234, 234, 255}, 0},
    {u"Great Pyramids", "stad19", 0, 0, 3, 0, 2, 8, {234, 234, 234, 255}, 0},
    {u"Colosseo, Roma", "stad20", 0, 0, 3, 3, 2, 10, {251, 251, 251, 255}, 0},
    {u"Westminster Hall", "stad21", 0, 0, 3, 2, 0, 9, {234, 234, 234, 255}, 0},
    {u"La Tour Eiffel", "stad22", 0, 0, 3, 2, 2, 10, {234, 234, 234, 255}, 1},
    {u"Sydney Opera", "stad23", 0, 0, 3, 3, 1, 7, {234, 234, 234, 255}, 1},
    {u"Liberty Island", "stad24", 0, 0, 3, 3, 1, 11, {251, 251, 251, 255}, 1},
    {u"Training Stadium 1", "stad25", 0, 0, 0, 3, 100, 100, {215, 215, 215, 255}, 0},
    {u"Training Stadium 2", "stad26", 0, 0, 1, 2, -1, -1, {215, 215, 215, 255}, 0},
    {u"Training Stadium 3", "stad27", 0, 0, 2, 2, 100, 100, {215, 215, 215, 255}, 0},
    {u"Training Stadium 4", "stad28", 0, 1, 3, 1, -1, -1, {215, 215, 215, 255}, 0},
    {u"Training Stadium 5", "stad29", 0, 0, 0, 3, 100, 100, {215, 215, 215, 255}, 0},
    {u"Training Stadium 6", "stad30", 0, 0, 1, 3, -1, -1, {215, 215, 215, 255}, 0},
    {u"Training Stadium 7", "stad31", 0, 0, 2, 2, -1, -1, {215, 215, 215, 255}, 0},
    {u"Training Stadium 8", "stad32", 0, 0, 3, 2, 100, 100, {215, 215, 215, 255}, 0},
};

// Walks both strings together and stops at the first end. The last comparison is true only when
// both ended there: "stad1" against "stad10" stops at the terminator versus '0' and does not
// match.
bool sameIgnoringCase(const char* a, const char* b) {
  // tolower() is undefined for negative values other than EOF, and plain char may be signed, hence
  // the casts.
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

}  // namespace

const StadiumInfo* GetStadiumInfo(int index) {
  return index >= 0 && index < kStadiumCount ? &kStadiumTable[index] : nullptr;
}

const StadiumInfo* FindStadiumInfo(const char* folder) {
  // The comparison reads through its arguments at once, so null has to be turned away before the
  // scan.
  if (!folder) return nullptr;
  for (const StadiumInfo& row : kStadiumTable)
    if (sameIgnoringCase(row.folder, folder)) return &row;
  return nullptr;
}
