// Seeds of music_source: short tracks as the sample data's writer encodes them.
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/makedata/music.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  const makedata::MusicTrack tracks[] = {
      {"jingle", 0.3, 140, 64, false, 1},
      {"tune", 1.0, 120, 57, true, 2},
  };
  for (const makedata::MusicTrack& t : tracks) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (makedata::EncodeWma(makedata::SynthesiseTrack(t, 44100), 44100, bytes, error)) seeds.add(t.file, bytes);
  }
}
