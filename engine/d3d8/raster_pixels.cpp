// Raster pixels: locks with mip levels, palette locks, and clears of the
// current context raster, each kept inside its raster.
#include <algorithm>
#include <cstring>

#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_raster_internal.h"
#include "engine/d3d8/d3d8_state.h"

namespace {

// Gives callers direct access to raster pixels and palettes, and fills rectangles of the context
// raster. Textures are locked in place, while cameras and camera textures are locked through a
// temporary image surface that unlocking copies back after a write. Lock state lives partly in the
// raster and partly in its extension, so every successful lock needs its matching unlock before
// the next one. Clears pick their method by raster type: a device clear for render targets and
// depth buffers, or a lock and a pixel fill for textures.
Raster* s_context = nullptr;
D3D8MipGenerator s_mipGenerator = nullptr;

bool Fail(std::uint32_t code) { return SetError(code); }

IDirect3DDevice8* Device() { return D3D8().device; }

// Nearest palette entry by the sum of squared byte differences; the first
// exact match ends the search and ties keep the lower index.
std::uint8_t NearestPaletteIndex(const D3D8Palette& palette, std::uint32_t argb) {
  // The entry's flags byte is compared as alpha. For 0xFF102030 the parts are r = 16, g = 32, b =
  // 48 and a = 255, so an entry of 16, 32, 50, 255 has distance 4.
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF, a = argb >> 24;
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 256; ++i) {
    const D3D8PaletteEntry& e = palette.entries[i];
    const long d = long(e.red - r) * (e.red - r) + long(e.green - g) * (e.green - g) + long(e.blue - b) * (e.blue - b) +
                   long(e.flags - a) * (e.flags - a);
    // The starting distance of -1 makes entry 0 win the first comparison. The strict less-than is
    // what keeps the lower index on a tie.
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return static_cast<std::uint8_t>(best);
}

void Fill(Raster* raster, const RECT& r, std::uint32_t value, std::int32_t bytes) {
  for (LONG y = r.top; y < r.bottom; ++y) {
    // The rectangle is relative to the locked pixels and must already be cut to them. With a
    // stride of 64 and 2 bytes per pixel, left 3 on row 2 starts at byte 128 + 6 = 134.
    std::uint8_t* row = raster->pixels + std::size_t(y) * raster->stride + std::size_t(r.left) * bytes;
    // Copies the low bytes of the value, as x86 stores them first, so a 16-bit pixel takes the
    // lower half of the colour.
    for (LONG x = r.left; x < r.right; ++x, row += bytes) std::memcpy(row, &value, bytes);
  }
}

}  // namespace

Raster* GetD3D8RasterContext() { return s_context; }

std::int32_t SetD3D8RasterContext(void*, void* raster, std::int32_t) {
  // Only the pointer is kept and no reference is taken, so the raster must outlive its time as
  // context. Null is accepted and leaves no context.
  s_context = static_cast<Raster*>(raster);
  return true;
}

void SetD3D8MipGenerator(D3D8MipGenerator generator) { s_mipGenerator = generator; }

IDirect3DSurface8* GetD3D8RasterLevelSurface(const Raster* raster, UINT level) {
  // Textures belong to the top raster, so a sub-raster gets its parent's whole level, not its own
  // rectangle. The caller must release the surface returned.
  const D3D8RasterExtension* ext = GetD3D8RasterExtension(raster->parent);
  if (ext == nullptr || ext->texture == nullptr || level >= ext->texture->GetLevelCount()) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  if (ext->cube) {
    auto* cube = static_cast<IDirect3DCubeTexture8*>(ext->texture);
    if (FAILED(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(ext->cubeFace), level, &surface))) return nullptr;
  } else {
    auto* texture = static_cast<IDirect3DTexture8*>(ext->texture);
    if (FAILED(texture->GetSurfaceLevel(level, &surface))) return nullptr;
  }
  return surface;
}

RECT RasterRectInTop(const Raster* raster) {
  return {raster->xOffset, raster->yOffset, raster->xOffset + raster->width, raster->yOffset + raster->height};
}

// An empty rectangle passes if its edges lie within the bounds; one with swapped edges fails.
bool RectInside(const RECT& r, UINT width, UINT height) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= LONG(width) &&
         r.bottom <= LONG(height);
}

IDirect3DSurface8* GetD3D8RenderTarget() {
  IDirect3DSurface8* surface = nullptr;
  // GetRenderTarget adds a reference to the surface, which the caller has to release.
  if (Device() == nullptr || FAILED(Device()->GetRenderTarget(&surface))) return nullptr;
  return surface;
}

std::int32_t LockD3D8Raster(void* out, void* object, std::int32_t lockMode) {
  auto* raster = static_cast<Raster*>(object);
  D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
  if (out == nullptr || ext == nullptr) return false;
  // A raster holds one lock at a time, since there is a single place to keep the surface and the
  // saved size.
  if (raster->pixels != nullptr || ext->lockedSurface != nullptr) return Fail(ErrRasterNoLock);
  const bool write = (lockMode & kRasterLockWrite) != 0;
  const bool read = (lockMode & kRasterLockRead) != 0;
  // Bits 8 to 15 of the mode choose the mip level, so 0x0200 in the mode means level 2.
  const UINT level = (static_cast<std::uint32_t>(lockMode) >> 8) & 0xFF;
  DWORD flags = D3DLOCK_NOSYSLOCK;
  // A lock without write access must not mark the texture as changed, which would cause a needless
  // upload of a managed texture.
  if (!write) flags |= D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE;
  const bool sub = raster->parent != raster;
  const RECT rect = RasterRectInTop(raster);

  // the surface to lock, and for a sub-raster the rectangle within it
  IDirect3DSurface8* surface = nullptr;
  D3DLOCKED_RECT locked{};
  const std::uint32_t type = GetRasterType(raster);
  if (type == kRasterTypeNormal || type == kRasterTypeTexture) {
    surface = GetD3D8RasterLevelSurface(raster, level);
    if (surface == nullptr) return Fail(ErrRasterNoLock);
    D3DSURFACE_DESC desc{};
    // A whole raster passes no rectangle to LockRect; a sub-raster passes its own, so the returned
    // pointer is already at its first pixel.
    surface->GetDesc(&desc);
    // The level and the sub-raster's rectangle come from callers and files alike.
    if ((sub && !RectInside(rect, desc.Width, desc.Height)) ||
        FAILED(surface->LockRect(&locked, sub ? &rect : nullptr, flags))) {
      surface->Release();
      return Fail(ErrRasterNoLock);
    }
  } else if (type == kRasterTypeCamera || type == kRasterTypeCameraTexture) {
    // The surface found here is only the origin of the copy. What gets locked is a new image
    // surface of the same format, as big as the sub-raster or the whole level.
    IDirect3DSurface8* source =
        type == kRasterTypeCamera ? GetD3D8RenderTarget() : GetD3D8RasterLevelSurface(raster, level);
    if (source == nullptr) return Fail(ErrRasterNoLock);
    D3DSURFACE_DESC desc{};
    source->GetDesc(&desc);
    const UINT w = sub ? UINT(raster->width) : desc.Width;
    const UINT h = sub ? UINT(raster->height) : desc.Height;
    const RECT from = sub ? rect : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
    bool ok = w > 0 && h > 0 && RectInside(from, desc.Width, desc.Height) &&
              SUCCEEDED(Device()->CreateImageSurface(w, h, desc.Format, &surface));
    // Only a read lock fetches the current pixels. Unlocking after a write copies the entire
    // surface back, so a caller that locks for writing alone must fill all of it.
    if (ok && read) {
      const POINT origin{0, 0};
      ok = SUCCEEDED(Device()->CopyRects(source, &from, 1, surface, &origin));
    }
    ok = ok && SUCCEEDED(surface->LockRect(&locked, nullptr, flags));
    source->Release();
    // Any failed step ends here with no lock recorded. The temporary surface exists only if its
    // creation succeeded, hence the null check.
    if (!ok) {
      if (surface != nullptr) surface->Release();
      return Fail(ErrRasterNoLock);
    }
  } else {
    return Fail(ErrRasterNoLock);
  }

  // the raster as its level appears while locked
  raster->privateFlags |= (write ? kRasterLockedWrite : 0) | (read ? kRasterLockedRead : 0);
  // Saved before the size is changed, because halving and the floor of 1 cannot be undone by
  // shifting back: a width of 4 at level 3 becomes 0 and is raised to 1.
  ext->savedWidth = raster->width;
  ext->savedHeight = raster->height;
  raster->width = std::max(raster->width >> level, 1);
  raster->height = std::max(raster->height >> level, 1);
  raster->stride = locked.Pitch;
  raster->pixels = static_cast<std::uint8_t*>(locked.pBits);
  // The lock now owns the surface reference, which UnlockD3D8Raster releases.
  ext->lockedSurface = surface;
  ext->lockedRect = locked;
  ext->lockedLevel = level;
  *static_cast<void**>(out) = raster->pixels;
  return true;
}

std::int32_t UnlockD3D8Raster(void*, void* object, std::int32_t) {
  auto* raster = static_cast<Raster*>(object);
  D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
  if (ext == nullptr) return false;
  if (raster->pixels == nullptr || ext->lockedSurface == nullptr) return Fail(ErrRasterNotLocked);
  const std::uint32_t type = GetRasterType(raster);
  const bool written = (raster->privateFlags & kRasterLockedWrite) != 0;
  const UINT level = ext->lockedLevel;
  // The level 0 size and the null pixel pointer come back first, so the raster reads as unlocked
  // even if the copy below fails.
  raster->width = ext->savedWidth;
  raster->height = ext->savedHeight;
  raster->stride = 0;
  raster->pixels = nullptr;
  IDirect3DSurface8* surface = ext->lockedSurface;
  ext->lockedSurface = nullptr;
  // Has to come before CopyRects, which cannot read from a surface that is still locked.
  surface->UnlockRect();
  bool ok = true;
  // Textures were written in place; these two types were written in the temporary surface, which
  // goes back to where it was taken from. A read-only lock skips the copy.
  if ((type == kRasterTypeCamera || type == kRasterTypeCameraTexture) && written) {
    IDirect3DSurface8* target =
        type == kRasterTypeCamera ? GetD3D8RenderTarget() : GetD3D8RasterLevelSurface(raster, level);
    const bool sub = raster->parent != raster;
    const POINT at{sub ? raster->xOffset : 0, sub ? raster->yOffset : 0};
    ok = target != nullptr && SUCCEEDED(Device()->CopyRects(surface, nullptr, 1, target, &at));
    if (target != nullptr) target->Release();
  }
  surface->Release();
  raster->privateFlags &= static_cast<std::uint8_t>(~(kRasterLockedWrite | kRasterLockedRead));
  ext->lockedLevel = 255;
  // The raster keeps the format shifted down by 8 bits, so the flag is shifted to match. Only a
  // write to level 0 starts the generator, and by then the lock fields are cleared.
  if (written && level == 0 && (raster->format & (kRasterFormatAutoMipmap >> 8)) && s_mipGenerator != nullptr) {
    s_mipGenerator(raster->parent);
  }
  return ok;
}

std::int32_t LockD3D8RasterPalette(void* out, void* object, std::int32_t lockMode) {
  auto* raster = static_cast<Raster*>(object);
  const std::uint32_t type = raster != nullptr ? GetRasterType(raster) : 0xFF;
  if (type != kRasterTypeNormal && type != kRasterTypeTexture && type != kRasterTypeCameraTexture) {
    return Fail(ErrRasterNoLock);
  }
  // The palette belongs to the top raster, while the flags that mark it locked are kept on the
  // raster passed in. Unlocking must therefore be given the same raster.
  D3D8RasterExtension* top = GetD3D8RasterExtension(raster->parent);
  if (out == nullptr || top == nullptr || top->palette == nullptr || (raster->privateFlags & kRasterPaletteLocked)) {
    return Fail(ErrRasterNoLock);
  }
  raster->privateFlags |= kRasterPaletteLocked | ((lockMode & kRasterLockWrite) ? kRasterPaletteWritten : 0);
  raster->palette = reinterpret_cast<std::uint8_t*>(top->palette->entries);
  *static_cast<void**>(out) = top->palette;
  return true;
}

std::int32_t UnlockD3D8RasterPalette(void*, void* object, std::int32_t) {
  auto* raster = static_cast<Raster*>(object);
  const std::uint32_t type = raster != nullptr ? GetRasterType(raster) : 0xFF;
  if ((type != kRasterTypeNormal && type != kRasterTypeTexture && type != kRasterTypeCameraTexture) ||
      (raster->privateFlags & kRasterPaletteLocked) == 0) {
    return Fail(ErrRasterNotLocked);
  }
  const D3D8RasterExtension* top = GetD3D8RasterExtension(raster->parent);
  // The device has its own copy of the palette, so changed entries take effect only when sent. A
  // lock without write access skips this.
  if ((raster->privateFlags & kRasterPaletteWritten) && top->palette != nullptr && Device() != nullptr) {
    Device()->SetPaletteEntries(top->palette->number, reinterpret_cast<const PALETTEENTRY*>(top->palette->entries));
  }
  raster->palette = nullptr;
  raster->privateFlags &= static_cast<std::uint8_t>(~(kRasterPaletteLocked | kRasterPaletteWritten));
  return true;
}

// Clears of the context raster, cut to the raster.
std::int32_t ClearD3D8RasterRect(void*, void* rectObject, std::int32_t colour) {
  Raster* raster = s_context;
  const auto* rect = static_cast<const RasterRect*>(rectObject);
  if (raster == nullptr || rect == nullptr || Device() == nullptr) return Fail(ErrRasterFormat);
  // The sums are made in 64 bits so that x + w cannot overflow. On a raster 32 wide, x = -10 and w
  // = 50 give left 0 and right 32, the lesser of 40 and 32.
  const std::int64_t left = std::max<std::int64_t>(rect->x, 0);
  const std::int64_t top = std::max<std::int64_t>(rect->y, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{rect->x} + rect->w, raster->width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{rect->y} + rect->h, raster->height);
  if (left >= right || top >= bottom) return true;
  const RECT r{LONG(left), LONG(top), LONG(right), LONG(bottom)};
  const auto packed = static_cast<std::uint32_t>(colour);
  D3D8RasterExtension* ext = GetD3D8RasterExtension(raster->parent);

  switch (GetRasterType(raster)) {
    case kRasterTypeCamera: {
      // Device clears work in render target coordinates, so the raster's offsets are added to the
      // cut rectangle.
      const D3DRECT d{r.left + raster->xOffset, r.top + raster->yOffset, r.right + raster->xOffset,
                      r.bottom + raster->yOffset};
      return SUCCEEDED(Device()->Clear(1, &d, D3DCLEAR_TARGET, RasterColourToArgb(raster, packed), 1.0f, 0));
    }
    case kRasterTypeNormal:
    case kRasterTypeTexture: {
      void* pixels = nullptr;
      // The locked pointer already starts at the raster's own corner, so Fill takes the rectangle
      // without offsets. This fails if the raster is already locked.
      if (!LockD3D8Raster(&pixels, raster, kRasterLockWrite)) return Fail(ErrRasterFormat);
      bool ok = true;
      if (raster->depth == 32 || raster->depth == 16) {
        Fill(raster, r, packed, raster->depth / 8);
      } else if (raster->depth == 8 && ext != nullptr && ext->palette != nullptr) {
        // An 8-bit raster stores palette indices, so the colour is matched to an entry and that
        // index fills the rectangle.
        Fill(raster, r, NearestPaletteIndex(*ext->palette, packed), 1);
      } else {
        ok = false;
      }
      UnlockD3D8Raster(nullptr, raster, 0);
      return ok ? true : Fail(ErrRasterFormat);
    }
    case kRasterTypeCameraTexture: {
      const D3DRECT d{r.left + raster->xOffset, r.top + raster->yOffset, r.right + raster->xOffset,
                      r.bottom + raster->yOffset};
      CameraTextureTarget target(raster, nullptr);
      const bool ok = SUCCEEDED(Device()->Clear(1, &d, D3DCLEAR_TARGET, RasterColourToArgb(raster, packed), 1.0f, 0));
      // Passes on only the cleared rectangle, so a copy back leaves the other pixels of the
      // texture alone.
      target.finish(RECT{d.x1, d.y1, d.x2, d.y2});
      return ok;
    }
    case kRasterTypeZBuffer: {
      if (ext == nullptr || ext->surface == nullptr) return Fail(ErrRasterFormat);
      IDirect3DSurface8* current = GetD3D8RenderTarget();
      // The colour target stays bound while the raster's depth surface replaces the depth buffer
      // for the clear. Depth is set to 1.0, the far end, and the colour argument plays no part.
      bool ok = SUCCEEDED(Device()->SetRenderTarget(current, ext->surface));
      const D3DRECT d{r.left + raster->xOffset, r.top + raster->yOffset, r.right + raster->xOffset,
                      r.bottom + raster->yOffset};
      ok = ok && SUCCEEDED(Device()->Clear(1, &d, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
      Device()->SetRenderTarget(current, D3D8().defaultDepthStencil);
      // Balances the reference taken by GetD3D8RenderTarget.
      if (current != nullptr) current->Release();
      return ok;
    }
    default: return Fail(ErrRasterFormat);
  }
}

std::int32_t ClearD3D8Raster(void*, void*, std::int32_t colour) {
  if (s_context == nullptr) return Fail(ErrRasterFormat);
  // The rectangle starts at 0, 0 even for a sub-raster, as ClearD3D8RasterRect adds the offsets
  // itself.
  RasterRect whole{0, 0, s_context->width, s_context->height};
  return ClearD3D8RasterRect(nullptr, &whole, colour);
}
