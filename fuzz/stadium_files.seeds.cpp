// Seeds of stadium_files: each file of the target's sample venue, written by
// makedata's writers, after its selector byte.
#include <string>

#include "fuzz/support/seeds.h"
#include "fuzz/support/stadium_venue.h"
#include "tests/support/game/game_engine.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  test_support::StartedGameEngine engine;
  if (!engine.ok()) return;
  StadiumVenue venue;
  if (!MakeStadiumVenue(venue)) return;
  for (std::size_t i = 0; i < venue.files.size(); ++i) {
    std::string name = venue.files[i].path;
    for (char& c : name)
      if (c == '/' || c == '.') c = '_';
    seeds.add(name, {std::uint8_t(i)}, venue.files[i].bytes);
  }
}
