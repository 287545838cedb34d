// Render targets, depth-stencil surfaces, scenes, clears, viewport and copies.
#include <algorithm>
#include <cstring>

#include "platform/d3d8/internal/device.h"
#include "platform/d3d8/internal/formats.h"

namespace d3d8 {
namespace {

// Keeps the area both rectangles share. Disjoint inputs give an inverted rectangle, for example
// left 50 and right 20, so the result has to go through Empty before use.
RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

// Right and bottom are exclusive, so 0 to 64 fits a surface 64 wide. Left and top are known to be
// non-negative and smaller than right and bottom before the casts to UINT, so a negative value
// cannot turn into a huge one.
HRESULT Device::validateRect(const SurfaceImpl* s, const RECT& r) const {
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || UINT(r.right) > s->width() ||
      UINT(r.bottom) > s->height())
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

void Device::setTargets(SurfaceImpl* renderTarget, SurfaceImpl* depthStencil) {
  // The new surfaces are referenced before the old ones are released. Setting a surface that is
  // already bound therefore cannot drop its last internal reference in between.
  if (renderTarget) renderTarget->internalAddRef();
  if (depthStencil) depthStencil->internalAddRef();
  if (renderTarget_) renderTarget_->internalRelease();
  if (depthStencil_) depthStencil_->internalRelease();
  renderTarget_ = renderTarget;
  depthStencil_ = depthStencil;
  // Setting a target resets the viewport to its full size and depth range 0 to 1, even if it is
  // the same surface again. Without a target the old viewport stays.
  if (renderTarget_) viewport_ = {0, 0, renderTarget_->width(), renderTarget_->height(), 0.0f, 1.0f};
  ++drawDirty_.viewport;
  drawDirty_.raster = true;  // depth and stencil follow the depth surface
}

void Device::bindTargets() {
  context_.makeCurrent();
  framebuffers_.bindTarget(renderTarget_ ? renderTarget_->attachment() : gl::Attachment{},
                           depthStencil_ ? depthStencil_->attachment() : gl::Attachment{});
}

// A null renderTarget keeps the current one, while a null depthStencil unbinds depth. Every check
// comes before setTargets, so a refused call leaves targets and viewport as they were.
HRESULT Device::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) {
  D3D8_ENTER("SetRenderTarget", renderTarget, depthStencil);
  SurfaceImpl* rt = renderTarget_;
  if (renderTarget) {
    rt = SurfaceOf(renderTarget);
    if (!rt || rt->device() != this || !rt->isRenderTarget()) return D3DERR_INVALIDCALL;
  }
  if (!rt) return D3DERR_INVALIDCALL;  // no target to keep: a failed Reset left none
  SurfaceImpl* ds = nullptr;
  if (depthStencil) {
    ds = SurfaceOf(depthStencil);
    if (!ds || ds->device() != this || !ds->isDepthStencil()) return D3DERR_INVALIDCALL;
    // The depth surface may be larger than the target but not smaller in either direction: 640x480
    // depth is refused for an 800x600 target.
    if (ds->width() < rt->width() || ds->height() < rt->height()) return D3DERR_INVALIDCALL;
  }
  CountStateCall(rt != renderTarget_ || ds != depthStencil_);
  setTargets(rt, ds);
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** surface) {
  D3D8_ENTER("GetRenderTarget");
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = renderTarget_;
  // The caller gets a public reference and must release it; the binding itself holds an internal
  // one from setTargets. With no target the caller receives null and D3DERR_NOTFOUND.
  if (renderTarget_) renderTarget_->AddRef();
  return renderTarget_ ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** surface) {
  D3D8_ENTER("GetDepthStencilSurface");
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = depthStencil_;
  if (depthStencil_) depthStencil_->AddRef();
  return depthStencil_ ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT Device::BeginScene() {
  D3D8_ENTER("BeginScene");
  // Scenes do not nest: a second BeginScene fails until EndScene has reset the flag.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  D3D8_ENTER("EndScene");
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  D3D8_ENTER("Clear", count, flags, color, z, stencil);
  if (count > 0 && !rects) return D3DERR_INVALIDCALL;
  if (!renderTarget_) return D3DERR_INVALIDCALL;
  const bool target = flags & D3DCLEAR_TARGET;
  const bool depth = flags & D3DCLEAR_ZBUFFER;
  const bool stencilBits = flags & D3DCLEAR_STENCIL;
  if ((depth || stencilBits) && !depthStencil_) return D3DERR_INVALIDCALL;
  // Only a depth format with stencil bits can be stencil cleared. In the format table that is
  // D24S8 alone.
  if (stencilBits && !FindFormat(depthStencil_->format())->stencil) return D3DERR_INVALIDCALL;
  // Clears stay inside the viewport. If it spans x 100 to 300, a rectangle from 0 to 150 clears
  // only 100 to 150.
  const RECT area = Intersect(RECT{LONG(viewport_.X), LONG(viewport_.Y), LONG(viewport_.X + viewport_.Width),
                                   LONG(viewport_.Y + viewport_.Height)},
                              RECT{0, 0, LONG(renderTarget_->width()), LONG(renderTarget_->height())});
  bindTargets();
  auto clearOne = [&](const RECT& r) {
    const RECT c = Intersect(r, area);
    if (!Empty(c)) framebuffers_.clear(c, target, depth, stencilBits, color, z, stencil);
  };
  if (count == 0 || !rects) {
    clearOne(area);
  } else {
    for (DWORD i = 0; i < count; ++i) clearOne(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
  }
  // A clear of depth or stencil alone leaves the colour contents as they were, so the target is
  // not marked.
  if (target) renderTarget_->markRendered();
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* viewport) {
  D3D8_ENTER("SetViewport", viewport ? viewport->X : 0, viewport ? viewport->Y : 0, viewport ? viewport->Width : 0,
             viewport ? viewport->Height : 0);
  if (!viewport || !renderTarget_) return D3DERR_INVALIDCALL;
  const D3DVIEWPORT8& v = *viewport;
  // The sums are made in 64 bits. In 32 bits an X of 0xFFFFFFFF plus a Width of 2 would wrap to 1
  // and pass the test.
  if (v.Width == 0 || v.Height == 0 || std::uint64_t(v.X) + v.Width > renderTarget_->width() ||
      std::uint64_t(v.Y) + v.Height > renderTarget_->height() || v.MinZ < 0.0f || v.MaxZ > 1.0f || v.MinZ > v.MaxZ)
    return D3DERR_INVALIDCALL;
  // An identical viewport returns before the dirty counter moves, so repeated calls cause no
  // viewport work.
  const bool changed = std::memcmp(&viewport_, &v, sizeof v) != 0;
  CountStateCall(changed);
  if (!changed) return D3D_OK;
  viewport_ = v;
  ++drawDirty_.viewport;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport) {
  D3D8_ENTER("GetViewport");
  return Answer(viewport, viewport_);
}

HRESULT Device::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* dest,
                          const POINT* destPoints) {
  D3D8_ENTER("CopyRects", source, count, dest);
  SurfaceImpl* src = SurfaceOf(source);
  SurfaceImpl* dst = SurfaceOf(dest);
  if (!src || !dst || src == dst || src->device() != this || dst->device() != this) return D3DERR_INVALIDCALL;
  if (src->format() != dst->format() || src->isDepthStencil() || dst->isDepthStencil()) return D3DERR_INVALIDCALL;
  if (src->locked() || dst->locked()) return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, LONG(src->width()), LONG(src->height())};
  // Without sourceRects the whole source is copied once and count is ignored, so at most
  // destPoints[0] is read.
  const UINT n = sourceRects ? count : 1;
  const bool compressed = IsCompressed(src->format());
  const FormatInfo* info = FindFormat(src->format());

  // Check every rectangle before touching anything.
  std::vector<std::pair<RECT, RECT>> copies;
  for (UINT i = 0; i < n; ++i) {
    const RECT s = sourceRects ? sourceRects[i] : whole;
    if (FAILED(validateRect(src, s))) return D3DERR_INVALIDCALL;
    // Without destPoints each rectangle lands at the same position it has in the source.
    const POINT at = destPoints ? destPoints[i] : POINT{s.left, s.top};
    const RECT d{at.x, at.y, at.x + (s.right - s.left), at.y + (s.bottom - s.top)};
    if (FAILED(validateRect(dst, d))) return D3DERR_INVALIDCALL;
    if (compressed) {
      // Compressed data moves in 4x4 blocks, so an edge must be a multiple of 4 or lie on the
      // surface border, where the last block may be partial. In a surface 10 wide, 8 to 10 passes
      // and 8 to 9 fails.
      auto aligned = [](LONG v, UINT size) { return v % 4 == 0 || UINT(v) == size; };
      if (!aligned(s.left, src->width()) || !aligned(s.top, src->height()) || !aligned(s.right, src->width()) ||
          !aligned(s.bottom, src->height()) || d.left % 4 || d.top % 4 || !aligned(d.right, dst->width()) ||
          !aligned(d.bottom, dst->height()))
        return D3DERR_INVALIDCALL;
    }
    copies.push_back({s, d});
  }

  context_.makeCurrent();
  // Between two rendered surfaces the copy stays in GL: no read back.
  if (src->isRenderTarget() && dst->isRenderTarget() && !compressed) {
    const gl::Attachment from = src->attachment(), to = dst->attachment();
    // If either surface has no GL attachment, the copy falls through to the memory path below.
    if (!from.empty() && !to.empty()) {
      for (const auto& [s, d] : copies) framebuffers_.copy(from, s, to, POINT{d.left, d.top});
      dst->markRendered();
      return D3D_OK;
    }
  }
  // The destination is synced too, because the loop overwrites only the given rectangles and the
  // pixels around them must stay current.
  if (!src->syncFromGl() || !dst->syncFromGl()) return D3DERR_INVALIDCALL;
  for (const auto& [s, d] : copies) {
    UINT rows, rowBytes, srcOffset, dstOffset;
    if (compressed) {
      // Sizes count blocks, rounded up: a 10x6 DXT1 rectangle has 2 block rows of 3 blocks, 24
      // bytes each. The offsets divide evenly because left and top passed the alignment check.
      rows = (UINT(s.bottom - s.top) + 3) / 4;
      rowBytes = ((UINT(s.right - s.left) + 3) / 4) * info->blockBytes;
      srcOffset = UINT(s.top / 4) * src->pitch() + UINT(s.left / 4) * info->blockBytes;
      dstOffset = UINT(d.top / 4) * dst->pitch() + UINT(d.left / 4) * info->blockBytes;
    } else {
      rows = UINT(s.bottom - s.top);
      rowBytes = UINT(s.right - s.left) * info->bytesPerPixel;
      srcOffset = UINT(s.top) * src->pitch() + UINT(s.left) * info->bytesPerPixel;
      dstOffset = UINT(d.top) * dst->pitch() + UINT(d.left) * info->bytesPerPixel;
    }
    // Rows are copied one at a time because the two surfaces can have different pitches.
    for (UINT y = 0; y < rows; ++y)
      std::memcpy(dst->bits() + dstOffset + y * dst->pitch(), src->bits() + srcOffset + y * src->pitch(), rowBytes);
    dst->uploadRect(d);
  }
  return D3D_OK;
}

}  // namespace d3d8
