/*
 * Unpacks S3TC compressed texture levels into 32-bit ARGB texels. DecodeDxtLevel walks the 4x4
 * blocks in row order, decodes alpha first where the format stores it separately, and hands it to
 * the colour decoder. The helpers keep no state, and texels beyond the level's edge are dropped.
 */
#include "platform/d3d8/internal/dxt.h"

#include <algorithm>

namespace d3d8 {
namespace {

struct Rgb {
  unsigned r, g, b;
};

Rgb Expand565(unsigned c) {
  const unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  // The top bits are repeated at the bottom so that the full range is reached: red 31 becomes 248
  // | 7 = 255.
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// Interpolation with an 8-bit weight of n x 255 / d for the second colour, the way
// the S3TC decoder of Mesa's llvmpipe weighs them.
unsigned Mix(unsigned a, unsigned b, unsigned n, unsigned d) {
  // One third gives weight 85, so mixing 0 and 255 yields 255 * 85 >> 8 = 84. Equal inputs come
  // back unchanged because the weights add up to 256.
  const unsigned w = n * 255 / d;
  return (a * (256 - w) + b * w) >> 8;
}
Rgb Mix(const Rgb& a, const Rgb& b, unsigned n, unsigned d) {
  return {Mix(a.r, b.r, n, d), Mix(a.g, b.g, n, d), Mix(a.b, b.b, n, d)};
}

std::uint32_t Pack(unsigned a, const Rgb& c) { return (a << 24) | (c.r << 16) | (c.g << 8) | c.b; }

// One colour block into 16 texels; alpha from `alpha` where given.
void DecodeColourBlock(const std::uint8_t* block, bool dxt1, const unsigned* alpha, std::uint32_t* texels) {
  const unsigned c0 = block[0] | (block[1] << 8);
  const unsigned c1 = block[2] | (block[3] << 8);
  const Rgb a = Expand565(c0), b = Expand565(c1);
  Rgb palette[4] = {a, b, {}, {}};
  unsigned paletteAlpha[4] = {255, 255, 255, 255};
  // In DXT1 the order of the two colours selects the mode: c0 > c1 gives four opaque colours,
  // otherwise code 3 is transparent black. Other formats use four colours regardless.
  if (!dxt1 || c0 > c1) {
    palette[2] = Mix(a, b, 1, 3);
    palette[3] = Mix(a, b, 2, 3);
  } else {
    palette[2] = {(a.r + b.r + 1) / 2, (a.g + b.g + 1) / 2, (a.b + b.b + 1) / 2};
    palette[3] = {0, 0, 0};
    paletteAlpha[3] = 0;
  }
  for (int i = 0; i < 16; ++i) {
    // Each row is one byte, lowest bits first: texel 6 reads bits 4 and 5 of block[5].
    const unsigned code = (block[4 + i / 4] >> (2 * (i % 4))) & 3;
    texels[i] = Pack(alpha ? alpha[i] : paletteAlpha[code], palette[code]);
  }
}

void DecodeExplicitAlpha(const std::uint8_t* block, unsigned* alpha) {
  for (int i = 0; i < 16; ++i) {
    const unsigned nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
    // Multiplying by 17 spreads 0 to 15 over 0 to 255, so 8 becomes 136.
    alpha[i] = nibble * 17;
  }
}

void DecodeInterpolatedAlpha(const std::uint8_t* block, unsigned* alpha) {
  const unsigned a0 = block[0], a1 = block[1];
  unsigned table[8] = {a0, a1};
  if (a0 > a1) {
    for (unsigned k = 2; k < 8; ++k) table[k] = Mix(a0, a1, k - 1, 7);
  } else {
    for (unsigned k = 2; k < 6; ++k) table[k] = Mix(a0, a1, k - 1, 5);
    table[6] = 0;
    table[7] = 255;
  }
  std::uint64_t bits = 0;
  // The 16 three-bit codes fill 48 bits and can cross byte borders, so all six bytes are joined
  // first.
  for (int i = 0; i < 6; ++i) bits |= std::uint64_t(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) alpha[i] = table[(bits >> (3 * i)) & 7];
}

}  // namespace

void DecodeDxtLevel(D3DFORMAT format, UINT width, UINT height, const std::uint8_t* blocks, std::uint32_t* out) {
  const bool dxt1 = format == D3DFMT_DXT1;
  const bool explicitAlpha = format == D3DFMT_DXT2 || format == D3DFMT_DXT3;
  const UINT blockBytes = dxt1 ? 8 : 16;
  // Partial blocks count as whole: a 5x5 level has 2x2 blocks, and the breaks below skip texels
  // outside it. The output has no row padding.
  const UINT across = std::max(1u, (width + 3) / 4), down = std::max(1u, (height + 3) / 4);
  for (UINT by = 0; by < down; ++by) {
    for (UINT bx = 0; bx < across; ++bx) {
      const std::uint8_t* block = blocks + (by * across + bx) * blockBytes;
      std::uint32_t texels[16];
      unsigned alpha[16];
      if (dxt1) {
        DecodeColourBlock(block, true, nullptr, texels);
      } else {
        if (explicitAlpha)
          DecodeExplicitAlpha(block, alpha);
        else
          DecodeInterpolatedAlpha(block, alpha);
        DecodeColourBlock(block + 8, false, alpha, texels);
      }
      for (UINT y = 0; y < 4; ++y) {
        const UINT py = by * 4 + y;
        if (py >= height) break;
        for (UINT x = 0; x < 4; ++x) {
          const UINT px = bx * 4 + x;
          if (px >= width) break;
          out[py * width + px] = texels[y * 4 + x];
        }
      }
    }
  }
}

}  // namespace d3d8
