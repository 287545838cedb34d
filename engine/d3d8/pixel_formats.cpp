// Pixels of each raster format, and pictures into and out of rasters.
#include <algorithm>
#include <cstring>

#include "engine/core/image/image.h"
#include "engine/core/image/quantizer.h"
#include "engine/core/image/resample.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/error.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_state.h"
#include "engine/d3d8/d3d8_texture_data.h"

namespace {

// Converts single pixels and whole pictures between RGBA and the raster formats, and chooses a
// raster format to suit a picture. SetD3D8RasterFromImage decides the alpha flag, resamples if
// sizes differ, locks the raster, reduces colours to a palette where needed and hands over to
// WritePixels. GetImageFromD3D8Raster goes the other way under the same ConversionLocks. Both use
// locks the caller already holds, which is how a chosen mip level is converted, and both refuse
// compressed rasters.
constexpr std::uint32_t kPaletteBits = kRasterFormatPal8 | kRasterFormatPal4;

bool Fail(std::uint32_t code) {
  SetError(code);
  return false;
}

// Error 2 of the core; the message says which conversion.
bool FailMessage(const char* /* message */) {
  SetError(ErrDeviceResource);
  return false;
}

// Flags with no pixel format bits count as 8888, so the pixel functions below accept them.
std::uint32_t PixelFormat(std::uint32_t flags) {
  const std::uint32_t f = flags & kRasterFormatPixelMask;
  return f == 0 ? kRasterFormat8888 : f;
}

// The colour bytes are red, green, blue, alpha. Channels are cut to their top bits without
// rounding, and alpha keeps one bit: 127 becomes 0 and 128 becomes 1.
std::uint32_t Pack1555(const std::uint8_t* c) {
  return ((c[3] << 8) & 0x8000) | ((c[0] << 7) & 0x7C00) | ((c[1] << 2) & 0x03E0) | (c[2] >> 3);
}
std::uint32_t Pack565(const std::uint8_t* c) { return ((c[0] << 8) & 0xF800) | ((c[1] << 3) & 0x07E0) | (c[2] >> 3); }
// Keeps the top four bits of each channel: red 0x12, green 0x34, blue 0x56, alpha 0x78 give
// 0x7135.
std::uint32_t Pack4444(const std::uint8_t* c) {
  return ((c[3] << 8) & 0xF000) | ((c[0] << 4) & 0x0F00) | (c[1] & 0xF0) | (c[2] >> 4);
}
// The weights add up to 100, so white stays 255. The result is then scaled by alpha, because the
// format has no alpha of its own: opaque pure red gives 76, and at alpha 128 it gives 38.
std::uint32_t PackLum8(const std::uint8_t* c) { return ((c[0] * 30u + c[1] * 59u + c[2] * 11u) / 100u) * c[3] / 255u; }
std::uint32_t Pack8888(const std::uint8_t* c) {
  return (std::uint32_t(c[3]) << 24) | (std::uint32_t(c[0]) << 16) | (std::uint32_t(c[1]) << 8) | c[2];
}
// The unused top byte is filled with ones, so the pixel is opaque even when read as 8888.
std::uint32_t Pack888(const std::uint8_t* c) {
  return 0xFF000000u | (std::uint32_t(c[0]) << 16) | (std::uint32_t(c[1]) << 8) | c[2];
}
std::uint32_t Pack555(const std::uint8_t* c) { return ((c[0] << 7) & 0x7C00) | ((c[1] << 2) & 0x03E0) | (c[2] >> 3); }

void Set(std::uint8_t* c, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  c[0] = static_cast<std::uint8_t>(r);
  c[1] = static_cast<std::uint8_t>(g);
  c[2] = static_cast<std::uint8_t>(b);
  c[3] = static_cast<std::uint8_t>(a);
}

// Short channels go into the high bits and the low bits stay zero, so a full 5-bit channel becomes
// 248, not 255. Packing the result again gives the same channel bits. An unknown format returns
// false and leaves the colour untouched.
bool Unpack(std::uint32_t format, std::uint32_t p, std::uint8_t* c) {
  switch (format) {
    case kRasterFormat1555:
      Set(c, (p >> 7) & 0xF8, (p >> 2) & 0xF8, (p << 3) & 0xF8, (p & 0x8000) ? 255 : 0);
      return true;
    case kRasterFormat565: Set(c, (p >> 8) & 0xF8, (p >> 3) & 0xFC, (p << 3) & 0xF8, 255); return true;
    case kRasterFormat4444:
      // Alpha is the exception to the zero low bits: a top nibble of 15 becomes 255, so opaque
      // pixels stay opaque, while 14 becomes 224.
      Set(c, (p >> 4) & 0xF0, p & 0xF0, (p << 4) & 0xF0, (p & 0xFFFF) >= 0xF000 ? 255 : (p >> 8) & 0xF0);
      return true;
    case kRasterFormatLum8: Set(c, p & 0xFF, p & 0xFF, p & 0xFF, 255); return true;
    case kRasterFormat8888: Set(c, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24); return true;
    case kRasterFormat888: Set(c, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, 255); return true;
    case kRasterFormat555: Set(c, (p >> 7) & 0xF8, (p >> 2) & 0xF8, (p << 3) & 0xF8, 255); return true;
    default: return false;
  }
}

bool DisplayDeeperThan16() { return D3D8().currentModeDepth > 16; }

// Picks the smallest format that suits the picture's alpha, or a 32-bit one when the display is
// deeper than 16 bits and the device supports it. On a 16-bit display, alphas of 0 and 255 give
// 1555, a single 128 gives 4444 if offered, and a fully opaque picture gives 565.
std::uint32_t TrueColourFormat(const Image* image) {
  // The first alpha between 16 and 254 decides at once.
  bool lowAlpha = false;
  for (std::int32_t y = 0; y < image->height; ++y) {
    const std::uint8_t* row = image->pixels + std::size_t(y) * image->stride;
    for (std::int32_t x = 0; x < image->width; ++x) {
      const std::uint8_t a = row[4 * x + 3];
      if (a == 255) continue;
      if (a >= 16) {
        if (DisplayDeeperThan16() && CheckTextureFormat(D3DFMT_A8R8G8B8)) return kRasterFormat8888;
        return CheckTextureFormat(D3DFMT_A4R4G4B4) ? kRasterFormat4444 : kRasterFormat1555;
      }
      // Alpha below 16 counts as fully transparent, which one bit can hold, but the scan goes on
      // because a later pixel may need graded alpha.
      lowAlpha = true;
    }
  }
  if (lowAlpha) {
    return DisplayDeeperThan16() && CheckTextureFormat(D3DFMT_A8R8G8B8) ? kRasterFormat8888 : kRasterFormat1555;
  }
  return DisplayDeeperThan16() && CheckTextureFormat(D3DFMT_X8R8G8B8) ? kRasterFormat888 : kRasterFormat565;
}

// Whether a pixel uses a palette entry whose alpha is not 255.
bool UsesTranslucentEntry(const Image* image) {
  const std::int32_t entries = GetImagePaletteSize(image->depth);
  bool translucent[256] = {};
  bool any = false;
  // Records a flag for each entry and at the same time whether one was set; with none set the
  // pixels need no scan.
  for (std::int32_t i = 0; i < entries; ++i) any |= translucent[i] = image->palette[4 * i + 3] != 255;
  if (!any) return false;
  for (std::int32_t y = 0; y < image->height; ++y) {
    const std::uint8_t* row = image->pixels + std::size_t(y) * image->stride;
    for (std::int32_t x = 0; x < image->width; ++x) {
      // The mask needs a power-of-two palette size: with 16 entries, index 0x1F is read as 15.
      if (translucent[row[x] & (entries - 1)]) return true;
    }
  }
  return false;
}

D3D8RasterExtension* Ext(const Raster* raster) { return GetD3D8RasterExtension(raster); }

bool IsCompressed(const Raster* raster) {
  // Compression is recorded on the parent, so a sub-raster is recognised too. A top-level raster
  // is its own parent.
  const D3D8RasterExtension* top = Ext(raster->parent);
  return top != nullptr && top->fourCC != 0;
}

void MarkAlpha(Raster* raster, bool alpha) {
  Ext(raster)->hasAlpha = alpha ? 1 : 0;
  // Alpha found in a sub-raster also marks the parent. Clearing is not passed up, since other
  // areas of the parent may still have alpha.
  if (alpha && raster->parent != raster) Ext(raster->parent)->hasAlpha = 1;
}

bool HasAlphaFormat(std::uint32_t format) {
  const std::uint32_t f = format & kRasterFormatPixelMask;
  return f == kRasterFormat1555 || f == kRasterFormat4444 || f == kRasterFormat8888;
}

// The locks a conversion takes, released in its destructor.
class ConversionLocks {
 public:
  ConversionLocks(Raster* raster, std::int32_t mode, std::uint8_t lockedBit) : raster_(raster) {
    // A lock of the right kind already held by the caller is used as it is, whatever its level;
    // otherwise level 0 is locked here.
    if ((raster->privateFlags & lockedBit) == 0 || raster->pixels == nullptr) {
      pixelsTaken_ = LockRaster(raster, 0, mode) != nullptr;
      ok_ = pixelsTaken_;
    }
    // The palette is tried only once the pixels are available, and only for palettised rasters
    // that have no palette lock yet.
    if (ok_ && (GetRasterFormat(raster) & kPaletteBits) && (raster->privateFlags & kRasterPaletteLocked) == 0) {
      paletteTaken_ = LockRasterPalette(raster, mode) != nullptr;
      ok_ = paletteTaken_;
    }
  }
  ~ConversionLocks() {
    // Releases only the locks taken by this object, the palette first, so the caller's own locks
    // outlive the conversion.
    if (paletteTaken_) UnlockRasterPalette(raster_);
    if (pixelsTaken_) UnlockRaster(raster_);
  }
  bool ok() const { return ok_; }
  // The palette hangs on the parent's extension. The result points at the red byte of the first
  // entry and is read as four bytes an entry; null means there is no palette.
  std::uint8_t* palette() const {
    const D3D8RasterExtension* top = Ext(raster_->parent);
    return top != nullptr && top->palette != nullptr ? &top->palette->entries[0].red : nullptr;
  }

 private:
  Raster* raster_;
  bool ok_ = true;
  bool pixelsTaken_ = false;
  bool paletteTaken_ = false;
};

std::uint32_t Load(const std::uint8_t* p, std::int32_t bytes) {
  // Starts at zero so that pixels shorter than four bytes leave the high bytes clear; memcpy also
  // copes with unaligned addresses.
  std::uint32_t v = 0;
  std::memcpy(&v, p, static_cast<std::size_t>(bytes));
  return v;
}
void Store(std::uint8_t* p, std::uint32_t v, std::int32_t bytes) {
  std::memcpy(p, &v, static_cast<std::size_t>(bytes));
}

const std::uint8_t* EntryOf(const Image* image, std::uint8_t index) {
  // A 4-bit picture still uses a whole byte per pixel, of which the low four bits count: 0x1F
  // selects entry 15, at byte 60.
  return image->palette + 4 * (index & (image->depth == 4 ? 0x0F : 0xFF));
}

// Writes the area common to picture and raster, without scaling, into pixels that must already be
// locked. The raster's depth picks the branch; a format that does not suit the depth is an error.
bool WritePixels(Raster* raster, const Image* image, std::uint8_t* rasterPalette) {
  const std::int32_t width = std::min(raster->width, image->width);
  const std::int32_t height = std::min(raster->height, image->height);
  const bool indexed = image->depth == 4 || image->depth == 8;
  const std::uint32_t flags = GetRasterFormat(raster);
  const std::uint32_t format = flags & kRasterFormatPixelMask;
  switch (raster->depth) {
    case 4:
    case 8: {
      if (format == kRasterFormatLum8) {
        for (std::int32_t y = 0; y < height; ++y) {
          std::uint8_t* out = raster->pixels + std::size_t(y) * raster->stride;
          const std::uint8_t* in = image->pixels + std::size_t(y) * image->stride;
          for (std::int32_t x = 0; x < width; ++x) {
            out[x] = static_cast<std::uint8_t>(PackLum8(indexed ? EntryOf(image, in[x]) : in + 4 * x));
          }
        }
        return true;
      }
      // Indices can be copied only from an indexed picture; SetD3D8RasterFromImage turns a 32-bit
      // one into such a picture first.
      if ((flags & kPaletteBits) == 0 || !indexed || rasterPalette == nullptr) return Fail(ErrPixelFormat);
      for (std::int32_t y = 0; y < height; ++y) {
        std::memcpy(raster->pixels + std::size_t(y) * raster->stride, image->pixels + std::size_t(y) * image->stride,
                    std::size_t(width));
      }
      // The levels share one palette, so only level 0 sets it; a palette from a smaller level
      // would recolour the larger ones.
      if (Ext(raster)->lockedLevel == 0) {
        std::memcpy(rasterPalette, image->palette, std::size_t(GetImagePaletteSize(image->depth)) * 4);
      }
      return true;
    }
    case 16:
    case 24:
    case 32: {
      const std::int32_t bytes = raster->depth / 8;
      // Lets through only formats that GetPixelPacker knows, so the packer fetched below is not
      // null.
      const bool known = raster->depth == 16 ? (format == kRasterFormat555 || format == kRasterFormat565 ||
                                                format == kRasterFormat1555 || format == kRasterFormat4444)
                                             : (format == kRasterFormat888 || format == kRasterFormat8888);
      if (!known) return Fail(ErrPixelFormat);
      PixelPacker pack = GetPixelPacker(flags);
      std::uint32_t table[256];
      if (indexed) {
        // Each palette entry is packed once, which leaves a table look-up per pixel.
        for (std::int32_t i = 0; i < GetImagePaletteSize(image->depth); ++i) table[i] = pack(image->palette + 4 * i);
      }
      for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* out = raster->pixels + std::size_t(y) * raster->stride;
        const std::uint8_t* in = image->pixels + std::size_t(y) * image->stride;
        for (std::int32_t x = 0; x < width; ++x) {
          // The mask keeps 4-bit indices within the 16 entries filled above.
          const std::uint32_t v = indexed ? table[in[x] & (image->depth == 4 ? 0x0F : 0xFF)] : pack(in + 4 * x);
          Store(out + x * bytes, v, bytes);
        }
      }
      // For deeper rasters the format alone settles the flag; a 16-bit raster keeps what
      // SetD3D8RasterFromImage decided before the call.
      if (raster->depth != 16) MarkAlpha(raster, format != kRasterFormat888);
      return true;
    }
    default: return Fail(ErrRasterDepth);
  }
}

}  // namespace

bool PackD3D8Pixel(std::uint32_t flags, const RGBA& colour, std::uint32_t* pixel) {
  PixelPacker pack = GetPixelPacker(flags);
  if (pack == nullptr) return Fail(ErrPixelFormat);
  *pixel = pack(&colour.red);
  return true;
}

bool UnpackD3D8Pixel(std::uint32_t flags, std::uint32_t pixel, RGBA* colour) {
  if (!Unpack(PixelFormat(flags), pixel, &colour->red)) return Fail(ErrPixelFormat);
  return true;
}

// Lets a caller look up the format once for a whole picture. Null means the format has no packer
// and must be checked for, unless the format was tested beforehand.
PixelPacker GetPixelPacker(std::uint32_t flags) {
  switch (PixelFormat(flags)) {
    case kRasterFormat1555: return Pack1555;
    case kRasterFormat565: return Pack565;
    case kRasterFormat4444: return Pack4444;
    case kRasterFormatLum8: return PackLum8;
    case kRasterFormat8888: return Pack8888;
    case kRasterFormat888: return Pack888;
    case kRasterFormat555: return Pack555;
    default: return nullptr;
  }
}

// Writes a full 32-bit word through pixel, even for 16-bit formats, so the target must have room
// for four bytes.
std::int32_t RgbaToPixel(void* pixel, void* colour, std::int32_t flags) {
  return PackD3D8Pixel(static_cast<std::uint32_t>(flags), *static_cast<const RGBA*>(colour),
                       static_cast<std::uint32_t*>(pixel));
}

// Reads a full 32-bit word, so a 16-bit pixel must be widened by the caller first.
std::int32_t PixelToRgba(void* colour, void* pixel, std::int32_t flags) {
  return UnpackD3D8Pixel(static_cast<std::uint32_t>(flags), *static_cast<const std::uint32_t*>(pixel),
                         static_cast<RGBA*>(colour));
}

// Returns a new indexed picture that the caller must destroy, or null on failure. Depth sets the
// palette size as 1 << depth: 4 gives 16 colours, 8 gives 256. The quantizer is destroyed on
// success and failure alike, once it has been created.
Image* PalettizeImageForRaster(const Image* image, std::int32_t depth) {
  PaletteQuantizer quantizer;
  if (!CreateQuantizer(&quantizer)) return nullptr;
  Image* mapped = nullptr;
  if (AddImageToQuantizer(&quantizer, image, 1.0f)) {
    mapped = CreateImage(image->width, image->height, depth);
    if (mapped != nullptr && AllocateImagePixels(mapped) != nullptr &&
        BuildQuantizerPalette(mapped->palette, 1 << depth, &quantizer) > 0) {
      MapImageToPalette(mapped->pixels, mapped->stride, depth, false, &quantizer, image);
    } else {
      DestroyImage(mapped);
      mapped = nullptr;
    }
  }
  DestroyQuantizer(&quantizer);
  return mapped;
}

std::uint32_t ChooseImageFormat(const Image* image) {
  if (image->depth == 4 || image->depth == 8) {
    const std::uint32_t palette = image->depth == 4 ? kRasterFormatPal4 : kRasterFormatPal8;
    // The second part is the format of the palette's entries; alpha is asked for only if a pixel
    // uses a translucent entry.
    return palette | (UsesTranslucentEntry(image) ? kRasterFormat8888 : kRasterFormat888);
  }
  return TrueColourFormat(image);
}

std::int32_t FindD3D8ImageRasterFormat(void* object, void* imageObject, std::int32_t rawFlags) {
  auto* description = static_cast<Raster*>(object);
  const auto* image = static_cast<const Image*>(imageObject);
  const auto flags = static_cast<std::uint32_t>(rawFlags);
  const std::uint32_t type = flags & kRasterTypeMask;
  if (type == 3 || type == 6 || type == 7) return Fail(ErrPixelFormat);
  description->width = image->width;
  description->height = image->height;
  description->depth = 0;
  std::uint32_t wanted = flags;
  if (type == kRasterTypeNormal || type == kRasterTypeTexture || type == kRasterTypeCameraTexture) {
    // Checked first because ChooseImageFormat reads the pixels, and for indexed pictures the
    // palette.
    if (image->pixels == nullptr || ((image->depth == 4 || image->depth == 8) && image->palette == nullptr) ||
        (image->depth != 4 && image->depth != 8 && image->depth != 32)) {
      return Fail(ErrRasterDepth);
    }
    // The clamped size may differ from the picture's; SetD3D8RasterFromImage later resamples to
    // the raster's size.
    std::int32_t w = std::max(image->width, 1), h = std::max(image->height, 1);
    ClampTextureSize(&w, &h, type);
    description->width = w;
    description->height = h;
    const std::uint32_t chosen = ChooseImageFormat(image);
    const std::uint32_t mipBits = flags & (kRasterFormatMipmap | kRasterFormatAutoMipmap);
    // A normal raster keeps its flags outside the format mask; the other two kinds are rebuilt
    // from the picture's format, the requested mip bits and the type.
    wanted = type == kRasterTypeNormal ? (flags & ~(kRasterFormatMask)) | chosen : chosen | mipBits | type;
  }
  std::uint32_t offered = 0;
  // What the device offers can differ from what was wanted, and it is the offer that goes into the
  // description.
  if (!ChooseD3D8Format(type, wanted, &offered)) return false;
  return ApplyD3D8RasterFormat(description, offered);
}

std::int32_t GetImageFromD3D8Raster(void* imageObject, void* rasterObject, std::int32_t) {
  auto* image = static_cast<Image*>(imageObject);
  auto* raster = static_cast<Raster*>(rasterObject);
  // Blocks of a compressed raster are no pixels of any table format.
  if (IsCompressed(raster)) return Fail(ErrPixelFormat);
  if (image->pixels == nullptr) return Fail(ErrNullArgument);
  if (image->depth != 32 && image->depth != 8) {
    return FailMessage("Conversion from rasters to 4bit images is not supported");
  }
  // Nothing here reduces colours, so an 8-bit picture can come only from a raster that holds one
  // byte per pixel.
  if (image->depth == 8 && raster->depth != 8 && raster->depth != 4) {
    if (raster->depth == 16 || raster->depth == 24 || raster->depth == 32) {
      return FailMessage("Conversion from non palettised rasters to 8bit images is not supported");
    }
    return Fail(ErrRasterDepth);
  }
  ConversionLocks locks(raster, kRasterLockRead, kRasterLockedRead);
  if (!locks.ok()) return false;
  const std::int32_t width = std::min(raster->width, image->width);
  const std::int32_t height = std::min(raster->height, image->height);
  const std::uint32_t format = GetRasterFormat(raster) & kRasterFormatPixelMask;
  // Stays null for rasters without palette flags; their bytes are then treated as grey levels.
  const std::uint8_t* palette = (GetRasterFormat(raster) & kPaletteBits) ? locks.palette() : nullptr;
  if (image->depth == 8) {
    for (std::int32_t y = 0; y < height; ++y) {
      std::memcpy(image->pixels + std::size_t(y) * image->stride, raster->pixels + std::size_t(y) * raster->stride,
                  std::size_t(width));
    }
    for (int i = 0; i < 256; ++i) {
      if (palette != nullptr) {
        std::memcpy(image->palette + 4 * i, palette + 4 * i, 4);
      } else {
        // Grey ramp: entry i is the opaque grey i, so the copied luminance bytes work as indices.
        Set(image->palette + 4 * i, i, i, i, 255);
      }
    }
    return true;
  }
  const std::int32_t bytes = raster->depth / 8;
  if (raster->depth != 4 && raster->depth != 8 && raster->depth != 16 && raster->depth != 24 && raster->depth != 32) {
    return Fail(ErrRasterDepth);
  }
  // The formats are settled before the loop, which is why the result of Unpack can be ignored
  // there. Flags without pixel format bits are refused here, as PixelFormat's default is not
  // applied.
  if (raster->depth == 16 && format != kRasterFormat555 && format != kRasterFormat565 && format != kRasterFormat1555 &&
      format != kRasterFormat4444) {
    return Fail(ErrPixelFormat);
  }
  if (raster->depth >= 24 && format != kRasterFormat888 && format != kRasterFormat8888) return Fail(ErrPixelFormat);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = raster->pixels + std::size_t(y) * raster->stride;
    std::uint8_t* out = image->pixels + std::size_t(y) * image->stride;
    for (std::int32_t x = 0; x < width; ++x) {
      if (raster->depth <= 8) {
        if (palette != nullptr) {
          std::memcpy(out + 4 * x, palette + 4 * in[x], 4);
        } else {
          Set(out + 4 * x, in[x], in[x], in[x], 255);
        }
      } else {
        Unpack(format, Load(in + x * bytes, bytes), out + 4 * x);
      }
    }
  }
  return true;
}

std::int32_t SetD3D8RasterFromImage(void* rasterObject, void* imageObject, std::int32_t) {
  auto* raster = static_cast<Raster*>(rasterObject);
  auto* image = static_cast<Image*>(imageObject);
  if (IsCompressed(raster)) return Fail(ErrPixelFormat);
  const bool indexed = image->depth == 4 || image->depth == 8;
  if (image->pixels == nullptr || (indexed && image->palette == nullptr) || (!indexed && image->depth != 32)) {
    return Fail(ErrRasterDepth);
  }
  // The alpha decision
  const std::uint32_t decided =
      GetRasterType(raster) == kRasterTypeNormal ? ChooseImageFormat(image) : GetRasterFormat(raster);
  // A normal raster is judged by the picture, others by the format they already have. This is a
  // first answer: WritePixels and the palette branch below may correct it.
  MarkAlpha(raster, HasAlphaFormat(decided));
  // A picture of another size is resampled to the raster's (locked level's)
  Image* resampled = nullptr;
  if (image->width != raster->width || image->height != raster->height) {
    if (raster->width <= 0 || raster->height <= 0) return Fail(ErrRasterDepth);
    resampled = ResampleImage(image, raster->width, raster->height);
    if (resampled == nullptr) return false;
    // From here on image is the resampled copy, which is freed at the end; the caller's picture is
    // not changed.
    image = resampled;
  }
  bool ok;
  {
    // The inner scope releases these locks before the function cleans up and returns.
    ConversionLocks locks(raster, kRasterLockWrite | 4, kRasterLockedWrite);
    ok = locks.ok();
    if (ok && (raster->depth == 4 || raster->depth == 8) && (GetRasterFormat(raster) & kPaletteBits) &&
        image->depth == 32) {
      Image* mapped = PalettizeImageForRaster(image, raster->depth);
      ok = mapped != nullptr;
      if (ok) {
        // Colour reduction may leave no pixel on a translucent entry. The raster then drops to 888
        // and loses its alpha flag; the parent's flag is left as it is.
        if (Ext(raster)->hasAlpha && !UsesTranslucentEntry(mapped)) {
          // Keeps the upper four bits of the format byte and replaces the pixel format in the
          // lower four.
          raster->format = static_cast<std::uint8_t>((raster->format & 0xF0) | (kRasterFormat888 >> 8));
          Ext(raster)->hasAlpha = 0;
        }
        ok = WritePixels(raster, mapped, locks.palette());
        DestroyImage(mapped);
      }
    } else if (ok) {
      ok = WritePixels(raster, image, locks.palette());
    }
  }
  DestroyImage(resampled);
  return ok;
}

// Stores the pointer and nothing more: the former raster is not released here, and null is
// accepted.
std::int32_t SetD3D8TextureRaster(void* textureObject, void* raster, std::int32_t) {
  static_cast<Texture*>(textureObject)->raster = static_cast<Raster*>(raster);
  return true;
}

// A compressed raster reports success with its levels untouched, so callers need no special case
// for it.
bool GenerateD3D8MipLevels(Raster* raster) {
  // Compressed levels are the file's own; nothing regenerates them.
  if (IsCompressed(raster)) return true;
  return BuildRasterMipLevels(raster, nullptr);
}
