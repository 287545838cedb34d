// Mesh headers from builders (lists and strips), the mesh extension through
// the engine's writer and reader, and the small rules of geometries and lights.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/mesh.h"
#include "engine/world/mesh_strips.h"
#include "model_fixture.h"
#include "tools/chunkwriter/model_writer.h"

namespace {

using world_test::WorldEngineTest;
using Tri = std::array<std::uint16_t, 3>;

// A triangle up to rotation (its winding kept).
Tri Canonical(Tri t) {
  while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
  // The loop stops once the smallest index leads, so rotations of one triangle become equal while
  // the opposite winding stays different: (2, 0, 1) becomes (0, 1, 2), but (2, 1, 0) becomes (0,
  // 2, 1).
  return t;
}

// Reads a strip back into triangles: every index from the third on closes one with the two before
// it. A multiset keeps repeats, so a triangle drawn twice does not compare equal to one drawn
// once.
std::multiset<Tri> StripTriangles(const Mesh& mesh) {
  std::multiset<Tri> out;
  for (std::uint32_t i = 2; i < mesh.indexCount; ++i) {
    Tri t = {mesh.indices[i - 2], mesh.indices[i - 1], mesh.indices[i]};
    // Triangles with a repeated index only join strips and draw nothing. Skipping them leaves i
    // alone, so they still count towards the parity of the triangles after them.
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
    // In {3, 2, 1, 0} position 2 gives (3, 2, 1) as it stands and position 3 gives (2, 1, 0),
    // swapped to (1, 2, 0), which Canonical turns into (0, 1, 2).
    if (i % 2 == 1) std::swap(t[0], t[1]);  // odd positions are wound the other way
    out.insert(Canonical(t));
  }
  return out;
}

std::multiset<Tri> ListTriangles(const Mesh& mesh) {
  std::multiset<Tri> out;
  for (std::uint32_t i = 0; i + 2 < mesh.indexCount; i += 3) {
    out.insert(Canonical({mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]}));
  }
  return out;
}

TEST_F(WorldEngineTest, StripsAndListsKeepEveryTriangleWithItsWinding) {
  std::mt19937 random(7);
  Material* a = CreateMaterial();
  Material* b = CreateMaterial();
  for (int round = 0; round < 40; ++round) {
    const int n = 1 + round % 13;
    std::multiset<Tri> wanted[2];
    // One seed per round: each pass starts its own generator from it and so adds the same
    // triangles with the same materials in the same order.
    const std::uint32_t seed = random();
    // The list pass must run first, because it alone fills the expected sets that the strip pass
    // is compared with too.
    for (std::uint32_t strips : {0u, 1u}) {
      MeshBuilder* builder = CreateMeshBuilder(2);  // grows beyond its capacity
      ASSERT_NE(builder, nullptr);
      std::mt19937 same(seed);
      for (int i = 0; i < n; ++i) {
        // Nine vertices for up to 13 triangles make shared edges and repeated triangles likely.
        // Draws inside braces are evaluated left to right, so both passes see the same corners.
        Tri t = {static_cast<std::uint16_t>(same() % 9), static_cast<std::uint16_t>(same() % 9),
                 static_cast<std::uint16_t>(same() % 9)};
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) t = {0, 1, 2};
        const bool first = same() % 2;
        AddMeshBuilderTriangle(builder, first ? a : b, t[0], t[1], t[2]);
        if (strips == 0) wanted[first ? 0 : 1].insert(Canonical(t));
      }
      MeshHeader* header = BuildMeshHeader(builder, strips);
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->flags, strips);
      for (std::uint16_t m = 0; m < header->meshCount; ++m) {
        const Mesh& mesh = GetMeshes(header)[m];
        const std::multiset<Tri>& expected = wanted[mesh.material == a ? 0 : 1];
        EXPECT_EQ(strips ? StripTriangles(mesh) : ListTriangles(mesh), expected) << "round " << round;
      }
      DestroyMeshHeader(header);
    }
  }
  DestroyMaterial(a);
  DestroyMaterial(b);
}

// One material's triangles, as added, to the strip of its mesh.
TEST_F(WorldEngineTest, StripsGrowAcrossSharedEdgesFromTheLeastConnectedTriangle) {
  struct Case {
    const char* name;
    std::vector<Tri> triangles;
    std::vector<std::uint16_t> strip;
  };
  const Case cases[] = {
      {"one triangle, as stored", {{5, 6, 7}}, {5, 6, 7}},
      // the second is the head of bucket 1; turned to leave across (2, 1)
      {"two triangles", {{0, 1, 2}, {2, 1, 3}}, {3, 2, 1, 0}},
      // the third grows into the second and stops at the odd count; the
      // first is left alone and joined on with repeats
      {"three in a row", {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}, {0, 1, 2, 2, 4, 4, 4, 2, 3, 1}},
      // all have two neighbours: forward, then backward with a swap and the
      // parity repeat, reversed in front
      {"closed ring of four", {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}}, {2, 3, 2, 0, 1, 0, 4, 3}},
  };
  // The case {0, 1, 2, 2, 4, 4, 4, 2, 3, 1} has (0, 1, 2) at position 2, only repeats up to
  // position 7, then (4, 2, 3) at 8 and (2, 3, 1) at 9, wound back to (3, 2, 1): the three
  // triangles that went in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshBuilder* builder = CreateMeshBuilder(0);
    for (const Tri& t : c.triangles) AddMeshBuilderTriangle(builder, nullptr, t[0], t[1], t[2]);
    MeshHeader* header = BuildMeshHeader(builder, kMeshFlagStrips);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->meshCount, 1);
    const Mesh& mesh = GetMeshes(header)[0];
    EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices, mesh.indices + mesh.indexCount), c.strip);
    EXPECT_EQ(header->totalIndexCount, c.strip.size());
    DestroyMeshHeader(header);
  }
}

// Winding depends on a triangle's position, so a strip moved to an odd position would be turned
// inside out. The repeats between two strips fill up to an even position: after {0, 1, 2} the
// strip {2, 3, 4} begins at 4, and after {0, 1, 2, 3} the strip {7, 8, 9} begins at 6.
TEST(MeshStrips, JoiningKeepsEveryStripAtAnEvenPosition) {
  struct Case {
    const char* name;
    std::vector<Strip> strips;
    Strip joined;
  };
  const Case cases[] = {
      {"odd, on the last index", {{0, 1, 2}, {2, 3, 4}}, {0, 1, 2, 2, 2, 3, 4}},
      {"even, on the last index", {{0, 1, 2, 3}, {3, 5, 6}}, {0, 1, 2, 3, 3, 5, 6}},
      {"odd, on the one before", {{0, 1, 2}, {1, 5, 6}}, {0, 1, 2, 1, 1, 5, 6}},
      {"even, on the one before", {{0, 1, 2, 3}, {2, 5, 6}}, {0, 1, 2, 3, 2, 2, 2, 5, 6}},
      {"odd, nothing shared", {{0, 1, 2}, {7, 8, 9}}, {0, 1, 2, 2, 7, 7, 7, 8, 9}},
      {"even, nothing shared", {{0, 1, 2, 3}, {7, 8, 9}}, {0, 1, 2, 3, 3, 7, 7, 8, 9}},
      {"a shared index first, then list order",
       {{0, 1, 2}, {5, 6, 7}, {2, 3, 4}, {2, 8, 9}},
       {0, 1, 2, 2, 2, 3, 4, 4, 5, 5, 5, 6, 7, 7, 2, 2, 2, 8, 9}},
  };
  // In the last case {2, 3, 4} comes ahead of {5, 6, 7} because it begins with the 2 the first
  // strip ends on. Its own end, 3 and 4, begins no strip left over, so the rest follow in list
  // order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinStrips(c.strips), c.joined);
  }
}

// A grid of 10 x 10 quads, two triangles each: 600 indices as a list.
TEST_F(WorldEngineTest, AGridStripIsShorterThanItsListAndKeepsEveryTriangle) {
  MeshBuilder* builder = CreateMeshBuilder(200);
  std::multiset<Tri> wanted;
  for (std::uint16_t y = 0; y < 10; ++y) {
    for (std::uint16_t x = 0; x < 10; ++x) {
      // A row has 11 vertices, so the quad at x = 0, y = 0 has the corners 0, 1, 11 and 12. Its
      // triangles (0, 1, 11) and (11, 1, 12) run along their shared edge in opposite directions
      // and so have the same winding.
      const auto a = static_cast<std::uint16_t>(y * 11 + x), b = static_cast<std::uint16_t>(a + 1),
                 c = static_cast<std::uint16_t>(a + 11), d = static_cast<std::uint16_t>(a + 12);
      for (const Tri& t : {Tri{a, b, c}, Tri{c, b, d}}) {
        AddMeshBuilderTriangle(builder, nullptr, t[0], t[1], t[2]);
        wanted.insert(Canonical(t));
      }
    }
  }
  MeshHeader* header = BuildMeshHeader(builder, kMeshFlagStrips);
  ASSERT_NE(header, nullptr);
  const Mesh& mesh = GetMeshes(header)[0];
  EXPECT_LT(mesh.indexCount, 600u);
  EXPECT_EQ(StripTriangles(mesh), wanted);
  DestroyMeshHeader(header);
}

TEST_F(WorldEngineTest, OpaqueMeshesComeBeforeTransparentOnes) {
  Material* clear = CreateMaterial();
  clear->color.alpha = 100;
  Material* solid = CreateMaterial();
  for (bool clearFirst : {true, false}) {
    MeshBuilder* builder = CreateMeshBuilder(2);
    AddMeshBuilderTriangle(builder, clearFirst ? clear : solid, 0, 1, 2);
    AddMeshBuilderTriangle(builder, clearFirst ? solid : clear, 2, 1, 3);
    MeshHeader* header = BuildMeshHeader(builder, 0);
    ASSERT_EQ(header->meshCount, 2);
    EXPECT_EQ(GetMeshes(header)[0].material, solid);
    EXPECT_EQ(GetMeshes(header)[1].material, clear);
    DestroyMeshHeader(header);
  }
  DestroyMaterial(clear);
  DestroyMaterial(solid);
}

TEST_F(WorldEngineTest, ListTrianglesAreReorderedInPassesOfDisjointTriangles) {
  std::uint16_t indices[] = {0, 1, 2, 1, 2, 3, 4, 5, 6};
  Mesh mesh{indices, 9, nullptr};
  // The first pass takes (0, 1, 2), puts off (1, 2, 3) because it shares 1 and 2, and takes (4, 5,
  // 6); the second pass takes what was put off. The work is done in the mesh's own index array.
  ReorderMeshTriangles(&mesh);
  EXPECT_EQ(std::vector<std::uint16_t>(indices, indices + 9), (std::vector<std::uint16_t>{0, 1, 2, 4, 5, 6, 1, 2, 3}));
}

TEST_F(WorldEngineTest, EmptyBuilderGivesTheSharedEmptyHeader) {
  MeshBuilder* builder = CreateMeshBuilder(0);
  MeshHeader* header = BuildMeshHeader(builder, 1);
  EXPECT_EQ(header, &g_emptyMeshHeader);
  EXPECT_TRUE(DestroyMeshHeader(header));
  Geometry* g = CreateGeometry(3, 0, 0);
  ASSERT_NE(UnlockGeometry(g), nullptr);
  EXPECT_EQ(g->mesh, &g_emptyMeshHeader);
  DestroyGeometry(g);
}

// Headers of no meshes read past a full turn of the 16-bit serial: none of
// them is taken for the shared empty header, so every one is freed.
TEST_F(WorldEngineTest, HeadersOfNoMeshesAreFreedWhateverTheirSerial) {
  std::uint8_t empty[12] = {};  // triangle lists, no meshes, no indices
  MaterialList list;
  InitMaterialList(&list);
  const std::size_t before = live();
  // 0x10001 headers are one more than there are 16-bit values, so whatever the serial starts at,
  // each value comes up at least once.
  for (int i = 0; i <= 0x10000; ++i) {
    StreamMemory memory{empty, sizeof empty};
    BinaryStream stream;
    InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
    MeshHeader* header = ReadMeshes(&stream, sizeof empty, &list, 3, false);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header, &g_emptyMeshHeader);
    DestroyMeshHeader(header);
  }
  EXPECT_EQ(live(), before);
}

TEST_F(WorldEngineTest, PrimitiveTablesAgree) {
  for (std::int32_t type = 1; type <= 6; ++type) EXPECT_EQ(GetMeshPrimitiveType(GetMeshFlagsForPrimitive(type)), type);
  // Flags of 3 belong to none of the six types, as the loop above shows, and give 0 instead of a
  // type.
  EXPECT_EQ(GetMeshPrimitiveType(3), 0);
}

// The engine writes a geometry's meshes and reads them back into the same header.
TEST_F(WorldEngineTest, MeshExtensionRoundTrip) {
  chunkwriter::GeometryRecord quad;
  quad.triangles = {{0, 1, 2, 0}, {0, 2, 3, 1}, {1, 3, 2, 0}};
  quad.targets = {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, {}}};
  quad.materials = {chunkwriter::MaterialRecord{}, chunkwriter::MaterialRecord{}};
  for (std::uint32_t flags : {0u, 1u}) {
    quad.flags = flags;
    chunkwriter::ChunkWriter w;
    chunkwriter::geometryChunk(w, quad);
    const std::vector<std::uint8_t> bytes = w.take();
    auto read = [](BinaryStream* s, std::uint32_t* l) { return ReadGeometry(s, l); };
    Geometry* g = world_test::ReadChunkWith(bytes, kChunkGeometry, read);
    ASSERT_NE(g, nullptr);

    BinaryStream* out = OpenStream(kStreamMemory, kStreamWrite, nullptr);
    ASSERT_NE(WritePluginData(&g_geometryPluginRegistry, out, g), nullptr);
    StreamMemory written{};
    CloseStream(out, &written);
    // A second geometry of the same bytes takes the written meshes instead of building its own.
    Geometry* copy = world_test::ReadChunkWith(bytes, kChunkGeometry, read);
    ASSERT_NE(copy, nullptr);
    LockGeometry(copy, kGeometryLockTriangles);
    // The reader keeps a copy of the bytes, which is why the engine's block can be freed before
    // the read.
    world_test::ByteReader reader(std::vector<std::uint8_t>(written.start, written.start + written.length));
    EngineFree(written.start);
    ASSERT_NE(ReadPluginData(&g_geometryPluginRegistry, reader.stream(), copy), nullptr);
    ASSERT_NE(copy->mesh, nullptr);
    EXPECT_EQ(copy->mesh->flags, flags);
    ASSERT_EQ(copy->mesh->meshCount, g->mesh->meshCount);
    EXPECT_EQ(copy->mesh->totalIndexCount, g->mesh->totalIndexCount);
    for (std::uint16_t m = 0; m < g->mesh->meshCount; ++m) {
      const Mesh& a = GetMeshes(g->mesh)[m];
      const Mesh& b = GetMeshes(copy->mesh)[m];
      // The two geometries have materials of their own, so the pointers differ; equal places in
      // the two lists show that the link survived.
      EXPECT_EQ(FindMaterialInList(&g->materials, a.material), FindMaterialInList(&copy->materials, b.material));
      EXPECT_EQ(std::vector<std::uint16_t>(a.indices, a.indices + a.indexCount),
                std::vector<std::uint16_t>(b.indices, b.indices + b.indexCount));
    }
    // A mesh whose material is not in the geometry's list cannot be written.
    Material* stranger = CreateMaterial();
    GetMeshes(copy->mesh)[0].material = stranger;
    BinaryStream* refused = OpenStream(kStreamMemory, kStreamWrite, nullptr);
    EXPECT_EQ(WritePluginData(&g_geometryPluginRegistry, refused, copy), nullptr);
    CloseStream(refused, nullptr);
    DestroyMaterial(stranger);
    DestroyGeometry(copy);
    DestroyGeometry(g);
  }
}

TEST_F(WorldEngineTest, GeometryTextureSetsFollowTheFlags) {
  struct Case {
    std::uint32_t flags;
    std::int32_t sets;
    std::uint32_t storedSetBits;
  };
  // The count in bits 16 to 23 goes before the two flags: in the last case it says 1 and wins over
  // the flag for two sets. Without a count the flags decide, and three sets are stored under the
  // flag for two.
  const Case cases[] = {
      {0, 0, 0},
      {kGeometryTexCoords1, 1, kGeometryTexCoords1},
      {kGeometryTexCoords2, 2, kGeometryTexCoords2},
      {3u << 16, 3, kGeometryTexCoords2},
      {(1u << 16) | kGeometryTexCoords2, 1, kGeometryTexCoords1},
  };
  for (const Case& c : cases) {
    Geometry* g = CreateGeometry(4, 2, c.flags);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->texCoordSetCount, c.sets);
    // The mask takes in the count bits as well, so the check also shows that the count is not kept
    // in the flags.
    EXPECT_EQ(g->flags & (kGeometryTexCoords1 | kGeometryTexCoords2 | 0xFF0000u), c.storedSetBits);
    for (std::int32_t s = 0; s < c.sets; ++s) EXPECT_NE(g->texCoords[s], nullptr);
    DestroyGeometry(g);
  }
  EXPECT_EQ(CreateGeometry(4, 2, 9u << 16), nullptr);
  test_support::ClearError();
  EXPECT_EQ(CreateGeometry(65536, 0, 0), nullptr);
  EXPECT_EQ(test_support::ErrorCode(), ErrGeometryVertexCount);
}

TEST_F(WorldEngineTest, TriangleWordsUnpackToVerticesAndMaterial) {
  chunkwriter::ChunkWriter w;
  w.chunk(kChunkGeometry, [](chunkwriter::ChunkWriter& c) {
    c.structChunk([](chunkwriter::ChunkWriter& s) {
      s.u32(0).i32(1).i32(4).i32(1).f32(1).f32(1).f32(1);
      // Each word holds two 16-bit numbers, high half first: 1 and 2 are the first two corners, 3
      // is the third and 4 the material.
      s.u32(0x00010002).u32(0x00030004);
      s.f32(0).f32(0).f32(0).f32(1).u32(0).u32(0);
    });
    chunkwriter::MaterialRecord m;
    std::vector<chunkwriter::MaterialRecord> five(5, m);
    chunkwriter::materialListChunk(c, five);
    c.emptyExtension();
  });
  Geometry* g = world_test::ReadChunkWith(w.take(), kChunkGeometry,
                                          [](BinaryStream* s, std::uint32_t* l) { return ReadGeometry(s, l); });
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->triangles[0].vertex[0], 1);
  EXPECT_EQ(g->triangles[0].vertex[1], 2);
  EXPECT_EQ(g->triangles[0].vertex[2], 3);
  EXPECT_EQ(g->triangles[0].material, 4);
  // Positions the file leaves out are zero, not whatever the memory held.
  EXPECT_EQ(g->morphTargets[0].positions[3].x, 0.0f);
  DestroyGeometry(g);
}

TEST_F(WorldEngineTest, ReferencesOfGeometriesAndMaterials) {
  Geometry* g = CreateGeometry(3, 1, 0);
  Material* m = CreateMaterial();
  ASSERT_NE(SetTriangleMaterial(g, &g->triangles[0], m), nullptr);
  EXPECT_EQ(g->triangles[0].material, 0);
  EXPECT_EQ(m->refCount, 2);
  AddRefGeometry(g);
  DestroyGeometry(g);
  EXPECT_EQ(g->refCount, 1);  // a count of 2 keeps the geometry
  DestroyGeometry(g);
  EXPECT_EQ(m->refCount, 1);  // the list's reference went with it
  // The 21st entry grows a list of 20 to 40.
  MaterialList list;
  InitMaterialList(&list);
  for (int i = 0; i < 21; ++i) AppendMaterialToList(&list, m);
  EXPECT_EQ(list.capacity, 40);
  // The same material sits in all 21 places; 20 is the last of them, so the search prefers the
  // newest entry.
  EXPECT_EQ(FindMaterialInList(&list, m), 20);
  DestroyMaterialList(&list);
  EXPECT_EQ(m->refCount, 1);
  DestroyMaterial(m);
}

TEST_F(WorldEngineTest, LightConeAnglesAreRadiansUpToPi) {
  Light* light = CreateLight(kLightSpot);
  ASSERT_NE(light, nullptr);
  EXPECT_FLOAT_EQ(GetLightConeAngle(light), std::numbers::pi_v<float>);
  struct Case {
    float angle;
    bool accepted;
  };
  // Both ends of the range are accepted; NaN fails every ordered comparison and has to be refused
  // as well.
  const Case cases[] = {{0.5f, true},    {0.0f, true}, {std::numbers::pi_v<float>, true}, {-0.1f, false}, {4.0f, false},
                        {181.0f, false}, {NAN, false}};
  for (const Case& c : cases) {
    SetLightConeAngle(light, 1.0f);
    const float before = light->cone;
    ClearEngineError();
    Light* result = SetLightConeAngle(light, c.angle);
    EXPECT_EQ(result != nullptr, c.accepted) << c.angle;
    EXPECT_EQ(GetEngineErrorSlot()->code, ErrNone) << "a refused angle records nothing: " << c.angle;
    if (c.accepted) {
      // The cone is kept as the negated cosine, which rises with the angle: -1 at 0, 0 at half of
      // pi and 1 at pi.
      EXPECT_FLOAT_EQ(light->cone, -std::cos(c.angle));
      // Going back through the arc cosine loses digits near 0 and pi, hence the wide tolerance.
      EXPECT_NEAR(GetLightConeAngle(light), c.angle, 1e-3f);
    } else {
      EXPECT_EQ(light->cone, before);
    }
  }
  const LightColor grey{0.5f, 0.5f, 0.5f, 1}, tinted{0.5f, 0.5f, 0.6f, 1};
  EXPECT_EQ(SetLightColor(light, &grey)->header.privateFlags, kLightGrey);
  // The same light was grey a line earlier, so the flag must be cleared here and not only set.
  EXPECT_EQ(SetLightColor(light, &tinted)->header.privateFlags, 0);
  DestroyLight(light);
}

}  // namespace
