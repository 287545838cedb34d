// How the effects render path draws an environment map on a device: what it
// reads of the device's caps and the form it picks for a mesh.
#pragma once

#include <cstdint>

#include "engine/d3d8/d3d8_api.h"

struct EffectsDeviceCaps {
  bool multiTexture;  // more than one blend stage
  bool twoTextures;   // two textures at once
  bool multiplyAdd;   // the MULTIPLYADD operation
  bool modulate2x;    // the MODULATE2X operation
  DWORD blendStages;  // MaxTextureBlendStages
  bool pixelShaders;  // ps.1.0 or later: the effects' shaders exist
};

// The last three operations count only with more than one blend stage.
EffectsDeviceCaps ReadEffectsDeviceCaps(const D3DCAPS8& caps);

// The environment map's intensity: the nearest integer to 255 x coefficient, kept to 0..255.
std::int32_t EnvMapIntensity(float coefficient);

enum class EnvMapForm { kNone, kPixelShader, kSinglePass, kMultiPass };

struct EnvMapCase {
  bool hasEnvTexture;
  bool rastersForceMultiPass;  // base and environment rasters both flagged and different
  bool envHasAlpha;
  std::int32_t intensity;
  bool textured;
};

// The form slot 0 draws in; kNone: the mesh's default draw, no environment.
EnvMapForm ChooseEnvMapForm(const EffectsDeviceCaps& caps, const EnvMapCase& c);
