/*
 * Keeps the settings a match or a training starts from, refusing bad values at the door. A setter
 * that checks its input writes the field and returns 0, or returns -1 and leaves the field as it
 * was, so a refused call needs no undoing. Slot getters answer a bad slot with a neutral value
 * instead of failing. Players, names and rules are held as plain pointers: the caller keeps the
 * objects alive while the setup refers to them.
 */
#include "game/sim/match_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool validSlot(int slot) { return slot >= 0 && slot < MatchSetup::kSlots; }

}  // namespace

// Also run by the constructor, so the header's zeroed port, type and entrant arrays don't survive:
// a fresh slot has port -1, type 1 and entrant -1. Pointers are dropped without freeing what they
// point to.
void MatchSetup::reset() {
  mode = 0;
  rules = nullptr;
  port.fill(-1);
  type.fill(1);
  attributes.fill(nullptr);
  appearance.fill(nullptr);
  name.fill(nullptr);
  entrant.fill(-1);
  stadium = -1;
  courtType = -1;
  result.reset();
  matchKind = 0;
  final = 0;
  seating = 100.0f;
  demo = scaledSkills = quit = 0;
  drawValue = 0;
}

int MatchSetup::setPort(int slot, int value) {
  if (!validSlot(slot) || value < -1 || value > 3) return -1;
  port[slot] = value;
  return 0;
}

int MatchSetup::setPlayerType(int slot, int value) {
  if (!validSlot(slot) || value < 0 || value > 1) return -1;
  type[slot] = value;
  return 0;
}

int MatchSetup::setEntrantId(int slot, int value) {
  if (!validSlot(slot) || value < -1) return -1;
  entrant[slot] = value;
  return 0;
}

int MatchSetup::setAttributes(int slot, PlayerAttributes* value) {
  if (!validSlot(slot)) return -1;
  attributes[slot] = value;
  return 0;
}

int MatchSetup::setAppearance(int slot, PlayerAppearance* value) {
  if (!validSlot(slot)) return -1;
  appearance[slot] = value;
  return 0;
}

int MatchSetup::setName(int slot, WideName* value) {
  if (!validSlot(slot)) return -1;
  name[slot] = value;
  return 0;
}

// Refuses -1, the unset value, so a chosen stadium goes back to unset through reset() and not
// through here. setCourtType() works the same way.
int MatchSetup::setStadium(int value) {
  if (value < 0 || value > 31) return -1;
  stadium = value;
  return 0;
}

int MatchSetup::setCourtType(int value) {
  if (value < 0 || value > 3) return -1;
  courtType = value;
  return 0;
}

int MatchSetup::setMatchKind(int value) {
  if (value < 0 || value > 2) return -1;
  matchKind = value;
  return 0;
}

int MatchSetup::setFinal(int value) {
  if (value < 0 || value > 1) return -1;
  final = value;
  return 0;
}

// NaN is caught first because std::clamp would hand it back unchanged; it becomes 0. Infinities
// clamp to the nearest end, and 250 gives 100.
int MatchSetup::setSeating(float value) {
  seating = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 100.0f);
  return 0;
}

int MatchSetup::setAttractDemo(std::uint8_t value) {
  demo = value;
  return 0;
}

int MatchSetup::setScaledSkills(std::uint8_t value) {
  scaledSkills = value;
  return 0;
}

int MatchSetup::setTournamentFlag(std::uint8_t value) {
  quit = value;
  return 0;
}

int MatchSetup::setDrawInfo(int value) {
  drawValue = value;
  return 0;
}

int MatchSetup::getPort(int slot) const { return validSlot(slot) ? port[slot] : -1; }
int MatchSetup::getPlayerType(int slot) const { return validSlot(slot) ? type[slot] : 1; }
int MatchSetup::getEntrantId(int slot) const { return validSlot(slot) ? entrant[slot] : -1; }
PlayerAttributes* MatchSetup::getAttributes(int slot) const { return validSlot(slot) ? attributes[slot] : nullptr; }
WideName* MatchSetup::getName(int slot) const { return validSlot(slot) ? name[slot] : nullptr; }
PlayerAppearance* MatchSetup::getAppearance(int slot) const { return validSlot(slot) ? appearance[slot] : nullptr; }

// Looks at the slots in play, two in singles and four in any other mode. With types 1, 1, 0, 0 the
// answer is true in mode 0 and false in mode 1.
bool MatchSetup::allComputer() const {
  for (int i = 0; i < usedSlots(); ++i)
    if (type[i] != 1) return false;
  return true;
}

// A slot in play without attributes makes the answer false, so the test also tells that each of
// those pointers is set.
bool MatchSetup::allSexFlagSet() const {
  for (int i = 0; i < usedSlots(); ++i)
    if (!attributes[i] || attributes[i]->sex != 1) return false;
  return true;
}

// Prints the four slots whatever the mode, so singles shows the two idle ones too. The line buffer
// is reused, which is why each piece is appended before the next is formatted; snprintf cuts a
// longer piece to 95 characters.
std::string MatchSetup::dump() const {
  std::string text;
  char line[96];
  for (int i = 0; i < kSlots; ++i) {
    std::snprintf(line, sizeof line, "Input %d: %d\n", i, port[i]);
    text += line;
    std::snprintf(line, sizeof line, "Types %d: %s\n", i, type[i] == 0 ? "player_user" : "player_com");
    text += line;
    std::snprintf(line, sizeof line, "Record %d: %s\n", i, attributes[i] ? "set" : "not set");
    text += line;
    std::snprintf(line, sizeof line, "Clothes %d: %s\n", i, appearance[i] ? "set" : "not set");
    text += line;
    std::snprintf(line, sizeof line, "Names %d: %s\n", i, name[i] ? "set" : "not set");
    text += line;
  }
  std::snprintf(line, sizeof line, "Stadium: %d\nCourtType: %d\nSeating: %f\n", stadium, courtType, seating);
  text += line;
  if (rules) text += rules->dump();
  return text;
}

int TrainingSetup::setMode(int value) {
  if (value < 0 || value > 7) return -1;
  mode = value;
  return 0;
}

int TrainingSetup::setLevel(int value) {
  if (value < 0 || value > 3) return -1;
  level = value;
  return 0;
}

// Only the upper end is checked, so -1, the value after reset(), can be set again here.
int TrainingSetup::setSubLevel(int value) {
  if (value > 3) return -1;
  subLevel = value;
  return 0;
}

int TrainingSetup::setPort(int value) {
  if (value > 3) return -1;
  port = value;
  return 0;
}
