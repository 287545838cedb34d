// The debug character set: a fixed-width bitmap font kept in the program,
// drawn into a small texture raster, and strings printed with one textured
// screen quad per character.
#pragma once

#include <cstdint>

#include "engine/core/frame/raster.h"
#include "engine/core/pipeline/imm_vertex.h"

inline constexpr std::int32_t kCharsetFirstCode = 32;
inline constexpr std::int32_t kCharsetLastCode = 122;
inline constexpr std::int32_t kCharsetGlyphCount = kCharsetLastCode - kCharsetFirstCode + 1;
// One byte per pixel row from the top, bit 0 the leftmost of 8 pixels; the
// fifteenth row is empty.
inline constexpr std::int32_t kCharsetGlyphBytes = 15;

struct CharsetMetrics {
  std::int32_t charWidth;
  std::int32_t charHeight;
  std::int32_t cellWidth;
  std::int32_t cellHeight;
  std::int32_t glyphCount;
  std::int32_t glyphsPerRow;
  std::int32_t rows;
};

// The glyph table; the metrics and the side of the charset raster.
const std::uint8_t* GetCharsetRasterSize(CharsetMetrics* metrics, std::int32_t* side);
Raster* CreateDebugCharset(const RGBA* foreground, const RGBA* background);
Raster* DrawCharsetGlyphs(Raster* raster, const RGBA* foreground, const RGBA* background);
bool DestroyDebugCharset(Raster* raster);
// Draws into the current camera's frame buffer with the first character's
// top-left corner at (x, y); null when nothing was visible or no camera is
// current. Codes without a glyph show a question mark.
Raster* PrintDebugText(Raster* charset, const char* text, std::int32_t x, std::int32_t y);
std::int32_t BuildDebugTextQuads(const char* text, std::int32_t length, Raster* charset, std::int32_t x, std::int32_t y,
                                 Imm2DVertex* vertices, std::uint16_t* indices, std::int32_t firstVertex);
