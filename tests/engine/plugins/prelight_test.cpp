/*
 * Builds a three-node pipeline for each table row, runs it once and compares the colours of the
 * camera vertices that come out with those the row expects. Data passes from the source's clusters
 * through the pre-light node to the sink, which copies the camera vertices out before it destroys
 * the packet. The colour checks work on that copy, after the pipeline has been destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/pipeline/imm_vertex.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/plugins/prelight.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_nodes.h"

namespace {

using test_support::TestNodeDef;

constexpr auto DW = kClusterDontWant;
constexpr auto REQ = kClusterRequired;
constexpr auto V = kClusterMadeValid;

struct Case {
  const char* name;
  std::uint32_t clipAnd;
  std::vector<std::uint8_t> steps;  // empty: no steps cluster
  // Number of leading entries of steps that count; it may be smaller than the array and is not
  // read when steps is empty.
  std::uint32_t stepsUsed;
  std::vector<int> coloured;  // vertices that must receive their colours
};

class PreLightTest : public test_support::EngineFixture {};

// A source node fills a packet with six pre-lit vertices (vertex i coloured
// alpha 128, red 255, green 64, blue 32 + i) and camera vertices marked -1;
// the pre-light node runs; a sink reads the camera colours.
TEST_F(PreLightTest, CopiesPrelitColoursOfTheSelectedVerticesOfAVisibleMesh) {
  // Each step advances the vertex index: 2, 3 selects vertex 2 and then 2 + 3 = 5, and the third
  // step lies beyond stepsUsed. With 4, 200 the second index would be 204, past the six vertices,
  // so only vertex 4 is coloured.
  const Case cases[] = {
      {"every vertex", 0, {}, 0, {0, 1, 2, 3, 4, 5}},
      {"outside one clip plane: unchanged, still passed on", kClipNear, {}, 0, {}},
      {"steps 2, 3, 1 with two selected", 0, {2, 3, 1}, 2, {2, 5}},
      {"steps walking past the mesh stop at its end", 0, {4, 200, 1}, 3, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr std::uint32_t n = 6;
    std::array<Imm3DVertex, n> objects{};
    for (std::uint32_t i = 0; i < n; ++i) objects[i].colour = 0x80FF4020u + i;
    MeshState mesh{};
    mesh.vertexCount = n;
    mesh.clipAnd = c.clipAnd;
    std::vector<CameraVertex> seen;
    int sinkVisits = 0;

    // A cluster's position in this list is the index the body passes to LockCluster, so the two
    // must change together.
    TestNodeDef source("Source",
                       {{&kMeshStateCluster, DW},
                        {&kObjSpace3DVerticesCluster, DW},
                        {&kCamSpace3DVerticesCluster, DW},
                        {&kVStepsCluster, DW}},
                       {{"o", {V, V, V, V}}});
    TestNodeDef sink("Sink", {{&kCamSpace3DVerticesCluster, REQ}}, {});
    source.onBody = [&](PipelineNode* node, PipelineParams* params, Packet* packet) {
      SetClusterExternalData(LockCluster(packet, 0, node), &mesh, sizeof mesh, 1);
      SetClusterExternalData(LockCluster(packet, 1, node), objects.data(), sizeof(Imm3DVertex), n);
      Cluster* cam = LockCluster(packet, 2, node);
      InitializeCluster(cam, n, sizeof(CameraVertex));
      for (std::uint32_t i = 0; i < n; ++i) {
        auto& v = static_cast<CameraVertex*>(cam->data)[i];
        // Colour channels taken from the mesh lie in 0 to 255, so a remaining -1 proves that the
        // vertex was not written.
        v.r = v.g = v.b = v.a = -1;
      }
      cam->used = n;
      if (!c.steps.empty()) {
        Cluster* steps = LockCluster(packet, 3, node);
        InitializeCluster(steps, static_cast<std::uint32_t>(c.steps.size()), 1);
        for (std::size_t i = 0; i < c.steps.size(); ++i) static_cast<std::uint8_t*>(steps->data)[i] = c.steps[i];
        steps->used = c.stepsUsed;
      }
      return PassPacketOn(node, params, 0);
    };
    sink.onBody = [&](PipelineNode* node, PipelineParams*, Packet* packet) {
      ++sinkVisits;
      Cluster* cam = LockCluster(packet, 0, node);
      // If no camera data arrives, seen stays empty and the size assertion stops the test before
      // the vertices are indexed.
      if (cam && cam->data)
        seen.assign(static_cast<CameraVertex*>(cam->data), static_cast<CameraVertex*>(cam->data) + n);
      DestroyPacket(packet);
      return 1;
    };

    Pipeline* p = CreatePipeline();
    ASSERT_NE(LockPipeline(p), nullptr);
    std::int32_t first = -1;
    ASSERT_NE(AddPipelineFragment(p, &first, source.get(), GetPreLightNodeDefinition(), sink.get(), nullptr), nullptr);
    ASSERT_EQ(UnlockPipeline(p), p);
    EXPECT_EQ(ExecutePipeline(p, nullptr, 0), p);
    DestroyPipeline(p);

    EXPECT_EQ(sinkVisits, 1);
    ASSERT_EQ(seen.size(), n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const bool coloured = std::find(c.coloured.begin(), c.coloured.end(), int(i)) != c.coloured.end();
      const std::array<float, 4> want =
          coloured ? std::array<float, 4>{255, 64, float(32 + i), 128} : std::array<float, 4>{-1, -1, -1, -1};
      EXPECT_EQ((std::array<float, 4>{seen[i].r, seen[i].g, seen[i].b, seen[i].a}), want) << "vertex " << i;
    }
  }
}

}  // namespace
