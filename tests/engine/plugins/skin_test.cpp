/*
 * Checks skinning from raw weights to blended vertices. The fixture's helpers record what they
 * create so that TearDown can destroy it, while skins handed to a geometry are left off those
 * lists. The stream tests save a skin to memory, patch single words and read it back, expecting a
 * bad block to leave the geometry without a skin. The blend tests build a palette from a skin and
 * a hierarchy, then compare one vertex with numbers worked out by hand. The cache test counts
 * palette builds, so its order of calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/skin.h"
#include "engine/plugins/skin_internal.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/world_plugin.h"
#include "tests/support/engine_fixture.h"

namespace {

class SkinTest : public test_support::EngineFixture {
 protected:
  // A failed ASSERT leaves this function at once, so no later plugin is attached after an earlier
  // one has failed.
  void attachPlugins() override {
    ASSERT_TRUE(AttachWorldPlugin());
    ASSERT_TRUE(AttachAnimationPlugin());
    ASSERT_TRUE(AttachSkinPlugin());
  }
  // The base class goes last, so that the recorded objects are destroyed while the fixture is
  // still up.
  void TearDown() override {
    for (Geometry* g : geometries_) DestroyGeometry(g);
    for (SkinData* s : skins_) DestroySkin(s);
    for (AnimHierarchy* h : hierarchies_) DestroyHierarchy(h);
    EngineFixture::TearDown();
  }
  // EXPECT is used here because gtest's ASSERT macros need a function that returns void.
  Geometry* geometry(std::int32_t vertices, std::uint32_t flags = 0) {
    Geometry* g = CreateGeometry(vertices, 0, flags);
    EXPECT_NE(g, nullptr);
    geometries_.push_back(g);
    return g;
  }
  // Bones: 0 moves by (10, 0, 0); 1 turns 90 degrees about z and moves by
  // (0, 5, 0); 2 doubles; 3 moves by (0, 0, -4).
  AnimHierarchy* fourBones(std::int32_t nodes = 4) {
    AnimHierarchy* h = CreateHierarchy(nodes, nullptr, nullptr, 0, sizeof(StandardKeyFrame));
    hierarchies_.push_back(h);
    // Every node starts as identity, so nodes past the fourth, as in the 300-node hierarchy, leave
    // a vertex where it is.
    for (std::int32_t i = 0; i < nodes; ++i) SetMatrixIdentity(&h->matrices[i]);
    // Smaller hierarchies keep only their leading bones.
    if (nodes > 0) h->matrices[0].pos = {10, 0, 0};
    if (nodes > 1) {
      h->matrices[1].right = {0, 1, 0};
      h->matrices[1].up = {-1, 0, 0};
      h->matrices[1].pos = {0, 5, 0};
    }
    if (nodes > 2) {
      h->matrices[2].right = {2, 0, 0};
      h->matrices[2].up = {0, 2, 0};
      h->matrices[2].at = {0, 0, 2};
    }
    if (nodes > 3) h->matrices[3].pos = {0, 0, -4};
    // The fields above were edited by hand, so an identity mark left in the flags would describe a
    // matrix that is no longer one.
    for (std::int32_t i = 0; i < nodes; ++i) h->matrices[i].flags = 0;
    return h;
  }
  // Both w and b must hold four entries per vertex. The inverse matrices are identity, so a vertex
  // moves by its bones' matrices alone until a test edits them. The skin is not attached to a
  // geometry, and tests that blend with several weights set maxWeightCount themselves.
  SkinData* skin(std::int32_t vertices, std::uint32_t bones, const std::vector<float>& w,
                 const std::vector<std::uint8_t>& b) {
    std::vector<Matrix> identity(bones);
    for (Matrix& m : identity) SetMatrixIdentity(&m);
    SkinData* s = CreateSkin(vertices, bones, w.data(), b.data(), identity.data());
    EXPECT_NE(s, nullptr);
    skins_.push_back(s);
    return s;
  }
  std::vector<Geometry*> geometries_;
  std::vector<SkinData*> skins_;
  std::vector<AnimHierarchy*> hierarchies_;
};

TEST_F(SkinTest, PreparationClampsWholeWeightsDropsNegligibleOnesAndFindsTheSingleBone) {
  struct Case {
    std::vector<float> weights;  // one vertex or more, four each
    std::vector<std::uint8_t> bones;
    std::vector<float> prepared;
    std::int32_t largest;
    std::int32_t single;
  };
  // Row 1 stays a single-bone skin on bone 7 although its second slots name bones 2 and 3, because
  // those weights of 0.0005 are dropped. Row 2 has whole weights too, but on bones 7 and 6, so
  // there is no single bone and the result is -1. The last row drops the negative weight and
  // leaves the others at a sum of 1.7, so preparation does not rescale.
  const Case cases[] = {
      {{0.9995f, 0.0005f, 0, 0, 0.9995f, 0.0005f, 0, 0}, {7, 2, 0, 0, 7, 3, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0}, 1, 7},
      {{1, 0, 0, 0, 1, 0, 0, 0}, {7, 0, 0, 0, 6, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0}, 1, -1},
      {{0.5f, 0.5f, 0.0004f, 0.0002f}, {0, 1, 2, 3}, {0.5f, 0.5f, 0, 0}, 2, -1},
      {{0.5f, 0.3f, 0.2f, 0.0002f}, {0, 1, 2, 3}, {0.5f, 0.3f, 0.2f, 0}, 3, -1},
      {{0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, 3}, {0.4f, 0.3f, 0.2f, 0.1f}, 4, -1},
      {{0.6f, 0.6f, 0.5f, -0.7f}, {0, 1, 2, 3}, {0.6f, 0.6f, 0.5f, 0}, 3, -1},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<std::int32_t>(c.weights.size() / 4);
    Geometry* g = geometry(n);
    SkinData* s = CreateSkin(n, 8, c.weights.data(), c.bones.data(), nullptr);
    ASSERT_NE(SetGeometrySkin(g, s), nullptr);
    EXPECT_EQ(std::vector<float>(s->weights, s->weights + 4 * n), c.prepared) << c.largest;
    EXPECT_EQ(s->maxWeightCount, c.largest);
    EXPECT_EQ(s->singleBone, c.single);
  }
}

// The memory stream is opened without a buffer; closing it hands the written block over through m.
// That block is released with free, so it is copied into the vector first.
std::vector<std::uint8_t> WriteExtension(PluginRegistry* r, const void* object) {
  BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  EXPECT_NE(WritePluginData(r, s, object), nullptr);
  StreamMemory m{};
  CloseStream(s, &m);
  std::vector<std::uint8_t> bytes(m.start, m.start + m.length);
  std::free(m.start);
  return bytes;
}

bool ReadExtension(PluginRegistry* r, std::vector<std::uint8_t>& bytes, void* object) {
  StreamMemory m{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &m);
  const bool ok = ReadPluginData(r, s, object) != nullptr;
  CloseStream(s, nullptr);
  return ok;
}

// Overwrites four bytes in the machine's own byte order, so neighbouring bytes change as well. The
// caller must keep at + 4 within the vector.
void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }

TEST_F(SkinTest, SkinStreamRoundTripsAndRefusesCountsAndBonesOutOfRange) {
  Geometry* g = geometry(100);
  std::vector<float> w(400, 0.0f);
  std::vector<std::uint8_t> b(400, 0);
  // Vertex v uses bones v % 20 and 19 - v % 20, which differ because 19 is odd; between them the
  // vertices name each bone from 0 to 19. The weights add up to 1 and are far from the limits at
  // which preparation would change them, which the byte comparison below relies on.
  for (int v = 0; v < 100; ++v) {
    w[v * 4] = 0.75f;
    w[v * 4 + 1] = 0.25f;
    b[v * 4] = static_cast<std::uint8_t>(v % 20);
    b[v * 4 + 1] = static_cast<std::uint8_t>(19 - v % 20);
  }
  SetGeometrySkin(g, CreateSkin(100, 20, w.data(), b.data(), nullptr));
  GetGeometrySkin(g)->inverseMatrices[19].pos = {1, 2, 3};
  // The count takes 4 bytes, the bone numbers 400 and the weights 1600, which leaves 1360 for the
  // data of the 20 bones.
  EXPECT_EQ(SizeGeometrySkin(g, 0, 0), 3364);
  std::vector<std::uint8_t> bytes = WriteExtension(&g_geometryPluginRegistry, g);
  const std::size_t body = 24;  // extension header, then the skin's sub-chunk header
  ASSERT_EQ(bytes.size(), body + 3364);

  Geometry* copy = geometry(100);
  ASSERT_TRUE(ReadExtension(&g_geometryPluginRegistry, bytes, copy));
  ASSERT_NE(GetGeometrySkin(copy), nullptr);
  EXPECT_EQ(GetGeometrySkin(copy)->boneCount, 20u);
  EXPECT_EQ(GetGeometrySkin(copy)->inverseMatrices[19].pos.z, 3.0f);
  EXPECT_EQ(WriteExtension(&g_geometryPluginRegistry, copy), bytes);

  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // 0x04000001 bones at 64 bytes a matrix need 0x100000040 bytes, which 32 bits would hold as just
  // 64. The 255 case starts at slot 1 of vertex 99: that slot becomes 18, slot 2 becomes 255 and
  // slot 3 stays 0, while the fourth byte lands on the first weight's low byte, already 0 in
  // little-endian order. Slot 2 has no weight, so bone numbers are checked even where they would
  // not be used.
  const Case cases[] = {
      {"257 bones", body, 257},
      {"bones past the chunk", body, 21},
      {"count that overflows the block size", body, 0x04000001},
      {"bone number at the bone count", body + 4, 20},
      {"bone number 255", body + 4 + 99 * 4 + 1, 0x0000FF00 | 18},
      // The weights follow the 400 bone numbers.
      {"NaN weight", body + 4 + 400 + 7 * 16, 0x7FC00000u},
      {"infinite weight", body + 4 + 400 + 7 * 16 + 4, 0x7F800000u},
      {"negative weight", body + 4 + 400 + 99 * 16 + 12, 0xBE800000u},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = bytes;
    Put(bad, c.at, c.value);
    Geometry* target = geometry(100);
    // The result is not looked at: what counts is that no half-read skin stays on the geometry.
    ReadExtension(&g_geometryPluginRegistry, bad, target);
    EXPECT_EQ(GetGeometrySkin(target), nullptr) << c.what;
  }
}

TEST_F(SkinTest, LegacyAtomicSkinIsSkippedWhenTheGeometryHasOneOrHasNoGeometry) {
  Atomic* a = CreateAtomic();
  Geometry* g = geometry(2);
  SetAtomicGeometry(a, g, 0);
  // N = 1, 4 skipped bytes, 2 bone words, 8 weights, 12 skipped, one matrix.
  std::vector<std::uint8_t> legacy(8 + 8 + 32 + 12 + 64, 0);
  Put(legacy, 0, 1);
  // The weights start at byte 16, four floats per vertex, so bytes 16 and 32 are the first weights
  // of the two vertices. Both bone words stay 0, which makes bone 0 the single bone.
  const float one = 1.0f;
  std::memcpy(&legacy[16], &one, 4);
  std::memcpy(&legacy[32], &one, 4);
  std::memcpy(&legacy[8 + 8 + 32 + 12 + 48], &one, 4);  // pos.x of the bone matrix
  auto read = [&](Atomic* atomic) {
    StreamMemory m{legacy.data(), static_cast<std::uint32_t>(legacy.size())};
    BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &m);
    BinaryStream* r = ReadAtomicSkin(s, static_cast<std::int32_t>(legacy.size()), atomic, 0, 0);
    // A further read that yields no byte proves that the block was consumed to its end. This must
    // hold for a skipped block too, or whatever follows it in a file would be read from the wrong
    // place.
    const bool atEnd = r && ReadStreamGeneral(s, legacy.data(), 1) == 0;
    CloseStream(s, nullptr);
    return r && atEnd;
  };
  ASSERT_TRUE(read(a));
  SkinData* first = GetGeometrySkin(g);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->inverseMatrices[0].pos.x, 1.0f);
  EXPECT_EQ(first->singleBone, 0);
  ASSERT_TRUE(read(a)) << "a second block is passed over";
  EXPECT_EQ(GetGeometrySkin(g), first);
  Atomic* bare = CreateAtomic();
  EXPECT_TRUE(read(bare)) << "no geometry: passed over";
  DestroyAtomic(bare);
  DestroyAtomic(a);
}

struct Expect {
  float x, y, z;
};

TEST_F(SkinTest, VerticesLandWhereTheirWeightedBonesPutThemInBothForms) {
  AnimHierarchy* h = fourBones();
  struct Case {
    const char* what;
    std::vector<float> w;
    std::vector<std::uint8_t> b;
    std::int32_t largest;  // set after creation, as the blend sees it
    Expect p;              // of (1, 2, 3)
    Expect n;              // of (1, 0, 0)
  };
  const float r = std::sqrt(0.5f);
  // For two bones, bone 0 gives (11, 2, 3) and bone 1 gives (-2, 6, 3); a quarter of the first and
  // three quarters of the second make (1.25, 5, 3). In the shortcut rows a true blend of the
  // two-weight case would give x = 10.9935, well outside the tolerance, so 11 shows that the small
  // weight was ignored.
  const Case cases[] = {
      {"one bone", {1, 0, 0, 0}, {1, 0, 0, 0}, 1, {-2, 6, 3}, {0, 1, 0}},
      {"two bones",
       {0.25f, 0.75f, 0, 0},
       {0, 1, 0, 0},
       2,
       {1.25f, 5, 3},
       {0.25f / std::sqrt(0.625f), 0.75f / std::sqrt(0.625f), 0}},
      {"halves renormalised", {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}, 2, {4.5f, 4, 3}, {r, r, 0}},
      {"four bones", {0.1f, 0.2f, 0.3f, 0.4f}, {0, 1, 2, 3}, 4, {1.7f, 3.4f, 2.3f}, {0.1f + 0.6f + 0.4f, 0.2f, 0}},
      {"0.999 shortcut in four", {0.9995f, 0, 0.0005f, 0}, {0, 1, 2, 3}, 4, {11, 2, 3}, {1, 0, 0}},
      {"0.999 shortcut in two", {0.9995f, 0.0005f, 0, 0}, {0, 1, 0, 0}, 2, {11, 2, 3}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SkinData* s = skin(1, 4, c.w, c.b);
    s->maxWeightCount = c.largest;
    // Both palette layouts must give the same vertex, so they share one set of expected numbers.
    for (bool matrixForm : {false, true}) {
      alignas(16) SkinPaletteEntry palette[4];
      if (matrixForm)
        BuildSkinPaletteMatrices(nullptr, s, h, palette);
      else
        BuildSkinPalette(nullptr, s, h, palette);
      const Vec3 position{1, 2, 3}, normal{1, 0, 0};
      float out[6] = {};
      // One vertex of 24 bytes: the position goes to out[0..2] and the normal to out[3..5].
      const SkinBlendTarget t{&position, &normal, reinterpret_cast<std::uint8_t*>(out), 24, 1};
      ASSERT_TRUE(BlendSkin(t, s, palette, matrixForm, 4));
      const char* form = matrixForm ? "SSE" : "plain";
      EXPECT_NEAR(out[0], c.p.x, 1e-5f) << c.what << " " << form;
      EXPECT_NEAR(out[1], c.p.y, 1e-5f) << c.what << " " << form;
      EXPECT_NEAR(out[2], c.p.z, 1e-5f) << c.what << " " << form;
      const float len = std::sqrt(c.n.x * c.n.x + c.n.y * c.n.y + c.n.z * c.n.z);
      EXPECT_NEAR(out[3], c.n.x / len, 1e-5f) << c.what << " " << form;
      EXPECT_NEAR(out[4], c.n.y / len, 1e-5f) << c.what << " " << form;
      EXPECT_NEAR(out[5], c.n.z / len, 1e-5f) << c.what << " " << form;
    }
  }
}

TEST_F(SkinTest, InverseBindMatrixAppliesBeforeTheBone) {
  AnimHierarchy* h = fourBones();
  SkinData* s = skin(1, 4, {1, 0, 0, 0}, {1, 0, 0, 0});
  s->inverseMatrices[1].pos = {-1, 0, 0};         // the bone's bind position is (1, 0, 0)
  // If the flag were believed, the offset would be skipped and the bind position would end at y =
  // 6 instead of 5.
  s->inverseMatrices[1].flags = kMatrixIdentity;  // a file's flag word is not trusted
  const Matrix m = GetSkinBoneMatrix(nullptr, s, h, 1);
  // The bind position (1, 0, 0) -> (0, 0, 0) -> turned -> moved to (0, 5, 0);
  // the origin -> (-1, 0, 0) -> (0, -1, 0) -> (0, 4, 0).
  const Vec3 bind = m.pos + m.right;
  EXPECT_NEAR(bind.x, 0.0f, 1e-6f);
  EXPECT_NEAR(bind.y, 5.0f, 1e-6f);
  EXPECT_NEAR(m.pos.y, 4.0f, 1e-6f);
}

TEST_F(SkinTest, PaletteIsCachedPerSkinHierarchyAndFrame) {
  AnimHierarchy* h = fourBones();
  SkinData* body = skin(1, 4, {1, 0, 0, 0}, {0, 0, 0, 0});
  SkinData* head = skin(1, 4, {1, 0, 0, 0}, {0, 0, 0, 0});
  head->inverseMatrices[0].pos = {0, 100, 0};
  SkinModule* m = GetSkinModule();
  // Builds are counted from here, so the test does not depend on the counter starting at zero.
  const std::uint32_t before = m->paletteBuilds;
  SkinPaletteEntry* p = GetSkinPalette(nullptr, body, h, false);
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p[0].m[7], 0.0f);  // row y, position
  GetSkinPalette(nullptr, body, h, false);
  EXPECT_EQ(m->paletteBuilds, before + 1) << "a second atomic of the same skin in the frame";
  p = GetSkinPalette(nullptr, head, h, false);
  EXPECT_FLOAT_EQ(p[0].m[7], 100.0f) << "the head gets its own palette";
  EXPECT_EQ(m->paletteBuilds, before + 2);
  // Skin and hierarchy stay as in the last call, so the new frame stamp is the only reason left
  // for a rebuild.
  ++GetEngineInstance()->renderFrameStamp;
  GetSkinPalette(nullptr, head, h, false);
  EXPECT_EQ(m->paletteBuilds, before + 3) << "the next frame rebuilds";
}

TEST_F(SkinTest, PaletteStopsAtTheFewestOfNodesBonesAnd256AndFarBonesAreNotBlended) {
  AnimHierarchy* many = fourBones(300);
  SkinData* two = skin(1, 2, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0});
  two->maxWeightCount = 2;
  EXPECT_EQ(GetSkinPaletteEntryCount(two, many), 2);
  std::vector<Matrix> ids(256);
  for (Matrix& x : ids) SetMatrixIdentity(&x);
  SkinData* big = CreateSkin(1, 256, nullptr, nullptr, ids.data());
  skins_.push_back(big);
  EXPECT_EQ(GetSkinPaletteEntryCount(big, many), 256);
  EXPECT_EQ(CreateSkin(1, 257, nullptr, nullptr, nullptr), nullptr);

  // With one node and two bones the palette has a single entry, yet the vertex gives half its
  // weight to bone 1. The blend has to refuse before it writes, so the -1 values in out must
  // survive.
  AnimHierarchy* small = fourBones(1);
  alignas(16) SkinPaletteEntry palette[kMaxSkinBones];
  BuildSkinPalette(nullptr, two, small, palette);
  const Vec3 p{1, 2, 3};
  float out[3] = {-1, -1, -1};
  const SkinBlendTarget t{&p, nullptr, reinterpret_cast<std::uint8_t*>(out), 12, 1};
  EXPECT_FALSE(BlendSkin(t, two, palette, false, GetSkinPaletteEntryCount(two, small)));
  EXPECT_EQ(out[0], -1.0f) << "nothing written";
}

}  // namespace
