// Raster formats the device can hold, and the Direct3D resources behind each
// raster type: creating, destroying, and taking them through a device reset.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_state.h"

namespace {

// Row n belongs to pixel code n << 8, so the order of the rows is fixed: A8R8G8B8 in row 5 answers
// to code 0x500. Rows with D3DFMT_UNKNOWN have no colour format here and depth 0, but they still
// count as rows, so a lookup returns them rather than null.
constexpr D3D8RasterFormatRow kFormats[] = {
    {D3DFMT_UNKNOWN, 0, false}, {D3DFMT_A1R5G5B5, 16, true}, {D3DFMT_R5G6B5, 16, false},   {D3DFMT_A4R4G4B4, 16, true},
    {D3DFMT_L8, 8, false},      {D3DFMT_A8R8G8B8, 32, true}, {D3DFMT_X8R8G8B8, 32, false}, {D3DFMT_UNKNOWN, 0, false},
    {D3DFMT_UNKNOWN, 0, false}, {D3DFMT_UNKNOWN, 0, false},  {D3DFMT_X1R5G5B5, 16, false}, {D3DFMT_UNKNOWN, 0, false},
};
constexpr std::uint32_t kFormatCount = std::size(kFormats);

constexpr std::uint32_t kPixelBits = kRasterFormatPixelMask;
constexpr std::uint32_t kPaletteBits = kRasterFormatPal8 | kRasterFormatPal4;

// Palette numbers in use; a freed number is handed out again.
std::vector<bool> s_paletteNumbers;

// Takes the lowest free number and grows the list only when none is free. With 0, 1 and 2 handed
// out and 1 given back, the next call returns 1 and the one after it 3. Numbers must be unique
// among live palettes, because SetPaletteEntries stores the entries on the device under that
// number.
std::uint32_t TakePaletteNumber() {
  for (std::size_t i = 0; i < s_paletteNumbers.size(); ++i) {
    if (!s_paletteNumbers[i]) {
      s_paletteNumbers[i] = true;
      return static_cast<std::uint32_t>(i);
    }
  }
  s_paletteNumbers.push_back(true);
  return static_cast<std::uint32_t>(s_paletteNumbers.size() - 1);
}

// The list never shrinks, so the numbers of other palettes keep their meaning. A number beyond its
// end is ignored.
void GiveBackPaletteNumber(std::uint32_t number) {
  if (number < s_paletteNumbers.size()) s_paletteNumbers[number] = false;
}

bool Fail(std::uint32_t code) { return SetError(code); }

// The message names what failed; the engine keeps only the code.
bool FailResource(const char*) { return SetError(ErrDeviceResource); }

D3D8DeviceState& S() { return D3D8(); }

// Unknown formats are turned down before the device is asked, so the empty rows of kFormats can be
// passed in directly.
bool TextureOk(D3DFORMAT f) { return f != D3DFMT_UNKNOWN && CheckTextureFormat(f); }
bool TargetOk(D3DFORMAT f) { return f != D3DFMT_UNKNOWN && CheckRenderTargetTextureFormat(f); }
bool HasP8() { return CheckTextureFormat(D3DFMT_P8); }
// Tells whether the device uses the alpha held in palette entries. Without it, a palettised 8888
// texture is not accepted, though a palettised 888 one still can be.
bool HasAlphaPalettes() { return (S().caps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) != 0; }

// The bound is 12 * 0x100 = 0xC00, which keeps code >> 8 inside the table: 0x200 gives 16, and
// 0xC00 or more gives 0.
std::int32_t DepthOfCode(std::uint32_t code) { return code < kFormatCount * 0x100 ? kFormats[code >> 8].depth : 0; }

// Steps down to a format the device can sample, keeping an alpha channel where the request had
// one: 8888 becomes 4444, or 1555 if that is missing too. Luminance goes to an opaque colour
// format. The last choice in each chain is returned without asking the device.
std::uint32_t UnpalettedFallback(std::uint32_t fmt) {
  switch (fmt) {
    case kRasterFormat8888:
      if (TextureOk(D3DFMT_A8R8G8B8)) return fmt;
      return TextureOk(D3DFMT_A4R4G4B4) ? kRasterFormat4444 : kRasterFormat1555;
    case kRasterFormat888: return TextureOk(D3DFMT_X8R8G8B8) ? fmt : kRasterFormat565;
    case kRasterFormat4444: return TextureOk(D3DFMT_A4R4G4B4) ? fmt : kRasterFormat1555;
    case kRasterFormatLum8:
      if (TextureOk(D3DFMT_L8)) return fmt;
      return TextureOk(D3DFMT_X8R8G8B8) ? kRasterFormat888 : kRasterFormat565;
    default: return fmt;
  }
}

std::uint32_t BestTextureFormat() {
  if (TextureOk(D3DFMT_A8R8G8B8)) return kRasterFormat8888;
  return TextureOk(D3DFMT_A4R4G4B4) ? kRasterFormat4444 : kRasterFormat1555;
}

D3DFORMAT DepthSurfaceFormat() { return ChooseDepthStencilFormat(S().depthStencilBits); }

// Render targets have to live in the default pool, which competes with managed textures for video
// memory. On an out-of-memory result, discarding 0 bytes tells Direct3D to evict all managed
// resources, and creation is tried once more. The second result is final.
HRESULT CreateRenderTexture(UINT width, UINT height, UINT levels, D3DFORMAT format, IDirect3DTexture8** out) {
  IDirect3DDevice8* device = S().device;
  HRESULT hr = device->CreateTexture(width, height, levels, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, out);
  if (hr == D3DERR_OUTOFVIDEOMEMORY) {
    device->ResourceManagerDiscardBytes(0);
    hr = device->CreateTexture(width, height, levels, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, out);
  }
  return hr;
}

// Uses the same evict-and-retry step as CreateRenderTexture, since depth surfaces also take video
// memory directly.
HRESULT CreateDepthSurface(UINT width, UINT height, IDirect3DSurface8** out) {
  IDirect3DDevice8* device = S().device;
  const D3DFORMAT format = DepthSurfaceFormat();
  HRESULT hr = device->CreateDepthStencilSurface(width, height, format, D3DMULTISAMPLE_NONE, out);
  if (hr == D3DERR_OUTOFVIDEOMEMORY) {
    device->ResourceManagerDiscardBytes(0);
    hr = device->CreateDepthStencilSurface(width, height, format, D3DMULTISAMPLE_NONE, out);
  }
  return hr;
}

// On false neither output is written. RestoreOne depends on this when it passes the raster's own
// width and height, which then keep their old values.
bool ClientSize(std::int32_t* width, std::int32_t* height) {
  RECT client{};
  if (S().window == nullptr || !GetClientRect(S().window, &client)) return false;
  *width = client.right - client.left;
  *height = client.bottom - client.top;
  return true;
}

// A level count of 0 asks Direct3D for the full chain down to 1x1, while 1 makes the top level
// alone.
UINT Levels(const Raster* raster) { return (raster->format & kRasterFormatByteMipmap) ? 0 : 1; }

// The mode's format as the raster's format, when a render-target texture of
// the chosen format could not be made.
bool TakeModeFormat(Raster* raster) {
  const std::int32_t code = FindD3D8RasterFormatCode(S().currentMode.format);
  // Replaces only the low four bits, the pixel code, and keeps the palette and mipmap bits above.
  // A format byte of 0x86 with a mode of R5G6B5 (code 0x200) becomes 0x82. If the mode has no
  // code, the pixel bits are cleared and the depth is still overwritten before the failure is
  // reported.
  raster->format = static_cast<std::uint8_t>((raster->format & 0xF0) | (code > 0 ? code >> 8 : 0));
  raster->depth = S().currentModeDepth;
  if (code <= 0) return Fail(ErrRasterFormat);
  return true;
}

bool CreateCameraTexture(Raster* raster, D3D8RasterExtension* ext) {
  // The raster stores bits 8 to 15 of the creation flags in one byte, so shifting back by 8 lets
  // the flag constants and the table lookup work on it.
  const std::uint32_t flags = std::uint32_t{raster->format} << 8;
  if (flags & kPaletteBits) return FailResource("RASTERTYPECAMERATEXTURE can not be palletized.");
  const D3D8RasterFormatRow* row = FindD3D8RasterFormat(flags);
  ext->hasAlpha = row != nullptr && row->hasAlpha;
  std::int32_t w = raster->width, h = raster->height;
  ClampTextureSize(&w, &h, kRasterTypeCameraTexture);
  IDirect3DTexture8* texture = nullptr;
  const D3DFORMAT format = row != nullptr ? row->format : D3DFMT_UNKNOWN;
  HRESULT hr = CreateRenderTexture(w, h, Levels(raster), format, &texture);
  if (hr == D3DERR_OUTOFVIDEOMEMORY) return FailResource("Out of video memory. Failed to create raster.");
  // Running out of memory has already returned above, as another format would not help there. Any
  // other failure leads to a second attempt, with usage 0 and the display mode's format, after
  // which the raster has to record that format.
  if (FAILED(hr)) {
    texture = nullptr;
    hr = S().device->CreateTexture(w, h, Levels(raster), 0, S().currentMode.format, D3DPOOL_DEFAULT, &texture);
    if (FAILED(hr)) return FailResource("Failed to create raster.");
    if (!TakeModeFormat(raster)) {
      texture->Release();
      return false;
    }
  }
  // The clamped size is stored only once a texture exists. RestoreOne later recreates the texture
  // from these fields without clamping again.
  raster->width = w;
  raster->height = h;
  ext->texture = texture;
  return true;
}

bool CreateZBuffer(Raster* raster, D3D8RasterExtension* ext) {
  ext->hasAlpha = 0;
  std::int32_t cw = 0, ch = 0;
  // A depth raster of exactly the window's client size shares the device's own depth surface. No
  // reference is added, so deviceDepth marks the pointer as borrowed and ReleaseDepth must not
  // release it. Any other size gets a surface of its own.
  if (ClientSize(&cw, &ch) && cw == raster->width && ch == raster->height) {
    ext->surface = S().defaultDepthStencil;
    ext->deviceDepth = 1;
    return true;
  }
  IDirect3DSurface8* surface = nullptr;
  const HRESULT hr = CreateDepthSurface(raster->width, raster->height, &surface);
  if (hr == D3DERR_OUTOFVIDEOMEMORY) return FailResource("Out of video memory. Failed to create raster.");
  if (FAILED(hr)) return FailResource("Failed to create raster.");
  ext->surface = surface;
  return true;
}

bool CreateTextureRaster(Raster* raster, D3D8RasterExtension* ext) {
  const std::uint32_t flags = std::uint32_t{raster->format} << 8;
  const std::uint32_t fmt = flags & kPixelBits;
  const D3D8RasterFormatRow* row = FindD3D8RasterFormat(flags);
  D3DFORMAT format = row != nullptr ? row->format : D3DFMT_UNKNOWN;
  const bool palettised = (flags & kPaletteBits) != 0;
  if (palettised) {
    // The texture holds 8-bit indices, so the pixel format describes the palette entries instead.
    // That is why hasAlpha is still taken from the 888 or 8888 row after format has been changed
    // to P8.
    if (fmt != kRasterFormat888 && fmt != kRasterFormat8888) {
      return FailResource("Palletized texture can only be RASTERFORMAT888 or RASTERFORMAT8888.");
    }
    format = D3DFMT_P8;
    ext->palette = static_cast<D3D8Palette*>(EngineCalloc(1, sizeof(D3D8Palette)));
    if (ext->palette == nullptr) return Fail(ErrOutOfMemory);
    ext->palette->number = TakePaletteNumber();
  }
  ext->hasAlpha = row != nullptr && row->hasAlpha;
  std::int32_t w = raster->width, h = raster->height;
  ClampTextureSize(&w, &h, raster->type);
  IDirect3DTexture8* texture = nullptr;
  // The managed pool keeps a system memory copy, so these textures survive a device reset and need
  // no release or rebuild around it.
  if (FAILED(S().device->CreateTexture(w, h, Levels(raster), 0, format, D3DPOOL_MANAGED, &texture))) {
    // Undoes the palette step, so that a failed raster neither holds on to a palette number nor
    // leaves a pointer to freed memory in the extension.
    if (ext->palette != nullptr) {
      GiveBackPaletteNumber(ext->palette->number);
      EngineFree(ext->palette);
      ext->palette = nullptr;
    }
    return FailResource("Failed to create texture.");
  }
  raster->width = w;
  raster->height = h;
  ext->texture = texture;
  return true;
}

void ReleaseTexture(D3D8RasterExtension* ext) {
  if (ext->texture != nullptr) ext->texture->Release();
  ext->texture = nullptr;
}

// Drops the pointer in both cases but releases only a surface the raster owns. Clearing
// deviceDepth last matters, because it decides whether Release is called.
void ReleaseDepth(D3D8RasterExtension* ext) {
  if (ext->surface != nullptr && !ext->deviceDepth) ext->surface->Release();
  ext->surface = nullptr;
  ext->deviceDepth = 0;
}

void FreePalette(D3D8RasterExtension* ext) {
  if (ext->palette == nullptr) return;
  GiveBackPaletteNumber(ext->palette->number);
  EngineFree(ext->palette);
  ext->palette = nullptr;
}

// Runs for each listed raster before a reset and lets go of what sits in the default pool: camera
// textures and owned depth surfaces. Sub-rasters are passed over because their parent owns the
// resource. A raster sharing the device depth keeps its deviceDepth mark, which tells RestoreOne
// to pick up the new surface.
bool ReleaseOne(Raster* raster, void*) {
  D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
  if (raster->parent != raster || ext == nullptr) return true;
  const std::uint32_t type = GetRasterType(raster);
  if (type == kRasterTypeCameraTexture) ReleaseTexture(ext);
  if (type == kRasterTypeZBuffer && !ext->deviceDepth) ReleaseDepth(ext);
  return true;
}

// Counterpart of ReleaseOne. A null texture or surface pointer means the resource has to be made
// again, so one that is still present is left alone and a repeated call retries only those still
// missing.
bool RestoreOne(Raster* raster, void* failed) {
  D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
  if (raster->parent != raster || ext == nullptr) return true;
  // The return value is true for failure as well as success, so a failed raster is reported only
  // through the flag.
  auto fail = [&] {
    *static_cast<bool*>(failed) = true;
    return true;
  };
  switch (GetRasterType(raster)) {
    case kRasterTypeNormal:
    case kRasterTypeTexture:
      // The managed texture is still there after a reset, but the palette entries set on the
      // device are not, so they are sent again under the same number.
      if (ext->palette != nullptr && ext->texture != nullptr) {
        S().device->SetPaletteEntries(ext->palette->number, reinterpret_cast<PALETTEENTRY*>(ext->palette->entries));
      }
      return true;
    case kRasterTypeZBuffer: {
      // The shared surface was replaced with the device, so the pointer is read afresh and the
      // raster takes on the current client size. The device state must already hold the new depth
      // surface at this point.
      if (ext->deviceDepth) {
        ext->surface = S().defaultDepthStencil;
        ClientSize(&raster->width, &raster->height);
        return true;
      }
      if (ext->surface != nullptr || (raster->flags & kRasterFlagNoPixels)) return true;
      IDirect3DSurface8* surface = nullptr;
      if (FAILED(CreateDepthSurface(std::max(raster->width, 1), std::max(raster->height, 1), &surface))) return fail();
      ext->surface = surface;
      return true;
    }
    case kRasterTypeCameraTexture: {
      if (ext->texture != nullptr || (raster->flags & kRasterFlagNoPixels)) return true;
      const D3D8RasterFormatRow* row = FindD3D8RasterFormat(std::uint32_t{raster->format} << 8);
      IDirect3DTexture8* texture = nullptr;
      HRESULT hr = CreateRenderTexture(raster->width, raster->height, Levels(raster),
                                       row != nullptr ? row->format : D3DFMT_UNKNOWN, &texture);
      // Falls back to the display mode's format unless memory ran out. When the mode has no raster
      // code, the result is turned into a failure so that the block below releases the new
      // texture.
      if (FAILED(hr) && hr != D3DERR_OUTOFVIDEOMEMORY) {
        texture = nullptr;
        hr = CreateRenderTexture(raster->width, raster->height, Levels(raster), S().currentMode.format, &texture);
        if (SUCCEEDED(hr) && !TakeModeFormat(raster)) hr = D3DERR_INVALIDCALL;
      }
      if (FAILED(hr)) {
        if (texture != nullptr) texture->Release();
        return fail();
      }
      ext->texture = texture;
      return true;
    }
    default: return true;
  }
}

}  // namespace

// Returns null only for a pixel code past the end of the table. A row that is found may still hold
// D3DFMT_UNKNOWN, so a non-null result does not mean that the format can be used.
const D3D8RasterFormatRow* FindD3D8RasterFormat(std::uint32_t flags) {
  const std::uint32_t index = (flags & kPixelBits) >> 8;
  return index < kFormatCount ? &kFormats[index] : nullptr;
}

// Reverse of the table lookup: R5G6B5 in row 2 gives 0x200. D3DFMT_UNKNOWN never matches, so 0 is
// not a possible result and -1 stands for no match.
std::int32_t FindD3D8RasterFormatCode(D3DFORMAT format) {
  for (std::uint32_t i = 0; i <= 10; ++i) {
    if (kFormats[i].format == format && format != D3DFMT_UNKNOWN) return static_cast<std::int32_t>(i << 8);
  }
  return -1;
}

// Fits a size to the device's limits in place. With power-of-two and square-only textures, 300x200
// becomes 256x128 and then 128x128. Sizes of zero or less become 1.
void ClampTextureSize(std::int32_t* width, std::int32_t* height, std::uint32_t type) {
  const D3DCAPS8& caps = S().caps;
  // The inner max keeps the upper bound at 1 or more, since std::clamp is undefined when the upper
  // bound is below the lower.
  std::int32_t w =
      std::clamp<std::int32_t>(*width, 1, static_cast<std::int32_t>(std::max<DWORD>(caps.MaxTextureWidth, 1)));
  std::int32_t h =
      std::clamp<std::int32_t>(*height, 1, static_cast<std::int32_t>(std::max<DWORD>(caps.MaxTextureHeight, 1)));
  // On devices with conditional support for other sizes, only kRasterTypeNormal is exempt from
  // rounding. Rounding goes down, so the result cannot exceed the maximum just applied.
  const bool pow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0 &&
                    (type != kRasterTypeNormal || (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) == 0);
  if (pow2) {
    w = static_cast<std::int32_t>(std::bit_floor(static_cast<std::uint32_t>(w)));
    h = static_cast<std::int32_t>(std::bit_floor(static_cast<std::uint32_t>(h)));
  }
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::min(w, h);
  *width = w;
  *height = h;
}

// Turns a request into the nearest flags the device supports, where ValidateD3D8RasterFormat would
// refuse it. For example, 8888 on a device that offers only 4444 comes back as 4444 here but fails
// there. On failure *chosen is not written.
bool ChooseD3D8Format(std::uint32_t type, std::uint32_t flags, std::uint32_t* chosen) {
  std::uint32_t fmt = flags & kPixelBits;
  std::uint32_t palette = flags & kPaletteBits;
  // Type, raster flags and mipmap bits pass through unchanged; only the pixel code and palette
  // bits are up for choice.
  const std::uint32_t rest = flags & ~(kPixelBits | kPaletteBits);
  if (FindD3D8RasterFormat(flags) == nullptr) return Fail(ErrRasterFormat);
  switch (type) {
    case kRasterTypeNormal:
    case kRasterTypeTexture:
      if (fmt != 0) {
        // Four-bit palettes are widened to eight bits, the only indexed format used here. If the
        // device then can't take the palette, it is dropped and the pixel format goes through
        // UnpalettedFallback like that of a plain texture.
        if (palette & kRasterFormatPal4) palette = kRasterFormatPal8;
        if (palette != 0) {
          const bool keep = HasP8() && (fmt == kRasterFormat888 || (fmt == kRasterFormat8888 && HasAlphaPalettes()));
          if (!keep) palette = 0;
        }
        if (palette == 0) fmt = UnpalettedFallback(fmt);
      } else {
        // With no pixel format given, a palette request gets alpha entries if the device has them.
        // Otherwise the request becomes the best unpalettised format.
        if (palette != 0 && HasP8()) {
          fmt = HasAlphaPalettes() ? kRasterFormat8888 : kRasterFormat888;
          palette = kRasterFormatPal8;
        } else {
          palette = 0;
          fmt = BestTextureFormat();
        }
      }
      break;
    case kRasterTypeZBuffer:
      if (fmt != 0) return Fail(ErrRasterFormat);
      fmt = S().depthStencilBits == 16 ? kRasterFormat16 : kRasterFormat32;
      palette = 0;
      break;
    case kRasterTypeCamera: {
      if (fmt != 0) return Fail(ErrRasterFormat);
      const std::int32_t code = FindD3D8RasterFormatCode(S().currentMode.format);
      if (code < 0) return Fail(ErrRasterFormat);
      fmt = static_cast<std::uint32_t>(code);
      palette = 0;
      break;
    }
    case kRasterTypeCameraTexture:
      if (fmt == 0) {
        fmt = (S().depthStencilBits == 16 || !TargetOk(D3DFMT_X8R8G8B8)) ? kRasterFormat565 : kRasterFormat888;
      } else if (S().depthStencilBits == 16) {
        // Brings the colour format to 16 bits to match the depth buffer. The order of the checks
        // lets one result feed the next: 8888 becomes 4444, then 1555 if 4444 can't be a target,
        // then 565. An 888 request goes straight to 565.
        if (fmt == kRasterFormat8888)
          fmt = kRasterFormat4444;
        else if (DepthOfCode(fmt) == 32)
          fmt = kRasterFormat565;
        if (fmt == kRasterFormat4444 && !TargetOk(D3DFMT_A4R4G4B4)) fmt = kRasterFormat1555;
        if (fmt == kRasterFormat1555 && !TargetOk(D3DFMT_A1R5G5B5)) fmt = kRasterFormat565;
      } else {
        // The same matching for deeper depth buffers: 4444 and 1555 widen to 8888 to keep their
        // alpha, and 565 widens to 888. If 8888 can't be a target, alpha is given up for 888.
        if (fmt == kRasterFormat4444 || fmt == kRasterFormat1555)
          fmt = kRasterFormat8888;
        else if (DepthOfCode(fmt) == 16)
          fmt = kRasterFormat888;
        if (fmt == kRasterFormat8888 && !TargetOk(D3DFMT_A8R8G8B8)) fmt = kRasterFormat888;
      }
      break;
    default: return Fail(ErrRasterFormat);
  }
  *chosen = rest | fmt | palette;
  return true;
}

// Unpacks flags into the raster without asking the device or checking the format. Type and flags
// share the low byte, the type in its low three bits. A palettised raster has depth 8 whatever its
// pixel code, and codes without a colour format get depth 0.
bool ApplyD3D8RasterFormat(Raster* raster, std::uint32_t flags) {
  raster->type = static_cast<std::uint8_t>(flags & kRasterTypeMask);
  raster->flags = static_cast<std::uint8_t>(flags & 0xF8);
  raster->format = static_cast<std::uint8_t>((flags & kRasterFormatMask) >> 8);
  raster->depth = (flags & kPaletteBits) ? 8 : DepthOfCode(flags & kPixelBits);
  return true;
}

// Checks an explicit format strictly and fills in a missing one, then writes the result to the
// raster. All failures return before the first write, so a refused raster keeps its old type,
// flags, format and depth.
bool ValidateD3D8RasterFormat(Raster* raster, std::uint32_t flags) {
  const std::uint32_t type = flags & kRasterTypeMask;
  std::uint32_t fmt = flags & kPixelBits;
  std::uint32_t palette = flags & kPaletteBits;
  const std::uint32_t mips = flags & (kRasterFormatMipmap | kRasterFormatAutoMipmap);
  const D3D8RasterFormatRow* row = FindD3D8RasterFormat(flags);
  if (row == nullptr) return Fail(ErrRasterFormat);
  std::int32_t depth = 0;
  switch (type) {
    case kRasterTypeNormal:
    case kRasterTypeTexture:
      if (fmt != 0) {
        // Four-bit palettes are refused here; ChooseD3D8Format is what widens them to eight bits.
        if (palette & kRasterFormatPal4) return Fail(ErrRasterFormat);
        if (palette != 0) {
          if (!HasP8() || !(fmt == kRasterFormat888 || (fmt == kRasterFormat8888 && HasAlphaPalettes()))) {
            return Fail(ErrRasterFormat);
          }
          depth = 8;
        } else {
          if (!TextureOk(row->format)) return Fail(ErrRasterFormat);
          depth = row->depth;
        }
      } else if (palette != 0 && HasP8()) {
        fmt = HasAlphaPalettes() ? kRasterFormat8888 : kRasterFormat888;
        palette = kRasterFormatPal8;
        depth = 8;
      } else {
        palette = 0;
        // Unlike BestTextureFormat, this default also looks at the display mode: a 16-bit mode
        // gets a 16-bit texture even if the device could sample 8888.
        if (S().currentModeDepth > 16 && TextureOk(D3DFMT_A8R8G8B8)) {
          fmt = kRasterFormat8888;
          depth = 32;
        } else {
          fmt = TextureOk(D3DFMT_A4R4G4B4) ? kRasterFormat4444 : kRasterFormat1555;
          depth = 16;
        }
      }
      break;
    case kRasterTypeZBuffer: {
      const std::uint32_t matching = S().depthStencilBits == 16 ? kRasterFormat16 : kRasterFormat32;
      // The pixel code may be left at 0 or must name the depth the device uses. A raster can't
      // have a depth format different from the device's.
      if (fmt != 0 && fmt != matching) return Fail(ErrRasterFormat);
      fmt = matching;
      palette = 0;
      depth = S().depthStencilBits;
      break;
    }
    case kRasterTypeCamera: {
      const std::int32_t code = FindD3D8RasterFormatCode(S().currentMode.format);
      if (code < 0 || (fmt != 0 && fmt != static_cast<std::uint32_t>(code))) return Fail(ErrRasterFormat);
      fmt = static_cast<std::uint32_t>(code);
      palette = 0;
      depth = S().currentModeDepth;
      break;
    }
    case kRasterTypeCameraTexture:
      if (fmt != 0) {
        // An explicit format must match the depth buffer's bit count as well as be usable as a
        // target. With a 32-bit depth buffer, 888 can pass while 565 is refused for its 16 bits.
        if (row->depth != S().depthStencilBits || !TargetOk(row->format)) return Fail(ErrRasterFormat);
        depth = row->depth;
      } else if (S().depthStencilBits != 16 && TargetOk(D3DFMT_X8R8G8B8)) {
        fmt = kRasterFormat888;
        depth = 32;
      } else {
        fmt = kRasterFormat565;
        depth = 16;
      }
      break;
    default: return Fail(ErrRasterFormat);
  }
  raster->type = static_cast<std::uint8_t>(type);
  raster->flags = static_cast<std::uint8_t>(flags & 0xF8);
  raster->format = static_cast<std::uint8_t>((fmt | palette | mips) >> 8);
  raster->depth = depth;
  return true;
}

// Asks the parent's extension, as the parent owns the texture, so a sub-raster gives the same
// answer. A null raster or a missing extension gives 0.
std::uint8_t HasRasterAlpha(const Raster* raster) {
  const D3D8RasterExtension* ext = raster != nullptr ? GetD3D8RasterExtension(raster->parent) : nullptr;
  return ext != nullptr ? ext->hasAlpha : 0;
}

// Sets up the extension, validates the flags and then creates whatever the type needs. Rasters
// that a reset affects join the video list: camera textures, depth buffers, palettised textures
// and cameras. Unpalettised textures stay off it because their managed copy needs no help.
std::int32_t CreateD3D8Raster(void*, void* object, std::int32_t flags) {
  auto* raster = static_cast<Raster*>(object);
  D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
  if (raster == nullptr || ext == nullptr || S().device == nullptr) return false;
  raster->pixels = nullptr;
  raster->palette = nullptr;
  // The old contents are overwritten without releasing anything, so the extension must not own
  // resources on entry. The null pointers left here let DestroyD3D8Raster handle a raster whose
  // creation failed. Non-zero defaults have to follow the clearing.
  std::memset(ext, 0, sizeof *ext);
  ext->maxAnisotropy = 1;
  ext->lockedLevel = 255;
  if (!ValidateD3D8RasterFormat(raster, static_cast<std::uint32_t>(flags))) return false;
  const std::uint32_t type = GetRasterType(raster);

  // no pixels at all
  if (raster->width <= 0 || raster->height <= 0) {
    raster->flags |= kRasterFlagNoPixels;
    raster->stride = 0;
    if (raster->depth == 0) raster->depth = 16;
    if (type == kRasterTypeCamera) AddVideoRaster(raster);
    return true;
  }
  const bool noPixels = (raster->flags & kRasterFlagNoPixels) != 0;
  switch (type) {
    case kRasterTypeNormal:
    case kRasterTypeTexture:
      if (noPixels) return true;
      if (!CreateTextureRaster(raster, ext)) return false;
      if (ext->palette != nullptr) AddVideoRaster(raster);
      return true;
    case kRasterTypeCameraTexture:
      if (noPixels) return true;
      if (!CreateCameraTexture(raster, ext)) return false;
      AddVideoRaster(raster);
      return true;
    case kRasterTypeZBuffer:
      if (noPixels) return true;
      if (!CreateZBuffer(raster, ext)) return false;
      AddVideoRaster(raster);
      return true;
    case kRasterTypeCamera: {
      std::int32_t cw = 0, ch = 0;
      // Exceeding the client area in either direction is enough to refuse: with an 800x600 client,
      // 801x600 fails. The check is skipped for a raster asked for without pixels.
      if (!noPixels && ClientSize(&cw, &ch) && (raster->width > cw || raster->height > ch)) {
        return FailResource("Camera raster is too big.");
      }
      // The zeroed description reads as D3DFMT_UNKNOWN when there is no default render target,
      // which leads to depth 0 below.
      D3DSURFACE_DESC desc{};
      if (S().defaultRenderTarget != nullptr) S().defaultRenderTarget->GetDesc(&desc);
      switch (desc.Format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: raster->depth = 32; break;
        case D3DFMT_A1R5G5B5:
        case D3DFMT_R5G6B5: raster->depth = 16; break;
        default: raster->depth = 0;
      }
      ext->savedWidth = raster->width;
      ext->savedHeight = raster->height;
      raster->pixels = nullptr;
      raster->stride = 0;
      // A camera raster draws to an existing target and owns no surface, so it is always marked as
      // having no pixels. This flag therefore can't be used to tell whether a camera is on the
      // video list.
      raster->flags |= kRasterFlagNoPixels;
      AddVideoRaster(raster);
      return true;
    }
    default: return Fail(ErrRasterFormat);
  }
}

std::int32_t DestroyD3D8Raster(void*, void* object, std::int32_t) {
  auto* raster = static_cast<Raster*>(object);
  D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
  if (raster == nullptr || ext == nullptr) return false;
  // No stage keeps a texture that is about to go.
  ForgetDeviceStageRaster(raster);
  if (GetD3D8RasterContext() == raster) SetD3D8RasterContext(nullptr, nullptr, 0);
  const std::uint32_t type = GetRasterType(raster);
  const bool noPixels = (raster->flags & kRasterFlagNoPixels) != 0;
  // A sub-raster owns no resource, so it must leave before the release steps below. Only a camera
  // one has to be taken off the video list.
  if (raster->parent != raster) {
    if (type == kRasterTypeCamera) RemoveVideoRaster(raster);
    return true;
  }
  // The surface reference held for a lock is unlocked and dropped before the texture it may belong
  // to is released.
  if (ext->lockedSurface != nullptr) {
    ext->lockedSurface->UnlockRect();
    ext->lockedSurface->Release();
    ext->lockedSurface = nullptr;
  }
  switch (type) {
    case kRasterTypeNormal:
    case kRasterTypeTexture:
      // Creation without pixels returned before making or listing anything, so there is nothing to
      // undo. The texture pointer is tested too, so a raster that did gain a texture is still
      // released.
      if (noPixels && ext->texture == nullptr) return true;
      RemoveVideoRaster(raster);
      FreePalette(ext);
      ReleaseTexture(ext);
      return true;
    case kRasterTypeZBuffer:
      if (noPixels) return true;
      RemoveVideoRaster(raster);
      ReleaseDepth(ext);
      return true;
    // No test of the no-pixels flag here: creation sets it on cameras yet lists them all the same,
    // and skipping the removal would leave a dangling entry in the list.
    case kRasterTypeCamera: RemoveVideoRaster(raster); return true;
    case kRasterTypeCameraTexture:
      if (noPixels) return true;
      RemoveVideoRaster(raster);
      ReleaseTexture(ext);
      return true;
    default: return Fail(ErrRasterFormat);
  }
}

// Copies the layout fields from the parent but makes no Direct3D resource. Width, height and the
// parent link are not set here.
std::int32_t MakeD3D8SubRaster(void* sub, void* parentObject, std::int32_t) {
  auto* raster = static_cast<Raster*>(sub);
  const auto* parent = static_cast<const Raster*>(parentObject);
  if (raster == nullptr || parent == nullptr) return false;
  raster->stride = parent->stride;
  raster->depth = parent->depth;
  raster->type = parent->type;
  raster->format = parent->format;
  raster->pixels = nullptr;
  return true;
}

// Depth buffers, cameras and rasters without a texture report one level. Nothing is written when
// it returns false.
std::int32_t GetD3D8RasterMipLevelCount(void* out, void* object, std::int32_t) {
  const auto* raster = static_cast<const Raster*>(object);
  if (out == nullptr || raster == nullptr) return false;
  std::int32_t count = 1;
  const std::uint32_t type = GetRasterType(raster);
  if (type == kRasterTypeNormal || type == kRasterTypeTexture || type == kRasterTypeCameraTexture) {
    if (IDirect3DBaseTexture8* texture = GetD3D8RasterTexture(raster)) {
      count = static_cast<std::int32_t>(texture->GetLevelCount());
    }
  }
  *static_cast<std::int32_t*>(out) = count;
  return true;
}

// Must run before the device is reset, as Direct3D refuses a reset while default-pool resources
// are still held.
void ReleaseVideoRasters() { ForEachVideoRaster(ReleaseOne, nullptr); }

// Run after a successful reset. One raster's failure sets the flag without undoing the others, so
// false means that at least one resource is still missing.
bool RestoreVideoRasters() {
  bool failed = false;
  ForEachVideoRaster(RestoreOne, &failed);
  return !failed;
}
