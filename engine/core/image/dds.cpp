/*
 * Decodes DXT1 to DXT5 blocks and 32-bit pixels into rows of RGBA bytes, and loads a whole file
 * into an Image. The reader's path runs from the stream through the parsed header, the acceptance
 * check and the computed data size to a temporary buffer, which is then converted into the new
 * image's pixels. Two sets of decoders share the same helpers for endpoint colours, alpha tables
 * and block walking. The free functions clip partial edge blocks, while the reader's own methods
 * may write whole blocks because its header check has refused other sizes. No state is kept
 * between calls.
 */
#include "engine/core/image/dds.h"

#include <cstring>

#include "engine/core/image/image.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"

namespace {

// Built byte by byte, so neither the alignment of p nor the byte order of the machine matters.
std::uint32_t Load32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint32_t Load16(const std::uint8_t* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }

// Channels in the order Put writes them to memory.
struct Colour {
  std::uint8_t r, g, b, a;
};

// The low bits stay zero after the shift instead of being filled from the high ones, so full white
// 0xFFFF becomes 248, 252, 248 and not 255.
Colour Expand565(std::uint32_t c) {
  return {static_cast<std::uint8_t>(((c >> 11) & 0x1F) << 3), static_cast<std::uint8_t>(((c >> 5) & 0x3F) << 2),
          static_cast<std::uint8_t>((c & 0x1F) << 3), 255};
}

// The four colours of a colour block. DXT1 has the three-colour mode with a
// transparent fourth when colour 0 is not above colour 1; the blocks of DXT2
// to DXT5 always have four colours, their alpha coming from the alpha block.
void BlockColours(const std::uint8_t* block, bool dxt1, Colour out[4], Colour transparent) {
  // The mode depends on the packed 16-bit values, so they are kept beside the expanded colours.
  const std::uint32_t c0 = Load16(block), c1 = Load16(block + 2);
  const Colour a = Expand565(c0), b = Expand565(c1);
  out[0] = a;
  out[1] = b;
  // Two thirds and one third mixes, rounded down: with red 248 and 0 the two middle reds are 165
  // and 82.
  if (c0 > c1 || !dxt1) {
    out[2] = {static_cast<std::uint8_t>((2 * a.r + b.r) / 3), static_cast<std::uint8_t>((2 * a.g + b.g) / 3),
              static_cast<std::uint8_t>((2 * a.b + b.b) / 3), 255};
    out[3] = {static_cast<std::uint8_t>((a.r + 2 * b.r) / 3), static_cast<std::uint8_t>((a.g + 2 * b.g) / 3),
              static_cast<std::uint8_t>((a.b + 2 * b.b) / 3), 255};
  } else {
    // Equal endpoints land here too. The third colour is the midpoint, so red 248 and 0 give 124.
    out[2] = {static_cast<std::uint8_t>((a.r + b.r) / 2), static_cast<std::uint8_t>((a.g + b.g) / 2),
              static_cast<std::uint8_t>((a.b + b.b) / 2), 255};
    out[3] = transparent;
  }
}

// The order of the two endpoints selects the mode: a0 above a1 gives six steps between them,
// otherwise four steps plus fixed 0 and 255.
void AlphaTable(std::uint32_t a0, std::uint32_t a1, std::uint8_t table[8]) {
  table[0] = static_cast<std::uint8_t>(a0);
  table[1] = static_cast<std::uint8_t>(a1);
  if (a0 > a1) {
    // The weights sum to 7 and the division rounds down: 255 and 0 give 218 at entry 2 and 36 at
    // entry 7.
    for (std::uint32_t i = 1; i < 7; ++i) table[i + 1] = static_cast<std::uint8_t>(((7 - i) * a0 + i * a1) / 7);
  } else {
    // The weights sum to 5 here: 0 and 255 give 51, 102, 153 and 204 in entries 2 to 5.
    for (std::uint32_t i = 1; i < 5; ++i) table[i + 1] = static_cast<std::uint8_t>(((5 - i) * a0 + i * a1) / 5);
    table[6] = 0;
    table[7] = 255;
  }
}

// The 3-bit index of texel t (0..15) of an interpolated alpha block.
std::uint32_t AlphaIndex(const std::uint8_t* indices, std::uint32_t t) {
  // The 48 index bits are taken as two 24-bit halves of eight texels, so no index straddles a
  // half. Texel 9 reads bytes 3 to 5 and shifts by 3.
  const std::uint8_t* half = indices + (t < 8 ? 0 : 3);
  const std::uint32_t bits = std::uint32_t(half[0]) | (std::uint32_t(half[1]) << 8) | (std::uint32_t(half[2]) << 16);
  return (bits >> (3 * (t & 7))) & 7;
}

// Walks the blocks covering width x height; visit(block, x0, y0) for each.
template <typename Visit>
void ForEachBlock(std::int32_t width, std::int32_t height, const std::uint8_t* blocks, std::uint32_t blockBytes,
                  Visit visit) {
  // Rounded up so that a partial block at the edge counts: a width of 5 takes two blocks, a width
  // of 1 takes one.
  const std::int32_t across = (width + 3) / 4;
  const std::int32_t down = (height + 3) / 4;
  for (std::int32_t by = 0; by < down; ++by) {
    for (std::int32_t bx = 0; bx < across; ++bx) {
      // Blocks lie row by row without gaps. The origin passed on is in texels, and in an edge
      // block its 4 x 4 area may reach past the level, which the visitor has to handle.
      visit(blocks + (std::size_t(by) * across + bx) * blockBytes, bx * 4, by * 4);
    }
  }
}

// Rows are packed at width * 4 bytes with no padding. The position is not checked, so callers must
// keep x and y inside the picture.
void Put(std::uint8_t* pixels, std::int32_t width, std::int32_t x, std::int32_t y, const Colour& c) {
  std::uint8_t* p = pixels + (std::size_t(y) * width + x) * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

// Each 16-byte block holds eight bytes of alpha followed by an eight-byte colour block. Below
// index 4 the alpha is four explicit bits per texel; from 4 on it is two endpoints and 3-bit
// indices.
void DecodeAlphaBlocks(std::int32_t dxt, std::int32_t width, std::int32_t height, std::uint8_t* pixels,
                       const std::uint8_t* blocks) {
  ForEachBlock(width, height, blocks, 16, [&](const std::uint8_t* block, std::int32_t x0, std::int32_t y0) {
    Colour colours[4];
    // The last argument is never used here, because passing false for dxt1 forces the four-colour
    // mode.
    BlockColours(block + 8, false, colours, {0, 255, 255, 255});
    std::uint8_t table[8];
    if (dxt >= 4) AlphaTable(block[0], block[1], table);
    for (std::int32_t ty = 0; ty < 4; ++ty) {
      for (std::int32_t tx = 0; tx < 4; ++tx) {
        // Drops texels of an edge block beyond the level; without this they would land in the next
        // row or past the end of the pixels.
        if (x0 + tx >= width || y0 + ty >= height) continue;
        const std::uint32_t t = std::uint32_t(ty * 4 + tx);
        // One index byte per row, with the leftmost texel in the lowest two bits.
        Colour c = colours[(block[12 + ty] >> (2 * tx)) & 3];
        if (dxt >= 4) {
          c.a = table[AlphaIndex(block + 2, t)];
        } else {
          // Each row has 16 bits, four per texel. Multiplying by 17 stretches 0..15 exactly over
          // 0..255: 8 becomes 136 and 15 becomes 255.
          c.a = static_cast<std::uint8_t>(((Load16(block + 2 * ty) >> (4 * tx)) & 0xF) * 17);
        }
        Put(pixels, width, x0 + tx, y0 + ty, c);
      }
    }
  });
}

// The upper limit lets the sides convert to signed 32 bits and keeps a four-byte-per-pixel level
// at 256 MiB or less, so its size fits 32 bits.
bool SidesOk(const DdsHeader& h) {
  return h.width > 0 && h.height > 0 && h.width <= kDdsMaxSide && h.height <= kDdsMaxSide;
}

}  // namespace

// Leaves the header untouched when it returns false.
bool ParseDdsHeader(const std::uint8_t* bytes, std::size_t size, DdsHeader* header) {
  if (size < 4 + kDdsHeaderSize || Load32(bytes) != kDdsMagic) return false;
  // The header consists solely of 32-bit words, so it can be filled as an array, 31 of them,
  // starting right after the magic.
  auto* words = reinterpret_cast<std::uint32_t*>(header);
  for (std::uint32_t i = 0; i < kDdsHeaderSize / 4; ++i) words[i] = Load32(bytes + 4 + 4 * i);
  return true;
}

// Consumes 128 bytes on success, which leaves the stream at the first byte of the top level.
bool ReadDdsHeader(BinaryStream* stream, DdsHeader* header) {
  std::uint8_t bytes[4 + kDdsHeaderSize];
  if (ReadStream(stream, bytes, sizeof(bytes)) != sizeof(bytes)) return false;
  return ParseDdsHeader(bytes, sizeof(bytes), header);
}

std::int32_t DxtIndex(std::uint32_t fourCC) {
  switch (fourCC) {
    case kFourCCDxt1: return 1;
    case kFourCCDxt2: return 2;
    case kFourCCDxt3: return 3;
    case kFourCCDxt4: return 4;
    case kFourCCDxt5: return 5;
    default: return 0;
  }
}

std::uint64_t DxtLevelSize(std::int32_t dxt, std::uint32_t width, std::uint32_t height) {
  // The sides are widened before 3 is added, so even the largest 32-bit side cannot wrap. A 5 x 5
  // level has 2 x 2 blocks: 32 bytes as DXT1, 64 otherwise.
  const std::uint64_t blocks = ((std::uint64_t(width) + 3) / 4) * ((std::uint64_t(height) + 3) / 4);
  return blocks * (dxt == 1 ? 8 : 16);
}

// A block is four bytes of endpoint colours and four bytes of indices. Transparent texels come out
// as all zero.
bool DecodeDxt1(std::int32_t width, std::int32_t height, std::uint8_t* pixels, const std::uint8_t* blocks) {
  bool transparent = false;
  ForEachBlock(width, height, blocks, 8, [&](const std::uint8_t* block, std::int32_t x0, std::int32_t y0) {
    Colour colours[4];
    BlockColours(block, true, colours, {0, 0, 0, 0});
    // Must agree with the test in BlockColours: index 3 is transparent only in the three-colour
    // mode and an ordinary opaque mix in the other.
    const bool threeColour = Load16(block) <= Load16(block + 2);
    for (std::int32_t ty = 0; ty < 4; ++ty) {
      for (std::int32_t tx = 0; tx < 4; ++tx) {
        // Skipping comes before the transparency test, so a texel outside the level cannot make
        // the result true.
        if (x0 + tx >= width || y0 + ty >= height) continue;
        const std::uint32_t index = (block[4 + ty] >> (2 * tx)) & 3;
        if (threeColour && index == 3) transparent = true;
        Put(pixels, width, x0 + tx, y0 + ty, colours[index]);
      }
    }
  });
  return transparent;
}

void DecodeDxt3(std::int32_t width, std::int32_t height, std::uint8_t* pixels, const std::uint8_t* blocks) {
  DecodeAlphaBlocks(3, width, height, pixels, blocks);
}

void DecodeDxt5(std::int32_t width, std::int32_t height, std::uint8_t* pixels, const std::uint8_t* blocks) {
  DecodeAlphaBlocks(5, width, height, pixels, blocks);
}

// DXT2 shares the DXT3 path and DXT4 the DXT5 path, with colours written as stored and no division
// by alpha. An index outside 1 to 5 writes nothing and returns false.
bool DecodeDxt(std::int32_t dxt, std::int32_t width, std::int32_t height, std::uint8_t* pixels,
               const std::uint8_t* blocks) {
  if (dxt == 1) return DecodeDxt1(width, height, pixels, blocks);
  if (dxt == 2 || dxt == 3) DecodeDxt3(width, height, pixels, blocks);
  if (dxt == 4 || dxt == 5) DecodeDxt5(width, height, pixels, blocks);
  return false;
}

bool Dxt1LevelHasAlpha(std::uint32_t width, std::uint32_t height, const std::uint8_t* blocks) {
  bool found = false;
  ForEachBlock(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), blocks, 8,
               [&](const std::uint8_t* block, std::int32_t x0, std::int32_t y0) {
                 // The block walk cannot be stopped early, so once a texel is found the remaining
                 // blocks return at once. Four-colour blocks have no transparent index and are
                 // passed over.
                 if (found || Load16(block) > Load16(block + 2)) return;
                 for (std::int32_t ty = 0; ty < 4; ++ty) {
                   for (std::int32_t tx = 0; tx < 4; ++tx) {
                     if (x0 + tx < std::int32_t(width) && y0 + ty < std::int32_t(height) &&
                         ((block[4 + ty] >> (2 * tx)) & 3) == 3) {
                       found = true;
                     }
                   }
                 }
               });
  return found;
}

// The game's reader -------------------------------------------------------------

int SoftwareDdsReader::checkHeader(const DdsHeader& h) {
  if ((h.flags & (kDdsFlagHeight | kDdsFlagWidth | kDdsFlagPixelFormat)) == 0) return -1;
  if (!SidesOk(h)) return -1;
  if (h.pixelFormat.flags & kDdsPixelFourCC) {
    const std::uint32_t f = h.pixelFormat.fourCC;
    // Narrower than DxtIndex: DXT2 and DXT4 are refused. The default case in convert relies on
    // this to mean DXT5.
    if (f != kFourCCDxt1 && f != kFourCCDxt3 && f != kFourCCDxt5) return -1;
    if ((h.flags & kDdsFlagLinearSize) == 0) return -1;
    // Whole blocks only. decodeDxt1 and decodeDxt5 write all 16 texels of each block without
    // clipping and depend on this.
    if (h.width % 4 != 0 || h.height % 4 != 0) return -1;
    return 0;
  }
  if ((h.pixelFormat.flags & (kDdsPixelRgb | kDdsPixelAlpha)) == 0) return -1;
  // The uncompressed path of convert steps through the data four bytes at a time, hence 32 bits
  // only.
  return h.pixelFormat.rgbBitCount == 32 ? 0 : -1;
}

std::uint64_t SoftwareDdsReader::dataSize(const DdsHeader& h) {
  // What the decoders walk, whatever the header's linear size says.
  if (h.pixelFormat.flags & kDdsPixelFourCC) return DxtLevelSize(DxtIndex(h.pixelFormat.fourCC), h.width, h.height);
  // Uncompressed rows are taken as packed, without padding; the product is formed in 64 bits.
  return std::uint64_t(h.width) * h.height * 4;
}

// Unlike the free DecodeDxt1 it reports no transparency, and gives transparent texels the colour
// 0, 255, 255 with alpha 0 instead of all zero.
void SoftwareDdsReader::decodeDxt1(const DdsHeader& h, const std::uint8_t* blocks, std::uint8_t* pixels) {
  const auto width = static_cast<std::int32_t>(h.width);
  ForEachBlock(width, static_cast<std::int32_t>(h.height), blocks, 8,
               [&](const std::uint8_t* block, std::int32_t x0, std::int32_t y0) {
                 Colour colours[4];
                 BlockColours(block, true, colours, {0, 255, 255, 0});
                 for (std::int32_t ty = 0; ty < 4; ++ty) {
                   for (std::int32_t tx = 0; tx < 4; ++tx) {
                     Put(pixels, width, x0 + tx, y0 + ty, colours[(block[4 + ty] >> (2 * tx)) & 3]);
                   }
                 }
               });
}

void SoftwareDdsReader::decodeDxt3(const DdsHeader& h, const std::uint8_t* blocks, std::uint8_t* pixels) {
  DecodeAlphaBlocks(3, static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height), pixels, blocks);
}

void SoftwareDdsReader::decodeDxt5(const DdsHeader& h, const std::uint8_t* blocks, std::uint8_t* pixels) {
  const auto width = static_cast<std::int32_t>(h.width);
  // Colours first, then the alpha merged into them.
  ForEachBlock(width, static_cast<std::int32_t>(h.height), blocks, 16,
               [&](const std::uint8_t* block, std::int32_t x0, std::int32_t y0) {
                 Colour colours[4];
                 BlockColours(block + 8, false, colours, {0, 255, 255, 255});
                 for (std::int32_t ty = 0; ty < 4; ++ty) {
                   for (std::int32_t tx = 0; tx < 4; ++tx) {
                     Put(pixels, width, x0 + tx, y0 + ty, colours[(block[12 + ty] >> (2 * tx)) & 3]);
                   }
                 }
                 // Passes the address of the block's first texel and the start of the block, where
                 // the alpha half lies.
                 decodeDxt5Alpha(pixels + (std::size_t(y0) * width + x0) * 4, block, width, 0x00FFFFFF);
               });
}

// Merges one block's alpha into 16 pixels already holding colour. rowLength counts pixels, not
// bytes, and colourMask names the bits of each pixel that survive.
void SoftwareDdsReader::decodeDxt5Alpha(std::uint8_t* pixels, const std::uint8_t* alphaBlock, std::int32_t rowLength,
                                        std::uint32_t colourMask) {
  std::uint8_t table[8];
  AlphaTable(alphaBlock[0], alphaBlock[1], table);
  for (std::uint32_t t = 0; t < 16; ++t) {
    std::uint8_t* p = pixels + (std::size_t(t / 4) * rowLength + t % 4) * 4;
    // The colour pass left alpha at 255. The mask must clear it, or the OR below would keep every
    // texel opaque.
    const std::uint32_t colour = Load32(p) & colourMask;
    const std::uint32_t merged = colour | (std::uint32_t(table[AlphaIndex(alphaBlock + 2, t)]) << 24);
    p[0] = static_cast<std::uint8_t>(merged);
    p[1] = static_cast<std::uint8_t>(merged >> 8);
    p[2] = static_cast<std::uint8_t>(merged >> 16);
    p[3] = static_cast<std::uint8_t>(merged >> 24);
  }
}

// Expects a header that passed checkHeader, data of dataSize bytes, and room for width * height *
// 4 bytes in pixels.
void SoftwareDdsReader::convert(const DdsHeader& h, const std::uint8_t* data, std::uint8_t* pixels) {
  if (h.pixelFormat.flags & kDdsPixelFourCC) {
    switch (h.pixelFormat.fourCC) {
      case kFourCCDxt1: decodeDxt1(h, data, pixels); return;
      case kFourCCDxt3: decodeDxt3(h, data, pixels); return;
      default: decodeDxt5(h, data, pixels); return;
    }
  }
  // Blue, green, red, alpha; without the alpha flag the fourth byte is not
  // alpha and the pixel is opaque.
  const bool alpha = (h.pixelFormat.flags & kDdsPixelAlpha) != 0;
  // Treated as one run of pixels, which works because the output rows have no padding either.
  const std::size_t count = std::size_t(h.width) * h.height;
  for (std::size_t i = 0; i < count; ++i) {
    pixels[4 * i] = data[4 * i + 2];
    pixels[4 * i + 1] = data[4 * i + 1];
    pixels[4 * i + 2] = data[4 * i];
    pixels[4 * i + 3] = alpha ? data[4 * i + 3] : 255;
  }
}

// Returns a new image that the caller must destroy, or null. The stream stays open in either case.
Image* SoftwareDdsReader::readStream(BinaryStream* stream) {
  DdsHeader header;
  if (!ReadDdsHeader(stream, &header) || checkHeader(header) != 0) return nullptr;
  const std::uint64_t size = dataSize(header);
  // The sides come from the file: a memory stream must hold the level before
  // anything is sized from them.
  if (MemoryStreamLacks(stream, size)) return SetError(ErrEndOfData);
  auto* data = static_cast<std::uint8_t*>(EngineMalloc(static_cast<std::size_t>(size)));
  if (data == nullptr) return nullptr;
  Image* image = nullptr;
  // A short read skips image creation altogether, leaving the result null.
  if (ReadStream(stream, data, static_cast<std::uint32_t>(size)) == size) {
    image = CreateImage(static_cast<std::int32_t>(header.width), static_cast<std::int32_t>(header.height), 32);
    if (image != nullptr && AllocateImagePixels(image) != nullptr) {
      // A 32-bit row is already a multiple of four bytes, so the image's stride equals width * 4,
      // the spacing the decoders write.
      convert(header, data, image->pixels);
    } else {
      // Reached both when the image could not be created and when its pixels could not;
      // DestroyImage accepts null.
      DestroyImage(image);
      image = nullptr;
    }
  }
  EngineFree(data);
  return image;
}

// The stream is closed whether or not decoding succeeded.
Image* SoftwareDdsReader::read(const char* path) {
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path);
  if (stream == nullptr) return nullptr;
  Image* image = readStream(stream);
  CloseStream(stream, nullptr);
  return image;
}
