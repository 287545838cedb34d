// The engine's render-state codes, set and read through the device record's
// render-state words (SetRenderState, GetRenderState). A value travels in one
// pointer-sized word: an integer, a raster pointer for TextureRaster, a
// pointer to a float for FogDensity.
#pragma once

#include <cstdint>

enum RenderStateCode : std::int32_t {
  kRenderStateTextureRaster = 1,
  kRenderStateTextureAddress = 2,
  kRenderStateTextureAddressU = 3,
  kRenderStateTextureAddressV = 4,
  kRenderStateTexturePerspective = 5,
  kRenderStateZTestEnable = 6,
  kRenderStateShadeMode = 7,
  kRenderStateZWriteEnable = 8,
  kRenderStateTextureFilter = 9,
  kRenderStateSrcBlend = 10,
  kRenderStateDestBlend = 11,
  kRenderStateVertexAlphaEnable = 12,
  kRenderStateBorderColour = 13,
  kRenderStateFogEnable = 14,
  kRenderStateFogColour = 15,
  kRenderStateFogType = 16,
  kRenderStateFogDensity = 17,
  kRenderStateReserved18 = 18,
  kRenderStateSwitch19 = 19,
  kRenderStateCullMode = 20,
  kRenderStateStencilEnable = 21,
  kRenderStateStencilFail = 22,
  kRenderStateStencilZFail = 23,
  kRenderStateStencilPass = 24,
  kRenderStateStencilFunction = 25,
  kRenderStateStencilReference = 26,
  kRenderStateStencilMask = 27,
  kRenderStateStencilWriteMask = 28,
};

// A render-state word holding an integer value.
inline void* RenderStateValue(std::uintptr_t value) { return reinterpret_cast<void*>(value); }
inline std::uint32_t RenderStateInt(void* word) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(word));
}
