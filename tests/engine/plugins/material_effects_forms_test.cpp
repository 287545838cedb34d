// The environment map's form by the device's caps and the mesh.
#include <gtest/gtest.h>

#include "engine/plugins/material_effects_forms.h"

namespace {

// Checks how device capabilities decide the way an environment map is drawn, without needing a
// device. Caps fills in a D3DCAPS8 by hand, ReadEffectsDeviceCaps reduces it to a few yes/no
// abilities, and ChooseEnvMapForm combines those with a description of the mesh to pick a form.
// EnvMapIntensity, tested separately, gives the kind of 0 to 255 value that the description holds.
D3DCAPS8 Caps(DWORD stages, DWORD textures, DWORD ops, DWORD pixelShader) {
  D3DCAPS8 c{};
  c.MaxTextureBlendStages = stages;
  c.MaxSimultaneousTextures = textures;
  c.TextureOpCaps = ops;
  c.PixelShaderVersion = pixelShader;
  return c;
}

constexpr DWORD kAllOps = D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_MODULATE2X;

TEST(MaterialEffectsForms, CapsReadAsTheRenderPathUsesThem) {
  const EffectsDeviceCaps full = ReadEffectsDeviceCaps(Caps(4, 4, kAllOps, 0xFFFF0101));
  EXPECT_TRUE(full.multiTexture && full.twoTextures && full.multiplyAdd && full.modulate2x && full.pixelShaders);
  // One stage: the operations and the second texture do not count.
  const EffectsDeviceCaps one = ReadEffectsDeviceCaps(Caps(1, 2, kAllOps, 0));
  EXPECT_FALSE(one.multiTexture || one.twoTextures || one.multiplyAdd || one.modulate2x || one.pixelShaders);
  // The major version is in the second lowest byte: 0xFFFF0101 has 1 there, while 0xFFFF00FF has 0
  // and the highest minor version, so it is still too low.
  EXPECT_FALSE(ReadEffectsDeviceCaps(Caps(4, 4, kAllOps, 0xFFFF00FF)).pixelShaders);
}

TEST(MaterialEffectsForms, IntensityRoundsAndClamps) {
  // The coefficient is scaled by 255, rounded and clamped: 0.5 gives 127.5 and rounds to 128,
  // 256/255 gives 256 and is held at 255, and -0.5 is held at 0.
  const struct {
    float coefficient;
    std::int32_t intensity;
  } cases[] = {{0.001f, 0}, {0.5f, 128}, {1.0f, 255}, {256.0f / 255.0f, 255}, {3.0f, 255}, {-0.5f, 0}};
  for (const auto& c : cases) EXPECT_EQ(EnvMapIntensity(c.coefficient), c.intensity) << c.coefficient;
}

TEST(MaterialEffectsForms, FormFollowsTheCaps) {
  const EffectsDeviceCaps shaders = ReadEffectsDeviceCaps(Caps(4, 4, kAllOps, 0xFFFF0101));
  const EffectsDeviceCaps noShaders = ReadEffectsDeviceCaps(Caps(4, 4, kAllOps, 0));
  const EffectsDeviceCaps noMad = ReadEffectsDeviceCaps(Caps(2, 2, D3DTEXOPCAPS_MODULATE2X, 0));
  // Differs from noMad just in having three stages instead of two, yet a textured mesh at full
  // intensity goes from single pass to multi-pass. The stage count therefore matters beyond having
  // more than one.
  const EffectsDeviceCaps noMad3 = ReadEffectsDeviceCaps(Caps(3, 2, D3DTEXOPCAPS_MODULATE2X, 0));
  const EffectsDeviceCaps oneStage = ReadEffectsDeviceCaps(Caps(1, 1, kAllOps, 0));
  using F = EnvMapForm;
  const struct {
    const char* name;
    const EffectsDeviceCaps& caps;
    EnvMapCase mesh;  // env texture, forced multi-pass, env alpha, intensity, textured
    EnvMapForm form;
  } cases[] = {
      {"no environment texture", shaders, {false, false, false, 255, true}, F::kNone},
      {"intensity 0", shaders, {true, false, false, 0, true}, F::kNone},
      {"flagged rasters", shaders, {true, true, true, 255, true}, F::kMultiPass},
      {"alpha with shaders", shaders, {true, false, true, 200, true}, F::kPixelShader},
      {"alpha without shaders", noShaders, {true, false, true, 200, true}, F::kMultiPass},
      {"partial intensity without MULTIPLYADD", noMad, {true, false, false, 128, false}, F::kMultiPass},
      {"full intensity untextured without MULTIPLYADD", noMad, {true, false, false, 255, false}, F::kSinglePass},
      {"full intensity textured, two stages, no MULTIPLYADD", noMad, {true, false, false, 255, true}, F::kSinglePass},
      {"full intensity textured, three stages, no MULTIPLYADD", noMad3, {true, false, false, 255, true}, F::kMultiPass},
      {"partial intensity with MULTIPLYADD", noShaders, {true, false, false, 128, true}, F::kSinglePass},
      {"one stage, full intensity textured", oneStage, {true, false, false, 255, true}, F::kMultiPass},
      {"one stage, full intensity untextured", oneStage, {true, false, false, 255, false}, F::kSinglePass},
  };
  // The row's name is printed on failure, since the form values alone would not tell which case
  // broke.
  for (const auto& c : cases) EXPECT_EQ(ChooseEnvMapForm(c.caps, c.mesh), c.form) << c.name;
}

}  // namespace
