// DirectDraw surface files written from RGBA pictures: uncompressed 32-bit
// or 16-bit pixels, or DXT1, DXT3 and DXT5 blocks made by a small encoder,
// with any number of mip levels. Used by the sample data generator, the
// tests and the fuzz seeds; header fields can be set to anything, so broken
// files are made the same way.
#pragma once

#include <cstdint>
#include <vector>

namespace ddswriter {

using Bytes = std::vector<std::uint8_t>;

// An RGBA picture, rows from the top.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgba;
};

// The blocks covering the picture (edge blocks repeat the last texels).
// DXT1 uses its transparent colour for texels whose alpha is below 128.
Bytes EncodeDxt(int dxt, const Picture& picture);

// One colour block: the two 5-6-5 colours and the sixteen 2-bit indices
// (texel order, row by row).
Bytes ColourBlock(std::uint16_t c0, std::uint16_t c1, const std::uint8_t indices[16]);

struct DdsFile {
  std::uint32_t flags = 0x1007;  // caps, height, width, pixel format
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t pitchOrLinearSize = 0;
  std::uint32_t mipMapCount = 0;
  std::uint32_t pixelFlags = 0;
  std::uint32_t fourCC = 0;
  std::uint32_t bitCount = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::vector<Bytes> levels;              // the top level first
  Bytes bytes() const;
};

// A DXT file of the picture's top level and, with mipLevels above 1, each
// smaller level box-averaged from the one above.
DdsFile DxtFile(int dxt, const Picture& picture, std::uint32_t mipLevels = 1);
// A 32-bit file, A8R8G8B8 (with alpha) or X8R8G8B8.
DdsFile ArgbFile(const Picture& picture, bool alpha, std::uint32_t mipLevels = 1);

// The next smaller level of a picture (each side halved, at least 1).
Picture HalfSize(const Picture& picture);

}  // namespace ddswriter
