// The default texture read: pictures found along the image path become
// rasters of the format and size the device chooses, with mip levels read
// from their own files or generated from level 0.
#include <cstring>
#include <initializer_list>

#include "engine/core/image/image.h"
#include "engine/core/image/quantizer.h"
#include "engine/core/image/resample.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/error.h"

namespace {

// Counts the closing zero, so names hold up to 255 characters. DefaultMipLevelName receives bare
// pointers and assumes buffers of this size.
constexpr std::size_t kFileNameBuffer = 256;
constexpr std::int32_t kLockRead = kRasterLockRead;
// Writes carry flag 4 as well, which the device does not examine.
constexpr std::int32_t kLockWrite = kRasterLockWrite | 4;

struct NameBuffers {
  char name[kFileNameBuffer];
  char mask[kFileNameBuffer];
};

// Copies a file name into a 256-byte buffer; a longer one is cut and the
// error recorded.
void CopyFileName(char* buffer, const char* name) {
  // A null mask name becomes an empty one, which later steps take to mean no mask.
  if (name == nullptr) name = "";
  const std::size_t n = std::strlen(name);
  if (n >= kFileNameBuffer) SetError(ErrNameTooLong);
  const std::size_t kept = n < kFileNameBuffer ? n : kFileNameBuffer - 1;
  std::memcpy(buffer, name, kept);
  buffer[kept] = '\0';
}

void CopyNames(NameBuffers* buffers, const char* name, const char* mask) {
  CopyFileName(buffers->name, name);
  CopyFileName(buffers->mask, mask);
}

// Appends the extension found for the name along the path; false when none
// is found or the name and extension do not fit the buffer.
bool AppendExtension(char* buffer) {
  const char* extension = FindImageExtension(buffer);
  if (extension == nullptr) return false;
  const std::size_t n = std::strlen(buffer);
  const std::size_t e = std::strlen(extension);
  // The sum must leave room for the zero: 251 + 4 fits, 252 + 4 does not.
  if (n + e >= kFileNameBuffer) {
    return SetError(ErrNameTooLong);
  }
  std::memcpy(buffer + n, extension, e + 1);
  return true;
}

bool IsPalettised(std::uint32_t rasterFormat) { return (rasterFormat & (kRasterFormatPal8 | kRasterFormatPal4)) != 0; }
std::int32_t PaletteDepth(std::uint32_t rasterFormat) { return (rasterFormat & kRasterFormatPal4) ? 4 : 8; }

// Gamma is corrected once: a picture that already carries the flag (read
// back from a corrected raster, or resampled from one) is left alone.
bool CorrectGammaOnce(Image* image) {
  if (image->flags & kImageGammaCorrected) return true;
  return GammaCorrectImage(image) != nullptr;
}

// Writes an image into level `level` of the raster.
bool WriteLevel(Raster* raster, std::int32_t level, Image* image) {
  if (LockRaster(raster, static_cast<std::uint32_t>(level), kLockWrite) == nullptr) return false;
  const bool ok = CopyImageToRaster(raster, image) != nullptr;
  // The unlock stands first in the expression so that it runs even when the copy failed; otherwise
  // the level would stay locked.
  return UnlockRaster(raster) != nullptr && ok;
}

// Takes over the raster, which ends up in the texture or is destroyed, so callers must not destroy
// it after this call. The names passed in are the ones first asked for, without suffix or
// extension, so that a later lookup by the same name can match.
Texture* FinishTexture(Raster* raster, const char* name, const char* mask) {
  Texture* texture = CreateTexture(raster);
  if (texture == nullptr) {
    DestroyRaster(raster);
    return nullptr;
  }
  SetTextureName(texture, name);
  SetTextureMaskName(texture, mask != nullptr ? mask : "");
  return texture;
}

// Quantises a 32-bit picture into the palette buffer and gives the picture
// of that depth mapped to it (its palette pointer is the buffer).
Image* QuantizeInto(std::uint8_t* palette, Image* image, std::int32_t depth) {
  PaletteQuantizer quantizer;
  if (!CreateQuantizer(&quantizer)) return nullptr;
  Image* mapped = nullptr;
  // A palette has 1 << depth entries of 4 bytes, so the buffer needs 64 bytes for depth 4 and 1024
  // for depth 8.
  if (AddImageToQuantizer(&quantizer, image, 1.0f) && BuildQuantizerPalette(palette, 1 << depth, &quantizer) > 0) {
    mapped = CreateImage(image->width, image->height, depth);
    if (mapped != nullptr && AllocateImagePixels(mapped) != nullptr) {
      MapImageToPalette(mapped->pixels, mapped->stride, depth, false, &quantizer, image);
      // The entries are copied into the image's own palette, so the image stays usable after the
      // caller's buffer, a local array in PalettizeMipLevel, is gone.
      std::memcpy(mapped->palette, palette, std::size_t(4) << depth);
    } else {
      DestroyImage(mapped);
      mapped = nullptr;
    }
  }
  DestroyQuantizer(&quantizer);
  return mapped;
}

// Gives back the same image when it is already 32-bit and a new one otherwise, so a caller must
// know which it got before destroying the result.
Image* AsTrueColour(Image* image) {
  if (image->depth == 32) return image;
  Image* converted = CreateImage(image->width, image->height, 32);
  if (converted == nullptr || AllocateImagePixels(converted) == nullptr || ConvertImage(converted, image) == nullptr) {
    DestroyImage(converted);
    return nullptr;
  }
  converted->flags |= image->flags & kImageGammaCorrected;
  return converted;
}

void DestroyImages(Image** images, std::int32_t count, const Image* keep) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (images[i] != keep) DestroyImage(images[i]);
    images[i] = nullptr;
  }
}

}  // namespace

char GetMipLevelNameDigit(std::uint8_t level) { return "0123456789abcdef"[level & 0xF]; }

bool DefaultMipLevelName(char* name, char* maskName, std::uint8_t level, std::uint32_t) {
  // Level 0 uses the plain name. Levels from 16 on do too, as one hexadecimal digit cannot express
  // them.
  if (level == 0 || level >= 16) return true;
  const char suffix[3] = {'m', GetMipLevelNameDigit(level), '\0'};
  for (char* buffer : {name, maskName}) {
    // An empty mask name stays empty, since a suffix would turn no mask into a request for one.
    if (buffer == nullptr || (buffer == maskName && buffer[0] == '\0')) continue;
    const std::size_t n = std::strlen(buffer);
    // Level 10 turns wood into woodma. The two characters and the zero must fit, so a name over
    // 253 characters stays as it is.
    if (n + 2 < kFileNameBuffer) std::memcpy(buffer + n, suffix, 3);
  }
  return true;
}

Image* ReadTextureImages(const char* name, const char* maskName, std::uint32_t flags, std::int32_t* width,
                         std::int32_t* height, std::int32_t* depth, std::uint32_t* rasterFormat) {
  // Find the files
  NameBuffers files;
  CopyNames(&files, name, maskName);
  // Any level suffix is already in the name, so the extension is looked up for the suffixed file.
  // A mask that is named but not found fails the read.
  if (!AppendExtension(files.name)) return nullptr;
  if (files.mask[0] != '\0' && !AppendExtension(files.mask)) return nullptr;
  Image* image = ReadImage(files.name, files.mask);
  if (image == nullptr) return nullptr;
  // Ask the device
  if (*width == 0 || *height == 0) {
    // A zero size leaves the choice to the device, which also supplies depth and format. A caller
    // that sets a size, as for a lower mip level, keeps it and the image is fitted to it.
    if (GetImageRasterFormat(image, flags, width, height, depth, rasterFormat) == nullptr) {
      SetError(ErrUnsupportedConversion);
      DestroyImage(image);
      return nullptr;
    }
  }
  if (image->width == *width && image->height == *height) return image;
  // Bring the picture to the raster's size
  const std::int32_t originalDepth = image->depth;
  Image* resized = ResampleImage(image, *width, *height);
  DestroyImage(image);
  if (resized == nullptr) return nullptr;
  // Resampling gives 32 bits, so a paletted picture is quantised back to its own depth: an 8-bit
  // 100 by 60 image fitted to 64 by 64 returns as 8-bit.
  if ((originalDepth == 4 || originalDepth == 8) && !PalettizeMipLevel(&resized, originalDepth)) {
    DestroyImage(resized);
    return nullptr;
  }
  return resized;
}

Texture* DefaultTextureRead(const char* name, const char* maskName) {
  return GetTextureMipmapping() ? ReadMipmappedTexture(name, maskName) : ReadPlainTexture(name, maskName);
}

Texture* ReadPlainTexture(const char* name, const char* maskName) {
  NameBuffers names;
  CopyNames(&names, name, maskName);
  MakeMipLevelNames(names.name, names.mask, 0, kRasterTypeTexture);
  std::int32_t width = 0, height = 0, depth = 0;
  std::uint32_t flags = 0;
  Image* image = ReadTextureImages(names.name, names.mask, kRasterTypeTexture, &width, &height, &depth, &flags);
  if (image == nullptr) return nullptr;
  Raster* raster = CreateRaster(width, height, depth, flags);
  if (raster == nullptr) {
    DestroyImage(image);
    return nullptr;
  }
  std::uint8_t palette[1024];
  // A paletted raster is filled from a paletted picture, so one without a palette is quantised to
  // 4 or 8 bits first. If that fails, image becomes null and the test below leads to the shared
  // cleanup.
  if (IsPalettised(GetRasterFormat(raster)) && image->palette == nullptr) {
    Image* mapped = QuantizeInto(palette, image, PaletteDepth(GetRasterFormat(raster)));
    DestroyImage(image);
    image = mapped;
  }
  const bool ok = image != nullptr && CorrectGammaOnce(image) && CopyImageToRaster(raster, image) != nullptr;
  DestroyImage(image);
  if (!ok) {
    DestroyRaster(raster);
    return nullptr;
  }
  return FinishTexture(raster, name, maskName);
}

Texture* ReadMipmappedTexture(const char* name, const char* maskName) {
  NameBuffers names;
  CopyNames(&names, name, maskName);
  std::uint32_t rasterFlags = kRasterTypeTexture | kRasterFormatMipmap;
  if (GetTextureAutoMipmapping()) rasterFlags |= kRasterFormatAutoMipmap;
  MakeMipLevelNames(names.name, names.mask, 0, rasterFlags);
  std::int32_t width = 0, height = 0, depth = 0;
  std::uint32_t flags = 0;
  Image* level0 = ReadTextureImages(names.name, names.mask, rasterFlags, &width, &height, &depth, &flags);
  if (level0 == nullptr) return nullptr;
  Raster* raster = CreateRaster(width, height, depth, flags);
  if (raster == nullptr) {
    DestroyImage(level0);
    return nullptr;
  }
  const std::uint32_t format = GetRasterFormat(raster);
  if ((format & kRasterFormatMipmap) == 0) {
    // The device gave no mip levels: a plain texture.
    const bool ok = CorrectGammaOnce(level0) && CopyImageToRaster(raster, level0) != nullptr;
    DestroyImage(level0);
    if (!ok) {
      DestroyRaster(raster);
      return nullptr;
    }
    return FinishTexture(raster, name, maskName);
  }
  if (format & kRasterFormatAutoMipmap) {
    // The device builds the other levels when level 0 is unlocked.
    const bool ok = WriteLevel(raster, 0, level0);
    DestroyImage(level0);
    if (!ok) {
      DestroyRaster(raster);
      return nullptr;
    }
    return FinishTexture(raster, name, maskName);
  }
  // Each level from its own file
  const std::int32_t count = GetRasterMipLevelCount(raster);
  // The levels array has 32 slots, so a larger count must be turned away before the loops.
  if (count <= 0 || count > 32) {
    DestroyImage(level0);
    DestroyRaster(raster);
    return nullptr;
  }
  // The remaining slots start null, and the loop relies on that: a level whose lock failed is then
  // seen as missing.
  Image* levels[32] = {level0};
  for (std::int32_t i = 1; i < count; ++i) {
    // Started afresh for each level, or the suffixes would pile up as in woodm1m2.
    CopyNames(&names, name, maskName);
    MakeMipLevelNames(names.name, names.mask, static_cast<std::uint8_t>(i), rasterFlags);
    std::uint32_t levelFormat = 0;
    std::int32_t levelDepth = 0;
    // The lock is taken to learn the level's size, which raster->width and height give while it is
    // held. It is released before the file is read.
    bool ok = LockRaster(raster, static_cast<std::uint32_t>(i), kLockWrite) != nullptr;
    std::int32_t levelWidth = raster->width, levelHeight = raster->height;
    ok = UnlockRaster(raster) != nullptr && ok;
    if (ok) {
      // With a size already set, the device is not asked again and a file of another size is
      // resampled to fit. levelDepth and levelFormat only fill the parameters.
      levels[i] =
          ReadTextureImages(names.name, names.mask, rasterFlags, &levelWidth, &levelHeight, &levelDepth, &levelFormat);
    }
    if (levels[i] == nullptr) {
      DestroyImages(levels, i, nullptr);
      DestroyRaster(raster);
      return nullptr;
    }
  }
  bool ok = true;
  if (IsPalettised(format)) {
    std::uint8_t palette[1024];
    ok = PalettizeMipLevels(palette, nullptr, levels, count, PaletteDepth(format)) && CorrectGammaOnce(levels[0]);
  } else {
    for (std::int32_t i = 0; i < count && ok; ++i) ok = CorrectGammaOnce(levels[i]);
  }
  for (std::int32_t i = 0; i < count && ok; ++i) ok = WriteLevel(raster, i, levels[i]);
  DestroyImages(levels, count, nullptr);
  if (!ok) {
    DestroyRaster(raster);
    return nullptr;
  }
  return FinishTexture(raster, name, maskName);
}

Raster* GenerateRasterMipLevels(Raster* raster, Image* image) {
  // Level 0 as a 32-bit picture
  Image* top = image;
  // Without an image, level 0 is read back from the raster. A 32-bit image from the caller is used
  // directly and not copied, so gamma correction can be applied to it, but it is not destroyed
  // here.
  if (image == nullptr) {
    top = CreateImage(raster->width, raster->height, 32);
    if (top == nullptr || AllocateImagePixels(top) == nullptr || CopyRasterToImage(top, raster) == nullptr) {
      DestroyImage(top);
      return nullptr;
    }
  } else if (image->depth != 32) {
    top = AsTrueColour(image);
    if (top == nullptr) return nullptr;
  }
  // Writing level 0 again must not call back here.
  const std::uint8_t savedFormat = raster->format;
  // raster->format holds bits 8 to 15 of the flags, hence the shift. The saved byte goes back at
  // the end on success and failure alike, and the palette test below uses it.
  raster->format = static_cast<std::uint8_t>(raster->format & ~(kRasterFormatAutoMipmap >> 8));
  const std::int32_t count = GetRasterMipLevelCount(raster);
  Image* levels[32] = {top};
  bool ok = count > 0 && count <= 32;
  std::int32_t made = 1;
  for (std::int32_t i = 1; ok && i < count; ++i) {
    ok = LockRaster(raster, static_cast<std::uint32_t>(i), kLockRead) != nullptr;
    if (ok) {
      // Each level is scaled from the top image and not from the level before, so rounding does
      // not build up from level to level.
      levels[i] = ResampleImage(top, raster->width, raster->height);
      ok = UnlockRaster(raster) != nullptr && levels[i] != nullptr;
      // Tracks the filled slots, so that cleanup reaches this image even when only the unlock
      // failed.
      if (levels[i] != nullptr) made = i + 1;
    }
  }
  const std::uint32_t format = std::uint32_t{savedFormat} << 8;
  if (ok && IsPalettised(format)) {
    std::uint8_t palette[1024];
    ok = PalettizeMipLevels(palette, image, levels, count, PaletteDepth(format)) && CorrectGammaOnce(levels[0]);
  } else {
    for (std::int32_t i = 0; ok && i < count; ++i) ok = CorrectGammaOnce(levels[i]);
  }
  for (std::int32_t i = 0; ok && i < count; ++i) ok = WriteLevel(raster, i, levels[i]);
  // The caller's image is spared if it still sits in slot 0. A converted or palettised level 0 is
  // a separate image and is destroyed with the rest.
  DestroyImages(levels, ok ? count : made, image);
  raster->format = savedFormat;
  return ok ? raster : nullptr;
}

bool PalettizeMipLevel(Image** image, std::int32_t depth) {
  std::uint8_t palette[1024];
  // On failure *image is untouched and still the caller's to destroy. On success the old image is
  // gone and the pointer holds the new one.
  Image* mapped = QuantizeInto(palette, *image, depth);
  if (mapped == nullptr) return false;
  DestroyImage(*image);
  *image = mapped;
  return true;
}

bool PalettizeMipLevels(std::uint8_t* palette, Image* callerImage, Image** levels, std::int32_t count,
                        std::int32_t depth) {
  const std::size_t bytes = std::size_t(4) << depth;
  // When the levels already carry one identical palette, it is only copied out and the images stay
  // as they are. One missing or differing palette sends all of them through the quantizer.
  bool shared = levels[0]->palette != nullptr;
  for (std::int32_t i = 1; shared && i < count; ++i) {
    shared = levels[i]->palette != nullptr && std::memcmp(levels[i]->palette, levels[0]->palette, bytes) == 0;
  }
  if (shared) {
    std::memcpy(palette, levels[0]->palette, bytes);
    return true;
  }
  // One palette for all levels
  PaletteQuantizer quantizer;
  if (!CreateQuantizer(&quantizer)) return false;
  bool ok = true;
  // All levels are added before the palette is built, so the colours of each count towards the one
  // they share.
  for (std::int32_t i = 0; ok && i < count; ++i) ok = AddImageToQuantizer(&quantizer, levels[i], 1.0f);
  ok = ok && BuildQuantizerPalette(palette, 1 << depth, &quantizer) > 0;
  for (std::int32_t i = 0; ok && i < count; ++i) {
    Image* mapped = CreateImage(levels[i]->width, levels[i]->height, depth);
    if (mapped == nullptr || AllocateImagePixels(mapped) == nullptr) {
      DestroyImage(mapped);
      ok = false;
      break;
    }
    MapImageToPalette(mapped->pixels, mapped->stride, depth, false, &quantizer, levels[i]);
    std::memcpy(mapped->palette, palette, bytes);
    // Slots are replaced one by one, so after a failure some hold new images and others old ones,
    // and the caller destroys whatever the slots hold. The caller's own image leaves its slot
    // without being destroyed.
    if (levels[i] != callerImage) DestroyImage(levels[i]);
    levels[i] = mapped;
  }
  DestroyQuantizer(&quantizer);
  return ok;
}
