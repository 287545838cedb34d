// What the raster files share inside the layer.
#pragma once

#include <cstdint>

#include "engine/d3d8/d3d8_raster.h"

// The raster's rectangle within its top raster.
RECT RasterRectInTop(const Raster* raster);
bool RectInside(const RECT& r, UINT width, UINT height);
// The device's current render target, with a reference.
IDirect3DSurface8* GetD3D8RenderTarget();
// A packed pixel of the raster's format as 0xAARRGGBB (32-bit rasters pass unchanged).
std::uint32_t RasterColourToArgb(const Raster* raster, std::uint32_t pixel);

// Rendering into a camera-texture raster: its top texture's level 0 (or cube
// face) becomes the render target when it is one; otherwise drawing goes to
// the current target and finish() copies the rectangle into the texture.
class CameraTextureTarget {
 public:
  CameraTextureTarget(const Raster* raster, const Raster* zBuffer);
  ~CameraTextureTarget();
  CameraTextureTarget(const CameraTextureTarget&) = delete;
  CameraTextureTarget& operator=(const CameraTextureTarget&) = delete;
  bool copyBack() const { return copyBack_; }
  // Puts the default render target and depth-stencil surface back; with
  // copy-back, copies the rectangle (in top-raster coordinates) first.
  void finish(const RECT& rect);

 private:
  IDirect3DSurface8* surface_ = nullptr;
  bool copyBack_ = false;
  bool finished_ = false;
};
