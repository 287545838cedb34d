// Seeds of group_vectors: bodies as the extension writes them for groups of
// one vector, of the sample skeleton's node count and of an arm's offsets.
#include <cstdint>
#include <vector>

#include "engine/world/atomic.h"
#include "fuzz/support/seeds.h"
#include "game/scene/extensions/atomic_group_vectors.h"
#include "game/scene/extensions/extension_ids.h"
#include "tests/support/game/game_engine.h"
#include "tools/makedata/game_data_writers.h"
#include "tools/makedata/sample_player.h"

namespace {

// Each list of vectors is hung on a real atomic group, and the group plug-in registry's own writer
// turns it into sub-chunks, from which the body with the vectors' id is kept. WriteSeeds keeps an
// engine running around these calls and adds no seeds when it does not start.
void AddVectors(fuzz::Seeds& seeds, const char* name, const std::vector<Vec3>& values) {
  AtomicGroup* group = CreateAtomicGroup();
  if (group == nullptr) return;
  VectorArray* vectors = AtomicGroupVectors::create(static_cast<std::int32_t>(values.size()));
  if (vectors != nullptr) {
    for (std::size_t i = 0; i < values.size(); ++i) vectors->vectors[i] = values[i];
    // From here the array goes with the group, so there is no separate free for it below.
    AtomicGroupVectors::set(group, vectors);
    for (const chunkwriter::SubChunkRecord& r : makedata::GameSubChunks(&g_atomicGroupPluginRegistry, group))
      if (r.pluginId == kAtomicGroupVectorsPluginId) seeds.add(name, r.data);
  }
  DestroyAtomicGroup(group);
}

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  test_support::StartedGameEngine engine;
  if (!engine.ok()) return;
  AddVectors(seeds, "one", {{0, 0, 0}});
  std::vector<Vec3> skeleton;
  // Node 5, for example, gets x = 2 * 4.5 - 4.5 = 4.5, y = 40 and z = -2.25.
  for (int i = 0; i < makedata::kPlayerNodeCount; ++i)
    skeleton.push_back({float(i % 3) * 4.5f - 4.5f, float(i) * 8.0f, -float(i % 2) * 2.25f});
  AddVectors(seeds, "skeleton", skeleton);
  // The last vector holds finite extremes, a negative zero, a tiny value and one just under the
  // float maximum, which must survive byte for byte.
  AddVectors(seeds, "arm", {{0, 0, 0}, {0, 10, 0}, {5, 0, -2.5f}, {-0.0f, 1e-30f, 3.4e38f}});
}
