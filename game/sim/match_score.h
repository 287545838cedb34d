// The score as the in-game display pulls it every frame. MatchMode implements
// it over its rules; tests put a scripted score behind the pointer.
#pragma once

class MatchScore {
 public:
  virtual ~MatchScore() = default;
  // Games of side 0 or 1 in set 0..4; 0 outside.
  virtual int getGames(int side, int set) const = 0;
  // Raw points of the side in the current game: 0..3, -2 at deuce, -1 with the
  // advantage, the point count during a tie-break; 0 outside.
  virtual int getPoints(int side) const = 0;
  virtual bool isTiebreak() const = 0;
};

// The match being played, set when a match starts and cleared when it ends;
// null outside a match.
inline MatchScore* currentMatchScore = nullptr;
