// The effects render path on the real Direct3D 8 layer: one atomic of four
// meshes (environment map with and without alpha, bump map, dual texture)
// drawn on a device with every feature, on one without pixel shaders or
// MULTIPLYADD, and with rasters that must be drawn apart; each effect's forms
// agree pixel by pixel.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/kernel/plugin_stream.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/plugins/material_effects.h"
#include "engine/world/material.h"
#include "tests/engine/world/world_render_fixture.h"
#include "tools/makedata/stadium_model.h"

namespace {

enum class Device { kFull, kNoShadersNoMultiplyAdd, kOneTexture };

class MaterialEffectsRenderTest : public WorldRenderTest {
 protected:
  void attachPlugins() override {
    if (device_ == Device::kNoShadersNoMultiplyAdd) {
      d3d8test::AdapterOverride adapter;
      adapter.editCaps = [](D3DCAPS8& caps) {
        caps.PixelShaderVersion = 0;
        caps.TextureOpCaps &= ~DWORD(D3DTEXOPCAPS_MULTIPLYADD);
      };
      d3d8test::SetAdapterOverride(adapter);
    } else if (device_ == Device::kOneTexture) {
      d3d8test::AdapterOverride adapter;
      adapter.editCaps = [](D3DCAPS8& caps) { caps.MaxSimultaneousTextures = 1; };
      d3d8test::SetAdapterOverride(adapter);
    }
    ASSERT_TRUE(AttachWorldPlugin());
    ASSERT_TRUE(AttachMaterialEffectsPlugin());
  }
  void TearDown() override {
    for (Texture* t : textures_) ReleaseTexture(t);
    textures_.clear();
    WorldRenderTest::TearDown();
  }
  // The whole fixture again, on another device.
  void restartOn(Device device) {
    TearDown();
    device_ = device;
    SetUp();
  }

  // Only a raster made with alpha holds it: the others are X8R8G8B8.
  Texture* texture(const std::function<std::uint32_t(int, int)>& fn, bool alpha = false) {
    Raster* raster = CreateRaster(16, 16, 0, kRasterTypeTexture | (alpha ? kRasterFormat8888 : kRasterFormat888));
    EXPECT_NE(raster, nullptr);
    std::uint8_t* p = LockRaster(raster, 0, kRasterLockWrite);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const std::uint32_t v = fn(x, y);
        std::memcpy(p + y * raster->stride + x * 4, &v, 4);
      }
    UnlockRaster(raster);
    Texture* t = CreateTexture(raster);
    t->filterAddressing = 0x1102;
    textures_.push_back(t);
    return t;
  }

  // Four quads of 5 x 5 vertices in a 2 x 2 grid facing the camera, each
  // bulging towards it so that its normals sweep the environment map.
  struct Scene {
    AtomicGroup* group;
    Material* materials[4];
    Texture *base, *envAlpha, *envOpaque, *bump, *second;
  };
  // withEnv: the bump material also carries the alpha environment map (type 3).
  // Untextured: the geometry draws no base, and the opaque environment is at
  // full intensity.
  Scene scene(bool withEnv = false, bool textured = true) {
    Scene s{};
    s.base = texture([](int x, int y) { return ((x / 4 + y / 4) % 2) ? 0xFF806040u : 0xFF4070A0u; });
    s.envAlpha = texture(
        [](int x, int y) {
          return std::uint32_t(0x60 + x * 8) << 24 | std::uint32_t(x * 16) << 16 | std::uint32_t(y * 16) << 8 | 0x40u;
        },
        true);
    s.envOpaque = texture(
        [](int x, int y) { return 0xFF000000u | std::uint32_t(y * 12) << 16 | 0x3000u | std::uint32_t(x * 14); });
    s.bump = texture([](int x, int) { return (x / 3) % 2 ? 0xFFFFFFFFu : 0xFF202020u; });
    s.second = texture([](int x, int y) { return ((x + y) % 4) < 2 ? 0xFF103010u : 0xFF301010u; });
    constexpr int kSide = 5, kPer = kSide * kSide, kTrisPer = (kSide - 1) * (kSide - 1) * 2;
    Geometry* g = CreateGeometry(6 * kPer, 4 * kTrisPer, kGeometryPrelit | kGeometryNormals | (textured ? 0x04 : 0));
    for (int q = 0; q < 4; ++q) {
      Material* m = CreateMaterial();
      SetMaterialTexture(m, s.base);
      s.materials[q] = m;
      const float cx = q % 2 ? 0.7f : -0.7f, cy = q / 2 ? -0.52f : 0.52f;
      // The last two quads' vertices interleaved with unused ones: each mesh
      // uses every fourth vertex of its range, so that it is instanced compacted.
      auto vertex = [&](int r, int c) {
        return q < 2 ? q * kPer + r * kSide + c : 2 * kPer + (r * kSide + c) * 4 + (q - 2);
      };
      for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
          const int v = vertex(r, c);
          const float lx = c / 2.0f - 1, ly = r / 2.0f - 1;
          g->morphTargets[0].positions[v] = {cx + lx * 0.6f, cy + ly * 0.45f, 0};
          const float n = std::sqrt(lx * lx * 0.64f + ly * ly * 0.64f + 1);
          g->morphTargets[0].normals[v] = {lx * 0.8f / n, ly * 0.8f / n, -1 / n};
          // grey without a base, so that what the effects add shows
          g->prelight[v] = textured ? RGBA{255, 255, 255, 255} : RGBA{110, 110, 110, 255};
          if (g->texCoords[0] != nullptr) g->texCoords[0][v] = {c / 4.0f, 1 - r / 4.0f};
        }
      int t = q * kTrisPer;
      for (int r = 0; r + 1 < kSide; ++r)
        for (int c = 0; c + 1 < kSide; ++c) {
          const auto a = std::uint16_t(vertex(r, c)), b = std::uint16_t(vertex(r, c + 1)),
                     d = std::uint16_t(vertex(r + 1, c)), e = std::uint16_t(vertex(r + 1, c + 1));
          for (const auto& tri : {std::array<std::uint16_t, 3>{a, d, b}, std::array<std::uint16_t, 3>{b, d, e}}) {
            for (int k = 0; k < 3; ++k) g->triangles[t].vertex[k] = tri[std::size_t(k)];
            SetTriangleMaterial(g, &g->triangles[t++], m);
          }
        }
    }
    g->morphTargets[0].sphere = {{0, 0, 0}, 2.0f};
    Material** m = s.materials;
    SetMaterialEffects(m[0], kEffectsEnvMap);
    SetMaterialEnvMapTexture(m[0], s.envAlpha);
    SetMaterialEnvMapCoefficient(m[0], 0.6f);
    SetMaterialEffects(m[1], kEffectsEnvMap);
    SetMaterialEnvMapTexture(m[1], s.envOpaque);
    SetMaterialEnvMapCoefficient(m[1], textured ? 0.5f : 1.0f);
    SetMaterialEffects(m[2], kEffectsBumpMap);
    SetMaterialBumpMapTexture(m[2], s.bump);
    SetMaterialBumpMapCoefficient(m[2], 2.0f);
    if (withEnv) {
      SetMaterialEffects(m[2], kEffectsBumpEnvMap);
      SetMaterialBumpMapTexture(m[2], s.bump);
      SetMaterialBumpMapCoefficient(m[2], 2.0f);
      SetMaterialEnvMapTexture(m[2], s.envAlpha);
      SetMaterialEnvMapCoefficient(m[2], 0.6f);
    }
    SetMaterialEffects(m[3], kEffectsDual);
    SetMaterialDualTexture(m[3], s.second);
    SetMaterialDualBlendModes(m[3], 2, 2);
    UnlockGeometry(g);
    Atomic* a = CreateAtomic();
    SetAtomicGeometry(a, g, 0);
    DestroyGeometry(g);
    for (Material* material : s.materials) DestroyMaterial(material);
    Frame* f = CreateFrame();
    const Vec3 at{0, 0, 2.5f};
    TranslateFrame(f, &at, kCombineReplace);
    s.group = CreateAtomicGroup();
    SetGroupFrame(s.group, f);
    SetAtomicFrame(a, f);
    AddAtomicToGroup(s.group, a);
    EXPECT_EQ(EnableAtomicMaterialEffects(a), a);
    groups_.push_back(s.group);
    const Vec2 window{0.6f, 0.45f};
    SetCameraViewWindow(camera_, &window);
    SetCameraNearClipPlane(camera_, 0.1f);
    SetCameraFarClipPlane(camera_, 50.0f);
    SyncDirtyFrames();
    return s;
  }

  struct Drawn {
    std::vector<std::uint32_t> pixels;
    int draws = 0, shaderSets = 0, validations = 0;
    std::vector<std::string> log;
  };
  Drawn draw(AtomicGroup* group) {
    d3d8test::EnableCallLog(true);
    d3d8test::ClearCallLog();
    clearCamera(0xFF000000);
    EXPECT_NE(BeginCameraUpdate(camera_), nullptr);
    EXPECT_NE(RenderAtomicGroup(group), nullptr);
    EndCameraUpdate(camera_);
    Drawn d;
    for (const std::string& call : d3d8test::CallLog()) {
      d.draws += call.rfind("DrawIndexedPrimitive(", 0) == 0;
      d.shaderSets += call.rfind("SetPixelShader(", 0) == 0 && call != "SetPixelShader(0)";
      d.validations += call.rfind("ValidateDevice(", 0) == 0;
    }
    d.log = d3d8test::CallLog();
    d3d8test::EnableCallLog(false);
    d.pixels = backBuffer();
    return d;
  }

  // The quad of material q: pixels that differ by more than the tolerance,
  // and how many are covered at all.
  struct Compared {
    int differing = 0, covered = 0;
  };
  Compared compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int q) {
    Compared c;
    // +x is to the left of the picture
    const int x0 = q % 2 ? 0 : kWindowWidth / 2, y0 = q / 2 ? kWindowHeight / 2 : 0;
    for (int y = y0; y < y0 + kWindowHeight / 2; ++y)
      for (int x = x0; x < x0 + kWindowWidth / 2; ++x) {
        const std::size_t i = std::size_t(y) * kWindowWidth + std::size_t(x);
        c.covered += (a[i] & 0xFFFFFF) != 0;
        c.differing += MostChannelDiff(a[i], b[i]) > 6;
      }
    return c;
  }

  // The sample court's pictures: the reflections a sky over a horizon, the
  // ground's detail a mid grey, the rest as the world tests draw them.
  static Texture* CourtTexture(const char* name, const char* mask) {
    const bool env = std::strncmp(name, "env", 3) == 0, detail = std::strcmp(name, "grassdet") == 0;
    if (!env && !detail) return WorldRenderTest::PatternTexture(name, mask);
    Raster* raster = CreateRaster(16, 16, 0, kRasterTypeTexture | kRasterFormat888);
    std::uint8_t* p = LockRaster(raster, 0, kRasterLockWrite);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const std::uint32_t up = std::uint32_t(255 - y * 16);
        const std::uint32_t v = detail ? 0xFF808080u : 0xFF000000u | (up * 3 / 4) << 16 | (up * 7 / 8) << 8 | 0xF0u;
        std::memcpy(p + y * raster->stride + x * 4, &v, 4);
      }
    UnlockRaster(raster);
    Texture* t = CreateTexture(raster);
    SetTextureName(t, name);
    t->filterAddressing = 0x1102;
    return t;
  }

  Device device_ = Device::kFull;
  std::vector<Texture*> textures_;
};

const char* kQuads[4] = {"environment with alpha", "opaque environment", "bump map", "dual texture"};

TEST_F(MaterialEffectsRenderTest, EveryFormOfEachEffectDrawsTheSamePicture) {
  // A device with everything: pixel shaders for the alpha environment and the
  // bump, single passes for the opaque environment and the dual texture.
  Scene s = scene();
  const Drawn full = draw(s.group);
  savePicture("matfx_forms_full.png", full.pixels);
  EXPECT_EQ(full.draws, 4);
  EXPECT_EQ(full.shaderSets, 2) << "the alpha environment's and the bump's";

  // Rasters flagged to be drawn apart: both environments and the dual
  // texture take their extra pass; the bump keeps its shader.
  for (Texture* t : {s.base, s.envAlpha, s.envOpaque, s.second}) t->raster->privateFlags |= kRasterSeparatePass;
  const Drawn apart = draw(s.group);
  EXPECT_EQ(apart.draws, 7);
  for (Texture* t : {s.base, s.envAlpha, s.envOpaque, s.second}) t->raster->privateFlags &= ~kRasterSeparatePass;

  // Without pixel shaders and MULTIPLYADD every effect is drawn in two passes.
  restartOn(Device::kNoShadersNoMultiplyAdd);
  Scene s2 = scene();
  const Drawn passes = draw(s2.group);
  savePicture("matfx_forms_passes.png", passes.pixels);
  EXPECT_EQ(passes.draws, 8);
  EXPECT_EQ(passes.shaderSets, 0);

  const std::vector<std::uint32_t> plain = [&] {
    for (Material* m : s2.materials) SetMaterialEffects(m, kEffectsNone);
    return draw(s2.group).pixels;
  }();
  for (int q = 0; q < 4; ++q) {
    const Compared single = compare(full.pixels, apart.pixels, q), multi = compare(full.pixels, passes.pixels, q);
    EXPECT_GT(single.covered, 1500) << kQuads[q];
    EXPECT_EQ(single.differing, 0) << kQuads[q] << ": one pass against apart";
    EXPECT_EQ(multi.differing, 0) << kQuads[q] << ": full device against passes";
    EXPECT_GT(compare(passes.pixels, plain, q).differing, 100) << kQuads[q] << " draws its effect";
  }
}

TEST_F(MaterialEffectsRenderTest, UntexturedMeshesTakeTheEnvironmentOnlyShaderOrTheFirstStage) {
  // Full intensity on an untextured mesh is one pass adding the environment on
  // stage 0 on both devices; the alpha environment takes its own shader or passes.
  Scene s = scene(false, false);
  const Drawn shaded = draw(s.group);
  EXPECT_EQ(shaded.draws, 4);
  EXPECT_EQ(shaded.shaderSets, 2) << "the environment-only shader and the bump's";
  savePicture("matfx_forms_untextured.png", shaded.pixels);
  restartOn(Device::kNoShadersNoMultiplyAdd);
  Scene s2 = scene(false, false);
  const Drawn passes = draw(s2.group);
  EXPECT_EQ(passes.draws, 6) << "the alpha environment and the bump in two passes each";
  for (int q = 0; q < 4; ++q) EXPECT_EQ(compare(shaded.pixels, passes.pixels, q).differing, 0) << kQuads[q];
  for (Material* m : s2.materials) SetMaterialEffects(m, kEffectsNone);
  const Drawn plain = draw(s2.group);
  for (int q = 0; q < 4; ++q) EXPECT_GT(compare(passes.pixels, plain.pixels, q).differing, 100) << kQuads[q];
}

TEST_F(MaterialEffectsRenderTest, BumpAndEnvironmentInOneShaderMatchBlendedPasses) {
  Scene s = scene(true);
  const Drawn shaded = draw(s.group);
  EXPECT_EQ(shaded.draws, 4);
  restartOn(Device::kNoShadersNoMultiplyAdd);
  Scene s2 = scene(true);
  const Drawn passes = draw(s2.group);
  EXPECT_EQ(passes.draws, 9) << "the bump's two passes and the environment's one";
  const Compared c = compare(shaded.pixels, passes.pixels, 2);
  EXPECT_GT(c.covered, 1500);
  EXPECT_EQ(c.differing, 0);
  SetMaterialEnvMapCoefficient(s2.materials[2], 0.0f);
  EXPECT_GT(compare(passes.pixels, draw(s2.group).pixels, 2).differing, 100) << "the environment shows";
}

TEST_F(MaterialEffectsRenderTest, AnAdditiveDualTextureOnAOneTextureDeviceIsASecondPassUnderBlackFog) {
  restartOn(Device::kOneTexture);
  Scene s = scene();
  constexpr std::uint32_t kFog = 0xFF808080u;
  ASSERT_TRUE(SetDeviceFogEnable(true));
  SetDeviceFogColour(kFog);
  const Drawn d = draw(s.group);
  // The dual mesh is the last: its second pass is the last draw.
  std::vector<std::size_t> draws;
  for (std::size_t i = 0; i < d.log.size(); ++i)
    if (d.log[i].rfind("DrawIndexedPrimitive(", 0) == 0) draws.push_back(i);
  ASSERT_GE(draws.size(), 2u);
  const auto sentBetween = [&](const std::string& call) {
    return std::find(d.log.begin() + std::ptrdiff_t(draws[draws.size() - 2]),
                     d.log.begin() + std::ptrdiff_t(draws.back()),
                     call) != d.log.begin() + std::ptrdiff_t(draws.back());
  };
  EXPECT_TRUE(sentBetween("SetRenderState(34,0)")) << "black fog";
  EXPECT_TRUE(sentBetween("SetRenderState(19,2)") && sentBetween("SetRenderState(20,2)")) << "one, one";
  EXPECT_TRUE(sentBetween("SetRenderState(14,0)")) << "no z writes";
  DWORD fog = 0;
  GetDeviceRenderState(D3DRS_FOGCOLOR, &fog);
  EXPECT_EQ(fog, kFog) << "the fog colour is put back";
  SetDeviceFogEnable(false);
}

TEST_F(MaterialEffectsRenderTest, ABumpMeshWithoutRoomForItsVerticesIsDrawnPlain) {
  Scene s = scene();
  const Drawn bumped = draw(s.group);  // instanced now: the next lock is the bump's
  d3d8test::InjectFailure("VertexBuffer::Lock", D3DERR_INVALIDCALL);
  const Drawn failed = draw(s.group);
  d3d8test::ClearFailures();
  SetMaterialEffects(s.materials[2], kEffectsNone);
  const Drawn plain = draw(s.group);
  EXPECT_EQ(failed.draws, 4);
  EXPECT_GT(compare(bumped.pixels, plain.pixels, 2).differing, 100);
  const Compared c = compare(failed.pixels, plain.pixels, 2);
  EXPECT_GT(c.covered, 1500);
  EXPECT_EQ(c.differing, 0) << "the bump mesh drawn with its base texture";
}

TEST_F(MaterialEffectsRenderTest, ADeviceRefusingModulate2xGetsTwoPassesFromTheFirstDrawOn) {
  Scene s = scene();
  SetMaterialDualBlendModes(s.materials[3], 9, 3);  // destination colour, source colour
  d3d8test::InjectFailure("ValidateDevice", D3DERR_INVALIDCALL);
  const Drawn first = draw(s.group);
  const Drawn second = draw(s.group);
  EXPECT_EQ(first.validations, 1);
  EXPECT_EQ(second.validations, 0) << "never asked again";
  EXPECT_EQ(first.draws, 5);
  EXPECT_EQ(second.draws, 5);
  EXPECT_EQ(compare(first.pixels, second.pixels, 3).differing, 0);
}

// The texel of a 32-bit texture raster as 0xAARRGGBB.
std::uint32_t Texel(Raster* raster, int x, int y) {
  std::uint8_t* p = LockRaster(raster, 0, kRasterLockRead);
  std::uint32_t v = 0;
  if (p != nullptr) std::memcpy(&v, p + y * raster->stride + x * 4, 4);
  UnlockRaster(raster);
  return v;
}

TEST_F(MaterialEffectsRenderTest, BumpTextureTakesTheBaseColourAndTheBumpBrightness) {
  Texture* bump = texture([](int x, int) { return x < 8 ? 0xFF303030u : 0xFF00C000u; });
  SetTextureName(bump, "bump");
  Texture* base = texture([](int, int y) { return y < 8 ? 0xFF102030u : 0xFF405060u; });
  SetTextureName(base, "base");
  base->filterAddressing = 0x1202;  // clamp in u, wrap in v
  // Without a base: opaque white under the bump's brightness, the bump's name twice.
  Texture* white = CreateBumpMapTexture(nullptr, bump);
  ASSERT_NE(white, nullptr);
  EXPECT_STREQ(white->name, "bbuummpp");
  EXPECT_EQ(white->filterAddressing, 0x1102u);
  EXPECT_EQ(Texel(white->raster, 2, 5), 0x30FFFFFFu);
  EXPECT_EQ(Texel(white->raster, 12, 5), 0xC0FFFFFFu);
  ReleaseTexture(white);
  // With a base: its colour, its filter, no addressing as its modes differ.
  Texture* both = CreateBumpMapTexture(base, bump);
  ASSERT_NE(both, nullptr);
  EXPECT_STREQ(both->name, "bbausmep");
  EXPECT_EQ(both->filterAddressing, 0x02u);
  EXPECT_EQ(Texel(both->raster, 2, 2), 0x30102030u);
  EXPECT_EQ(Texel(both->raster, 12, 12), 0xC0405060u);
  ReleaseTexture(both);
}

TEST_F(MaterialEffectsRenderTest, AFailedBumpTextureLeavesTheSlotWithoutOneAndTheDictionaryAlone) {
  Texture* bump = texture([](int x, int) { return x < 8 ? 0xFF000000u : 0xFFFFFFFFu; });
  Texture* base = texture([](int, int) { return 0xFF808080u; });
  TextureDictionary* dictionary = CreateTextureDictionary();
  SetCurrentTextureDictionary(dictionary);
  auto count = [&] {
    int n = 0;
    ForEachTextureInDictionary(
        dictionary, [](Texture* t, void* d) { return ++*static_cast<int*>(d), t; }, &n);
    return n;
  };
  Material* m = CreateMaterial();
  SetMaterialEffects(m, kEffectsBumpMap);
  const MaterialEffects* e = GetMaterialEffects(m);
  // Built: the new texture joins the current dictionary.
  SetMaterialTexture(m, base);
  SetMaterialBumpMapTexture(m, bump);
  ASSERT_NE(e->slots[0].bump.texture, nullptr);
  EXPECT_EQ(count(), 1);
  EXPECT_FLOAT_EQ(e->slots[0].bump.inverseWidth, 1.0f / 16);
  // A raster the device refuses: no texture, none added, the width of the material's.
  d3d8test::InjectFailure("CreateTexture", E_OUTOFMEMORY, 4);
  SetMaterialBumpMapTexture(m, bump);
  d3d8test::ClearFailures();
  EXPECT_EQ(e->slots[0].bump.texture, nullptr);
  EXPECT_EQ(e->slots[0].bump.source, bump);
  EXPECT_EQ(count(), 1);
  EXPECT_FLOAT_EQ(e->slots[0].bump.inverseWidth, 1.0f / 16);
  // A material without a texture: 0, never a read through null.
  SetMaterialTexture(m, nullptr);
  d3d8test::InjectFailure("CreateTexture", E_OUTOFMEMORY, 4);
  SetMaterialBumpMapTexture(m, bump);
  d3d8test::ClearFailures();
  EXPECT_EQ(e->slots[0].bump.texture, nullptr);
  EXPECT_EQ(e->slots[0].bump.inverseWidth, 0.0f);
  // The slot's own source given again, held by nothing else: kept, not freed first.
  Texture* only = CreateBumpMapTexture(nullptr, bump);
  ASSERT_NE(only, nullptr);
  SetMaterialBumpMapTexture(m, only);
  ReleaseTexture(only);
  SetMaterialBumpMapTexture(m, e->slots[0].bump.source);
  EXPECT_EQ(e->slots[0].bump.source, only);
  EXPECT_EQ(only->refCount, 1);
  DestroyMaterial(m);
  SetCurrentTextureDictionary(nullptr);
  DestroyTextureDictionary(dictionary);
}

TEST_F(MaterialEffectsRenderTest, ABumpSlotStoredWithOnlyItsSourceIsBuiltAgainOnReading) {
  chunkwriter::ChunkWriter body;
  body.i32(kEffectsBumpMap).i32(kSlotBumpMap).f32(0.5f).i32(0).i32(1);
  chunkwriter::textureChunk(body, "bump", "", 0x1102);
  body.i32(kSlotNone);
  chunkwriter::ChunkWriter w;
  w.extensionChunk([&](chunkwriter::ChunkWriter& c) { c.subChunk(kMaterialEffectsPluginId, body.data()); });
  std::vector<std::uint8_t> bytes = w.take();
  Material* m = CreateMaterial();
  BinaryStream stream;
  StreamMemory memory{bytes.data(), std::uint32_t(bytes.size())};
  InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  EXPECT_NE(ReadPluginData(&g_materialPluginRegistry, &stream, m), nullptr);
  CloseStream(&stream, nullptr);
  const MaterialEffects* e = GetMaterialEffects(m);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->slots[0].bump.source, nullptr);
  ASSERT_NE(e->slots[0].bump.texture, nullptr);
  EXPECT_STREQ(e->slots[0].bump.texture->name, "bbuummpp");
  const Texture* source = e->slots[0].bump.source;
  EXPECT_EQ(source->refCount, source->dictionary != nullptr ? 2 : 1) << "the read reference is dropped";
  EXPECT_FLOAT_EQ(GetMaterialBumpMapCoefficient(m), 0.5f);
  DestroyMaterial(m);
}

TEST_F(MaterialEffectsRenderTest, SampleCourtMirrorsTheSkyInItsStandsAndScoreboard) {
  SetTextureReadCallback(CourtTexture);
  ASSERT_NO_FATAL_FAILURE(readCourtWorld());
  // The court's effects: an environment map named for the stadium and a dual texture.
  int env = 0, dual = 0;
  for (std::int32_t i = 0; i < world_->materials.count; ++i) {
    const Material* m = world_->materials.materials[i];
    const Texture* t = GetMaterialEnvMapTexture(m);
    env += GetMaterialEffectsType(m) == kEffectsEnvMap && t != nullptr && std::strncmp(t->name, "env", 3) == 0;
    dual += GetMaterialEffectsType(m) == kEffectsDual && GetMaterialDualTexture(m) != nullptr;
  }
  EXPECT_EQ(env, 1);
  EXPECT_EQ(dual, 1);
  std::vector<WorldSector*> flagged;
  ForEachWorldSector(
      world_,
      [](WorldSector* sector, void* d) {
        if (WorldSectorHasMaterialEffects(sector)) static_cast<std::vector<WorldSector*>*>(d)->push_back(sector);
        return sector;
      },
      &flagged);
  ASSERT_FALSE(flagged.empty());
  for (WorldSector* sector : flagged) EXPECT_EQ(sector->pipeline, GetMaterialEffectsWorldSectorPipeline());
  // The stadium model, upright as the stadium places it.
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, makedata::StadiumModel());
  std::vector<std::uint8_t> bytes = w.take();
  StreamMemory memory{bytes.data(), std::uint32_t(bytes.size())};
  BinaryStream stream;
  InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  std::uint32_t length = 0, version = 0;
  ASSERT_TRUE(FindChunk(&stream, kChunkAtomicGroup, &length, &version));
  AtomicGroup* stadium = ReadAtomicGroup(&stream, &length);
  CloseStream(&stream, nullptr);
  ASSERT_NE(stadium, nullptr);
  groups_.push_back(stadium);
  const Vec3 xAxis{1, 0, 0};
  RotateFrame(GetGroupFrame(stadium), &xAxis, -90, kCombineReplace);
  AddGroupToWorld(world_, stadium);
  Atomic* board = nullptr;
  ForEachAtomic(
      stadium, [](Atomic* a, void* d) { return *static_cast<Atomic**>(d) = a, a; }, &board);
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(AtomicHasMaterialEffects(board));
  EXPECT_EQ(board->pipeline, GetMaterialEffectsAtomicPipeline());

  LookAlong(frame_, {-2400, 900, 0}, {1.0f, -0.32f, 0});
  const Vec2 window{0.55f, 0.42f};
  SetCameraViewWindow(camera_, &window);
  SetCameraNearClipPlane(camera_, 50);
  SetCameraFarClipPlane(camera_, 12000);
  const std::uint32_t sky = 0xFF8CB4E0;
  const std::vector<std::uint32_t> mirrored = drawFrame(sky);
  savePicture("matfx.png", mirrored);
  // Drawn again through the plain pipelines, the stands and the board lose their sky.
  for (WorldSector* sector : flagged) sector->pipeline = nullptr;
  board->pipeline = nullptr;
  const std::vector<std::uint32_t> plain = drawFrame(sky);
  for (WorldSector* sector : flagged) sector->pipeline = GetMaterialEffectsWorldSectorPipeline();
  int brighter = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) brighter += MostChannelDiff(mirrored[i], plain[i]) > 12;
  EXPECT_GT(brighter, 400);
}

}  // namespace
