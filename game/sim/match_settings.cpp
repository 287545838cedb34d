/*
 * Gathers the choices for a match slot by slot, checks them as a whole and hands them over ordered
 * by side. The setters check only their own value; isValid judges how the slots fit together,
 * confirm records its verdict, and applyTo needs both that verdict and a fresh check before it
 * fills the set-up. The arrays are indexed by slot, and the mode decides how many slots count. The
 * session options below work out separately how many human players may take part.
 */
#include "game/sim/match_settings.h"

#include <algorithm>

#include "game/sim/match_setup.h"
#include "port_selector.h"

void MatchSettings::reset(GameRules* rules, int mode, std::uint8_t scaledSkills, float seating) {
  rules_ = rules;
  mode_ = mode;
  stadium_ = courtType_ = -1;
  scaledSkills_ = scaledSkills;
  seating_ = seating;
  type_.fill(1);
  // The -1 in side, character and outfit makes isValid fail until each slot in use is filled in. A
  // port may stay at -1, since slots start as computer players.
  side_.fill(-1);
  character_.fill(-1);
  outfit_.fill(-1);
  for (WideName& n : name_) n.clear();
  port_.fill(-1);
  for (PlayerAttributes& a : attributes_) a.reset();
  for (PlayerAppearance& a : appearance_) a.clear();
  ownRecord_.fill(0);
  ready_ = 0;
}

int MatchSettings::setStadium(int value) {
  if (value < 0 || value > 31) return -1;
  stadium_ = value;
  return 0;
}

int MatchSettings::setCourtType(int value) {
  if (value < 0 || value > 3) return -1;
  courtType_ = value;
  return 0;
}

int MatchSettings::setPort(int slot, int port) {
  if (!inUse(slot) || port < -1 || port > 3) return -1;
  port_[slot] = port;
  return 0;
}

int MatchSettings::setPlayerRecord(int slot, const SavedPlayer& player) {
  const PlayerAttributes& a = player.attributes;
  if (!inUse(slot) || a.character < 0 || a.character >= kCharacterCount || a.outfit < 0 || a.outfit >= kOutfitCount)
    return -1;
  name_[slot] = player.name;
  attributes_[slot] = a;
  appearance_[slot] = player.appearance;
  character_[slot] = a.character;
  outfit_[slot] = a.outfit;
  ownRecord_[slot] = 1;
  return 0;
}

int MatchSettings::setPlayerType(int slot, int type) {
  if (!inUse(slot)) return -1;
  type_[slot] = type;
  return 0;
}

// In singles, sides 2 and 3 pass here, but isValid refuses them because it wants sides below the
// slot count.
int MatchSettings::setSide(int slot, int side) {
  if (!inUse(slot) || side < 0 || side > 3) return -1;
  side_[slot] = side;
  return 0;
}

int MatchSettings::setCharacter(int slot, int character) {
  if (!inUse(slot) || character < 0 || character >= kCharacterCount) return -1;
  character_[slot] = character;
  return 0;
}

int MatchSettings::setName(int slot, const WideName* name) {
  if (!inUse(slot)) return -1;
  if (name) {
    name_[slot] = *name;
  } else {
    name_[slot].clear();
  }
  return 0;
}

int MatchSettings::setOutfit(int slot, int outfit) {
  if (!inUse(slot) || outfit < 0 || outfit >= kOutfitCount) return -1;
  outfit_[slot] = outfit;
  return 0;
}

int MatchSettings::getCharacter(int slot) const { return inUse(slot) ? character_[slot] : -1; }

int MatchSettings::setMode(int mode) {
  if (mode < 0 || mode > 2) return -1;
  // Slot data stays: switching from doubles to singles only puts slots 2 and 3 out of use, and
  // switching back finds them as they were.
  mode_ = mode;
  return 0;
}

bool MatchSettings::isValid() const {
  // The match reads its rules, and the mode sizes every loop below.
  if (!rules_ || mode_ < 0 || mode_ > 2) return false;
  if (stadium_ < 0 || stadium_ > 31 || courtType_ < 0 || courtType_ > 3) return false;
  const int n = getSlotCount();
  for (int s = 0; s < n; ++s)
    if (character_[s] < 0 || character_[s] >= kCharacterCount || outfit_[s] < 0 || outfit_[s] >= kOutfitCount)
      return false;
  if (mode_ == 2) {
    int men = 0;
    for (int s = 0; s < n; ++s) men += GetPredefinedSex(character_[s]) == 1;
    if (men != 2) return false;
  } else {
    for (int s = 1; s < n; ++s)
      if (GetPredefinedSex(character_[s]) != GetPredefinedSex(character_[0])) return false;
  }
  std::array<bool, kSlots> taken{};
  for (int s = 0; s < n; ++s) {
    // The sides must be a permutation of 0 to n - 1, which applyTo relies on. In singles {1, 0}
    // passes, {0, 0} repeats a side and {0, 2} is out of range.
    if (side_[s] < 0 || side_[s] >= n || taken[side_[s]]) return false;
    taken[side_[s]] = true;
  }
  for (int s = 0; s < n; ++s)
    if (type_[s] == 0 && port_[s] < 0) return false;
  return true;
}

int MatchSettings::confirm() {
  ready_ = isValid() ? 1 : 0;
  return ready_ ? 0 : -1;
}

int MatchSettings::applyTo(MatchSetup& setup) {
  if (!ready_ || !isValid()) return -1;
  setup.reset();
  setup.mode = mode_;
  setup.rules = rules_;
  setup.setStadium(stadium_);
  setup.setCourtType(courtType_);
  setup.setMatchKind(0);
  setup.setScaledSkills(scaledSkills_);
  setup.setSeating(seating_);
  const int n = getSlotCount();
  for (int i = 0; i < n; ++i) {
    // The set-up is indexed by side, the settings by slot. With side_ {1, 0}, i = 0 finds slot 1.
    // The search cannot miss, because isValid has just shown that each side below n is held by one
    // slot.
    const int s = static_cast<int>(std::find(side_.begin(), side_.begin() + n, i) - side_.begin());
    setup.port[i] = port_[s];
    setup.type[i] = type_[s];
    setup.name[i] = &name_[s];
    // A saved player keeps the attributes and appearance from setPlayerRecord; other slots get the
    // predefined ones for their character here.
    if (!ownRecord_[s]) {
      attributes_[s] = GetPredefinedPlayer(character_[s]);
      appearance_[s].set(character_[s], outfit_[s]);
    }
    setup.attributes[i] = &attributes_[s];
    setup.appearance[i] = &appearance_[s];
  }
  return 0;
}

int SessionOptions::reset() {
  gameMode_ = 0;
  matchMode_ = 0;
  matchKind_ = 0;
  playerCount_ = 1;
  // Without bound rules the earlier edits stay, so bind has to come before reset for a fresh copy.
  if (binding_.first) editedRules_ = *binding_.first;
  return 0;
}

int SessionOptions::getMaxPlayers() const {
  const int c = binding_.second ? binding_.second->connectedCount() : 0;
  if (c <= 0) return 1;
  // The arcade ladder has two human slots whatever the mode.
  if (gameMode_ == kArcade) return std::min(c, 2);
  // A tournament takes all connected controllers even in singles: with 4 connected it allows 4,
  // where a single singles match allows 2.
  if (matchKind_ == 1) return c;
  // A singles match has two places.
  return matchMode_ == 0 ? std::min(c, 2) : c;
}

int SessionOptions::clampPlayers() {
  // This only lowers the count: 4 players with a limit of 2 become 2, and a limit that later rises
  // does not bring them back. The setters do not clamp, so call it after changing the options.
  playerCount_ = std::min(playerCount_, getMaxPlayers());
  return 0;
}
