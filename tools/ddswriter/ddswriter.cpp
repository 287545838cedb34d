/*
 * Builds DDS files in memory from RGBA pictures, either as DXT1 to DXT5 blocks or as 32-bit
 * texels. DxtFile and ArgbFile fill a DdsFile, shrinking each mip level from the one before with
 * HalfSize, and DdsFile::bytes puts the header in front of the levels. EncodeDxt gathers pointers
 * to the 16 texels of each 4x4 block and passes them to an alpha encoder, where the format has
 * one, and then to the colour encoder. The pointers lead into the picture's own pixels, so it must
 * stay unchanged meanwhile.
 */
#include "tools/ddswriter/ddswriter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace ddswriter {

namespace {

// Low byte first, whatever the host's byte order: 124 becomes 7C 00 00 00.
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Drops the low bits: (255, 128, 7) becomes 31, 32 and 0, packed as 0xFC00.
std::uint16_t To565(const std::uint8_t* c) {
  return static_cast<std::uint16_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
}
std::array<int, 3> From565(std::uint32_t c) {
  // The low bits stay zero, so white comes back as (248, 252, 248), and the palette distances are
  // measured from that.
  return {int(((c >> 11) & 0x1F) << 3), int(((c >> 5) & 0x3F) << 2), int((c & 0x1F) << 3)};
}

// The texel (x, y) of a block, edge blocks taking the last row and column.
const std::uint8_t* Texel(const Picture& p, std::uint32_t x, std::uint32_t y) {
  // Width and height must not be 0, or the subtraction wraps. In a picture 5 wide, columns 5 to 7
  // of the second block repeat column 4.
  x = std::min(x, p.width - 1);
  y = std::min(y, p.height - 1);
  return &p.rgba[(std::size_t(y) * p.width + x) * 4];
}

int Luma(const std::uint8_t* c) { return c[0] * 3 + c[1] * 6 + c[2]; }

// Takes the darkest and brightest texels as endpoints and gives each texel the nearest palette
// entry. In DXT1, texels with alpha below 128 do not take part in choosing the endpoints.
Bytes EncodeColourBlock(const std::array<const std::uint8_t*, 16>& texels, bool dxt1) {
  bool transparent = false;
  const std::uint8_t* lo = nullptr;
  const std::uint8_t* hi = nullptr;
  for (const std::uint8_t* t : texels) {
    if (dxt1 && t[3] < 128) {
      transparent = true;
      continue;
    }
    if (lo == nullptr || Luma(t) < Luma(lo)) lo = t;
    if (hi == nullptr || Luma(t) > Luma(hi)) hi = t;
  }
  // lo and hi are null together, when all 16 texels are transparent. Both colours are then 0,
  // which is the transparent mode as c0 equals c1.
  std::uint16_t c0 = lo != nullptr ? To565(hi) : 0;
  std::uint16_t c1 = lo != nullptr ? To565(lo) : 0;
  // Four-colour mode needs c0 > c1, the transparent mode c0 <= c1.
  if (transparent ? c0 > c1 : c0 < c1) std::swap(c0, c1);
  // Also false for a block of one colour, where c0 equals c1 without any transparent texel.
  const bool fourColours = c0 > c1;
  const auto a = From565(c0), b = From565(c1);
  std::array<std::array<int, 3>, 4> palette;
  palette[0] = a;
  palette[1] = b;
  for (int i = 0; i < 3; ++i) {
    // Outside DXT1 the palette has four colours whatever the order of c0 and c1. Channel values
    // 240 and 0 give 160 and 80 in between.
    if (fourColours || !dxt1) {
      palette[2][i] = (2 * a[i] + b[i]) / 3;
      palette[3][i] = (a[i] + 2 * b[i]) / 3;
    } else {
      palette[2][i] = (a[i] + b[i]) / 2;
      // The distance to this entry is at least 3,000,000, while two real colours are at most
      // 195,075 apart, so an opaque texel cannot end up with index 3 in this mode.
      palette[3][i] = -1000;  // transparent: never the nearest colour
    }
  }
  std::uint8_t indices[16];
  for (int t = 0; t < 16; ++t) {
    if (dxt1 && texels[t][3] < 128) {
      indices[t] = 3;
      continue;
    }
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 4; ++i) {
      int d = 0;
      for (int k = 0; k < 3; ++k) d += (palette[i][k] - texels[t][k]) * (palette[i][k] - texels[t][k]);
      if (d < bestDistance) bestDistance = d, best = i;
    }
    indices[t] = static_cast<std::uint8_t>(best);
  }
  return ColourBlock(c0, c1, indices);
}

Bytes ExplicitAlphaBlock(const std::array<const std::uint8_t*, 16>& texels) {
  Bytes b(8, 0);
  for (int t = 0; t < 16; ++t) {
    // Scales 0..255 to 0..15 with rounding: 128 gives 2047 / 255 = 8. Two texels share a byte, the
    // even one in the low half.
    const int nibble = (texels[t][3] * 15 + 127) / 255;
    b[t / 2] = static_cast<std::uint8_t>(b[t / 2] | (nibble << (4 * (t & 1))));
  }
  return b;
}

Bytes InterpolatedAlphaBlock(const std::array<const std::uint8_t*, 16>& texels) {
  int a0 = 0, a1 = 255;
  for (const std::uint8_t* t : texels) a0 = std::max<int>(a0, t[3]), a1 = std::min<int>(a1, t[3]);
  std::array<int, 8> table{};
  table[0] = a0;
  table[1] = a1;
  // a0 is the maximum, so this holds unless all alphas are equal; then entry 0 already fits
  // exactly. For 210 and 70 the table goes on with 190, 170, 150, 130, 110 and 90.
  if (a0 > a1) {
    for (int i = 1; i < 7; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (int i = 1; i < 5; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    table[6] = 0;
    table[7] = 255;
  }
  std::uint64_t bits = 0;
  for (int t = 0; t < 16; ++t) {
    int best = 0;
    for (int i = 1; i < 8; ++i) {
      if (std::abs(table[i] - texels[t][3]) < std::abs(table[best] - texels[t][3])) best = i;
    }
    // Sixteen 3-bit indices fill 48 bits, the first texel lowest, which the loop below writes as
    // six bytes.
    bits |= std::uint64_t(best) << (3 * t);
  }
  Bytes b = {static_cast<std::uint8_t>(a0), static_cast<std::uint8_t>(a1)};
  for (int i = 0; i < 6; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return b;
}

}  // namespace

// Keeps the endpoints in the given order, which selects the DXT1 mode, so the caller must order
// them. Each row takes one byte, its leftmost texel in the low bits: indices 1, 0, 0, 3 give 0xC1.
Bytes ColourBlock(std::uint16_t c0, std::uint16_t c1, const std::uint8_t indices[16]) {
  Bytes b = {static_cast<std::uint8_t>(c0),
             static_cast<std::uint8_t>(c0 >> 8),
             static_cast<std::uint8_t>(c1),
             static_cast<std::uint8_t>(c1 >> 8),
             0,
             0,
             0,
             0};
  for (int t = 0; t < 16; ++t)
    b[4 + t / 4] = static_cast<std::uint8_t>(b[4 + t / 4] | ((indices[t] & 3) << (2 * (t % 4))));
  return b;
}

Bytes EncodeDxt(int dxt, const Picture& picture) {
  Bytes out;
  // Rounds up, so a side of 5 takes two blocks and a 1x1 level still takes one.
  for (std::uint32_t by = 0; by < (picture.height + 3) / 4; ++by) {
    for (std::uint32_t bx = 0; bx < (picture.width + 3) / 4; ++bx) {
      std::array<const std::uint8_t*, 16> texels;
      for (int t = 0; t < 16; ++t) texels[t] = Texel(picture, bx * 4 + t % 4, by * 4 + t / 4);
      // The alpha block goes before the colour block, making 16 bytes a block instead of 8. 2 and
      // 3 are encoded alike here, as are 4 and 5.
      if (dxt == 2 || dxt == 3) {
        const Bytes alpha = ExplicitAlphaBlock(texels);
        out.insert(out.end(), alpha.begin(), alpha.end());
      } else if (dxt == 4 || dxt == 5) {
        const Bytes alpha = InterpolatedAlphaBlock(texels);
        out.insert(out.end(), alpha.begin(), alpha.end());
      }
      const Bytes colour = EncodeColourBlock(texels, dxt == 1);
      out.insert(out.end(), colour.begin(), colour.end());
    }
  }
  return out;
}

Picture HalfSize(const Picture& p) {
  Picture half;
  half.width = std::max(1u, p.width / 2);
  half.height = std::max(1u, p.height / 2);
  half.rgba.resize(std::size_t(half.width) * half.height * 4);
  for (std::uint32_t y = 0; y < half.height; ++y) {
    for (std::uint32_t x = 0; x < half.width; ++x) {
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (std::uint32_t dy = 0; dy < 2; ++dy) {
          // Averages 2x2 texels, rounding down. On a side of 1, Texel repeats the only row or
          // column; on a longer odd side the last one is dropped, so 5 becomes 2 from columns 0 to
          // 3.
          for (std::uint32_t dx = 0; dx < 2; ++dx) sum += Texel(p, 2 * x + dx, 2 * y + dy)[c];
        }
        half.rgba[(std::size_t(y) * half.width + x) * 4 + c] = static_cast<std::uint8_t>(sum / 4);
      }
    }
  }
  return half;
}

DdsFile DxtFile(int dxt, const Picture& picture, std::uint32_t mipLevels) {
  DdsFile f;
  f.flags = 0x1007 | 0x80000;
  f.width = picture.width;
  f.height = picture.height;
  f.pixelFlags = 4;
  f.fourCC = 0x30545844u + (std::uint32_t(dxt) << 24);  // "DXT0" + n
  Picture level = picture;
  // A mipLevels of 0 still writes one level. The chain does not stop at 1x1: further levels repeat
  // that size.
  for (std::uint32_t i = 0; i < std::max(1u, mipLevels); ++i) {
    f.levels.push_back(EncodeDxt(dxt, level));
    level = HalfSize(level);
  }
  // The byte size of the top level only: an 8x8 DXT1 picture has four blocks, so 32.
  f.pitchOrLinearSize = static_cast<std::uint32_t>(f.levels[0].size());
  if (mipLevels > 1) {
    f.flags |= 0x20000;
    f.mipMapCount = mipLevels;
  }
  return f;
}

DdsFile ArgbFile(const Picture& picture, bool alpha, std::uint32_t mipLevels) {
  DdsFile f;
  f.flags = 0x1007 | 0x8;
  f.width = picture.width;
  f.height = picture.height;
  f.pitchOrLinearSize = picture.width * 4;
  f.pixelFlags = alpha ? 0x41 : 0x40;
  f.bitCount = 32;
  f.masks[0] = 0x00FF0000;
  f.masks[1] = 0x0000FF00;
  f.masks[2] = 0x000000FF;
  f.masks[3] = alpha ? 0xFF000000 : 0;
  Picture level = picture;
  for (std::uint32_t i = 0; i < std::max(1u, mipLevels); ++i) {
    Bytes bytes;
    for (std::size_t t = 0; t < level.rgba.size(); t += 4) {
      // Blue, green, red, alpha in memory, which read as a little-endian word matches the masks
      // above. Without alpha the fourth byte is 0xFF and its mask 0.
      bytes.push_back(level.rgba[t + 2]);
      bytes.push_back(level.rgba[t + 1]);
      bytes.push_back(level.rgba[t]);
      bytes.push_back(alpha ? level.rgba[t + 3] : 0xFF);
    }
    f.levels.push_back(std::move(bytes));
    level = HalfSize(level);
  }
  if (mipLevels > 1) {
    f.flags |= 0x20000;
    f.mipMapCount = mipLevels;
  }
  return f;
}

Bytes DdsFile::bytes() const {
  Bytes b = {'D', 'D', 'S', ' '};
  // The header size, not counting the four magic bytes: 31 words are written from here up to the
  // levels, this one included, so adding or removing a field breaks it.
  Put32(b, 124);
  Put32(b, flags);
  Put32(b, height);
  Put32(b, width);
  Put32(b, pitchOrLinearSize);
  Put32(b, 0);  // depth
  Put32(b, mipMapCount);
  for (int i = 0; i < 11; ++i) Put32(b, 0);
  Put32(b, 32);
  Put32(b, pixelFlags);
  Put32(b, fourCC);
  Put32(b, bitCount);
  for (std::uint32_t mask : masks) Put32(b, mask);
  Put32(b, 0x1000 | (mipMapCount > 1 ? 0x400008 : 0));
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  // Levels follow from the largest down with nothing between them, so a reader has to work out
  // their offsets from the sizes.
  for (const Bytes& level : levels) b.insert(b.end(), level.begin(), level.end());
  return b;
}

}  // namespace ddswriter
