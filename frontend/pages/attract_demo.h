// The match of four computer players the idle main menu plays: its players
// drawn from the engine's random generator, the quick-game options and the
// match settings filled from them, and the start request posted.
#pragma once

#include <cstdint>
#include <functional>

struct AttractDemoDraw {
  bool singles = false;
  bool mixed = false;
  std::int32_t group = 0;  // 0: characters 0..9, 10: characters 10..19
  std::int32_t characters[4] = {0, 1, 2, 3};
  std::int32_t outfits[4] = {0, 0, 0, 0};
  std::int32_t stadium = 0;
};

// The draw from a source of 31-bit random numbers (NextRandom in the game),
// in the order the numbers are taken: the kind, the players (drawn again
// until no player meets himself), the outfits, the stadium.
AttractDemoDraw DrawAttractDemo(const std::function<std::uint32_t()>& next);

// Fills the session options, the match settings and the match set-up (its
// demo flag set) from a draw of NextRandom and posts the start request. -1,
// with nothing posted, while the boot has not bound those records.
int StartAttractDemo();
