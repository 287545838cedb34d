// The Direct3D 8 half of rasters: the per-raster extension, the format table,
// the Direct3D resources behind each raster type, locks, clears, raster
// drawing, and the device-owned rasters taken through a device reset.
#pragma once

#include <cstdint>

#include "engine/core/frame/raster.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/d3d8/d3d8_device.h"

inline constexpr std::uint32_t kD3D8RasterExtensionId = 0x40C;

// Engine errors of the raster layer.
inline constexpr std::uint32_t ErrRasterFormat = 0x8000000Du;     // a type or format the device does not hold
inline constexpr std::uint32_t ErrRasterNoLock = 0x8000000Eu;     // already locked, or nothing to lock
inline constexpr std::uint32_t ErrRasterNotLocked = 0x80000011u;  // unlock of a raster that is not locked
inline constexpr std::uint32_t ErrDeviceResource = 2;             // source 1, with a message

// Private flags of a locked raster (bits 3 and 4 are the palette lock).
// Bit 0 is the gamma flag of the pixels, which a lock must leave alone.
inline constexpr std::uint8_t kRasterLockedWrite = 0x4;
inline constexpr std::uint8_t kRasterLockedRead = 0x2;
inline constexpr std::uint8_t kRasterPaletteLocked = 0x8;
inline constexpr std::uint8_t kRasterPaletteWritten = 0x10;
// Bit 5 (kRasterSeparatePass) is the owner's, declared with the public calls.

// A palettised raster's palette: 256 Direct3D entries and its number.
struct D3D8PaletteEntry {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  std::uint8_t flags;
};
struct D3D8Palette {
  D3D8PaletteEntry entries[256];
  std::uint32_t number;
};

struct D3D8RasterExtension {
  // The texture (normal, texture and camera-texture rasters) or the
  // depth-stencil surface (z-buffer rasters); null otherwise.
  IDirect3DBaseTexture8* texture;
  IDirect3DSurface8* surface;
  D3D8Palette* palette;
  std::uint8_t hasAlpha;
  std::uint8_t maxAnisotropy;
  std::uint8_t cube;
  std::uint8_t cubeFace;
  IDirect3DSurface8* lockedSurface;
  D3DLOCKED_RECT lockedRect;
  std::uint32_t lockedLevel;  // 255 when none
  std::uint32_t fourCC;       // the compressed format of a DXT raster, else 0
  // A z-buffer raster of the window's size uses the device's own
  // depth-stencil surface, which it holds without a reference.
  std::uint8_t deviceDepth;
  // The size the raster had before a lock of a mip level reduced it.
  std::int32_t savedWidth;
  std::int32_t savedHeight;
};

// The extension of a raster; null before the extension is registered.
D3D8RasterExtension* GetD3D8RasterExtension(const Raster* raster);
bool RegisterD3D8RasterExtension();

// The raster's Direct3D texture (its top raster's), or null.
inline IDirect3DBaseTexture8* GetD3D8RasterTexture(const Raster* raster) {
  const D3D8RasterExtension* ext = GetD3D8RasterExtension(raster->parent);
  return ext != nullptr ? ext->texture : nullptr;
}

// The rasters that hold device resources to be handled around a reset.
bool AddVideoRaster(Raster* raster);
void RemoveVideoRaster(const Raster* raster);
// Stops at the first callback that answers false.
void ForEachVideoRaster(bool (*callback)(Raster* raster, void* data), void* data);
void DestroyVideoRasterList();
void ReleaseVideoRasters();
bool RestoreVideoRasters();

// One row of the format table (indexed by the format nibble, bits 8-11).
struct D3D8RasterFormatRow {
  D3DFORMAT format;  // D3DFMT_UNKNOWN for none
  std::int32_t depth;
  bool hasAlpha;
};
// Null for a nibble past the table.
const D3D8RasterFormatRow* FindD3D8RasterFormat(std::uint32_t flags);
// The format code (0x100..0xB00) whose Direct3D format is the given one, or -1.
std::int32_t FindD3D8RasterFormatCode(D3DFORMAT format);

// Format choice for images and native textures: flags with the format bits
// replaced by one the device holds; false (error recorded) when none.
bool ChooseD3D8Format(std::uint32_t type, std::uint32_t flags, std::uint32_t* chosen);
bool ApplyD3D8RasterFormat(Raster* raster, std::uint32_t flags);
bool ValidateD3D8RasterFormat(Raster* raster, std::uint32_t flags);
void ClampTextureSize(std::int32_t* width, std::int32_t* height, std::uint32_t type);

// The raster that clears and raster drawing act on.
Raster* GetD3D8RasterContext();

// Level surface of a raster's top texture (the cube face for a cube
// texture), with a reference; null when there is none.
IDirect3DSurface8* GetD3D8RasterLevelSurface(const Raster* raster, UINT level);

// Regenerates the mip levels of a raster from level 0 after a write; set
// by the texture module. Without one, levels stay as they are.
using D3D8MipGenerator = bool (*)(Raster* raster);
void SetD3D8MipGenerator(D3D8MipGenerator generator);

// The standard functions of the raster slots.
std::int32_t CreateD3D8Raster(void* ignored, void* raster, std::int32_t flags);
std::int32_t DestroyD3D8Raster(void* ignored, void* raster, std::int32_t unused);
std::int32_t SetD3D8RasterContext(void* ignored, void* raster, std::int32_t unused);
std::int32_t MakeD3D8SubRaster(void* subRaster, void* parent, std::int32_t unused);
std::int32_t ClearD3D8RasterRect(void* ignored, void* rect, std::int32_t colour);
std::int32_t ClearD3D8Raster(void* ignored, void* unused, std::int32_t colour);
std::int32_t LockD3D8Raster(void* pixels, void* raster, std::int32_t lockMode);
std::int32_t UnlockD3D8Raster(void* ignored, void* raster, std::int32_t unused);
std::int32_t LockD3D8RasterPalette(void* palette, void* raster, std::int32_t lockMode);
std::int32_t UnlockD3D8RasterPalette(void* ignored, void* raster, std::int32_t unused);
std::int32_t RenderD3D8Raster(void* raster, void* rect, std::int32_t unused);
std::int32_t RenderD3D8RasterScaled(void* raster, void* rect, std::int32_t unused);
std::int32_t RenderD3D8RasterFast(void* raster, void* rect, std::int32_t unused);
std::int32_t GetD3D8RasterMipLevelCount(void* count, void* raster, std::int32_t unused);
