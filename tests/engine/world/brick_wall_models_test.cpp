// The brick wall's sample models read as unlit, prelit models (the game tints
// them through their material colour), and a brick's collision box is the
// brick itself, so that what the ball meets is what the trainee sees.
#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/kernel/chunk.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "model_fixture.h"
#include "tools/makedata/brick_wall_models.h"

namespace {

using world_test::WorldEngineTest;

struct Extent {
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  bool prelit = true;
  std::uint32_t atomicFlags = 0;
};

TEST_F(WorldEngineTest, BrickWallModelsArePrelitAndTheCollisionBoxIsTheBrick) {
  std::map<std::string, Extent> extents;
  for (const makedata::SampleModel& model : makedata::BrickWallModels()) {
    SCOPED_TRACE(model.path);
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, model.group);
    AtomicGroup* group = world_test::ReadChunkWith(
        w.take(), kChunkAtomicGroup, [](BinaryStream* s, std::uint32_t* l) { return ReadAtomicGroup(s, l); });
    ASSERT_NE(group, nullptr);
    Extent& e = extents[model.path];
    ForEachAtomic(
        group,
        [](Atomic* atomic, void* data) {
          auto* e = static_cast<Extent*>(data);
          const Geometry* g = atomic->geometry;
          e->prelit = e->prelit && g->prelight != nullptr;
          e->atomicFlags |= atomic->header.flags;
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
        &e);
    EXPECT_TRUE(e.prelit);
    DestroyAtomicGroup(group);
  }
  ASSERT_EQ(extents.size(), 8u);
  const Extent& body = extents["accessor\\arka_ba.dff"];
  const Extent& box = extents["accessor\\arka_col.dff"];
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(box.lo[k], body.lo[k]);
    EXPECT_FLOAT_EQ(box.hi[k], body.hi[k]);
  }
  // authored z up: the width along the model's y, the height along its z
  EXPECT_FLOAT_EQ(body.hi[1] - body.lo[1], makedata::kBrickWidth);
  EXPECT_FLOAT_EQ(body.hi[2] - body.lo[2], makedata::kBrickHeight);
  EXPECT_EQ(box.atomicFlags & 4u, 0u) << "the collision box is never drawn";
  EXPECT_NE(box.atomicFlags & 1u, 0u);
  // the glow shells enclose the bodies
  for (const char* glow : {"accessor\\arka_bl.dff", "accessor\\arka_shl.dff", "accessor\\arka_re.dff"})
    for (int k = 0; k < 3; ++k) EXPECT_GT(extents[glow].hi[k], body.hi[k]) << glow;
}

}  // namespace
