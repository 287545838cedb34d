/*
 * Serialises a BmpBytes in file order: a 14-byte file header, the info header, palette, gap and
 * pixels. Nothing is validated, so contradictory fields reach the reader under test unchanged.
 * Put16 and Put32 write every multi-byte field low byte first.
 */
#include "tests/support/bmp_bytes.h"

namespace test_support {

namespace {
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}
}  // namespace

std::vector<std::uint8_t> BmpBytes::bytes() const {
  std::vector<std::uint8_t> b = {'B', 'M'};
  // A non-negative dataOffset is written as it stands, even if it points elsewhere than the
  // pixels. Otherwise a 40-byte header with no palette or gap gives 14 + 40 = 54.
  const std::uint32_t offset = dataOffset >= 0
                                   ? static_cast<std::uint32_t>(dataOffset)
                                   : static_cast<std::uint32_t>(14 + headerSize + palette.size() + gap.size());
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, headerSize);
  if (headerSize == 12) {
    Put16(b, static_cast<std::uint32_t>(width));
    Put16(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, bits);
  } else {
    // The cast keeps the two's complement bits, so a height of -2, for a top-down picture, is
    // stored as FE FF FF FF.
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, bits);
    Put32(b, compression);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, coloursUsed);
    Put32(b, 0);
    // Headers longer than 40 bytes are padded with zeros so that the palette starts where
    // headerSize says.
    for (std::uint32_t i = 40; i < headerSize; ++i) b.push_back(0);
  }
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), gap.begin(), gap.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

std::vector<std::uint8_t> BmpPalette(int n, int entrySize) {
  std::vector<std::uint8_t> b;
  for (int i = 0; i < n; ++i) {
    // The cast wraps large values: for i = 9, 270 is stored as 14.
    b.push_back(static_cast<std::uint8_t>(i * 30));
    b.push_back(static_cast<std::uint8_t>(i * 20));
    b.push_back(static_cast<std::uint8_t>(i * 10));
    if (entrySize == 4) b.push_back(0xAB);
  }
  return b;
}

}  // namespace test_support
