// A model whose extension sub-chunks come from the input (fuzz/support/
// game_model.h), read with the game's extensions attached. What was read is
// written again by the extensions' writers into the same model and read back,
// which must give the same data and the same bytes; then the data is used
// (ids looked up, names matched, quads moved and given materials, vectors
// copied into keys, the group cloned) and destroyed, and no engine block may
// remain.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/material_effects.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "fuzz/support/check.h"
#include "fuzz/support/game_model.h"
#include "fuzz/support/memory_reader.h"
#include "game/scene/extensions/atomic_extra_block.h"
#include "game/scene/extensions/atomic_group_vectors.h"
#include "game/scene/extensions/atomic_owner.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/extensions/geometry_quad_list.h"
#include "game/scene/extensions/material_name.h"
#include "tests/support/game/game_engine.h"
#include "tests/support/test_memory.h"
#include "tools/makedata/game_data_writers.h"

namespace {

using fuzz::Check;

struct Engine {
  test_support::TestMemory memory;
  test_support::StartedGameEngine engine{test_support::TestMemory::table(), kEngineDirectAllocation};
  // The material effects' records come from a free list that keeps its first block once made; made here,
  // it is not counted as left behind by the first input that gives a material effects.
  Engine() {
    if (Material* m = CreateMaterial()) {
      SetMaterialEffects(m, kEffectsEnvMap);
      DestroyMaterial(m);
    }
  }
};

AtomicGroup* Read(const std::vector<std::uint8_t>& bytes) {
  fuzz::MemoryReader r(bytes.data(), bytes.size());
  std::uint32_t length = 0, version = 0;
  if (!FindChunk(&r.stream, kChunkAtomicGroup, &length, &version)) return nullptr;
  return ReadAtomicGroup(&r.stream, &length);
}

std::vector<Atomic*> AtomicsOf(AtomicGroup* group) {
  std::vector<Atomic*> out;
  ForEachAtomic(
      group, [](Atomic* a, void* d) { return static_cast<std::vector<Atomic*>*>(d)->push_back(a), a; }, &out);
  return out;
}

// The parts as the extensions write them from a group read from the model.
fuzz::GameModelParts PartsOf(AtomicGroup* group) {
  fuzz::GameModelParts parts;
  const std::vector<Atomic*> atomics = AtomicsOf(group);
  Check(atomics.size() == 2, "the model's two atomics");
  // the group holds its atomics newest first
  parts[fuzz::kFirstAtomic] = makedata::GameSubChunks(&g_atomicPluginRegistry, atomics[1]);
  parts[fuzz::kSecondAtomic] = makedata::GameSubChunks(&g_atomicPluginRegistry, atomics[0]);
  const Geometry* g = atomics[0]->geometry;
  parts[fuzz::kGeometry] = makedata::GameSubChunks(&g_geometryPluginRegistry, g);
  parts[fuzz::kFirstMaterial] = makedata::GameSubChunks(&g_materialPluginRegistry, g->materials.materials[0]);
  parts[fuzz::kSecondMaterial] = makedata::GameSubChunks(&g_materialPluginRegistry, g->materials.materials[1]);
  parts[fuzz::kGroup] = makedata::GameSubChunks(&g_atomicGroupPluginRegistry, group);
  return parts;
}

void CheckSameData(AtomicGroup* a, AtomicGroup* b) {
  const std::vector<Atomic*> x = AtomicsOf(a), y = AtomicsOf(b);
  for (std::size_t i = 0; i < 2; ++i) {
    Check(AtomicUserId::get(x[i]) == AtomicUserId::get(y[i]), "user id read back differs");
    Check(std::memcmp(AtomicExtraBlock::values(x[i]), AtomicExtraBlock::values(y[i]), 24) == 0,
          "extra block read back differs");
  }
  const Geometry* g = x[0]->geometry;
  const Geometry* h = y[0]->geometry;
  const std::int32_t n = GeometryQuadList::count(g);
  Check(n == GeometryQuadList::count(h), "quad count read back differs");
  Check(n == 0 || std::memcmp(GeometryQuadList::entries(g), GeometryQuadList::entries(h), 4 * std::size_t(n)) == 0,
        "quads read back differ");
  for (int m = 0; m < 2; ++m)
    Check(std::memcmp(MaterialName::get(g->materials.materials[m]), MaterialName::get(h->materials.materials[m]),
                      MaterialName::kBytes) == 0,
          "material name read back differs");
  const VectorArray* v = AtomicGroupVectors::get(a);
  const VectorArray* w = AtomicGroupVectors::get(b);
  Check((v == nullptr) == (w == nullptr), "vectors read back differ");
  if (v != nullptr)
    Check(v->count == w->count && std::memcmp(v->vectors, w->vectors, sizeof(Vec3) * std::size_t(v->count)) == 0,
          "vectors read back differ");
}

void Use(AtomicGroup* group) {
  const std::vector<Atomic*> atomics = AtomicsOf(group);
  FindAtomicById(group, AtomicUserId::get(atomics[1]));
  AtomicOwner::tagGroup(group, kAtomicOwnerPlayer, group);
  Geometry* g = atomics[0]->geometry;
  const char* name = MaterialName::get(g->materials.materials[0]);
  int called = 0;
  ApplyTextureByMaterialName(
      group, name,
      [](Material* m, void* d) {
        ++*static_cast<int*>(d);
        return m;
      },
      &called);
  LockGeometry(g, kGeometryLockAll);
  for (std::int32_t q = 0; q < GeometryQuadList::count(g); ++q) {
    GeometryQuadList::offsetQuadTexCoords(g, q, 0.125f, -0.25f);
    GeometryQuadList::setQuadMaterial(g, q, g->materials.materials[q % 2]);
  }
  UnlockGeometry(g);
  StandardKeyFrame keys[20] = {};
  AtomicGroupVectors::copyInto(AtomicGroupVectors::get(group), keys, 20);
  AtomicGroup* clone = CloneAtomicGroup(group);
  if (clone != nullptr) {
    CheckSameData(group, clone);
    DestroyAtomicGroup(clone);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine* engine = new Engine;
  Check(engine->engine.ok(), "engine did not start");
  const std::size_t before = engine->memory.liveBlocks();
  const fuzz::GameModelParts parts = fuzz::DecodeGameModel(data, size);
  AtomicGroup* group = Read(fuzz::GameModelBytes(parts));
  if (group != nullptr) {
    const fuzz::GameModelParts written = PartsOf(group);
    AtomicGroup* again = Read(fuzz::GameModelBytes(written));
    Check(again != nullptr, "a model written again does not read");
    CheckSameData(group, again);
    const fuzz::GameModelParts twice = PartsOf(again);
    for (int p = 0; p < fuzz::kGameModelParts; ++p) {
      Check(written[p].size() == twice[p].size(), "sub-chunks written again differ");
      for (std::size_t i = 0; i < written[p].size(); ++i)
        Check(written[p][i].pluginId == twice[p][i].pluginId && written[p][i].data == twice[p][i].data,
              "sub-chunks written again differ");
    }
    Use(group);
    DestroyAtomicGroup(again);
    DestroyAtomicGroup(group);
  }
  Check(engine->memory.liveBlocks() == before, "engine blocks left behind");
  return 0;
}
