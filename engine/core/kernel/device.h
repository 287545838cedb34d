// The three ways the engine core reaches its device layer: the device record
// handed over when the engine opens, numbered system requests sent through the
// record's handler, and the standard-function slots the device fills.
#pragma once

#include <cstdint>

struct Camera;
struct Raster;
struct Image;
struct Texture;
struct BinaryStream;
struct Imm2DVertex;

// Answers a SystemRequest; true when the request was served.
using SystemHandler = std::int32_t (*)(std::int32_t request, void* first, void* second, std::int32_t third);
// A render-state value travels in one pointer-sized word: an integer, or a
// raster pointer for the texture states; the getter writes one such word.
using DeviceSetRenderStateFn = std::int32_t (*)(std::int32_t state, void* value);
using DeviceGetRenderStateFn = std::int32_t (*)(std::int32_t state, void* outValue);
using DeviceRenderLine2DFn = std::int32_t (*)(Imm2DVertex* vertices, std::int32_t vertexCount, std::int32_t index1,
                                              std::int32_t index2);
using DeviceRenderTriangle2DFn = std::int32_t (*)(Imm2DVertex* vertices, std::int32_t vertexCount, std::int32_t index1,
                                                  std::int32_t index2, std::int32_t index3);
using DeviceRenderPrimitive2DFn = std::int32_t (*)(std::int32_t primitiveType, Imm2DVertex* vertices,
                                                   std::int32_t vertexCount);
using DeviceRenderIndexedPrimitive2DFn = std::int32_t (*)(std::int32_t primitiveType, Imm2DVertex* vertices,
                                                          std::int32_t vertexCount, const std::uint16_t* indices,
                                                          std::int32_t indexCount);

// Fourteen words on the original target; pointer-sized function words here.
// The device copies the whole record into the engine's copy on SysRegister.
struct DeviceRecord {
  float gamma;
  SystemHandler systemHandler;
  float nearScreenZ;
  float farScreenZ;
  DeviceSetRenderStateFn setRenderState;
  DeviceGetRenderStateFn getRenderState;
  DeviceRenderLine2DFn renderLine2D;
  DeviceRenderTriangle2DFn renderTriangle2D;
  DeviceRenderPrimitive2DFn renderPrimitive2D;
  DeviceRenderIndexedPrimitive2DFn renderIndexedPrimitive2D;
  void* reserved[4];
};

enum SystemRequest : std::int32_t {
  SysOpen = 0,
  SysClose = 1,
  SysStart = 2,
  SysStop = 3,
  SysRegister = 4,
  SysGetVideoModeCount = 5,
  SysGetVideoModeInfo = 6,
  SysUseVideoMode = 7,
  SysFocus = 8,
  SysReserved9 = 9,
  SysGetCurrentVideoMode = 10,
  SysGetStandardFunctions = 11,
  SysReserved12 = 12,
  SysGetSubsystemCount = 13,
  SysGetSubsystemInfo = 14,
  SysGetCurrentSubsystem = 15,
  SysUseSubsystem = 16,
  SysFinishStart = 17,
  SysPrepareStop = 18,
  SysGetMaxTextureSize = 19,
  SysReserved20 = 20,
};

// Every slot has this form; true on success.
using StandardFunction = std::int32_t (*)(void* first, void* second, std::int32_t third);

inline constexpr int kStandardFunctionCount = 29;

enum StandardFunctionSlot : std::int32_t {
  StdNone = 0,
  StdBeginCameraUpdate = 1,
  StdRgbaToPixel = 2,
  StdPixelToRgba = 3,
  StdCreateRaster = 4,
  StdDestroyRaster = 5,
  StdGetImageFromRaster = 6,
  StdSetRasterFromImage = 7,
  StdSetTextureRaster = 8,
  StdFindImageRasterFormat = 9,
  StdEndCameraUpdate = 10,
  StdSetRasterContext = 11,
  StdMakeSubRaster = 12,
  StdClearRasterRect = 13,
  StdClearRaster = 14,
  StdLockRaster = 15,
  StdUnlockRaster = 16,
  StdRenderRaster = 17,
  StdRenderRasterScaled = 18,
  StdRenderRasterFast = 19,
  StdShowRaster = 20,
  StdClearCamera = 21,
  StdNone22 = 22,
  StdLockRasterPalette = 23,
  StdUnlockRasterPalette = 24,
  StdGetNativeTextureSize = 25,
  StdReadNativeTexture = 26,
  StdWriteNativeTexture = 27,
  StdGetRasterMipLevelCount = 28,
};

// The stub of a slot the device does not serve: false, arguments untouched.
std::int32_t NoStandardFunction(void* first, void* second, std::int32_t third);

// Answer of SysGetVideoModeInfo. Flags bit 0: full-screen mode.
struct VideoModeInfo {
  std::int32_t width;
  std::int32_t height;
  std::int32_t depth;
  std::int32_t flags;
};
inline constexpr std::int32_t kVideoModeFullScreen = 1;

// Answer of SysGetSubsystemInfo: a zero-terminated description.
struct SubsystemInfo {
  char name[80];
};
