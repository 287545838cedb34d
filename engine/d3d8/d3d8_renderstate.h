// Deferred render states: wanted values are written into a cache and sent at
// the next draw, only where they differ from what was last sent. On top sit
// the engine's render-state codes 1..28 with their maps to Direct3D values.
#pragma once

#include <cstdint>

#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/d3d8/d3d8_device.h"

inline constexpr std::uint32_t kRenderStateCount = 180;
inline constexpr std::uint32_t kTextureStageCount = 4;
inline constexpr std::uint32_t kTextureStageTypeCount = 32;

// What the engine last set, read back by the getter and sent again after a
// device reset. Each value has its own known flag so that every legal value
// (0xFFFFFFFF included) can be held.
struct D3D8EngineStates {
  Raster* stageRaster[kTextureStageCount];
  std::uint32_t filterMode[kTextureStageCount];
  std::uint32_t addressU[kTextureStageCount];
  std::uint32_t addressV[kTextureStageCount];
  std::uint32_t borderColour[kTextureStageCount];
  std::uint32_t anisotropy[kTextureStageCount];
  bool filterKnown[kTextureStageCount];
  bool zTest;
  bool zWrite;
  std::uint32_t shadeMode;
  bool vertexAlpha;
  bool textureAlpha;
  std::uint32_t srcBlend;
  std::uint32_t destBlend;
  bool fogEnable;
  std::uint32_t fogColour;
  std::uint32_t fogType;
  float fogDensity;
  std::uint32_t cullMode;
  std::uint32_t stencilEnable;
  std::uint32_t stencilFail;
  std::uint32_t stencilZFail;
  std::uint32_t stencilPass;
  std::uint32_t stencilFunction;
  std::uint32_t stencilReference;
  std::uint32_t stencilMask;
  std::uint32_t stencilWriteMask;
};

D3D8EngineStates& D3D8Engine();

// The rest of the Direct3D render-state cache.
bool GetDeviceTextureStageState(std::uint32_t stage, std::uint32_t type, DWORD* value);
// Marks every last-sent value unknown (0xFFFFFFFF with its unknown flag), so
// that each state set afterwards is sent once.
void ClearDeviceRenderStateCache();
void InitDeviceRenderStates();
void RestoreDeviceRenderStates();

// The device record's words 4 and 5. Values travel in a pointer-sized word.
std::int32_t SetEngineRenderStateD3D8(std::int32_t state, void* value);
std::int32_t GetEngineRenderStateD3D8(std::int32_t state, void* outValue);

// The rest of the setters of the engine's states; each does nothing when the
// value is the one kept.
bool SetDeviceTextureRaster(Raster* raster, std::uint32_t stage);
// Unbinds the raster from every stage that holds it (before it is destroyed).
void ForgetDeviceStageRaster(const Raster* raster);
bool SetDeviceTextureAddress(std::uint32_t mode);
bool SetDeviceTextureAddressU(std::uint32_t mode);
bool SetDeviceTextureAddressV(std::uint32_t mode);
bool SetDeviceTextureFilter(std::uint32_t mode);
bool SetDeviceZTest(bool on);
bool SetDeviceShadeMode(std::uint32_t mode);
bool SetDeviceCullMode(std::uint32_t mode);
bool SetDeviceFogEnable(bool on);
bool SetDeviceFogType(std::uint32_t type);
bool SetDeviceFogDensity(float density);
bool SetDeviceStencilEnable(std::uint32_t on);
bool SetDeviceStencilFail(std::uint32_t op);
bool SetDeviceStencilZFail(std::uint32_t op);
bool SetDeviceStencilPass(std::uint32_t op);
bool SetDeviceStencilFunction(std::uint32_t function);
bool SetDeviceStencilReference(std::uint32_t value);
bool SetDeviceStencilMask(std::uint32_t mask);
bool SetDeviceStencilWriteMask(std::uint32_t mask);

// Engine value -> Direct3D value; false for a value outside the map.
bool MapPrimitiveType(std::uint32_t engine, D3DPRIMITIVETYPE* out);
