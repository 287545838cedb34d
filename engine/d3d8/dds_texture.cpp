// The engine's DDS texture reader: when the device holds the file's format
// the file's levels go straight into the device texture; otherwise the top
// level is decoded into a picture and written into a raster the device has.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/image/dds.h"
#include "engine/core/image/image.h"
#include "engine/core/image/resample.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/filefuncs.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_state.h"
#include "engine/d3d8/d3d8_texture_data.h"

namespace {

// Holds folder, name, ".dds" and the closing zero, so folder and name together may take at most
// 255 characters.
constexpr std::size_t kPathBuffer = 260;
// Upper bound on the level count taken from a file's header. It also keeps the level numbers given
// to Level at 15 or less, well within a 32-bit shift.
constexpr std::uint32_t kMaxLevels = 16;

// An uncompressed layout of the reader's table.
struct RgbLayout {
  // Compared as a whole with the header's flags, so a header with one more bit set matches no row.
  // The 0x41 rows carry alpha, the 0x40 rows do not.
  std::uint32_t pixelFlags;
  std::uint32_t redMask;
  std::uint32_t bitCount;
  std::uint32_t format;  // on the device path
  D3DFORMAT needed;      // the device format that path needs
};

// The red mask tells apart rows that share flags and bit count: 0x7C00 is 1555 and 0xF000 is 4444,
// both 16 bits with flags 0x41.
constexpr RgbLayout kLayouts[] = {
    {0x40, 0x00FF0000, 32, kRasterFormat888, D3DFMT_X8R8G8B8},  {0x40, 0xF800, 16, kRasterFormat565, D3DFMT_R5G6B5},
    {0x41, 0x00FF0000, 32, kRasterFormat8888, D3DFMT_A8R8G8B8}, {0x41, 0x7C00, 16, kRasterFormat1555, D3DFMT_A1R5G5B5},
    {0x41, 0xF000, 16, kRasterFormat4444, D3DFMT_A4R4G4B4},
};

const RgbLayout* FindLayout(const DdsPixelFormat& pf) {
  // The result points into the constant table, so callers may keep it and never free it. Null
  // means the reader does not take this layout.
  for (const RgbLayout& layout : kLayouts) {
    if (pf.flags == layout.pixelFlags && pf.redMask == layout.redMask && pf.rgbBitCount == layout.bitCount) {
      return &layout;
    }
  }
  return nullptr;
}

// The format of the software path for an uncompressed layout.
std::uint32_t SoftwareFormat(const RgbLayout& layout) {
  // Falls back step by step to what the device can hold: 8888 goes to 4444 and then to 1555, 888
  // goes to 565. The last choice of each chain is returned without a check of its own. A 4444 file
  // on a device without A4R4G4B4 thus becomes 1555 and keeps one bit of alpha.
  switch (layout.format) {
    case kRasterFormat888: return CheckTextureFormat(D3DFMT_X8R8G8B8) ? kRasterFormat888 : kRasterFormat565;
    case kRasterFormat8888:
      if (CheckTextureFormat(D3DFMT_A8R8G8B8)) return kRasterFormat8888;
      return CheckTextureFormat(D3DFMT_A4R4G4B4) ? kRasterFormat4444 : kRasterFormat1555;
    case kRasterFormat4444: return CheckTextureFormat(D3DFMT_A4R4G4B4) ? kRasterFormat4444 : kRasterFormat1555;
    default: return layout.format;
  }
}

// Halves a side once per level but never below 1: for a 256 by 4 picture, level 4 is 16 by 1,
// since 4 >> 4 is 0.
std::uint32_t Level(std::uint32_t side, std::uint32_t level) { return std::max<std::uint32_t>(1, side >> level); }

// Bytes from one file row to the next of the top level: the pitch when the
// header gives one that holds the row, else tightly packed rows.
std::uint32_t TopRowBytes(const DdsHeader& h, std::uint32_t bytesPerPixel) {
  // The result is never less than the tight row, so callers can subtract the row's own bytes to
  // get the padding without wrapping below zero. For 5 pixels of 2 bytes the tight row is 10: a
  // header pitch of 12 gives 12, a pitch of 8 is ignored and gives 10.
  const std::uint32_t tight = h.width * bytesPerPixel;
  if ((h.flags & kDdsFlagPitch) && h.pitchOrLinearSize >= tight) return h.pitchOrLinearSize;
  return tight;
}

// Writes four bytes in the order red, green, blue, alpha, whatever the layout. The 32-bit layouts
// store blue first, hence the swap of bytes 0 and 2. Layouts without alpha come out opaque.
void UnpackFilePixel(const RgbLayout& layout, const std::uint8_t* in, std::uint8_t* out) {
  if (layout.bitCount == 32) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = layout.pixelFlags == 0x41 ? in[3] : 255;
    return;
  }
  // 16-bit pixels are stored low byte first. Each channel is moved to the top of its byte and the
  // low bits stay zero: 0xF800 as 565 has red 31, which becomes 248, with green and blue 0.
  const std::uint32_t w = std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8);
  switch (layout.format) {
    case kRasterFormat565:
      out[0] = static_cast<std::uint8_t>(((w >> 11) & 0x1F) << 3);
      out[1] = static_cast<std::uint8_t>(((w >> 5) & 0x3F) << 2);
      out[2] = static_cast<std::uint8_t>((w & 0x1F) << 3);
      out[3] = 255;
      return;
    case kRasterFormat1555:
      out[0] = static_cast<std::uint8_t>(((w >> 10) & 0x1F) << 3);
      out[1] = static_cast<std::uint8_t>(((w >> 5) & 0x1F) << 3);
      out[2] = static_cast<std::uint8_t>((w & 0x1F) << 3);
      // The single alpha bit becomes fully opaque or fully transparent.
      out[3] = (w & 0x8000) ? 255 : 0;
      return;
    default:  // 4444
      out[0] = static_cast<std::uint8_t>(((w >> 8) & 0xF) << 4);
      out[1] = static_cast<std::uint8_t>(((w >> 4) & 0xF) << 4);
      out[2] = static_cast<std::uint8_t>((w & 0xF) << 4);
      out[3] = static_cast<std::uint8_t>(((w >> 12) & 0xF) << 4);
      return;
  }
}

void SetRasterFormat(Raster* raster, std::uint32_t format) {
  // The raster keeps bits 8 to 15 of the format flags in one byte. They are shifted up to be
  // combined with the flag constants, the two mip bits are kept, the old pixel format is dropped,
  // and the result is shifted down again.
  raster->format = static_cast<std::uint8_t>(
      (format | ((std::uint32_t{raster->format} << 8) & (kRasterFormatMipmap | kRasterFormatAutoMipmap))) >> 8);
}

// Bytes of the top level in the file; its sides and pitch are the file's.
std::uint64_t TopLevelFileSize(const DdsHeader& h, std::int32_t dxt, const RgbLayout* layout) {
  // Worked out in 64 bits, because a pitch from the header times the height can exceed 32. The
  // padding after the last row is counted, as the readers skip it too.
  if (dxt != 0) return DxtLevelSize(dxt, h.width, h.height);
  return layout != nullptr ? std::uint64_t(TopRowBytes(h, layout->bitCount / 8)) * h.height : 0;
}

// Device path: every level of the file into the device texture.
Raster* ReadDeviceLevels(BinaryStream* stream, const DdsHeader& h, std::int32_t dxt, const RgbLayout* layout,
                         std::uint32_t mipFlag, std::uint32_t levels) {
  // Levels are read in file order, as the stream only moves forward. A failure at any step
  // destroys the raster and gives null, so the caller never gets a partly filled one.
  const auto w = static_cast<std::int32_t>(h.width), ht = static_cast<std::int32_t>(h.height);
  Raster* raster = nullptr;
  if (dxt != 0) {
    // Created without pixels, because the compressed texture is made by hand below and placed in
    // the raster's extension.
    raster = CreateRaster(w, ht, 0, kRasterTypeTexture | kRasterDontAllocate | mipFlag);
    if (raster == nullptr) return nullptr;
    IDirect3DTexture8* texture = nullptr;
    // The managed pool lets Direct3D bring the contents back after a device reset, so this texture
    // needs no refill from the file.
    if (FAILED(D3D8().device->CreateTexture(h.width, h.height, mipFlag ? levels : 1, 0,
                                            static_cast<D3DFORMAT>(h.pixelFormat.fourCC), D3DPOOL_MANAGED, &texture))) {
      DestroyRaster(raster);
      return nullptr;
    }
    D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
    ext->texture = texture;
    ext->fourCC = h.pixelFormat.fourCC;
    // The raster now has a texture, so it must no longer be marked as having no pixels.
    raster->flags &= static_cast<std::uint8_t>(~kRasterFlagNoPixels);
  } else {
    raster = CreateRaster(w, ht, 0, kRasterTypeTexture | layout->format | mipFlag);
    if (raster == nullptr) return nullptr;
  }
  // The raster may have more or fewer levels than the file, so the loops below stop at the smaller
  // count.
  const std::int32_t available = GetRasterMipLevelCount(raster);
  if (available <= 0) {
    DestroyRaster(raster);
    return nullptr;
  }
  bool ok = true;
  const std::uint32_t bytesPerPixel = layout != nullptr ? layout->bitCount / 8 : 0;
  for (std::uint32_t i = 0; ok && i < levels && i < std::uint32_t(available); ++i) {
    std::uint8_t* pixels = LockRaster(raster, i, kRasterLockWrite);
    if (pixels == nullptr) {
      ok = false;
      break;
    }
    if (dxt != 0) {
      // The blocks of the level, as the device texture holds them
      const std::uint64_t size = DxtLevelSize(dxt, Level(h.width, i), Level(h.height, i));
      ok = ReadStream(stream, pixels, static_cast<std::uint32_t>(size)) == size;
    } else {
      const std::uint32_t lw = Level(h.width, i), lh = Level(h.height, i);
      // Only the top level can have padded rows; the lower levels are read as tightly packed.
      const std::uint32_t fileRow = i == 0 ? TopRowBytes(h, bytesPerPixel) : lw * bytesPerPixel;
      const std::uint32_t rowBytes = lw * bytesPerPixel;
      for (std::uint32_t y = 0; ok && y < lh; ++y) {
        // A row is read to its own width and the padding is then skipped: with a 10-byte row and a
        // pitch of 12, 10 bytes are read and 2 skipped. The device's stride places the row and is
        // independent of the file's pitch.
        ok = ReadStream(stream, pixels + std::size_t(y) * raster->stride, rowBytes) == rowBytes &&
             (fileRow == rowBytes || SkipStream(stream, fileRow - rowBytes) != nullptr);
      }
    }
    // Reached after a failed read as well, so the raster is unlocked before it is destroyed below.
    UnlockRaster(raster);
  }
  if (!ok) {
    DestroyRaster(raster);
    return nullptr;
  }
  D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
  // In DXT1 each block decides for itself whether it has transparent pixels, so the format code
  // does not tell. The levels are locked again for reading and searched until one with alpha turns
  // up.
  if (dxt == 1) {
    bool alpha = false;
    for (std::uint32_t i = 0; !alpha && i < levels && i < std::uint32_t(available); ++i) {
      const std::uint8_t* blocks = LockRaster(raster, i, kRasterLockRead);
      if (blocks == nullptr) break;
      alpha = Dxt1LevelHasAlpha(Level(h.width, i), Level(h.height, i), blocks);
      UnlockRaster(raster);
    }
    ext->hasAlpha = alpha ? 1 : 0;
    SetRasterFormat(raster, alpha ? kRasterFormat1555 : kRasterFormat565);
  } else if (dxt != 0) {
    ext->hasAlpha = 1;
    // The other DXT formats store alpha with every block, so they count as having alpha without a
    // search.
    SetRasterFormat(raster, kRasterFormat4444);
  } else {
    ext->hasAlpha = layout->pixelFlags == 0x41 ? 1 : 0;
  }
  // The raster was created with depth 0; 16 matches the 16-bit formats recorded for compressed
  // textures above.
  if (dxt != 0) raster->depth = 16;
  // A raster with more levels than the file gives makes them from level 0.
  if (dxt == 0 && levels < std::uint32_t(available) && (raster->format & kRasterFormatByteMipmap)) {
    if (!BuildRasterMipLevels(raster, nullptr)) {
      DestroyRaster(raster);
      return nullptr;
    }
  }
  return raster;
}

// Software path: the top level decoded and written into a raster the
// device has, which resamples it when the device made another size.
Raster* ReadDecodedLevel(BinaryStream* stream, const DdsHeader& h, std::int32_t dxt, const RgbLayout* layout,
                         std::uint32_t mipFlag) {
  const std::uint32_t bytesPerPixel = layout != nullptr ? layout->bitCount / 8 : 0;
  const std::uint32_t fileRow = layout != nullptr ? TopRowBytes(h, bytesPerPixel) : 0;
  const std::uint32_t rowBytes = h.width * bytesPerPixel;
  const std::uint64_t fileSize = TopLevelFileSize(h, dxt, layout);
  // Checked before the buffer is allocated; it also ensures that the size fits the 32-bit count
  // given to ReadStream.
  if (fileSize > 0x7FFFFFFF) return nullptr;
  // The pitch comes from the file: rows are read without their padding.
  const std::uint64_t size = dxt != 0 ? fileSize : std::uint64_t(rowBytes) * h.height;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  if (dxt != 0) {
    if (ReadStream(stream, data.data(), static_cast<std::uint32_t>(size)) != size) return nullptr;
  } else {
    // Rows are stored without gaps, which is why the unpacking below steps through the data by
    // rowBytes and not by the file's pitch.
    for (std::uint32_t y = 0; y < h.height; ++y) {
      if (ReadStream(stream, data.data() + std::size_t(y) * rowBytes, rowBytes) != rowBytes ||
          (fileRow != rowBytes && SkipStream(stream, fileRow - rowBytes) == nullptr))
        return nullptr;
    }
  }
  Image* image = CreateImage(static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height), 32);
  if (image == nullptr || AllocateImagePixels(image) == nullptr) {
    DestroyImage(image);
    return nullptr;
  }
  std::uint32_t format;
  if (dxt == 1) {
    // The decoder's answer picks the format: one alpha bit is enough for DXT1, whose pixels are
    // either opaque or transparent.
    format = DecodeDxt1(image->width, image->height, image->pixels, data.data()) ? kRasterFormat1555 : kRasterFormat565;
  } else if (dxt != 0) {
    DecodeDxt(dxt, image->width, image->height, image->pixels, data.data());
    format = CheckTextureFormat(D3DFMT_A4R4G4B4) ? kRasterFormat4444 : kRasterFormat1555;
  } else {
    for (std::uint32_t y = 0; y < h.height; ++y) {
      for (std::uint32_t x = 0; x < h.width; ++x) {
        // Source and destination have different row steps: the packed file rows on one side, the
        // picture's own stride on the other.
        UnpackFilePixel(*layout, data.data() + std::size_t(y) * rowBytes + x * bytesPerPixel,
                        image->pixels + std::size_t(y) * image->stride + 4 * x);
      }
    }
    format = SoftwareFormat(*layout);
  }
  Raster* raster = CreateRaster(image->width, image->height, 0, kRasterTypeTexture | format | mipFlag);
  bool ok = raster != nullptr && CopyImageToRaster(raster, image) != nullptr;
  // The lower levels come from the decoded top level.
  if (ok && (raster->format & kRasterFormatByteMipmap) && GetRasterMipLevelCount(raster) > 1) {
    // The picture is still needed here as the source of the lower levels, so it is destroyed only
    // afterwards.
    ok = BuildRasterMipLevels(raster, image);
  }
  DestroyImage(image);
  if (!ok) {
    if (raster != nullptr) DestroyRaster(raster);
    return nullptr;
  }
  return raster;
}

}  // namespace

// Checks the header, picks the device or the software path, and wraps the resulting raster in a
// named texture. The stream stays open and belongs to the caller. The software path leaves the
// file's lower levels unread, so the stream's position afterwards depends on the path taken.
Texture* ReadDdsStream(const char* name, BinaryStream* stream) {
  DdsHeader h;
  if (!ReadDdsHeader(stream, &h)) return nullptr;
  if ((h.flags & (kDdsFlagCaps | kDdsFlagHeight | kDdsFlagWidth | kDdsFlagPixelFormat)) == 0) return nullptr;
  if (h.width == 0 || h.height == 0 || h.width > kDdsMaxSide || h.height > kDdsMaxSide) return nullptr;
  // A mip flag with no further level is a texture without mip levels.
  std::uint32_t levels = 1;
  // A header count of 20 gives 16 levels; a count of 0 or 1 leaves one level and no mip flag.
  if ((h.flags & kDdsFlagMipMapCount) && h.mipMapCount > 1) levels = std::min(h.mipMapCount, kMaxLevels);
  const std::uint32_t mipFlag = levels > 1 ? kRasterFormatMipmap : 0;
  // Choose the path
  std::int32_t dxt = 0;
  const RgbLayout* layout = nullptr;
  bool device = false;
  if (h.pixelFormat.flags == kDdsPixelFourCC) {
    dxt = DxtIndex(h.pixelFormat.fourCC);
    // From here on exactly one of dxt and layout is set. Both paths rely on this: they use layout
    // without a null check whenever dxt is 0.
    if (dxt == 0) return nullptr;
    device = CheckTextureFormat(static_cast<D3DFORMAT>(h.pixelFormat.fourCC));
  } else if (h.pixelFormat.flags == 0x40 || h.pixelFormat.flags == 0x41) {
    layout = FindLayout(h.pixelFormat);
    if (layout == nullptr) return nullptr;
    std::int32_t w = static_cast<std::int32_t>(h.width), ht = static_cast<std::int32_t>(h.height);
    // File rows go straight into the locked texture, so the device path needs a raster of exactly
    // the file's size. If clamping changes either side, the software path is taken and the picture
    // is resampled.
    ClampTextureSize(&w, &ht, kRasterTypeTexture);
    device = CheckTextureFormat(layout->needed) && w == static_cast<std::int32_t>(h.width) &&
             ht == static_cast<std::int32_t>(h.height);
  } else {
    return nullptr;
  }
  // A memory stream must hold the top level before either path sizes anything from it.
  if (MemoryStreamLacks(stream, TopLevelFileSize(h, dxt, layout))) return nullptr;
  Raster* raster = device ? ReadDeviceLevels(stream, h, dxt, layout, mipFlag, levels)
                          : ReadDecodedLevel(stream, h, dxt, layout, mipFlag);
  if (raster == nullptr) return nullptr;
  Texture* texture = CreateTexture(raster);
  if (texture == nullptr) {
    // Until a texture holds the raster, it has to be destroyed here by hand.
    DestroyRaster(raster);
    return nullptr;
  }
  SetTextureName(texture, name);
  return texture;
}

Texture* ReadDdsFile(const char* name, const char* path) {
  // A missing file is no error of the reader.
  if (!GetFileFunctions()->exists(path)) return nullptr;
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path);
  if (stream == nullptr) return nullptr;
  Texture* texture = ReadDdsStream(name, stream);
  // Closed whether or not the read succeeded, since the texture does not depend on the stream.
  CloseStream(stream, nullptr);
  return texture;
}

Texture* ReadDdsTexture(const char* name, const char* /* mask names have no part in DDS files */) {
  if (name == nullptr) return nullptr;
  char path[kPathBuffer];
  const std::size_t nameLength = std::strlen(name);
  const char* list = GetImagePath();
  // A relative name is looked up in the folders of the image path, in order, and the first file
  // that reads as a texture wins. An absolute name, or any name when the image path is empty, is
  // tried only as it stands.
  if (!IsAbsolutePath(name) && list[0] != '\0') {
    for (const char* entry = list; *entry != '\0';) {
      const char* end = std::strchr(entry, ';');
      const std::size_t entryLength = end != nullptr ? std::size_t(end - entry) : std::strlen(entry);
      // A path that does not fit the buffer is not tried.
      if (entryLength + nameLength + 5 <= kPathBuffer) {
        // Folder and name are joined with nothing between them, so each entry must end with its
        // own separator: "art\" and "wall" give "art\wall.dds".
        std::memcpy(path, entry, entryLength);
        std::memcpy(path + entryLength, name, nameLength);
        std::memcpy(path + entryLength + nameLength, ".dds", 5);
        // A file that is present but cannot be read also gives null, so the search goes on to the
        // next folder.
        if (Texture* texture = ReadDdsFile(name, path)) return texture;
      }
      if (end == nullptr) break;
      entry = end + 1;
    }
    // Once the image path has been searched, the bare name is not tried as a last resort.
    return nullptr;
  }
  if (nameLength + 5 > kPathBuffer) return nullptr;
  std::memcpy(path, name, nameLength);
  std::memcpy(path + nameLength, ".dds", 5);
  // The texture is named after the part behind the last backslash: "c:\art\wall" gives a texture
  // called "wall". The folder search above passes the name on whole.
  const char* slash = std::strrchr(name, '\\');
  return ReadDdsFile(slash != nullptr ? slash + 1 : name, path);
}
