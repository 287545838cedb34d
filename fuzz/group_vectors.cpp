// Bytes as the body of an atomic group's per-bone vectors, in the model of
// the game_extensions target (fuzz/support/game_model.h), read with the
// game's extensions attached. A group read holds only finite vectors, one per
// 12 bytes; the extension writes them back as the same bytes, which read to
// the same vectors; copied into keys and cloned, they are destroyed and no
// engine block may remain. A refused body refuses the model.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/plugins/animation.h"
#include "engine/world/atomic.h"
#include "fuzz/support/check.h"
#include "fuzz/support/game_model.h"
#include "fuzz/support/memory_reader.h"
#include "game/scene/extensions/atomic_group_vectors.h"
#include "game/scene/extensions/extension_ids.h"
#include "tests/support/game/game_engine.h"
#include "tests/support/test_memory.h"
#include "tools/makedata/game_data_writers.h"

namespace {

using fuzz::Check;

struct Engine {
  test_support::TestMemory memory;
  test_support::StartedGameEngine engine{test_support::TestMemory::table(), kEngineDirectAllocation};
};

AtomicGroup* Read(const std::vector<std::uint8_t>& body) {
  fuzz::GameModelParts parts;
  parts[fuzz::kGroup].push_back({kAtomicGroupVectorsPluginId, body});
  const std::vector<std::uint8_t> bytes = fuzz::GameModelBytes(parts);
  fuzz::MemoryReader r(bytes.data(), bytes.size());
  std::uint32_t length = 0, version = 0;
  if (!FindChunk(&r.stream, kChunkAtomicGroup, &length, &version)) return nullptr;
  return ReadAtomicGroup(&r.stream, &length);
}

// The vectors' body as the extension writes it for the group.
std::vector<std::uint8_t> Written(AtomicGroup* group) {
  for (const chunkwriter::SubChunkRecord& r : makedata::GameSubChunks(&g_atomicGroupPluginRegistry, group))
    if (r.pluginId == kAtomicGroupVectorsPluginId) return r.data;
  Check(false, "a group read with vectors writes none");
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFF) return 0;
  static Engine* engine = new Engine;
  Check(engine->engine.ok(), "engine did not start");
  const std::size_t before = engine->memory.liveBlocks();
  const std::vector<std::uint8_t> body(data, data + size);
  AtomicGroup* group = Read(body);
  if (group != nullptr) {
    const VectorArray* v = AtomicGroupVectors::get(group);
    Check(v != nullptr && std::size_t(v->count) * 12 == size, "the vectors do not fill the body");
    for (std::int32_t i = 0; i < v->count; ++i)
      Check(std::isfinite(v->vectors[i].x) && std::isfinite(v->vectors[i].y) && std::isfinite(v->vectors[i].z),
            "a vector not finite");
    const std::vector<std::uint8_t> written = Written(group);
    Check(written == body, "the vectors written again differ from the body read");
    AtomicGroup* again = Read(written);
    Check(again != nullptr, "vectors written again do not read");
    const VectorArray* w = AtomicGroupVectors::get(again);
    Check(w != nullptr && w->count == v->count &&
              std::memcmp(w->vectors, v->vectors, sizeof(Vec3) * std::size_t(v->count)) == 0,
          "vectors written again read differently");
    StandardKeyFrame keys[24] = {};
    AtomicGroupVectors::copyInto(v, keys, 24);
    for (std::int32_t i = 1; i < 24 && i < v->count; ++i)
      Check(std::memcmp(&keys[i].t, &v->vectors[i], sizeof(Vec3)) == 0, "a vector not copied into its key");
    AtomicGroup* clone = CloneAtomicGroup(group);
    if (clone != nullptr) {
      const VectorArray* c = AtomicGroupVectors::get(clone);
      Check(c != nullptr && c != v && c->count == v->count, "a clone's vectors");
      DestroyAtomicGroup(clone);
    }
    DestroyAtomicGroup(again);
    DestroyAtomicGroup(group);
  }
  Check(engine->memory.liveBlocks() == before, "engine blocks left behind");
  return 0;
}
