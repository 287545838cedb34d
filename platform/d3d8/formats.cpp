/*
 * Holds the one table of pixel formats and derives from it the format tests and the memory sizes
 * of texture levels. Queries go through FindFormat, except for two fixed lists of display and
 * render target formats and the names used for text. Block-compressed formats are measured in 4x4
 * blocks and the others in pixels.
 */
#include "platform/d3d8/internal/formats.h"

#include <algorithm>
#include <array>

namespace d3d8 {
namespace {

// Each entry has either a size per pixel or a size per block, with the other left at 0.
// IsCompressed and RowPitch rely on that.
constexpr std::array kFormats = {
    FormatInfo{D3DFMT_A8R8G8B8, 4, 0, false, false, true, 0}, FormatInfo{D3DFMT_X8R8G8B8, 4, 0, false, false, false, 0},
    FormatInfo{D3DFMT_R5G6B5, 2, 0, false, false, false, 0},  FormatInfo{D3DFMT_X1R5G5B5, 2, 0, false, false, false, 0},
    FormatInfo{D3DFMT_A1R5G5B5, 2, 0, false, false, true, 0}, FormatInfo{D3DFMT_A4R4G4B4, 2, 0, false, false, true, 0},
    FormatInfo{D3DFMT_L8, 1, 0, false, false, false, 0},      FormatInfo{D3DFMT_DXT1, 0, 8, false, false, true, 0},
    FormatInfo{D3DFMT_DXT2, 0, 16, false, false, true, 0},    FormatInfo{D3DFMT_DXT3, 0, 16, false, false, true, 0},
    FormatInfo{D3DFMT_DXT4, 0, 16, false, false, true, 0},    FormatInfo{D3DFMT_DXT5, 0, 16, false, false, true, 0},
    FormatInfo{D3DFMT_D16, 2, 0, true, false, false, 16},     FormatInfo{D3DFMT_D24S8, 4, 0, true, true, false, 24},
    FormatInfo{D3DFMT_D24X8, 4, 0, true, false, false, 24},   FormatInfo{D3DFMT_D32, 4, 0, true, false, false, 32},
};

}  // namespace

// Returns a pointer into the constant table, valid for the whole run, or null for formats without
// an entry, such as the index formats.
const FormatInfo* FindFormat(D3DFORMAT format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

bool IsCompressed(D3DFORMAT format) {
  const FormatInfo* f = FindFormat(format);
  return f && f->blockBytes != 0;
}

bool IsDepthFormat(D3DFORMAT format) {
  const FormatInfo* f = FindFormat(format);
  return f && f->depth;
}

bool IsDisplayFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5; }

bool IsTextureFormat(D3DFORMAT format) {
  const FormatInfo* f = FindFormat(format);
  return f && !f->depth;
}

bool IsRenderTargetFormat(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5;
}

UINT RowPitch(D3DFORMAT format, UINT width) {
  const FormatInfo* f = FindFormat(format);
  if (!f) return 0;
  // Rounds up to whole blocks: DXT1 at width 5 takes 2 blocks, 16 bytes. Rows are tightly packed,
  // and an unknown format gives 0.
  if (f->blockBytes) return std::max(1u, (width + 3) / 4) * f->blockBytes;
  return width * f->bytesPerPixel;
}

UINT RowCount(D3DFORMAT format, UINT height) { return IsCompressed(format) ? std::max(1u, (height + 3) / 4) : height; }

// For compressed formats both factors count blocks: DXT5 at 6x6 is 32 bytes times 2 rows, 64
// bytes.
UINT LevelSize(D3DFORMAT format, UINT width, UINT height) { return RowPitch(format, width) * RowCount(format, height); }

UINT FullMipCount(UINT width, UINT height) {
  UINT levels = 1;
  // Halves both sides until each is 1: 8x2, 4x1, 2x1, 1x1 makes 4 levels. The shorter side stays
  // at 1 meanwhile.
  while (width > 1 || height > 1) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    ++levels;
  }
  return levels;
}

const char* FormatName(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return "A8R8G8B8";
    case D3DFMT_X8R8G8B8: return "X8R8G8B8";
    case D3DFMT_R5G6B5: return "R5G6B5";
    case D3DFMT_X1R5G5B5: return "X1R5G5B5";
    case D3DFMT_A1R5G5B5: return "A1R5G5B5";
    case D3DFMT_A4R4G4B4: return "A4R4G4B4";
    case D3DFMT_L8: return "L8";
    case D3DFMT_DXT1: return "DXT1";
    case D3DFMT_DXT2: return "DXT2";
    case D3DFMT_DXT3: return "DXT3";
    case D3DFMT_DXT4: return "DXT4";
    case D3DFMT_DXT5: return "DXT5";
    case D3DFMT_D16: return "D16";
    case D3DFMT_D24S8: return "D24S8";
    case D3DFMT_D24X8: return "D24X8";
    case D3DFMT_D32: return "D32";
    // The index and vertex data formats have names here but no entry in kFormats, so FindFormat
    // returns null for them.
    case D3DFMT_INDEX16: return "INDEX16";
    case D3DFMT_INDEX32: return "INDEX32";
    case D3DFMT_VERTEXDATA: return "VERTEXDATA";
    default: return "?";
  }
}

}  // namespace d3d8
