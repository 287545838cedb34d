// The native texture chunk (type 21): a texture stored exactly as the
// device holds it, palette and every mip level; read back straight into a
// device texture of the same format, or converted when the device offers
// another format or lacks the compressed one.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/image/dds.h"
#include "engine/core/image/image.h"
#include "engine/core/image/resample.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_state.h"
#include "engine/d3d8/d3d8_texture_data.h"

namespace {

// Measures, writes and reads a texture as one struct chunk: 72 bytes of texture fields, a 16-byte
// raster header, an optional palette, then the mip levels, with a 32-bit byte count before the
// bytes of each. GetNativeTextureSize computes the total that WriteNativeTexture expects as its
// size argument, so the two must count the same pieces. ReadNativeTexture checks the header, makes
// a raster and lets CopyLevels fill it, either byte for byte or by way of DecodeLevel and an
// Image. One BoundedReader is passed along the whole read and keeps it inside the chunk.
constexpr std::uint32_t kPlatformId = 8;
constexpr std::uint32_t kTextureFieldsSize = 72;
constexpr std::uint32_t kRasterHeaderSize = 16;
// Includes the chunk header itself, so the reported size covers the whole chunk;
// WriteNativeTexture subtracts kChunkHeaderSize again for the length it stores.
constexpr std::uint32_t kNativeHeaderSize = kChunkHeaderSize + kTextureFieldsSize + kRasterHeaderSize;
constexpr std::uint32_t kPaletteBits = kRasterFormatPal8 | kRasterFormatPal4;
constexpr std::uint32_t kMipBits = kRasterFormatMipmap | kRasterFormatAutoMipmap;
// Sides are stored in 16 bits and 65535 >> 15 is 1, so a full mip chain needs no more than 16
// levels.
constexpr std::uint32_t kMaxLevels = 16;

// The size, write and read paths all take the palette length from here, so a change alters the
// stored layout. At four bytes an entry, 1024 bytes are 256 entries and 128 bytes are 32. The
// 4-bit flag is tested first and wins if both are set.
std::uint32_t PaletteBytes(std::uint32_t flags) {
  if (flags & kRasterFormatPal4) return 128;
  if (flags & kRasterFormatPal8) return 1024;
  return 0;
}

// The cast is valid only after the type check: a cube or volume texture gives null, as does a
// raster with no texture, and callers treat null as failure.
IDirect3DTexture8* PlainTexture(const Raster* raster) {
  IDirect3DBaseTexture8* base = GetD3D8RasterTexture(raster);
  if (base == nullptr || base->GetType() != D3DRTYPE_TEXTURE) return nullptr;
  return static_cast<IDirect3DTexture8*>(base);
}

// Takes the byte count from the device's own description, so it also holds for block-compressed
// levels, where width times depth would be wrong.
bool LevelBytes(IDirect3DTexture8* texture, std::uint32_t level, std::uint32_t* size) {
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(level, &desc))) return false;
  *size = desc.Size;
  return true;
}

// Writes the low byte first whatever the host's byte order: 8 becomes 08 00 00 00. Get32 is the
// inverse.
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Reads within the struct chunk: nothing past its stated length.
struct BoundedReader {
  BinaryStream* stream;
  // Bytes of the chunk not yet consumed; lowered only after a read or skip has succeeded.
  std::uint32_t left;
  bool read(void* buffer, std::uint32_t n) {
    // The length is compared before the stream is touched, which also keeps the subtraction below
    // from wrapping. After a short read the stream may have moved while left has not, so a caller
    // must give up on false.
    if (n > left || ReadStream(stream, buffer, n) != n) return false;
    left -= n;
    return true;
  }
  bool skip(std::uint32_t n) {
    if (n > left || SkipStream(stream, n) == nullptr) return false;
    left -= n;
    return true;
  }
  // Into a buffer that grows with what was read: a size from the file is
  // only believed as far as the stream holds bytes.
  bool readGrowing(std::vector<std::uint8_t>* data, std::uint32_t n) {
    constexpr std::uint32_t kPiece = 1u << 20;
    data->clear();
    while (data->size() < n) {
      // Grows by at most 1 MiB at a time: 3,000,000 bytes arrive as 1,048,576, 1,048,576 and
      // 902,848. A false size therefore fails at most one piece beyond the real data. A size of 0
      // leaves an empty vector and succeeds.
      const std::uint32_t piece = std::min<std::uint32_t>(kPiece, n - static_cast<std::uint32_t>(data->size()));
      const std::size_t at = data->size();
      data->resize(at + piece);
      if (!read(data->data() + at, piece)) return false;
    }
    return true;
  }
  bool word(std::uint32_t* value) {
    std::uint8_t b[4];
    if (!read(b, 4)) return false;
    *value = Get32(b);
    return true;
  }
};

// The raster header widened to 32-bit fields. ReadNativeTexture checks sides, level count, type
// and compression before using them; depth is judged later, in DecodeLevel.
struct StoredRaster {
  std::uint32_t flags;
  std::uint32_t hasAlpha;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t depth;
  std::uint32_t levels;
  std::uint32_t type;
  // 0 for uncompressed data, 1 to 5 for DXT1 to DXT5; the digit is also used to build the FourCC.
  std::uint32_t compression;
};

// The raster the stored texture is decoded into when it cannot be copied.
Raster* CreateDecodeRaster(const StoredRaster& s) {
  std::uint32_t format;
  if (s.compression == 1) {
    // DXT1 has at most one bit of alpha, so 1555 or 565 is enough. The other kinds carry graded
    // alpha and get 4444 where the device offers it.
    format = s.hasAlpha ? kRasterFormat1555 : kRasterFormat565;
  } else {
    format = CheckTextureFormat(D3DFMT_A4R4G4B4) ? kRasterFormat4444 : kRasterFormat1555;
  }
  return CreateRaster(static_cast<std::int32_t>(s.width), static_cast<std::int32_t>(s.height), 0,
                      format | (s.flags & kMipBits) | s.type);
}

// A raster over a device texture of the compressed format, or null.
Raster* CreateCompressedRaster(const StoredRaster& s, std::uint32_t fourCC) {
  if (!CheckTextureFormat(static_cast<D3DFORMAT>(fourCC))) return nullptr;
  // kRasterDontAllocate leaves the raster without storage of its own, because the compressed
  // texture is created and attached below.
  Raster* raster = CreateRaster(static_cast<std::int32_t>(s.width), static_cast<std::int32_t>(s.height),
                                static_cast<std::int32_t>(s.depth), s.flags | s.type | kRasterDontAllocate);
  if (raster == nullptr) return nullptr;
  // Without the mipmap flag exactly one level is requested; CopyLevels then skips further stored
  // levels. Passing 0 would make Direct3D build a full chain.
  const UINT levels = (s.flags & kRasterFormatMipmap) ? s.levels : 1;
  IDirect3DTexture8* texture = nullptr;
  // Blocks can be copied only at the file's exact size, so a raster of another size is dropped and
  // the caller decodes instead. The size tests come before CreateTexture, so a failure here leaves
  // no texture to release.
  if (raster->width != static_cast<std::int32_t>(s.width) || raster->height != static_cast<std::int32_t>(s.height) ||
      FAILED(D3D8().device->CreateTexture(s.width, s.height, levels, 0, static_cast<D3DFORMAT>(fourCC), D3DPOOL_MANAGED,
                                          &texture))) {
    DestroyRaster(raster);
    return nullptr;
  }
  D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
  // The extension takes over the reference that CreateTexture returned.
  ext->texture = texture;
  ext->fourCC = fourCC;
  ext->hasAlpha = s.hasAlpha ? 1 : 0;
  raster->flags &= static_cast<std::uint8_t>(~kRasterFlagNoPixels);
  raster->depth = 16;
  return raster;
}

// One stored level into a 32-bit (or, for palettised data, 8-bit) picture.
Image* DecodeLevel(const StoredRaster& s, std::uint32_t level, const std::vector<std::uint8_t>& data,
                   std::uint8_t* palette) {
  // The shorter side of an oblong texture reaches zero first: at level 4 a 64x4 texture gives 4
  // and 0, and the 0 is raised to 1.
  const std::int32_t w = std::max<std::int32_t>(1, static_cast<std::int32_t>(s.width >> level));
  const std::int32_t h = std::max<std::int32_t>(1, static_cast<std::int32_t>(s.height >> level));
  const bool palettised = s.compression == 0 && (s.flags & kPaletteBits) != 0;
  // The level's sides are the file's: its data must hold them before a
  // picture is sized from them.
  const std::size_t n = data.size();
  // No row pitch is stored, so it is derived from the level's size. A 5x4 level of 2-byte pixels
  // held in 48 bytes has rows of 12, of which 10 are pixels and 2 padding.
  const std::size_t row = n / std::size_t(h);
  const std::int32_t bytes = palettised ? 1 : static_cast<std::int32_t>(s.depth / 8);
  // Compressed data must fill its blocks; other data needs 1, 2 or 4 bytes a pixel and rows long
  // enough for the width. Palettised data is accepted only as one index per byte.
  if (s.compression != 0
          ? n < DxtLevelSize(static_cast<std::int32_t>(s.compression), std::uint32_t(w), std::uint32_t(h))
          : !((bytes == 1 || bytes == 2 || bytes == 4) && row >= std::size_t(w) * bytes &&
              (!palettised || s.depth == 8))) {
    return nullptr;
  }
  Image* image = CreateImage(w, h, palettised ? 8 : 32);
  if (image == nullptr || AllocateImagePixels(image) == nullptr) {
    DestroyImage(image);
    return nullptr;
  }
  bool ok = true;
  if (s.compression != 0) {
    DecodeDxt(static_cast<std::int32_t>(s.compression), w, h, image->pixels, data.data());
  } else {
    const std::uint32_t format = s.flags & kRasterFormatPixelMask;
    for (std::int32_t y = 0; ok && y < h; ++y) {
      const std::uint8_t* in = data.data() + std::size_t(y) * row;
      std::uint8_t* out = image->pixels + std::size_t(y) * image->stride;
      if (palettised) {
        std::memcpy(out, in, std::size_t(w));
        continue;
      }
      for (std::int32_t x = 0; ok && x < w; ++x) {
        // Cleared first because a 1- or 2-byte pixel fills only the low bytes.
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, in + x * bytes, std::size_t(bytes));
        RGBA c{};
        // The format comes from the file and may be unknown; a failed unpack ends both loops and
        // the picture is destroyed below.
        ok = UnpackD3D8Pixel(format, pixel, &c);
        std::memcpy(out + 4 * x, &c, 4);
      }
    }
    // Copies the full 256 entries. After a 128-byte palette the rest are the zeros CopyLevels
    // initialised its buffer with.
    if (ok && palettised) std::memcpy(image->palette, palette, 1024);
  }
  if (!ok) {
    DestroyImage(image);
    return nullptr;
  }
  return image;
}

// Fills the raster from the palette and levels, in stream order. With direct set, bytes go
// straight into locked device memory; otherwise each level is decoded and converted. False can
// leave the raster partly filled, and the caller then destroys it.
bool CopyLevels(BoundedReader& in, const StoredRaster& s, Raster* raster, bool direct) {
  // Palette
  std::uint8_t palette[1024] = {};
  const std::uint32_t paletteBytes = PaletteBytes(s.flags);
  if (paletteBytes != 0) {
    if (direct) {
      std::uint8_t* locked = LockRasterPalette(raster, kRasterLockWrite);
      const bool ok = locked != nullptr && in.read(locked, paletteBytes);
      if (locked != nullptr) UnlockRasterPalette(raster);
      if (!ok) return false;
    } else if (!in.read(palette, paletteBytes)) {
      return false;
    }
  }
  // Levels
  const std::int32_t available = GetRasterMipLevelCount(raster);
  IDirect3DTexture8* texture = PlainTexture(raster);
  for (std::uint32_t j = 0; j < s.levels; ++j) {
    std::uint32_t n = 0;
    if (!in.word(&n) || n > in.left) return false;
    // The raster may have fewer levels than the file; the surplus is skipped so that the stream
    // stays in step.
    if (static_cast<std::int32_t>(j) >= available) {
      if (!in.skip(n)) return false;
      continue;
    }
    if (direct) {
      std::uint32_t size = 0;
      // A raw copy is right only if the device lays the level out in exactly the stored number of
      // bytes.
      if (texture == nullptr || !LevelBytes(texture, j, &size) || size != n) return false;
      std::uint8_t* pixels = LockRaster(raster, j, kRasterLockWrite);
      const bool ok = pixels != nullptr && in.read(pixels, n);
      if (pixels != nullptr) UnlockRaster(raster);
      if (!ok) return false;
      continue;
    }
    std::vector<std::uint8_t> data;
    if (!in.readGrowing(&data, n)) return false;
    Image* image = DecodeLevel(s, j, data, palette);
    if (image == nullptr) return false;
    // The lock on level j comes before the copy because it selects the level to be filled.
    bool ok = LockRaster(raster, j, kRasterLockWrite | 4) != nullptr;
    ok = ok && CopyImageToRaster(raster, image) != nullptr;
    // Tests the pixels rather than ok, since a failed copy still leaves the level locked.
    if (raster->pixels != nullptr) UnlockRaster(raster);
    DestroyImage(image);
    if (!ok) return false;
  }
  return true;
}

// A stored name may use all 32 bytes with no terminator; the 33rd byte supplies one.
void CopyField(char (&out)[33], const std::uint8_t* field) {
  std::memcpy(out, field, 32);
  out[32] = '\0';
}

}  // namespace

std::int32_t GetNativeTextureSize(void* out, void* textureObject, std::int32_t) {
  const auto* texture = static_cast<const Texture*>(textureObject);
  // A texture without a raster has nothing the reader could make again.
  if (texture->raster == nullptr) return false;
  Raster* raster = texture->raster;
  IDirect3DTexture8* d3dTexture = PlainTexture(raster);
  const std::int32_t levels = GetRasterMipLevelCount(raster);
  if (d3dTexture == nullptr || levels <= 0) return false;
  // Summed in 64 bits so that the total can be compared with the signed 32-bit limit before it is
  // narrowed.
  std::uint64_t size = kNativeHeaderSize + PaletteBytes(GetRasterFormat(raster));
  for (std::int32_t i = 0; i < levels; ++i) {
    std::uint32_t n = 0;
    if (!LevelBytes(d3dTexture, static_cast<std::uint32_t>(i), &n)) return false;
    size += 4 + std::uint64_t(n);
  }
  if (size > 0x7FFFFFFF) return false;
  *static_cast<std::int32_t*>(out) = static_cast<std::int32_t>(size);
  return true;
}

std::int32_t WriteNativeTexture(void* streamObject, void* textureObject, std::int32_t size) {
  auto* stream = static_cast<BinaryStream*>(streamObject);
  auto* texture = static_cast<Texture*>(textureObject);
  Raster* raster = texture->raster;
  if (raster == nullptr || size < static_cast<std::int32_t>(kNativeHeaderSize)) return false;
  IDirect3DTexture8* d3dTexture = PlainTexture(raster);
  const std::int32_t levels = GetRasterMipLevelCount(raster);
  // The header has one byte for the level count and two for each side; larger values would be cut
  // off.
  if (d3dTexture == nullptr || levels <= 0 || levels > 255 || raster->width > 0xFFFF || raster->height > 0xFFFF) {
    return false;
  }
  // Header and texture fields
  std::uint8_t head[kTextureFieldsSize + kRasterHeaderSize] = {};
  // The fields sit at offsets 0, 4, 8 and 40; with two 32-byte names they end at 72, where the
  // raster header starts. ReadNativeTexture uses the same offsets.
  Put32(head, kPlatformId);
  Put32(head + 4, texture->filterAddressing & 0xFFFF);
  std::memcpy(head + 8, texture->name, 32);
  std::memcpy(head + 40, texture->maskName, 32);
  // Raster header
  std::uint8_t* r = head + kTextureFieldsSize;
  const D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
  Put32(r, GetRasterFormat(raster));
  Put32(r + 4, ext->hasAlpha);
  r[8] = static_cast<std::uint8_t>(raster->width);
  r[9] = static_cast<std::uint8_t>(raster->width >> 8);
  r[10] = static_cast<std::uint8_t>(raster->height);
  r[11] = static_cast<std::uint8_t>(raster->height >> 8);
  r[12] = static_cast<std::uint8_t>(raster->depth);
  r[13] = static_cast<std::uint8_t>(levels);
  r[14] = static_cast<std::uint8_t>(GetRasterType(raster));
  r[15] = static_cast<std::uint8_t>(DxtIndex(ext->fourCC));
  if (WriteChunkHeader(stream, kChunkStruct, static_cast<std::uint32_t>(size) - kChunkHeaderSize, kChunkWriteVersion,
                       kChunkWriteBuild) == nullptr ||
      WriteStream(stream, head, sizeof(head)) == nullptr) {
    return false;
  }
  // Palette
  const std::uint32_t paletteBytes = PaletteBytes(GetRasterFormat(raster));
  if (paletteBytes != 0) {
    std::uint8_t* palette = LockRasterPalette(raster, kRasterLockRead);
    const bool ok = palette != nullptr && WriteStream(stream, palette, paletteBytes) != nullptr;
    if (palette != nullptr) UnlockRasterPalette(raster);
    if (!ok) return false;
  }
  // Levels, each as the device holds it
  for (std::int32_t i = 0; i < levels; ++i) {
    std::uint32_t n = 0;
    std::uint8_t word[4];
    if (!LevelBytes(d3dTexture, static_cast<std::uint32_t>(i), &n)) return false;
    Put32(word, n);
    if (WriteStream(stream, word, 4) == nullptr) return false;
    const std::uint8_t* pixels = LockRaster(raster, static_cast<std::uint32_t>(i), kRasterLockRead);
    if (pixels == nullptr) return false;
    bool ok = true;
    // Written in pieces of up to 1024 bytes: a level of 2500 goes out as 1024, 1024 and 452. The
    // unlock below runs before ok is tested, so a failed write leaves no lock behind.
    for (std::uint32_t at = 0; ok && at < n; at += 1024)
      ok = WriteStream(stream, pixels + at, std::min(1024u, n - at)) != nullptr;
    UnlockRaster(raster);
    if (!ok) return false;
  }
  return true;
}

std::int32_t ReadNativeTexture(void* streamObject, void* out, std::int32_t) {
  auto* stream = static_cast<BinaryStream*>(streamObject);
  std::uint32_t length = 0, version = 0;
  if (!FindChunk(stream, kChunkStruct, &length, &version)) return false;
  BoundedReader in{stream, length};
  std::uint8_t head[kTextureFieldsSize + kRasterHeaderSize];
  if (!in.read(head, sizeof(head)) || Get32(head) != kPlatformId) return false;
  const std::uint8_t* r = head + kTextureFieldsSize;
  StoredRaster s{};
  // Bits outside the format mask are dropped here; the type has its own byte and is combined again
  // when a raster is made.
  s.flags = Get32(r) & kRasterFormatMask;
  s.hasAlpha = Get32(r + 4);
  s.width = std::uint32_t(r[8]) | (std::uint32_t(r[9]) << 8);
  s.height = std::uint32_t(r[10]) | (std::uint32_t(r[11]) << 8);
  s.depth = r[12];
  s.levels = r[13];
  s.type = r[14];
  s.compression = r[15];
  // Sizes, counts and kinds from the file are checked before anything is made.
  if (s.width == 0 || s.height == 0 || s.levels == 0 || s.levels > kMaxLevels || s.compression > 5 ||
      (s.type != kRasterTypeNormal && s.type != kRasterTypeTexture)) {
    return false;
  }
  // The top level is always stored, at least half a byte a texel: a chunk
  // that cannot hold it sizes no raster from the header.
  std::uint32_t held = in.left;
  ClampLimitToStream(stream, &held);
  const std::uint64_t leastTop = s.compression != 0 ? DxtLevelSize(std::int32_t(s.compression), s.width, s.height)
                                                    : (std::uint64_t(s.width) * s.height + 1) / 2;
  // The 4 is the level's byte count. An uncompressed 64x64 texture with a 256-entry palette needs
  // at least 1024 + 4 + 2048 = 3076 bytes.
  if (std::uint64_t(held) < PaletteBytes(s.flags) + 4 + leastTop) return false;
  // The raster
  Raster* raster = nullptr;
  bool direct = false;
  if (s.compression == 0) {
    std::uint32_t chosen = 0;
    if (!ChooseD3D8Format(s.type, s.flags | s.type, &chosen)) return false;
    raster = CreateRaster(static_cast<std::int32_t>(s.width), static_cast<std::int32_t>(s.height),
                          static_cast<std::int32_t>(s.depth), chosen);
  } else {
    raster = CreateCompressedRaster(s, MakeFourCC('D', 'X', 'T', static_cast<char>('0' + s.compression)));
    direct = raster != nullptr;
    // Without a compressed raster direct stays false, so the blocks are decoded into a 16-bit
    // format.
    if (raster == nullptr) raster = CreateDecodeRaster(s);
  }
  if (raster == nullptr) return false;
  if (s.compression == 0) {
    // The device may have offered another format or size; raw bytes fit only if both equal the
    // stored ones.
    direct = GetRasterFormat(raster) == s.flags && raster->width == static_cast<std::int32_t>(s.width) &&
             raster->height == static_cast<std::int32_t>(s.height);
  }
  // The levels are the file's: writing level 0 must not make them again.
  const std::uint8_t savedFormat = raster->format;
  // The format byte holds the flags shifted right by 8, hence the shift of the mask. The saved
  // byte is put back after the copy, whether or not it succeeded.
  raster->format = static_cast<std::uint8_t>(raster->format & ~(kRasterFormatAutoMipmap >> 8));
  bool ok = CopyLevels(in, s, raster, direct);
  raster->format = savedFormat;
  // Consumes what follows the last level, leaving the stream at the end of the struct chunk.
  ok = ok && in.skip(in.left);
  Texture* texture = ok ? CreateTexture(raster) : nullptr;
  if (texture == nullptr) {
    // Reached after a failed copy as well as a failed CreateTexture; in both cases the raster
    // still belongs to this function.
    DestroyRaster(raster);
    return false;
  }
  char name[33];
  CopyField(name, head + 8);
  SetTextureName(texture, name);
  CopyField(name, head + 40);
  SetTextureMaskName(texture, name);
  texture->filterAddressing = Get32(head + 4) & 0xFFFF;
  *static_cast<Texture**>(out) = texture;
  return true;
}
