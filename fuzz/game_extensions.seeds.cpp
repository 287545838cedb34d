// Seeds of game_extensions: the model carrying every extension's data as the
// extensions write it, with a part of it at a time, and the sample files'
// names and ids.
#include <cstdint>
#include <vector>

#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "fuzz/support/game_model.h"
#include "fuzz/support/seeds.h"
#include "game/scene/extensions/atomic_extra_block.h"
#include "game/scene/extensions/atomic_group_vectors.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/extensions/geometry_quad_list.h"
#include "game/scene/extensions/material_name.h"
#include "tests/support/game/game_engine.h"
#include "tools/makedata/game_data_writers.h"

// Builds real objects, lets the registered extensions write their sub-chunks, and stores those as
// encoded model parts. If the engine does not start, no seeds are added.
void fuzz::WriteSeeds(Seeds& seeds) {
  test_support::StartedGameEngine engine;
  if (!engine.ok()) return;

  Atomic* atomic = CreateAtomic();
  AtomicUserId::set(atomic, 0x10020);
  float* extra = AtomicExtraBlock::values(atomic);
  for (int i = 0; i < AtomicExtraBlock::kValues; ++i) extra[i] = 0.25f * float(i + 1);
  Geometry* geometry = CreateGeometry(6, 4, kGeometryTexCoords1);
  GeometryQuadList::create(geometry, 2);
  // The two entries use each number from 0 to 3 once, staying below the 4 passed to
  // CreateGeometry.
  GeometryQuadList::entries(geometry)[0] = {0, 1};
  GeometryQuadList::entries(geometry)[1] = {2, 3};
  AtomicGroup* group = CreateAtomicGroup();
  VectorArray* vectors = AtomicGroupVectors::create(3);
  vectors->vectors[1] = {0, 10, 0};
  vectors->vectors[2] = {5, 0, -2.5f};
  // From here the vectors go with the group; they are not freed separately below.
  AtomicGroupVectors::set(group, vectors);

  GameModelParts all;
  all[kFirstAtomic] = makedata::GameSubChunks(&g_atomicPluginRegistry, atomic);
  // The second atomic and both materials need no object: their sub-chunks are made directly from
  // an id or a name.
  all[kSecondAtomic] = makedata::AtomicUserIdSubChunks(20);
  all[kGeometry] = makedata::GameSubChunks(&g_geometryPluginRegistry, geometry);
  all[kFirstMaterial] = makedata::MaterialNameSubChunks("skin");
  all[kSecondMaterial] = makedata::MaterialNameSubChunks("Top");
  all[kGroup] = makedata::GameSubChunks(&g_atomicGroupPluginRegistry, group);
  seeds.add("every_extension", EncodeGameModel(all));
  // The names must stay in the order of the part constants, one for each part; a missing one would
  // be a null pointer in the concatenation below.
  const char* names[kGameModelParts] = {"atomic", "second_atomic", "quads", "name", "second_name", "vectors"};
  for (int p = 0; p < kGameModelParts; ++p) {
    GameModelParts one;
    one[p] = all[p];
    seeds.add(std::string("only_") + names[p], EncodeGameModel(one));
  }
  seeds.add("none", EncodeGameModel(GameModelParts{}));

  // The three objects were never attached to each other, so each is destroyed by its own call,
  // while the engine is still running.
  DestroyAtomicGroup(group);
  DestroyGeometry(geometry);
  DestroyAtomic(atomic);
}
