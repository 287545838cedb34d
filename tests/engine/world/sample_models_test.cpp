// The sample models that makedata puts in the pack read as models: textured
// from the sample dictionary's names, lit (prelight or normals), and with
// bounding spheres around every vertex.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/kernel/chunk.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "model_fixture.h"
#include "tools/makedata/sample_models.h"
#include "tools/makedata/training_models.h"

namespace {

using world_test::WorldEngineTest;

// Sends makedata's models through the chunk writer, reads the bytes back with the engine's reader
// and checks the geometry that comes out. Both tests share one path: a model's group is
// serialised, read as an atomic group, visited atomic by atomic through a callback and destroyed
// before the next model. The first test makes its checks inside the callback. The second gathers
// extents through the callback's data pointer and compares them once the visit is over.
TEST_F(WorldEngineTest, SampleModelsReadTexturedAndBounded) {
  // No image is loaded: a name is answered with a texture that has no raster, so a null texture
  // further down means the material came through without one.
  SetTextureReadCallback([](const char* name, const char*) {
    Texture* texture = CreateTexture(nullptr);
    SetTextureName(texture, name);
    return texture;
  });
  for (const makedata::SampleModel& model : makedata::SampleModels()) {
    SCOPED_TRACE(model.path);
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, model.group);
    AtomicGroup* group = world_test::ReadChunkWith(
        w.take(), kChunkAtomicGroup, [](BinaryStream* s, std::uint32_t* l) { return ReadAtomicGroup(s, l); });
    ASSERT_NE(group, nullptr);
    ForEachAtomic(
        group,
        [](Atomic* atomic, void*) {
          const Geometry* g = atomic->geometry;
          EXPECT_GT(g->triangleCount, 0);
          EXPECT_TRUE(g->prelight != nullptr || g->morphTargets[0].normals != nullptr);
          for (std::int32_t m = 0; m < g->materials.count; ++m) EXPECT_NE(g->materials.materials[m]->texture, nullptr);
          const BoundingSphere& s = g->morphTargets[0].sphere;
          for (std::int32_t v = 0; v < g->vertexCount; ++v) {
            const Vec3 d = g->morphTargets[0].positions[v] - s.centre;
            // There is no tolerance here, so a radius rounded even slightly below the distance of
            // the farthest vertex fails.
            EXPECT_LE(std::sqrt(DotVec3(d, d)), s.radius);
          }
          // Small objects in centimetres: from a ball's 3.3 cm up to a chair.
          EXPECT_GT(s.radius, 3.0f);
          EXPECT_LT(s.radius, 100.0f);
          return atomic;
        },
        nullptr);
    DestroyAtomicGroup(group);
  }
}

}  // namespace

namespace {

using world_test::WorldEngineTest;

// The training boxes are cubes whose first morph target spans their half extent on every axis.
TEST_F(WorldEngineTest, TrainingBoxesAreCubesOfTheirHalfExtent) {
  for (const makedata::TrainingBoxModel& box : makedata::TrainingBoxModels()) {
    SCOPED_TRACE(box.model.path);
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, box.model.group);
    AtomicGroup* group = world_test::ReadChunkWith(
        w.take(), kChunkAtomicGroup, [](BinaryStream* s, std::uint32_t* l) { return ReadAtomicGroup(s, l); });
    ASSERT_NE(group, nullptr);
    struct Extent {
      // The limits start inverted so that the first vertex replaces both; a group without vertices
      // would keep 1e9 and -1e9 and fail the comparisons below.
      float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
      int atomics = 0;
    } extent;
    ForEachAtomic(
        group,
        [](Atomic* atomic, void* data) {
          auto* e = static_cast<Extent*>(data);
          ++e->atomics;
          const Geometry* g = atomic->geometry;
          for (std::int32_t v = 0; v < g->vertexCount; ++v) {
            const Vec3 p = g->morphTargets[0].positions[v];
            const float c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
              e->lo[k] = std::min(e->lo[k], c[k]);
              e->hi[k] = std::max(e->hi[k], c[k]);
            }
          }
          return atomic;
        },
        &extent);
    // The extents are merged from raw vertex positions with no frame applied, so they describe one
    // box only if the group has a single atomic.
    EXPECT_EQ(extent.atomics, 1);
    for (int k = 0; k < 3; ++k) {
      // Checking both ends also requires the box to be centred on its origin: a half extent of 20
      // needs -20 to 20, and a cube from 0 to 40 fails.
      EXPECT_FLOAT_EQ(extent.lo[k], -box.halfExtent);
      EXPECT_FLOAT_EQ(extent.hi[k], box.halfExtent);
    }
    DestroyAtomicGroup(group);
  }
}

}  // namespace
