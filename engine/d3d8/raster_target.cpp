// Colour conversion for clears and render targets on camera textures.
#include "engine/d3d8/d3d8_raster_internal.h"

namespace {

// Widens packed colours to 8 bits per channel and redirects drawing into a camera texture for the
// lifetime of an object. If the texture's surface cannot be a render target, the pixels are
// instead copied into it from the default target by finish(), which callers run after drawing.
// Channel widening rounds to nearest, so 16 in 5 bits becomes 4095 / 31 = 132, and the highest
// value always becomes 255.
std::uint32_t Scale(std::uint32_t value, int bits) {
  const std::uint32_t max = (1u << bits) - 1;
  return (value * 255 + max / 2) / max;
}

}  // namespace

std::uint32_t RasterColourToArgb(const Raster* raster, std::uint32_t p) {
  if (raster->depth == 32) return p;
  // The raster holds the format shifted down by 8 bits, so it is shifted up before the mask. In
  // 565, 0xF800 has red 31 and becomes 0xFFFF0000; in 4444, 0x8F00 becomes 0x88FF0000.
  switch (std::uint32_t{raster->format} << 8 & kRasterFormatPixelMask) {
    case kRasterFormat565:
      return 0xFF000000u | Scale(p >> 11 & 0x1F, 5) << 16 | Scale(p >> 5 & 0x3F, 6) << 8 | Scale(p & 0x1F, 5);
    case kRasterFormat555:
      return 0xFF000000u | Scale(p >> 10 & 0x1F, 5) << 16 | Scale(p >> 5 & 0x1F, 5) << 8 | Scale(p & 0x1F, 5);
    case kRasterFormat1555:
      return (p & 0x8000 ? 0xFF000000u : 0) | Scale(p >> 10 & 0x1F, 5) << 16 | Scale(p >> 5 & 0x1F, 5) << 8 |
             Scale(p & 0x1F, 5);
    case kRasterFormat4444:
      return Scale(p >> 12 & 0xF, 4) << 24 | Scale(p >> 8 & 0xF, 4) << 16 | Scale(p >> 4 & 0xF, 4) << 8 |
             Scale(p & 0xF, 4);
    case kRasterFormatLum8: return 0xFF000000u | (p & 0xFF) * 0x010101u;
    default: return p;
  }
}

CameraTextureTarget::CameraTextureTarget(const Raster* raster, const Raster* zBuffer) {
  IDirect3DDevice8* device = D3D8().device;
  surface_ = GetD3D8RasterLevelSurface(raster, 0);
  if (surface_ == nullptr || device == nullptr) {
    copyBack_ = surface_ != nullptr;
    return;
  }
  D3DSURFACE_DESC desc{};
  surface_->GetDesc(&desc);
  const D3D8RasterExtension* z = zBuffer != nullptr ? GetD3D8RasterExtension(zBuffer->parent) : nullptr;
  IDirect3DSurface8* depth = z != nullptr ? z->surface : nullptr;
  // A surface without render target usage is never offered to the device. The same flag covers a
  // SetRenderTarget call that fails, for example over an unsuitable depth surface.
  copyBack_ = (desc.Usage & D3DUSAGE_RENDERTARGET) == 0 || FAILED(device->SetRenderTarget(surface_, depth));
}

void CameraTextureTarget::finish(const RECT& rect) {
  // A second call does nothing, so the copy and the rebinding happen once.
  if (finished_) return;
  finished_ = true;
  IDirect3DDevice8* device = D3D8().device;
  if (device == nullptr) return;
  if (copyBack_ && surface_ != nullptr && D3D8().defaultRenderTarget != nullptr) {
    // The pixels keep their position, so the rectangle must fit within both surfaces; CopyRects
    // does not cut it.
    const POINT at{rect.left, rect.top};
    device->CopyRects(D3D8().defaultRenderTarget, &rect, 1, surface_, &at);
  }
  device->SetRenderTarget(D3D8().defaultRenderTarget, D3D8().defaultDepthStencil);
}

CameraTextureTarget::~CameraTextureTarget() {
  // Without finish() the drawn pixels are not copied, but the default targets are still bound
  // again. The surface reference is released either way.
  if (!finished_) {
    IDirect3DDevice8* device = D3D8().device;
    if (device != nullptr) device->SetRenderTarget(D3D8().defaultRenderTarget, D3D8().defaultDepthStencil);
  }
  if (surface_ != nullptr) surface_->Release();
}
