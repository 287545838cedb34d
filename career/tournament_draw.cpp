/*
 * Runs a knockout tournament from the entry of its players to the final. Callers reset it, set the
 * venue and round count, then fill the entrants; start checks them, adds computer players in the
 * gaps and shuffles the teams. After that applyTo and recordResult alternate, one match at a time,
 * until recordResult returns 1. Entrant data stays in fixed slots, while positions_ maps each team
 * line of the draw to a team, so a shuffle moves no records. Nobody's progress is stored: winners,
 * losers and win counts are worked out from the scores.
 */
#include "career/tournament_draw.h"

#include <algorithm>

#include "career/character_record.h"
#include "career/name_generator.h"
#include "career/ranking_list.h"
#include "engine/plugins/random.h"
#include "game/sim/match_setup.h"

// Leaves binding_.first as it is, so the source of computer names outlives a reset; the rules are
// replaced.
int TournamentDraw::reset(GameRules* rules, int mode, std::uint8_t scaledSkills, float seating) {
  binding_.second = rules;
  mode_ = mode;
  scaledSkills_ = scaledSkills;
  seating_ = seating;
  stadium_ = courtType_ = -1;
  type_.fill(1);
  character_.fill(-1);
  outfit_.fill(-1);
  for (WideName& n : name_) n = WideName{};
  port_.fill(-1);
  for (PlayerAttributes& a : attributes_) a.reset();
  for (PlayerAppearance& a : appearance_) a.clear();
  ownRecord_.fill(0);
  rankingPosition_.fill(-1);
  rankingSex_.fill(0);
  roundCount_ = -1;
  // With the identity order a line and its slot are the same number until start shuffles, so
  // entrants can be entered by line.
  for (int i = 0; i < kMaxTeams; ++i) positions_[i] = i;
  currentMatch_ = currentRound_ = -1;
  humansLeft_ = humansAtStart_ = 0;
  return 0;
}

// A change between zero and non-zero modes is refused, so a mode set here never changes which of
// the two groups reset chose.
int TournamentDraw::setMode(int mode) {
  if (mode < 0 || mode > 2 || (mode == 0) != (mode_ == 0)) return -1;
  mode_ = mode;
  return 0;
}

int TournamentDraw::setStadium(int value) {
  if (value < 0 || value > 31) return -1;
  stadium_ = value;
  return 0;
}

int TournamentDraw::setCourtType(int value) {
  if (value < 0 || value > 3) return -1;
  courtType_ = value;
  return 0;
}

int TournamentDraw::setRoundCount(int value) {
  if (value < 1 || value > 6) return -1;
  roundCount_ = value;
  return 0;
}

// Three rounds give 8 entrants in singles and 16 in doubles. It is 0 before setRoundCount
// succeeds, and as slotOf checks lines against it, every entrant setter fails until then.
int TournamentDraw::entrantCount() const {
  if (roundCount_ < 0) return 0;
  return (1 << roundCount_) * (doubles() ? 2 : 1);
}

int TournamentDraw::slotOfLine(int line) const {
  return doubles() ? positions_[line / 2] * 2 + line % 2 : positions_[line];
}

int TournamentDraw::slotOf(int line) const { return line >= 0 && line < entrantCount() ? slotOfLine(line) : -1; }

// ---------------------------------------------------------------------------------------------
// Entrants

int TournamentDraw::setPlayerRecord(int line, const CharacterRecord* record) {
  const int s = slotOf(line);
  if (s < 0 || !record) return -1;
  name_[s] = record->name;
  attributes_[s] = record->attributes;
  appearance_[s] = record->appearance;
  character_[s] = record->attributes.character;
  outfit_[s] = record->attributes.outfit;
  // Marks the slot so that fillComputerEntrants keeps these attributes and this look instead of
  // the predefined ones.
  ownRecord_[s] = 1;
  return 0;
}

#define DRAW_SETTER(method, field, Type)             \
  int TournamentDraw::method(int line, Type value) { \
    const int s = slotOf(line);                      \
    if (s < 0) return -1;                            \
    field[s] = value;                                \
    return 0;                                        \
  }
DRAW_SETTER(setPlayerType, type_, int)
DRAW_SETTER(setCharacter, character_, int)
DRAW_SETTER(setOutfit, outfit_, int)
DRAW_SETTER(setPort, port_, int)
DRAW_SETTER(setRankingPosition, rankingPosition_, int)
DRAW_SETTER(setRankingSex, rankingSex_, std::uint8_t)
#undef DRAW_SETTER

int TournamentDraw::setName(int line, const WideName* name) {
  const int s = slotOf(line);
  if (s < 0) return -1;
  name_[s] = name ? *name : WideName{};
  return 0;
}

int TournamentDraw::getPlayerType(int line) const {
  const int s = slotOf(line);
  return s < 0 ? 1 : type_[s];
}
const WideName* TournamentDraw::getName(int line) const {
  const int s = slotOf(line);
  return s < 0 ? nullptr : &name_[s];
}
int TournamentDraw::getPort(int line) const {
  const int s = slotOf(line);
  return s < 0 ? -1 : port_[s];
}
int TournamentDraw::getRankingPosition(int line) const {
  const int s = slotOf(line);
  return s < 0 ? -1 : rankingPosition_[s];
}
int TournamentDraw::getRankingSex(int line) const {
  const int s = slotOf(line);
  return s < 0 ? 0 : rankingSex_[s];
}
const PlayerAttributes* TournamentDraw::getAttributes(int line) const {
  const int s = slotOf(line);
  return s < 0 ? nullptr : &attributes_[s];
}
// Gives the team's number before the shuffle, the same for both partners in doubles; lineOfTeam
// goes the other way.
int TournamentDraw::getEntrantIndex(int line) const {
  const int s = slotOf(line);
  if (s < 0) return -1;
  return doubles() ? s / 2 : s;
}

// ---------------------------------------------------------------------------------------------
// Start: validate, fill up, shuffle

bool TournamentDraw::validate() {
  // 1: venue, court and rounds
  if (stadium_ < 0 || stadium_ > 31 || courtType_ < 0 || courtType_ > 3 || roundCount_ < 1 || roundCount_ > 6)
    return false;
  const int n = entrantCount();
  // 2: somebody is in it
  if (std::none_of(character_.begin(), character_.begin() + n, [](int c) { return c >= 0; })) return false;
  // characters index the predefined players, outfits the wardrobe
  for (int s = 0; s < n; ++s) {
    if (character_[s] < -1 || character_[s] > 19) return false;
    if (character_[s] >= 0 && (outfit_[s] < 0 || outfit_[s] > 15)) return false;
  }
  if (doubles()) {
    // 3: whole teams or empty ones
    for (int t = 0; t < n / 2; ++t)
      if ((character_[2 * t] >= 0) != (character_[2 * t + 1] >= 0)) return false;
  }
  if (mode_ == 2) {
    // 4: a mixed team is a man and a woman
    for (int t = 0; t < n / 2; ++t)
      if (character_[2 * t] >= 0 && GetPredefinedSex(character_[2 * t]) == GetPredefinedSex(character_[2 * t + 1]))
        return false;
  } else {
    // The first chosen character fixes the sex for the whole draw. Check 2 has found at least one,
    // so drawSex_ is a real sex when the computer entrants are made from it.
    int sex = -1;
    for (int s = 0; s < n; ++s) {
      if (character_[s] < 0) continue;
      if (sex < 0) sex = GetPredefinedSex(character_[s]);
      if (GetPredefinedSex(character_[s]) != sex) return false;
    }
    drawSex_ = sex;
  }
  // 6: every human has a port
  for (int s = 0; s < n; ++s)
    if (type_[s] == 0 && port_[s] < 0) return false;
  return true;
}

void TournamentDraw::fillComputerEntrants() {
  const int n = entrantCount();
  const NameGenerator* names = binding_.first ? binding_.first->nameSource() : nullptr;
  int made = 0;
  for (int s = 0; s < n; ++s) {
    if (character_[s] >= 0) {
      // A chosen character without its own record still needs attributes and a look, which come
      // from the predefined player.
      if (!ownRecord_[s]) {
        attributes_[s] = GetPredefinedPlayer(character_[s]);
        appearance_[s].set(character_[s], outfit_[s]);
      }
      continue;
    }
    // Even slots get the man and odd slots the woman, so a generated mixed team always has one of
    // each.
    const int sex = mode_ == 2 ? (s % 2 == 0 ? 1 : 0) : drawSex_;
    type_[s] = 1;
    RandomPlayerAttributes(attributes_[s], sex);
    character_[s] = attributes_[s].character;
    outfit_[s] = attributes_[s].outfit;
    appearance_[s].set(character_[s], outfit_[s]);
    if (names) {
      RankedPlayerName(*names, made, character_[s], &name_[s]);
    } else {
      name_[s] = WideName{};
    }
    // Counts only generated entrants, so each asks for its name with a different number.
    ++made;
  }
}

void TournamentDraw::shuffle() {
  const int teams = teamCount();
  std::array<bool, kMaxTeams> placed{};
  for (int k = teams, next = 0; k >= 1; --k, ++next) {
    int r = static_cast<int>(NextRandom() % static_cast<std::uint32_t>(k));
    int team = 0;
    for (;; ++team) {
      if (placed[team]) continue;
      if (r-- == 0) break;
    }
    placed[team] = true;
    positions_[next] = team;
  }
}

int TournamentDraw::start() {
  if (!validate()) return -1;
  fillComputerEntrants();
  shuffle();
  // Counts teams with at least one human, not people: two humans playing as partners count once,
  // as they also leave together.
  int humans = 0;
  const int teams = teamCount();
  for (int t = 0; t < teams; ++t) {
    if (doubles()) {
      humans += type_[2 * t] == 0 || type_[2 * t + 1] == 0;
    } else {
      humans += type_[t] == 0;
    }
  }
  humansLeft_ = humansAtStart_ = humans;
  currentMatch_ = currentRound_ = 0;
  for (SetScore& s : scores_) s.reset();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Matches

int TournamentDraw::matchIndex(int round, int match) const {
  // Scores lie in one array, round after round. With three rounds, match 1 of round 1 comes after
  // the four matches of round 0 and has index 5.
  if (round < 0 || round >= roundCount_ || match < 0 || match >= matchesInRound(round)) return -1;
  int index = match;
  for (int r = 0; r < round; ++r) index += matchesInRound(r);
  return index;
}

int TournamentDraw::currentSideLine(int side) const {
  side = std::clamp(side, 0, 1);
  const int a = 2 * currentMatch_ + side;
  if (currentRound_ == 0) return doubles() ? 2 * a : a;
  return winnerLine(currentRound_ - 1, a);
}

int TournamentDraw::applyTo(MatchSetup& setup) {
  // Only while a match is pending: after the final there is no round to walk.
  if (currentRound_ < 0 || currentRound_ >= roundCount_) return -1;
  int lines[4];
  const int slots = doubles() ? 4 : 2;
  for (int i = 0; i < slots; ++i) {
    lines[i] = doubles() ? currentSideLine(i / 2) + i % 2 : currentSideLine(i);
    if (lines[i] < 0 || lines[i] >= entrantCount()) return -1;
  }
  setup.reset();
  setup.mode = mode_;
  setup.rules = binding_.second;
  setup.setStadium(stadium_);
  setup.setCourtType(courtType_);
  setup.setMatchKind(2);
  setup.setScaledSkills(scaledSkills_);
  setup.setSeating(seating_);
  setup.setDrawInfo(humansAtStart_);
  setup.setFinal(currentMatch_ == 0 && currentRound_ == roundCount_ - 1 ? 1 : 0);
  for (int i = 0; i < slots; ++i) {
    const int s = slotOfLine(lines[i]);
    setup.port[i] = port_[s];
    setup.entrant[i] = getEntrantIndex(lines[i]);
    setup.type[i] = type_[s];
    // The setup receives pointers into this draw's arrays, so the draw must outlive the match and
    // must not be reset while the setup is in use.
    setup.attributes[i] = &attributes_[s];
    setup.name[i] = &name_[s];
    setup.appearance[i] = &appearance_[s];
  }
  return 0;
}

// Expects the setup that applyTo filled for the current match, since the loser's types are read
// from it by side. Returns 1 once the final is stored; currentRound_ then equals roundCount_, and
// further calls here or to applyTo give -1.
int TournamentDraw::recordResult(const MatchSetup& setup) {
  if (currentRound_ < 0 || currentRound_ >= roundCount_) return -1;
  scores_[matchIndex(currentRound_, currentMatch_)] = setup.result;
  const int loser = setup.result.setsWon(0) > setup.result.setsWon(1) ? 1 : 0;
  const bool humanLost = doubles() ? setup.getPlayerType(2 * loser) == 0 || setup.getPlayerType(2 * loser + 1) == 0
                                   : setup.getPlayerType(loser) == 0;
  if (humanLost) --humansLeft_;
  if (++currentMatch_ == matchesInRound(currentRound_)) {
    currentMatch_ = 0;
    ++currentRound_;
  }
  return currentRound_ == roundCount_ ? 1 : 0;
}

const SetScore* TournamentDraw::score(int round, int match) const {
  const int i = matchIndex(round, match);
  return i < 0 ? nullptr : &scores_[i];
}

// From (round, match) down to round 0 along the winners; the team line, or -1
// at an unplayed match.
int TournamentDraw::descend(int round, int match) const {
  for (int r = round; r >= 0; --r) {
    const SetScore* s = score(r, match);
    if (!s || !s->isPlayed()) return -1;
    match = 2 * match + (s->secondSideWins() ? 1 : 0);
  }
  return match;
}

int TournamentDraw::winnerLine(int round, int match) const {
  if (matchIndex(round, match) < 0) return -1;
  const int team = descend(round, match);
  if (team < 0) return -1;
  return doubles() ? 2 * team : team;
}

int TournamentDraw::loserLine(int round, int match) const {
  const SetScore* s = score(round, match);
  if (!s || !s->isPlayed()) return -1;
  // This number is the loser's team line in round 0; in later rounds it is the match of the
  // previous round that the loser won, so descend follows it from there.
  const int lost = 2 * match + (s->setsWon(0) > s->setsWon(1) ? 1 : 0);
  const int team = round == 0 ? lost : descend(round - 1, lost);
  if (team < 0) return -1;
  return doubles() ? 2 * team : team;
}

// Takes a team line of the shuffled draw, not an entrant index. Unplayed matches give -1, which
// equals no line, so it can be called in mid-tournament.
int TournamentDraw::winsOfTeam(int teamLine) const {
  if (teamLine < 0 || teamLine >= teamCount()) return -1;
  const int line = doubles() ? 2 * teamLine : teamLine;
  int wins = 0;
  for (int r = 0; r < roundCount_; ++r)
    for (int m = 0; m < matchesInRound(r); ++m) wins += winnerLine(r, m) == line;
  return wins;
}

// Searches the shuffled order for an entrant index. The result is a team line, which in doubles
// must be doubled to get the first partner's line.
int TournamentDraw::lineOfTeam(int team) const {
  for (int p = 0; p < teamCount(); ++p)
    if (positions_[p] == team) return p;
  return -1;
}
