// Seeds of player_build: the sample player's body and head sets as made by
// makedata, its ponytails and shadow body where the sample data has them,
// and a ponytail of two segments made by the chunk writer for each preset.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/plugins/attach.h"
#include "fuzz/support/seeds.h"
#include "game/scene/game_extensions.h"
#include "game/scene/player/hair_chain.h"
#include "tests/support/engine_fixture.h"
#include "tools/makedata/game_data_writers.h"
#include "tools/makedata/sample_player.h"

namespace {

std::vector<std::uint8_t> Ponytail(int segments) {
  chunkwriter::AtomicGroupRecord r;
  chunkwriter::GeometryRecord g;
  g.targets.push_back({{{0, 0, -1}, {0, 0, 1}, {4, 0, 0}}, {}, std::nullopt});
  g.triangles = {{0, 1, 2, 0}};
  g.materials = {chunkwriter::MaterialRecord{}};
  r.geometries.push_back(g);
  for (int i = 0; i < segments; ++i) {
    chunkwriter::FrameRecord f;
    f.parent = 0;
    r.frames.push_back(f);
    r.atomics.push_back({i + 1, 0, 5, makedata::AtomicUserIdSubChunks(kHairSegmentId + i)});
  }
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  makedata::PackFiles files;
  if (!makedata::AddSamplePlayer(files)) return;
  for (const auto& f : files) {
    const std::string& n = f.name;
    if (n.rfind("player\\", 0) != 0) continue;
    std::string stem = n.substr(7);
    for (char& c : stem)
      if (c == '\\' || c == '.') c = '_';
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".chr") == 0) seeds.add("body_" + stem, {0}, f.data);
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".hds") == 0) seeds.add("heads_" + stem, {1}, f.data);
    // pony02, pony03 and pony04 wear presets 0, 1 and 2.
    for (std::uint8_t preset = 0; preset < 3; ++preset)
      if (n == "player\\pony0" + std::to_string(2 + preset) + ".dff")
        seeds.add("ponytail_" + stem, {std::uint8_t(2 | preset << 2)}, f.data);
    if (n == "player\\males.dff") seeds.add("shadow_" + stem, {3}, f.data);
  }
  // The user ids of the segments go through the game's extension writers.
  test_support::StartedEngine engine([] {
    AttachEnginePlugins();
    AttachGameExtensions();
  });
  if (!engine.ok()) return;
  for (std::uint8_t preset = 0; preset < 3; ++preset)
    seeds.add("ponytail_preset" + std::to_string(preset), {std::uint8_t(2 | preset << 2)}, Ponytail(2));
  seeds.add("ponytail_eight", {2}, Ponytail(8));
}
