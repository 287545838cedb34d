#include "engine/plugins/material_effects_forms.h"

#include <cmath>

EffectsDeviceCaps ReadEffectsDeviceCaps(const D3DCAPS8& caps) {
  EffectsDeviceCaps c{};
  c.blendStages = caps.MaxTextureBlendStages;
  c.multiTexture = caps.MaxTextureBlendStages > 1;
  if (c.multiTexture) {
    c.twoTextures = caps.MaxSimultaneousTextures >= 2;
    c.multiplyAdd = (caps.TextureOpCaps & D3DTEXOPCAPS_MULTIPLYADD) != 0;
    c.modulate2x = (caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE2X) != 0;
  }
  c.pixelShaders = (caps.PixelShaderVersion & 0xFFFF) >= 0x100;
  return c;
}

// Kept to 8 bits by clamping: a coefficient above 1 is full intensity, not none.
std::int32_t EnvMapIntensity(float coefficient) {
  if (!(coefficient > 0.0f)) return 0;
  const float i = std::nearbyint(255.0f * coefficient);
  return i >= 255.0f ? 255 : std::int32_t(i);
}

EnvMapForm ChooseEnvMapForm(const EffectsDeviceCaps& caps, const EnvMapCase& c) {
  if (!c.hasEnvTexture || c.intensity == 0) return EnvMapForm::kNone;
  if (c.rastersForceMultiPass) return EnvMapForm::kMultiPass;
  if (c.envHasAlpha) return caps.pixelShaders ? EnvMapForm::kPixelShader : EnvMapForm::kMultiPass;
  if (!caps.multiplyAdd && (c.intensity != 255 || (c.textured && caps.blendStages == 3))) return EnvMapForm::kMultiPass;
  // The single pass puts the environment on the second stage unless it is
  // added to an untextured mesh at full intensity: a device of one stage
  // draws that in its own pass.
  if (!caps.multiTexture && (c.intensity != 255 || c.textured)) return EnvMapForm::kMultiPass;
  return EnvMapForm::kSinglePass;
}
