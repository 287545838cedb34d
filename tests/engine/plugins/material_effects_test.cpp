// Material effects: records on materials, their stream sub-chunk written and
// read back, the faults of stored files, and the atomic flag.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/image/texture.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/material_effects.h"
#include "engine/world/atomic.h"
#include "engine/world/material.h"
#include "engine/world/world_plugin.h"
#include "tests/support/engine_fixture.h"

namespace {

// Each test sets effects on materials through the public setters, then works on the bytes of their
// extension chunk. A material goes out through written(), its bytes may be patched in place with
// Int and Put at offsets counted from kBody, and read() feeds them to a fresh material, where null
// means that the reader refused them. Materials made by material() belong to the fixture, which
// destroys them in TearDown; a test that destroys one earlier must also take it out of materials_.
class MaterialEffectsTest : public test_support::EngineFixture {
 protected:
  void attachPlugins() override {
    ASSERT_TRUE(AttachWorldPlugin());
    ASSERT_TRUE(AttachMaterialEffectsPlugin());
  }
  void TearDown() override {
    // Materials go before the base fixture is torn down, while the plugins that clean up their
    // records are still attached.
    for (Material* m : materials_) DestroyMaterial(m);
    EngineFixture::TearDown();
  }
  Material* material() {
    Material* m = CreateMaterial();
    EXPECT_NE(m, nullptr);
    materials_.push_back(m);
    return m;
  }
  // The material's extension chunk.
  std::vector<std::uint8_t> written(const Material* m) {
    // Opened without a buffer, the memory stream makes its own and hands it over through the
    // StreamMemory given to CloseStream. From then on it belongs to this helper, which copies it
    // into the vector and frees it.
    BinaryStream* stream = OpenStream(kStreamMemory, kStreamWrite, nullptr);
    EXPECT_NE(WritePluginData(&g_materialPluginRegistry, stream, m), nullptr);
    StreamMemory out{};
    CloseStream(stream, &out);
    std::vector<std::uint8_t> bytes(out.start, out.start + out.length);
    std::free(out.start);
    return bytes;
  }
  // A fresh material read from an extension chunk; null when the read fails.
  Material* read(std::vector<std::uint8_t> bytes) {
    // The new material is in materials_ even when the read fails, so it lives until TearDown
    // although the caller only gets null. The bytes are taken by value because the stream wants a
    // pointer it may write through, and they outlive the stream.
    Material* m = material();
    BinaryStream stream;
    StreamMemory memory{bytes.data(), std::uint32_t(bytes.size())};
    InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
    const bool ok = ReadPluginData(&g_materialPluginRegistry, &stream, m) != nullptr;
    CloseStream(&stream, nullptr);
    return ok ? m : nullptr;
  }
  // Copied with memcpy, as the offset is into raw bytes. Nothing checks the range: at + 4 must not
  // exceed the size, here and in Put.
  static std::int32_t Int(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
  static void Put(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }
  std::vector<Material*> materials_;
};

// Offsets in an extension chunk holding only this sub-chunk: its body starts after two headers.
constexpr std::size_t kBody = 24;

TEST_F(MaterialEffectsTest, BumpAndEnvironmentRoundTrip) {
  Material* m = material();
  ASSERT_EQ(SetMaterialEffects(m, kEffectsBumpEnvMap), m);
  SetMaterialBumpMapCoefficient(m, 0.5f);
  EXPECT_FLOAT_EQ(GetMaterialBumpMapCoefficient(m), 0.5f);
  // The record holds the bump coefficient negated: 0.5 is kept as -0.5, while the getter and the
  // stream both give 0.5 again.
  EXPECT_FLOAT_EQ(GetMaterialEffects(m)->slots[0].bump.coefficient, -0.5f);
  SetMaterialEnvMapCoefficient(m, 0.75f);
  SetMaterialEnvMapFrameBufferAlpha(m, 1);
  const auto bytes = written(m);
  // type 3, bump slot (kind, 0.5, two absent textures), environment slot (kind, 0.75, alpha flag, absent texture)
  ASSERT_EQ(bytes.size(), kBody + 4 + 16 + 16);
  EXPECT_EQ(Int(bytes, kBody), 3);
  EXPECT_EQ(Int(bytes, kBody + 4), kSlotBumpMap);
  float c;
  std::memcpy(&c, bytes.data() + kBody + 8, 4);
  EXPECT_FLOAT_EQ(c, 0.5f);
  // The bump slot fills bytes 4 to 19 of the body, so the environment slot's kind stands at 20.
  EXPECT_EQ(Int(bytes, kBody + 20), kSlotEnvMap);
  Material* back = read(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(GetMaterialEffectsType(back), kEffectsBumpEnvMap);
  EXPECT_FLOAT_EQ(GetMaterialBumpMapCoefficient(back), 0.5f);
  EXPECT_FLOAT_EQ(GetMaterialEnvMapCoefficient(back), 0.75f);
  EXPECT_EQ(GetMaterialEnvMapFrameBufferAlpha(back), 1);
  EXPECT_EQ(GetMaterialEnvMapTexture(back), nullptr);
}

TEST_F(MaterialEffectsTest, AMaterialWithoutEffectsWritesNoSubChunk) {
  Material* plain = material();
  EXPECT_EQ(GetPluginDataSize(&g_materialPluginRegistry, plain), 0);
  // Going back to kEffectsNone must leave the material writing as little as one that never had
  // effects.
  Material* cleared = material();
  SetMaterialEffects(cleared, kEffectsEnvMap);
  SetMaterialEffects(cleared, kEffectsNone);
  EXPECT_EQ(GetMaterialEffectsType(cleared), kEffectsNone);
  EXPECT_EQ(GetPluginDataSize(&g_materialPluginRegistry, cleared), 0);
}

TEST_F(MaterialEffectsTest, AnotherTypeClearsTheRecordAndTheSameTypeKeepsIt) {
  Material* m = material();
  SetMaterialEffects(m, kEffectsBumpMap);
  SetMaterialBumpMapCoefficient(m, 2.0f);
  SetMaterialEffects(m, kEffectsBumpMap);
  EXPECT_FLOAT_EQ(GetMaterialBumpMapCoefficient(m), 2.0f);
  SetMaterialEffects(m, kEffectsEnvMap);
  EXPECT_EQ(GetMaterialEffects(m)->slots[0].kind, kSlotEnvMap);
  EXPECT_EQ(SetMaterialBumpMapCoefficient(m, 1.0f), nullptr);  // no bump slot any more
  SetMaterialEffects(m, kEffectsDual);
  // Zeros to start with, so that 5 and 6 can only come from the call: they are the modes a new
  // dual record has before any are set.
  std::int32_t src = 0, dst = 0;
  ASSERT_NE(GetMaterialDualBlendModes(m, &src, &dst), nullptr);
  EXPECT_EQ(src, 5);
  EXPECT_EQ(dst, 6);
}

TEST_F(MaterialEffectsTest, StoredDualBlendModesOutsideTheDevicesFallBack) {
  Material* m = material();
  SetMaterialEffects(m, kEffectsDual);
  const auto bytes = written(m);
  // Each mode is judged by itself, with 1 to 11 accepted. A bad source becomes 5 and a bad
  // destination 6, so {12, 11} reads as {5, 11} and {1, -1} as {1, 6}.
  const struct {
    std::int32_t src, dst, wantSrc, wantDst;
  } cases[] = {{2, 9, 2, 9}, {0, 6, 5, 6}, {12, 11, 5, 11}, {1, -1, 1, 6}, {5, 0x7FFFFFFF, 5, 6}};
  for (const auto& c : cases) {
    auto patched = bytes;
    Put(patched, kBody + 8, c.src);
    Put(patched, kBody + 12, c.dst);
    Material* back = read(patched);
    ASSERT_NE(back, nullptr) << c.src << "," << c.dst;
    std::int32_t src = 0, dst = 0;
    GetMaterialDualBlendModes(back, &src, &dst);
    EXPECT_EQ(src, c.wantSrc) << c.src;
    EXPECT_EQ(dst, c.wantDst) << c.dst;
  }
}

TEST_F(MaterialEffectsTest, BrokenSubChunksFailTheRead) {
  Material* m = material();
  SetMaterialEffects(m, kEffectsEnvMap);
  const auto bytes = written(m);  // type, kind 2, coefficient, alpha flag, presence, kind 0
  // Every case overwrites one integer of a fresh copy. Body offsets are 0 type, 4 kind, 8
  // coefficient, 12 alpha flag, 16 texture presence and 20 the second slot's kind.
  const struct {
    const char* name;
    std::size_t at;
    std::int32_t value;
  } cases[] = {{"type 0", kBody, 0},
               {"unknown slot kind", kBody + 4, 3},
               {"slot kind other than the type's", kBody + 4, kSlotDual},
               {"second slot of a kind", kBody + 20, kSlotEnvMap},
               {"texture presence 2", kBody + 16, 2},
               {"texture present but no chunk", kBody + 16, 1}};
  for (const auto& c : cases) {
    auto patched = bytes;
    Put(patched, c.at, c.value);
    EXPECT_EQ(read(patched), nullptr) << c.name;
  }
  auto cut = bytes;  // the sub-chunk claims fewer bytes than its slots need
  // Both lengths shrink along with the buffer, the sub-chunk's from 24 to 20 and the extension's
  // from 36 to 32. The headers therefore still agree with the bytes, and only the missing slot
  // data can fail the read.
  Put(cut, 16, Int(cut, 16) - 4);
  Put(cut, 4, Int(cut, 4) - 4);
  cut.resize(cut.size() - 4);
  EXPECT_EQ(read(cut), nullptr);
  // The untouched bytes do read, so the failures above come from the patches.
  EXPECT_NE(read(bytes), nullptr);
}

// An extension that repeats the sub-chunk: the later one replaces the earlier,
// whose textures are released, not held for ever.
TEST_F(MaterialEffectsTest, ARepeatedSubChunkLeavesNoTextureOfTheEarlierHeld) {
  // Static, because the read callback is a plain function pointer and its lambda can capture
  // nothing.
  static Texture* s_texture = nullptr;
  s_texture = CreateTexture(nullptr);
  ASSERT_NE(s_texture, nullptr);
  SetTextureName(s_texture, "shared");
  SetTextureReadCallback([](const char*, const char*) { return AddTextureReference(s_texture); });
  for (std::int32_t type : {kEffectsBumpMap, kEffectsEnvMap, kEffectsDual}) {
    SCOPED_TRACE(type);
    Material* m = material();
    SetMaterialEffects(m, type);
    SetMaterialEnvMapTexture(m, s_texture);
    SetMaterialDualTexture(m, s_texture);
    if (type == kEffectsBumpMap) {
      // both bump textures stored, so that reading does not build one
      auto* e = const_cast<MaterialEffects*>(GetMaterialEffects(m));
      e->slots[0].bump.texture = AddTextureReference(s_texture);
      e->slots[0].bump.source = AddTextureReference(s_texture);
    }
    const auto once = written(m);
    std::int32_t held[2] = {};
    for (int copies = 1; copies <= 2; ++copies) {
      // The first 12 bytes are the extension's header; the rest is the sub-chunk, appended once or
      // twice, with the length at offset 4 multiplied to match.
      std::vector<std::uint8_t> bytes(once.begin(), once.begin() + 12);
      for (int i = 0; i < copies; ++i) bytes.insert(bytes.end(), once.begin() + 12, once.end());
      Put(bytes, 4, copies * Int(once, 4));
      Material* r = read(bytes);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(GetMaterialEffectsType(r), type);
      DestroyMaterial(r);
      materials_.pop_back();
      // Counted after the material is destroyed, so a reference kept from the replaced sub-chunk
      // would make held[1] larger than held[0].
      held[copies - 1] = s_texture->refCount;
    }
    EXPECT_EQ(held[1], held[0]);
  }
  SetTextureReadCallback(nullptr);
  ReleaseTexture(s_texture);
}

// A read that fails after it took the bump textures gives them back.
TEST_F(MaterialEffectsTest, AReadFailingAfterTheBumpTexturesReleasesThem) {
  static Texture* s_texture = nullptr;
  s_texture = CreateTexture(nullptr);
  ASSERT_NE(s_texture, nullptr);
  SetTextureName(s_texture, "bumpy");
  SetTextureReadCallback([](const char*, const char*) { return AddTextureReference(s_texture); });
  Material* m = material();
  SetMaterialEffects(m, kEffectsBumpEnvMap);
  auto* e = const_cast<MaterialEffects*>(GetMaterialEffects(m));
  e->slots[0].bump.texture = AddTextureReference(s_texture);
  e->slots[0].bump.source = AddTextureReference(s_texture);
  const auto bytes = written(m);  // ..., then the environment slot: kind, coefficient, alpha flag, no texture
  auto unknownKind = bytes;
  // The environment slot is the last 16 bytes, so its kind is 16 from the end. The bump slot
  // before it stays whole, and its textures are already taken when either fault is met.
  Put(unknownKind, bytes.size() - 16, 3);
  auto cut = bytes;
  Put(cut, 16, Int(cut, 16) - 4);
  Put(cut, 4, Int(cut, 4) - 4);
  cut.resize(cut.size() - 4);
  // A first read may keep the texture where later reads find it: count from after one.
  Material* whole = read(bytes);
  ASSERT_NE(whole, nullptr);
  DestroyMaterial(whole);
  materials_.pop_back();
  for (const auto& bad : {unknownKind, cut}) {
    const std::int32_t before = s_texture->refCount;
    // The failed material is still alive when the count is compared, so the read itself must have
    // given the references back, not a later DestroyMaterial.
    EXPECT_EQ(read(bad), nullptr);
    EXPECT_EQ(s_texture->refCount, before);
  }
  SetTextureReadCallback(nullptr);
  ReleaseTexture(s_texture);
}

TEST_F(MaterialEffectsTest, AtomicFlagIsStreamedOnlyWhenSet) {
  Atomic* atomic = CreateAtomic();
  ASSERT_NE(atomic, nullptr);
  EXPECT_FALSE(AtomicHasMaterialEffects(atomic));
  // Other plugins may add to the size, so only the growth is tested: 12 bytes of header and 4 of
  // flag, then 12 of header and 8 of render rights.
  const std::int32_t before = GetPluginDataSize(&g_atomicPluginRegistry, atomic);
  EXPECT_EQ(EnableAtomicMaterialEffects(atomic), atomic);
  EXPECT_TRUE(AtomicHasMaterialEffects(atomic));
  // the flag, and the render rights of the effects pipeline the atomic now has
  ASSERT_NE(GetMaterialEffectsAtomicPipeline(), nullptr);
  EXPECT_EQ(atomic->pipeline, GetMaterialEffectsAtomicPipeline());
  EXPECT_EQ(GetPluginDataSize(&g_atomicPluginRegistry, atomic), before + 16 + 20);
  DestroyAtomic(atomic);
}

}  // namespace
