// A snapshot of the render states the drawing nodes of a pipeline care about.
// It travels in a packet's render-state cluster: set-up nodes capture the
// device's states into it, submit nodes set the device from it.
#pragma once

#include <cstdint>

struct Raster;

// Flag bits.
inline constexpr std::uint32_t kRsvTexturePerspective = 0x1;  // state 5 on
inline constexpr std::uint32_t kRsvZTest = 0x2;               // state 6 on
inline constexpr std::uint32_t kRsvZWrite = 0x4;              // state 8 on
inline constexpr std::uint32_t kRsvVertexAlpha = 0x8;         // state 12 on
inline constexpr std::uint32_t kRsvSwitch19 = 0x20;           // state 19 non-zero

struct RenderStateVector {
  std::uint32_t flags;
  std::uint32_t shadeMode;
  std::uint32_t srcBlend;
  std::uint32_t destBlend;
  Raster* textureRaster;
  std::uint32_t addressU;
  std::uint32_t addressV;
  std::uint32_t filter;
  std::uint32_t borderColour;
  std::uint32_t fogType;
  std::uint32_t fogColour;
  std::uint32_t state18;
};

// The values of the default vector.
inline constexpr RenderStateVector kDefaultRenderStateValues = {
    kRsvTexturePerspective | kRsvZTest | kRsvZWrite, 2, 5, 6, nullptr, 1, 1, 2, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};

// The pipeline module's default vector, which new packets copy. It lives
// from the engine's first open; its values are set when the pipeline module
// opens.
RenderStateVector* GetDefaultRenderStateVector();

// Only while the engine is started (else 0x80000018, null). query zero
// copies the default vector; non-zero reads the device's current states.
RenderStateVector* CreateRenderStateVector(std::int32_t query);
void DestroyRenderStateVector(RenderStateVector* vector);
// While the engine is started: copies the default vector into the given one.
// Before that only the default vector itself may be given, and it gets the
// default values.
RenderStateVector* SetDefaultRenderStateVector(RenderStateVector* vector);
