// Instance data made from mesh headers: the device records and index buffers
// of the Direct3D 8 pipelines, the triangle lists of the generic ones, and
// the compaction of a sparse mesh's vertices.
#include "engine/world/d3d8_world.h"
#include "engine/world/generic_world.h"
#include "engine/world/mesh.h"
#include "tests/engine/world/world_render_fixture.h"

namespace {

// Feeds small hand-built mesh headers to the instancing code and compares vertex ranges and index
// lists with values worked out by hand. HeaderBlock supplies the input of the two table-driven
// tests, while IndexBufferOf and VertexXs read results back by locking the device buffers. The
// last test starts from a whole geometry and atomic instead, so it also covers an edit between
// LockGeometry and UnlockGeometry and the reuse of existing instance data.
constexpr std::uint32_t kUnindexed = 0x100;
constexpr std::uint32_t kStrips = 1;

// A mesh header of up to three meshes over caller-held indices.
struct HeaderBlock {
  // The engine is given only this member's address, and nothing set in it points to the meshes, so
  // the mesh array has to stay directly behind it.
  MeshHeader header{};
  Mesh meshes[3]{};
  // The meshes point into these lists, so a block must live as long as its header is used; a
  // copied block would still point into the lists of its source.
  std::vector<std::vector<std::uint16_t>> indices;

  HeaderBlock(std::uint32_t flags, std::vector<std::vector<std::uint16_t>> lists,
              std::vector<std::uint32_t> unindexedCounts = {})
      : indices(std::move(lists)) {
    header.flags = flags;
    header.serial = 7;
    // For unindexed meshes the count comes from unindexedCounts and the index pointers stay null.
    // Either way it must not exceed three, the size of the mesh array.
    const std::size_t n = (flags & kUnindexed) ? unindexedCounts.size() : indices.size();
    header.meshCount = std::uint16_t(n);
    for (std::size_t m = 0; m < n; ++m) {
      if (flags & kUnindexed) {
        meshes[m].indexCount = unindexedCounts[m];
      } else {
        meshes[m].indices = indices[m].data();
        meshes[m].indexCount = std::uint32_t(indices[m].size());
      }
      header.totalIndexCount += meshes[m].indexCount;
    }
  }
};

std::vector<std::uint16_t> IndexBufferOf(const InstancedMesh& im) {
  BYTE* p = nullptr;
  // A lock size of 0 takes in the whole buffer. A missing buffer or a failed lock gives an empty
  // list, which cannot equal the non-empty lists it is compared with.
  if (im.indexBuffer == nullptr || FAILED(im.indexBuffer->Lock(0, 0, &p, 0))) return {};
  std::vector<std::uint16_t> out(std::size_t(im.indexCount));
  std::memcpy(out.data(), p, out.size() * 2);
  im.indexBuffer->Unlock();
  return out;
}

TEST_F(WorldRenderTest, InstanceDataNumbersUnindexedMeshesInTurnAndRebasesAndSortsIndexedOnes) {
  // Unindexed meshes start where the one before ended, so counts 3, 6 and 9 start at 0, 3 and 9.
  // Indexed ones start at their smallest index and span up to their largest: 10 to 14 gives first
  // vertex 10 and count 5.
  struct Expect {
    std::uint32_t firstVertex;
    std::int32_t vertexCount;
    std::vector<std::uint16_t> indices;  // empty: no index buffer
  };
  struct Case {
    const char* name;
    HeaderBlock block;
    std::vector<Expect> meshes;
  };
  // In the sorted case the base is 10, so 15 12 17 10 11 13 becomes (5, 2, 7) and (0, 1, 3). The
  // second triangle then moves to the front, while the order of the corners within each triangle,
  // and with it the winding, is kept.
  const Case cases[] = {
      {"unindexed 3, 6 and 9", HeaderBlock(kUnindexed, {}, {3, 6, 9}), {{0, 3, {}}, {3, 6, {}}, {9, 9, {}}}},
      // The first triangle holds the smallest index: the order stays.
      {"first triangle at the base", HeaderBlock(0, {{10, 11, 12, 14, 13, 12}}), {{10, 5, {0, 1, 2, 4, 3, 2}}}},
      // Rebased to (5, 2, 7) first: the triangles are sorted.
      {"sorted", HeaderBlock(0, {{15, 12, 17, 10, 11, 13}}), {{10, 8, {0, 1, 3, 5, 2, 7}}}},
      {"strips rebased, not sorted", HeaderBlock(kStrips, {{4, 6, 5, 7}}), {{4, 4, {0, 2, 1, 3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* slot = nullptr;
    int owner = 0;
    InstanceHeader* data = CreateInstanceData(&owner, &owner, &slot, const_cast<MeshHeader*>(&c.block.header), nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->serial, 7);
    ASSERT_EQ(data->meshCount, c.meshes.size());
    const InstancedMesh* meshes = GetInstancedMeshes(data);
    for (std::size_t m = 0; m < c.meshes.size(); ++m) {
      EXPECT_EQ(meshes[m].firstVertex, c.meshes[m].firstVertex) << m;
      EXPECT_EQ(meshes[m].vertexCount, c.meshes[m].vertexCount) << m;
      EXPECT_EQ(meshes[m].indexBuffer == nullptr, c.meshes[m].indices.empty()) << m;
      if (!c.meshes[m].indices.empty()) {
        EXPECT_EQ(IndexBufferOf(meshes[m]), c.meshes[m].indices) << m;
      }
    }
    // Creation left the entry in the slot. Freeing it has to null the slot as well, or the owner
    // would be left with a dangling pointer.
    FreeResourceEntry(static_cast<ResourceEntry*>(slot));
    EXPECT_EQ(slot, nullptr);
  }
}

TEST_F(WorldRenderTest, GenericInstanceDataTurnsStripsIntoListsAndDropsDegenerateTriangles) {
  struct Case {
    const char* name;
    HeaderBlock block;
    std::vector<std::uint32_t> firstVertex;  // per mesh
    std::vector<std::vector<std::uint16_t>> triangles;
  };
  // Strip triangle i uses vertices i, i+1 and i+2, with the first two swapped when i is odd to
  // keep the facing. So 5 6 7 8, rebased to 0 1 2 3, gives (0, 1, 2) and (2, 1, 3). The strip 0 1
  // 1 2 gives two triangles that repeat vertex 1, and both are dropped.
  const Case cases[] = {
      {"strip 0 1 1 2: both degenerate", HeaderBlock(kStrips, {{0, 1, 1, 2}}), {0}, {{}}},
      {"strip with alternating winding, rebased", HeaderBlock(kStrips, {{5, 6, 7, 8}}), {5}, {{0, 1, 2, 2, 1, 3}}},
      {"lists copied rebased", HeaderBlock(0, {{4, 5, 6}, {1, 2, 3}}), {4, 1}, {{0, 1, 2}, {0, 1, 2}}},
      {"unindexed 3, 6 and 9 lists",
       HeaderBlock(kUnindexed, {}, {3, 6, 9}),
       {0, 3, 9},
       {{0, 1, 2}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 6, 7, 8}}},
      {"unindexed strip", HeaderBlock(kUnindexed | kStrips, {}, {5}), {0}, {{0, 1, 2, 2, 1, 3, 2, 3, 4}}},
      // Claims past the vertices there are draw nothing.
      {"unindexed past the end",
       HeaderBlock(kUnindexed, {}, {12, 12}),
       {0, 0},
       {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}}},
  };
  // Enough for the first mesh of 12 in the last case but not for the second, which would need
  // vertices 12 to 23 and so comes out empty.
  constexpr std::uint32_t kVertices = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Storage in 64-bit words keeps the header and records aligned, and the extra word covers the
    // remainder the division drops: 20 bytes get 3 words.
    std::vector<std::uint64_t> block(GetGenericInstanceSize(&c.block.header, kVertices) / 8 + 1);
    auto* data = reinterpret_cast<GenericInstanceHeader*>(block.data());
    BuildGenericMeshRecords(data, &c.block.header, kVertices);
    const GenericMeshRecord* records = GetGenericMeshRecords(data);
    // The vertices begin right behind the last record, and each record's vertex pointer is
    // measured from there.
    const auto* vertices = reinterpret_cast<const Imm3DVertex*>(records + c.block.header.meshCount);
    for (std::size_t m = 0; m < c.triangles.size(); ++m) {
      const GenericMeshRecord& r = records[m];
      EXPECT_EQ(std::vector<std::uint16_t>(r.indices, r.indices + r.indexCount), c.triangles[m]) << m;
      // A mesh that draws nothing has no meaningful start, so its expected first vertex in the
      // table is not compared.
      if (r.indexCount > 0) {
        EXPECT_EQ(r.vertices - vertices, std::ptrdiff_t(c.firstVertex[m])) << m;
      }
      EXPECT_EQ(r.stride, 36u);
    }
  }
}

std::vector<float> VertexXs(const InstancedMesh& im) {
  BYTE* p = nullptr;
  std::vector<float> out;
  // The mesh's vertices start baseIndex vertices into the buffer, so the offset in bytes is that
  // number times the stride.
  if (FAILED(im.vertexBuffer->Lock(im.baseIndex * UINT(im.stride), UINT(im.stride * im.vertexCount), &p, 0)))
    return out;
  for (std::int32_t v = 0; v < im.vertexCount; ++v) out.push_back(reinterpret_cast<const float*>(p + v * im.stride)[0]);
  im.vertexBuffer->Unlock();
  return out;
}

// One triangle over vertices 0, 20 and 39 of 40: the device gets the three
// it uses, and a later edit of one of them reaches the compacted buffer.
TEST_F(WorldRenderTest, ASparseMeshGetsOnlyTheVerticesItUsesAndKeepsThemOnAnEdit) {
  Material* material = CreateMaterial();
  Frame* frame = CreateFrame();
  for (bool compact : {true, false}) {
    SCOPED_TRACE(compact ? "compacted" : "in place");
    Geometry* g = CreateGeometry(40, 1, 0);
    ASSERT_NE(g, nullptr);
    for (int v = 0; v < 40; ++v) g->morphTargets[0].positions[v] = Vec3{float(v), 0, 0};
    g->triangles[0] = GeometryTriangle{{20, 0, 39}, 0};
    SetTriangleMaterial(g, &g->triangles[0], material);
    ASSERT_NE(BuildGeometryMeshes(g), nullptr);
    Atomic* atomic = CreateAtomic();
    SetAtomicGeometry(atomic, g, 0);
    SetAtomicFrame(atomic, frame);
    const AllInOneCallbacks callbacks{compact ? InstanceAtomicMesh : InstanceAtomicMeshInPlace, ReinstanceAtomic,
                                      nullptr, nullptr};
    InstanceHeader* data = GetAtomicInstanceData(atomic, &callbacks);
    ASSERT_NE(data, nullptr);
    const InstancedMesh& im = GetInstancedMeshes(data)[0];
    if (compact) {
      EXPECT_EQ(im.remapped, 1);
      // Vertices are renumbered in the order the triangle uses them: 20 becomes 0, 0 becomes 1 and
      // 39 becomes 2. Numbering them in source order would give the indices 1, 0, 2 instead.
      EXPECT_EQ(IndexBufferOf(im), (std::vector<std::uint16_t>{0, 1, 2}));
      EXPECT_EQ(VertexXs(im), (std::vector<float>{20, 0, 39}));
    } else {
      EXPECT_EQ(im.remapped, 0);
      EXPECT_EQ(im.vertexCount, 40);
    }
    LockGeometry(g, 0x02);
    g->morphTargets[0].positions[39].x = 99;
    UnlockGeometry(g);
    // The same pointer must come back, which means the data was refreshed in place and the
    // reference im is still good to read.
    ASSERT_EQ(GetAtomicInstanceData(atomic, &callbacks), data);
    const std::vector<float> xs = VertexXs(im);
    ASSERT_FALSE(xs.empty());
    // Vertex 39 is last in both layouts, at position 2 when compacted and 39 in place. A refresh
    // that took source vertex 2 for the compacted position 2 would give 2 here, not 99.
    EXPECT_EQ(xs.back(), 99) << "the edited vertex, by its source number";
    // Both rounds share the frame, so it is detached before the atomic goes and destroyed only
    // after the loop.
    SetAtomicFrame(atomic, nullptr);
    DestroyAtomic(atomic);
    DestroyGeometry(g);
  }
  DestroyFrame(frame);
  DestroyMaterial(material);
}

}  // namespace
