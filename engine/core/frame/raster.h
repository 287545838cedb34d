// Rasters: pixel surfaces owned by the device. The core keeps the
// device-independent record (size, depth, type, format, parent and offset),
// forwards every operation to the device's standard functions, and keeps a
// small stack of render targets.
#pragma once

#include <cstdint>

#include "engine/core/kernel/engine.h"

// A colour as four bytes, the form the device's colour conversions take.
struct RGBA {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  std::uint8_t alpha;
};

struct Raster {
  Raster* parent;         // the top-level raster this one is a window onto; itself for a top-level raster
  std::uint8_t* pixels;   // set by the device while locked
  std::uint8_t* palette;  // set by the device while the palette is locked
  std::int32_t width;
  std::int32_t height;
  std::int32_t depth;    // bits per pixel
  std::int32_t stride;   // bytes per row, set by the device
  std::int16_t xOffset;  // position within the top-level raster
  std::int16_t yOffset;
  std::uint8_t type;
  std::uint8_t flags;
  std::uint8_t privateFlags;  // lock state kept by the device
  std::uint8_t format;        // RasterFormat >> 8
};

// Low byte of the creation flags.
inline constexpr std::uint32_t kRasterTypeNormal = 0;
inline constexpr std::uint32_t kRasterTypeZBuffer = 1;
inline constexpr std::uint32_t kRasterTypeCamera = 2;
inline constexpr std::uint32_t kRasterTypeTexture = 4;
inline constexpr std::uint32_t kRasterTypeCameraTexture = 5;
inline constexpr std::uint32_t kRasterTypeMask = 0x7;
inline constexpr std::uint32_t kRasterDontAllocate = 0x80;  // the record without pixels: it can become a sub-raster

// Bits 8-15 of the creation flags.
inline constexpr std::uint32_t kRasterFormatDefault = 0;
inline constexpr std::uint32_t kRasterFormat1555 = 0x100;
inline constexpr std::uint32_t kRasterFormat565 = 0x200;
inline constexpr std::uint32_t kRasterFormat4444 = 0x300;
inline constexpr std::uint32_t kRasterFormatLum8 = 0x400;
inline constexpr std::uint32_t kRasterFormat8888 = 0x500;
inline constexpr std::uint32_t kRasterFormat888 = 0x600;
inline constexpr std::uint32_t kRasterFormat16 = 0x700;
inline constexpr std::uint32_t kRasterFormat32 = 0x900;
inline constexpr std::uint32_t kRasterFormat555 = 0xA00;
inline constexpr std::uint32_t kRasterFormatPixelMask = 0xF00;
inline constexpr std::uint32_t kRasterFormatAutoMipmap = 0x1000;
inline constexpr std::uint32_t kRasterFormatPal8 = 0x2000;
inline constexpr std::uint32_t kRasterFormatPal4 = 0x4000;
inline constexpr std::uint32_t kRasterFormatMipmap = 0x8000;
inline constexpr std::uint32_t kRasterFormatMask = 0xFF00;

// Raster flags bit 7: created without pixels.
inline constexpr std::uint8_t kRasterFlagNoPixels = 0x80;
// Format byte bit 7: the raster has mip levels.
inline constexpr std::uint8_t kRasterFormatByteMipmap = kRasterFormatMipmap >> 8;
// Private flags bits 3 and 4: the palette lock.
inline constexpr std::uint8_t kRasterPaletteLockBits = 0x18;

// Lock modes (the mip level travels in bits 8-15).
inline constexpr std::int32_t kRasterLockWrite = 1;
inline constexpr std::int32_t kRasterLockRead = 2;

struct RasterRect {
  std::int32_t x;
  std::int32_t y;
  std::int32_t w;
  std::int32_t h;
};

inline constexpr std::uint32_t kRasterModuleId = 0x407;
// Slot 0 holds the empty raster; nine rasters can be pushed above it.
inline constexpr std::int32_t kRasterContextSlots = 10;

struct RasterModuleData {
  Raster* contextStack[kRasterContextSlots];
  std::int32_t depth;
  // Stands for "no render target"; a whole record of the registry's size, so
  // that the device may look at its extension like any other raster's.
  Raster* emptyRaster;
  FreeList* rasters;
};

void* OpenRasterModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseRasterModule(void* instance, std::int32_t offset, std::int32_t size);

Raster* CreateRaster(std::int32_t width, std::int32_t height, std::int32_t depth, std::uint32_t flags);
bool DestroyRaster(Raster* raster);
// Only for a raster created with kRasterDontAllocate; the rectangle, relative
// to parent, must lie inside it (a raster re-made over itself keeps its
// device surface and is not bounded by its previous size).
Raster* MakeSubRaster(Raster* raster, Raster* parent, const RasterRect* rect);
void GetRasterOffset(const Raster* raster, std::int16_t* x, std::int16_t* y);
inline Raster* GetRasterParent(const Raster* raster) { return raster->parent; }
inline std::int32_t GetRasterWidth(const Raster* raster) { return raster->width; }
inline std::int32_t GetRasterHeight(const Raster* raster) { return raster->height; }
inline std::int32_t GetRasterDepth(const Raster* raster) { return raster->depth; }
inline std::int32_t GetRasterStride(const Raster* raster) { return raster->stride; }
inline std::uint32_t GetRasterType(const Raster* raster) { return raster->type & kRasterTypeMask; }
inline std::uint32_t GetRasterFormat(const Raster* raster) { return std::uint32_t{raster->format} << 8; }

std::uint8_t* LockRaster(Raster* raster, std::uint32_t level, std::int32_t lockMode);
Raster* UnlockRaster(Raster* raster);
std::uint8_t* LockRasterPalette(Raster* raster, std::int32_t lockMode);
Raster* UnlockRasterPalette(Raster* raster);
std::int32_t GetRasterMipLevelCount(Raster* raster);

// The device's render target; null when the device refused, the stack is
// full (push) or nothing was pushed (pop).
Raster* PushRasterContext(Raster* raster);
Raster* PopRasterContext();

Raster* ShowRaster(Raster* raster, void* window, std::int32_t flags);
Raster* RenderRasterScaled(Raster* raster, const RasterRect* rect);
