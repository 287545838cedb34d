// Seeds of venue_dressing: each file the target's selector picks, written by
// makedata's writers, after its selector byte.
#include <string>

#include "fuzz/support/dressing_venue.h"
#include "fuzz/support/seeds.h"
#include "tests/support/game/game_engine.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  test_support::StartedGameEngine engine;
  if (!engine.ok()) return;
  DressingVenue venue;
  if (!MakeDressingVenue(venue)) return;
  for (std::size_t i = 1; i <= venue.selectable; ++i) {
    std::string name = venue.files[i].path;
    for (char& c : name)
      if (c == '/' || c == '.') c = '_';
    seeds.add(name, {std::uint8_t(i - 1)}, venue.files[i].bytes);
  }
}
