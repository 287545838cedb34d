// The palette quantiser: the colours of one or more pictures collected in a
// sparse 16-way tree of 5-bit colour cells with their moments, the RGBA space
// cut into at most n boxes by splitting the box of largest variance where
// the split separates its colours best, one palette entry per box.
#pragma once

#include <cstdint>

struct FreeList;
struct Image;

struct QuantizerLeaf {
  float weight;
  float sumRed;
  float sumGreen;
  float sumBlue;
  float sumAlpha;
  float sumSquares;
  std::uint8_t index;  // 255 until a palette is built
};

struct QuantizerNode {
  union {
    QuantizerNode* children[16];
    QuantizerLeaf leaf;
  };
};

// Minimum (inclusive) and maximum (exclusive) cell of each channel, red,
// green, blue, alpha; minima first.
struct QuantizerBox {
  std::uint8_t minimum[4];
  std::uint8_t maximum[4];
};

inline constexpr std::int32_t kQuantizerMaxColours = 256;

struct PaletteQuantizer {
  QuantizerBox* boxes;  // kQuantizerMaxColours
  float* variances;     // kQuantizerMaxColours
  QuantizerNode* root;
  FreeList* nodes;
  std::uint32_t interleave[32];
  std::int32_t boxCount;  // boxes made by the last build
};

bool CreateQuantizer(PaletteQuantizer* quantizer);
// Palettised (4 or 8) or 32-bit pictures; other depths add nothing.
bool AddImageToQuantizer(PaletteQuantizer* quantizer, const Image* image, float weight);
// n RGBA entries; the number of colours used, 0 when n is outside 1..256.
std::int32_t BuildQuantizerPalette(std::uint8_t* palette, std::int32_t n, PaletteQuantizer* quantizer);
// A colour that was never added maps to the leaf nearest to it.
bool MapImageToPalette(std::uint8_t* pixels, std::int32_t stride, std::int32_t depth, bool packed,
                       PaletteQuantizer* quantizer, const Image* image);
void DestroyQuantizer(PaletteQuantizer* quantizer);

// The index of one colour (after a build).
std::uint8_t LookupPaletteIndex(PaletteQuantizer* quantizer, const std::uint8_t* rgba);
std::int32_t CountQuantizerLeaves(const PaletteQuantizer* quantizer);
