// Drawing one raster into the context raster: a copy between rasters of one
// format, or a textured quad into a camera or camera texture.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "engine/d3d8/d3d8_imm.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_raster_internal.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_reset.h"
#include "engine/d3d8/d3d8_state.h"

namespace {

// Checks a render request and sends it down one of two paths picked from the raster types. Targets
// that are plain textures, and sources that are cameras, use a direct surface copy; other accepted
// sources drawn into a camera or camera texture become a textured quad. The target is not a
// parameter but the context raster, which has to be set before an entry point is called. The quad
// shares device state with the rest of the engine, so its path records the states, draws, and then
// puts them back. The draw mode selects scaling and blending for the quad, while the copy path
// refuses scaling.
enum class Draw { Blended, Scaled, Fast };

bool CombinationError() {
  return SetError(ErrDeviceResource);  // "SRC, DST Raster render combination not supported"
}

// The surface that holds a raster's pixels at level 0, with a reference.
IDirect3DSurface8* PixelSurface(const Raster* raster) {
  // Both getters hand over a reference, so the caller must release a non-null result. A Z-buffer
  // or unknown type gives null, which CopyRaster turns into a failed copy.
  switch (GetRasterType(raster)) {
    case kRasterTypeCamera: return GetD3D8RenderTarget();
    case kRasterTypeNormal:
    case kRasterTypeTexture:
    case kRasterTypeCameraTexture: return GetD3D8RasterLevelSurface(raster, 0);
    default: return nullptr;
  }
}

// An unscaled copy, cut to both rasters.
bool CopyRaster(const Raster* source, Raster* target, const RasterRect& at, Draw draw) {
  // CopyRects neither stretches nor converts between formats, so both cases are refused before any
  // surface is fetched.
  if (draw == Draw::Scaled || source->parent->format != target->parent->format) return CombinationError();
  std::int64_t x = at.x, y = at.y, sx = 0, sy = 0, w = source->width, h = source->height;
  // A negative position skips source pixels instead: x = -10 with a source 64 wide gives sx = 10,
  // w = 54 and x = 0. The 64-bit values keep extreme positions from overflowing.
  if (x < 0) {
    sx -= x;
    w += x;
    x = 0;
  }
  if (y < 0) {
    sy -= y;
    h += y;
    y = 0;
  }
  w = std::min<std::int64_t>(w, target->width - x);
  h = std::min<std::int64_t>(h, target->height - y);
  // A copy that falls wholly outside the target counts as success, and CopyRects never sees an
  // empty rectangle.
  if (w <= 0 || h <= 0) return true;
  IDirect3DSurface8* from = PixelSurface(source);
  IDirect3DSurface8* to = PixelSurface(target);
  bool ok = from != nullptr && to != nullptr;
  if (ok) {
    // The cut rectangle is relative to each raster; adding the offsets places it within the
    // parent's surface when either one is a sub-raster.
    const RECT r{LONG(source->xOffset + sx), LONG(source->yOffset + sy), LONG(source->xOffset + sx + w),
                 LONG(source->yOffset + sy + h)};
    const POINT p{LONG(target->xOffset + x), LONG(target->yOffset + y)};
    ok = SUCCEEDED(D3D8().device->CopyRects(from, &r, 1, to, &p));
  }
  // Each surface is released on its own, since one fetch can succeed while the other fails.
  if (from != nullptr) from->Release();
  if (to != nullptr) to->Release();
  return ok;
}

// The engine states the quad changes, put back afterwards.
struct SavedStates {
  std::uint32_t srcBlend, destBlend, filter, addressU, addressV;
  bool vertexAlpha, fog;
  Raster* raster;
  DWORD zEnable, cull;

  static SavedStates Take() {
    const D3D8EngineStates& e = D3D8Engine();
    SavedStates s{e.srcBlend,
                  e.destBlend,
                  e.filterMode[0],
                  e.addressU[0],
                  e.addressV[0],
                  e.vertexAlpha,
                  e.fogEnable,
                  e.stageRaster[0],
                  0,
                  0};
    // Depth and cull modes are read from the render-state cache rather than the engine's state
    // record, and restore() writes them back through the same cache.
    GetDeviceRenderState(D3DRS_ZENABLE, &s.zEnable);
    GetDeviceRenderState(D3DRS_CULLMODE, &s.cull);
    return s;
  }

  void restore() const {
    SetDeviceSrcBlend(srcBlend);
    SetDeviceDestBlend(destBlend);
    SetDeviceVertexAlpha(vertexAlpha);
    SetDeviceFogEnable(fog);
    SetDeviceTextureFilter(filter);
    SetDeviceTextureAddressU(addressU);
    SetDeviceTextureAddressV(addressV);
    // Bound again from nothing, so the stage-0 operations are the raster's.
    SetDeviceTextureRaster(nullptr, 0);
    SetDeviceTextureRaster(raster, 0);
    SetDeviceRenderState(D3DRS_ZENABLE, zEnable);
    SetDeviceRenderState(D3DRS_CULLMODE, cull);
  }
};

bool DrawQuad(const Raster* source, Raster* target, const RasterRect& at, Draw draw) {
  IDirect3DDevice8* device = D3D8().device;
  Raster* top = source->parent;
  if (GetD3D8RasterTexture(source) == nullptr) return CombinationError();
  // Stays empty unless the target is a camera texture. On the early return below, its destructor
  // binds the default targets again.
  std::unique_ptr<CameraTextureTarget> texture;
  if (GetRasterType(target) == kRasterTypeCameraTexture)
    texture = std::make_unique<CameraTextureTarget>(target, nullptr);

  // viewport of the context raster, within the render target
  const D3DVIEWPORT8 viewport{DWORD(std::max<int>(target->xOffset, 0)),
                              DWORD(std::max<int>(target->yOffset, 0)),
                              DWORD(std::max(target->width, 1)),
                              DWORD(std::max(target->height, 1)),
                              0.0f,
                              1.0f};
  D3DVIEWPORT8 previous{};
  device->GetViewport(&previous);
  device->SetViewport(&viewport);
  // Inside a camera update the scene is already running: draw inside it.
  const bool ownScene = !IsD3D8InScene();
  if (ownScene && !BeginD3D8Scene()) {
    device->SetViewport(&previous);
    return false;
  }

  // the strip: top-left, bottom-left, top-right, bottom-right
  const float w = float(draw == Draw::Scaled ? at.w : source->width);
  const float h = float(draw == Draw::Scaled ? at.h : source->height);
  const float x0 = float(at.x + target->xOffset), y0 = float(at.y + target->yOffset);
  // Coordinates are fractions of the parent, whose texture is bound: a sub-raster 64 wide at
  // xOffset 32 in a parent 128 wide runs from u0 = 0.25 to u1 = 0.75.
  const float u0 = float(source->xOffset) / float(top->width), v0 = float(source->yOffset) / float(top->height);
  const float u1 = float(source->xOffset + source->width) / float(top->width);
  const float v1 = float(source->yOffset + source->height) / float(top->height);
  Imm2DVertex quad[4] = {{x0, y0, 0, 1, 0xFFFFFFFFu, u0, v0},
                         {x0, y0 + h, 0, 1, 0xFFFFFFFFu, u0, v1},
                         {x0 + w, y0, 0, 1, 0xFFFFFFFFu, u1, v0},
                         {x0 + w, y0 + h, 0, 1, 0xFFFFFFFFu, u1, v1}};

  // states of the quad
  const SavedStates saved = SavedStates::Take();
  SetDeviceTextureRaster(top, 0);
  // Set after the raster is bound, because binding sets stage-0 operations too. The colour then
  // comes from the texture alone.
  SetDeviceTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  SetDeviceTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  const bool blend = draw != Draw::Fast && HasRasterAlpha(source);
  SetDeviceVertexAlpha(blend);
  if (blend) {
    SetDeviceSrcBlend(D3DBLEND_SRCALPHA);
    SetDeviceDestBlend(D3DBLEND_INVSRCALPHA);
  }
  SetDeviceFogEnable(false);
  SetDeviceTextureFilter(draw == Draw::Scaled ? 2 : 1);
  SetDeviceTextureAddressU(3);
  SetDeviceTextureAddressV(3);
  SetDeviceRenderState(D3DRS_ZENABLE, 0);
  SetDeviceRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The fast form copies: a texture with alpha would otherwise still blend
  // through the stage-0 alpha rule.
  DWORD alphaBlend = 0, alphaTest = 0;
  GetDeviceRenderState(D3DRS_ALPHABLENDENABLE, &alphaBlend);
  GetDeviceRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
  if (draw == Draw::Fast) {
    SetDeviceRenderState(D3DRS_ALPHABLENDENABLE, 0);
    SetDeviceRenderState(D3DRS_ALPHATESTENABLE, 0);
  }

  // engine primitive 4: a triangle strip
  const bool ok = RenderImm2DPrimitiveD3D8(4, quad, 4) != 0;

  // The two direct changes are undone first, so that restore() starts from the values the
  // engine-level setters left.
  if (draw == Draw::Fast) {
    SetDeviceRenderState(D3DRS_ALPHABLENDENABLE, alphaBlend);
    SetDeviceRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
  }
  saved.restore();
  // A scene that was already running belongs to the camera update and must stay open for its later
  // drawing.
  if (ownScene) EndD3D8Scene();
  device->SetViewport(&previous);
  // Comes after the drawing because finish() may copy the drawn pixels into the texture, and it
  // then binds the default targets.
  if (texture) texture->finish(RasterRectInTop(target));
  return ok;
}

bool RenderInto(void* sourceObject, void* rectObject, Draw draw) {
  const auto* source = static_cast<const Raster*>(sourceObject);
  const auto* rect = static_cast<const RasterRect*>(rectObject);
  Raster* target = GetD3D8RasterContext();
  if (source == nullptr || rect == nullptr) return false;
  if (target == nullptr || D3D8().device == nullptr) return CombinationError();
  const std::uint32_t from = GetRasterType(source);
  switch (GetRasterType(target)) {
    case kRasterTypeNormal:
    case kRasterTypeTexture:
      if (from == kRasterTypeZBuffer) return CombinationError();
      return CopyRaster(source, target, *rect, draw);
    case kRasterTypeCamera:
    case kRasterTypeCameraTexture:
      // Depth pixels are refused as a source for every target. A camera has no texture to sample,
      // so it can only be copied.
      if (from == kRasterTypeZBuffer) return CombinationError();
      if (from == kRasterTypeCamera) return CopyRaster(source, target, *rect, draw);
      return DrawQuad(source, target, *rect, draw);
    default: return CombinationError();
  }
}

}  // namespace

std::int32_t RenderD3D8Raster(void* raster, void* rect, std::int32_t) {
  return RenderInto(raster, rect, Draw::Blended);
}
std::int32_t RenderD3D8RasterScaled(void* raster, void* rect, std::int32_t) {
  return RenderInto(raster, rect, Draw::Scaled);
}
std::int32_t RenderD3D8RasterFast(void* raster, void* rect, std::int32_t) {
  return RenderInto(raster, rect, Draw::Fast);
}
