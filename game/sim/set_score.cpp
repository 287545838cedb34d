/*
 * Stores and reads games per set with bounds checks, and derives the sets won and the winner from
 * them.
 */
#include "game/sim/set_score.h"

void SetScore::reset() {
  for (auto& side : games) side.fill(-1);
}

int SetScore::setGames(int side, int set, int value) {
  if (side < 0 || side > 1 || set < 0 || set >= kSets) return -1;
  games[side][set] = static_cast<std::int8_t>(value);
  return 0;
}

int SetScore::getGames(int side, int set) const {
  if (side < 0 || side > 1 || set < 0 || set >= kSets) return -1;
  return games[side][set];
}

bool SetScore::isPlayed() const { return games[0][0] >= 0 && games[1][0] >= 0; }

// Games of 6-4, 3-6, 7-5 give side 0 two sets. Equal entries, including unplayed sets at -1 each,
// count for neither side.
int SetScore::setsWon(int side) const {
  if (side < 0 || side > 1) return 0;
  int won = 0;
  for (int s = 0; s < kSets; ++s)
    if (games[side][s] > games[1 - side][s]) ++won;
  return won;
}

bool SetScore::secondSideWins() const { return setsWon(1) >= setsWon(0); }
