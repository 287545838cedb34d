// The Direct3D 8 half of rasters: the per-raster extension, the format table,
// the Direct3D resources behind each raster type, locks, clears, raster
// drawing, and the device-owned rasters taken through a device reset.
#pragma once

#include <cstdint>

#include "engine/core/raster.h"
#include "engine/d3d8/d3d8_device.h"

inline constexpr std::uint32_t kD3D8RasterExtensionId = 0x40C;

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
