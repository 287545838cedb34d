// BMP files laid out byte by byte from their fields, for the forms the
// engine's writer does not make (palettised, RLE8, 15/16/32 bits, top-down)
// and for broken ones.
#pragma once

#include <cstdint>
#include <vector>

namespace test_support {

struct BmpBytes {
  std::uint32_t headerSize = 40;  // 12 writes the core header
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint32_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  std::vector<std::uint8_t> palette;  // as stored: 4 bytes per entry, 3 after a core header
  std::vector<std::uint8_t> gap;      // between the palette and the pixels
  std::vector<std::uint8_t> pixels;
  std::int64_t dataOffset = -1;  // computed when negative

  std::vector<std::uint8_t> bytes() const;
};

// n stored entries (blue, green, red[, unused]); entry i is the colour
// (i * 10, i * 20, i * 30) truncated to bytes.
std::vector<std::uint8_t> BmpPalette(int n, int entrySize = 4);

}  // namespace test_support
