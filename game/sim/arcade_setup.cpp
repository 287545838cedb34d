/*
 * Runs a five-stage ladder. The setters collect the human entries, start() checks them and opens
 * stage 0, applyStage() writes the current stage through the bound settings into a match set-up,
 * and recordStageResult() stores the outcome and moves the stage on. Opponent characters are
 * worked out afresh from mode, stage and the humans' characters on each query; only their names
 * and sides are stored, so the names have to be refreshed when the stage changes.
 */
#include "game/sim/arcade_setup.h"

#include "engine/plugins/random.h"
#include "game/sim/match_setup.h"

namespace {

// Indexed by difficulty, then stage. The last column is 20 + difficulty, the same number
// recordStageResult() unlocks, so the two must change together.
constexpr int kStadiums[4][5] = {{3, 15, 5, 6, 20}, {9, 10, 14, 16, 21}, {4, 7, 11, 13, 22}, {16, 1, 8, 17, 23}};
constexpr int kCourtTypes[5] = {0, 1, 1, 2, 0};
constexpr int kSinglesMen[5] = {0, 1, 2, 3, 4};
constexpr int kSinglesWomen[5] = {10, 11, 12, 13, 14};
constexpr int kDoublesMen[5][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}};
constexpr int kDoublesWomen[5][2] = {{10, 11}, {12, 13}, {14, 15}, {16, 17}, {18, 19}};
// Each pair has one character from 0..9 and one from 10..19, in that order; start() picks the
// opponents' sides with this order in view.
constexpr int kMixed[5][2] = {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 14}};

bool Character(int c) { return c >= 0 && c < kCharacterCount; }
bool Outfit(int o) { return o >= 0 && o < kOutfitCount; }

}  // namespace

// The -1 entries mark what is still unset, and isValid() refuses them for character, outfit and
// side. The bound settings and services are not touched, so a binding survives a reset.
void ArcadeSetup::reset(GameRules* rules, int mode) {
  rules_ = rules;
  mode_ = mode;
  difficulty_ = -1;
  type_.fill(1);
  side_.fill(-1);
  character_.fill(-1);
  outfit_.fill(-1);
  port_.fill(-1);
  for (WideName& n : name_) n.clear();
  for (PlayerAttributes& a : attributes_) a.reset();
  for (PlayerAppearance& a : appearance_) a.clear();
  ownRecord_.fill(0);
  opponentSide_.fill(-1);
  for (WideName& n : opponentName_) n.clear();
  stage_ = -1;
  for (SetScore& s : results_) s.reset();
}

int ArcadeSetup::setDifficulty(int difficulty) {
  if (difficulty < 0 || difficulty > 3) return -1;
  difficulty_ = difficulty;
  return 0;
}

// All checks come before the first assignment, so a refused record leaves the slot as it was. The
// ownRecord_ mark makes applyStage() hand over the whole saved player instead of name, character
// and outfit one by one.
int ArcadeSetup::setPlayerRecord(int slot, const SavedPlayer& player) {
  const PlayerAttributes& a = player.attributes;
  if (!human(slot) || !Character(a.character) || !Outfit(a.outfit)) return -1;
  name_[slot] = player.name;
  character_[slot] = a.character;
  outfit_[slot] = a.outfit;
  attributes_[slot] = a;
  appearance_[slot] = player.appearance;
  ownRecord_[slot] = 1;
  return 0;
}

int ArcadeSetup::setSide(int slot, int side) {
  if (!human(slot) || side < 0 || side > 3) return -1;
  side_[slot] = side;
  return 0;
}

int ArcadeSetup::setCharacter(int slot, int character) {
  if (!human(slot) || !Character(character)) return -1;
  character_[slot] = character;
  return 0;
}

int ArcadeSetup::setName(int slot, const WideName* name) {
  if (!human(slot)) return -1;
  if (name == nullptr)
    name_[slot].clear();
  else
    name_[slot] = *name;
  return 0;
}

int ArcadeSetup::setOutfit(int slot, int outfit) {
  if (!human(slot) || !Outfit(outfit)) return -1;
  outfit_[slot] = outfit;
  return 0;
}

int ArcadeSetup::setPort(int slot, int port) {
  if (!human(slot) || port < 0 || port > 3) return -1;
  port_[slot] = port;
  return 0;
}

int ArcadeSetup::setPlayerType(int slot, int type) {
  if (!human(slot)) return -1;
  type_[slot] = type;
  return 0;
}

int ArcadeSetup::setMode(int mode) {
  if (mode < 0 || mode > 2) return -1;
  mode_ = mode;
  return 0;
}

bool ArcadeSetup::isValid() const {
  const int n = getHumanCount();
  for (int i = 0; i < n; ++i)
    if (!Character(character_[i]) || !Outfit(outfit_[i])) return false;
  // The loop above has already checked both characters, so the sex lookups get valid numbers here.
  if (mode_ == 1 && GetPredefinedSex(character_[0]) != GetPredefinedSex(character_[1])) return false;
  if (mode_ == 2 && GetPredefinedSex(character_[0]) == GetPredefinedSex(character_[1])) return false;
  // One bit per side taken: side 0 sets 1, side 1 sets 2, so a second human on the same side is
  // caught. setSide() accepts 0..3, but a ladder needs the humans on 0..1, and in singles on 0.
  int taken = 0;
  for (int i = 0; i < n; ++i) {
    if (side_[i] < 0 || side_[i] > 1 || side_[i] >= n) return false;
    if (taken & (1 << side_[i])) return false;
    taken |= 1 << side_[i];
  }
  // A port is demanded only of a slot whose type is 0; other types may leave it at -1.
  for (int i = 0; i < n; ++i)
    if (type_[i] == 0 && port_[i] < 0) return false;
  return true;
}

int ArcadeSetup::start() {
  if (!isValid()) return -1;
  // Every ladder meets the same opponents' names.
  if (services_ != nullptr) services_->rebuildNames(kNameSeed);
  // The stage must be set before nameOpponents() runs: at stage -1 there is no opponent character,
  // and the names would stay empty.
  stage_ = 0;
  for (SetScore& s : results_) s.reset();
  // Singles puts the opponent on side 1. Doubles gives sides 2 and 3 in table order; in mixed
  // doubles the order turns to 3 and 2 when the first human is not male.
  if (mode_ == 0) {
    opponentSide_ = {1, -1};
  } else if (mode_ == 1 || GetPredefinedSex(character_[0]) == 1) {
    opponentSide_ = {2, 3};
  } else {
    opponentSide_ = {3, 2};
  }
  nameOpponents();
  return 0;
}

void ArcadeSetup::nameOpponents() {
  for (int i = 0; i < 2; ++i) {
    opponentName_[i].clear();
    const int c = getOpponentCharacter(i);
    if (c >= 0 && services_ != nullptr) services_->starPlayerName(c, &opponentName_[i]);
  }
}

// Asking the first human is enough for doubles, since isValid() demands that both have the same
// sex.
bool ArcadeSetup::humansMale() const { return Character(character_[0]) && GetPredefinedSex(character_[0]) == 1; }

int ArcadeSetup::getStadium() const { return stageInTable() ? kStadiums[difficulty_][stage_] : -1; }

int ArcadeSetup::getCourtType() const { return stageInTable() ? kCourtTypes[stage_] : -1; }

// Difficulty plays no part, only mode, stage and sex: mixed doubles at stage 3 gives opponent 1
// character 13.
int ArcadeSetup::tableOpponent(int opponent) const {
  if (opponent < 0 || opponent >= getOpponentCount() || stage_ < 0 || stage_ >= kStages) return -1;
  if (mode_ == 2) return kMixed[stage_][opponent];
  const bool male = humansMale();
  if (mode_ == 0) return male ? kSinglesMen[stage_] : kSinglesWomen[stage_];
  return male ? kDoublesMen[stage_][opponent] : kDoublesWomen[stage_][opponent];
}

// Opponent 1 first works out opponent 0, a recursion one level deep. With humans 2 and 3 in men's
// doubles at stage 1, the table wants 2 and 3: opponent 0 moves past 3 to 4, and opponent 1 moves
// past 4 to 5.
int ArcadeSetup::getOpponentCharacter(int opponent) const {
  const int wanted = tableOpponent(opponent);
  if (wanted < 0) return -1;
  // Nobody plays against himself: a character the humans play, or the first
  // opponent already is, gives way to the next of the same ten nobody plays.
  const int before = opponent == 1 ? getOpponentCharacter(0) : -1;
  const auto taken = [&](int c) {
    if (c == before) return true;
    for (int i = 0; i < getHumanCount(); ++i)
      if (character_[static_cast<std::size_t>(i)] == c) return true;
    return false;
  };
  const int first = wanted < 10 ? 0 : 10;
  int c = wanted;
  // The step wraps inside its own ten, so 19 goes to 10 and the sex group is kept. At most three
  // characters are taken, so a free one turns up well before ten steps.
  for (int step = 0; step < 10 && taken(c); ++step) c = first + (c - first + 1) % 10;
  return c;
}

int ArcadeSetup::getOpponentSide(int opponent) const {
  return opponent >= 0 && opponent < getOpponentCount() ? opponentSide_[opponent] : -1;
}

const WideName* ArcadeSetup::getOpponentName(int opponent) const {
  return opponent >= 0 && opponent < getOpponentCount() ? &opponentName_[opponent] : nullptr;
}

int ArcadeSetup::getOpponentOutfit(int opponent) const {
  const int c = getOpponentCharacter(opponent);
  return c >= 0 ? GetPredefinedPlayer(c).outfit : -1;
}

// Slots are filled with the humans first, then the opponents, using one running index. The match
// kind and final flag are written only after the settings have been confirmed and applied.
int ArcadeSetup::applyStage(MatchSetup& setup) {
  if (settings_ == nullptr || !stageInTable()) return -1;
  MatchSettings& s = *settings_;
  // The stage's opponents are other characters than the first stage's.
  nameOpponents();
  s.reset(rules_, mode_, 0, 80.0f);
  s.setStadium(getStadium());
  s.setCourtType(getCourtType());
  bool used[kOutfitCount] = {};
  int slot = 0;
  for (int i = 0; i < getHumanCount(); ++i, ++slot) {
    s.setPort(slot, port_[i]);
    s.setSide(slot, side_[i]);
    s.setPlayerType(slot, type_[i]);
    if (ownRecord_[i]) {
      s.setPlayerRecord(slot, SavedPlayer{name_[i], attributes_[i], appearance_[i]});
    } else {
      s.setName(slot, &name_[i]);
      s.setCharacter(slot, character_[i]);
      s.setOutfit(slot, outfit_[i]);
      if (Outfit(outfit_[i])) used[outfit_[i]] = true;
    }
  }
  for (int i = 0; i < getOpponentCount(); ++i, ++slot) {
    const int c = getOpponentCharacter(i);
    s.setPlayerType(slot, 1);
    s.setSide(slot, opponentSide_[i]);
    s.setCharacter(slot, c);
    // The mask keeps the number in 0..15. At most three outfits are marked at this point, so at
    // least 13 values remain for the redraw to hit.
    int outfit = GetPredefinedPlayer(c).outfit & 15;
    // Redrawn until it differs from every outfit given before it.
    while (used[outfit]) outfit = static_cast<int>(NextRandom() & 15);
    used[outfit] = true;
    s.setOutfit(slot, outfit);
    s.setName(slot, &opponentName_[i]);
  }
  if (s.confirm() != 0) return -1;
  if (s.applyTo(setup) != 0) return -1;
  setup.setMatchKind(1);
  setup.setFinal(stage_ == kStages - 1 ? 1 : 0);
  return 0;
}

// Ask this before recordStageResult(), which moves the stage: after a win at stage 3 it answers
// true, but once the result is recorded the stage is 4 and there is no next one.
bool ArcadeSetup::canContinue(const MatchSetup& setup) const {
  return stage_ >= 0 && stage_ < kStages && setup.result.firstSideWins() && stage_ + 1 < kStages;
}

// The result is stored even for a loss. Winning stage 4 moves the stage to 5, which isComplete()
// tests; since a loss and a finished ladder both return -1, that test tells them apart.
int ArcadeSetup::recordStageResult(const MatchSetup& setup) {
  if (stage_ < 0 || stage_ >= kStages) return -1;
  results_[stage_] = setup.result;
  if (setup.result.secondSideWins()) return -1;
  ++stage_;
  if (stage_ < kStages) return 0;
  if (services_ != nullptr) services_->unlockStadium(20 + difficulty_);
  return -1;
}
