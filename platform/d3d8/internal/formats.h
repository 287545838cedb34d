// What the layer knows of each pixel format: sizes, blocks, depth and alpha.
#pragma once

#include <cstddef>

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

struct FormatInfo {
  D3DFORMAT format;
  UINT bytesPerPixel;  // 0 for block-compressed formats
  UINT blockBytes;     // bytes per 4x4 block; 0 for plain formats
  bool depth;
  bool stencil;
  bool alpha;
  UINT depthBits;
};

// Null for a format the layer does not hold.
const FormatInfo* FindFormat(D3DFORMAT format);

bool IsCompressed(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool IsDisplayFormat(D3DFORMAT format);       // X8R8G8B8, R5G6B5
bool IsTextureFormat(D3DFORMAT format);       // plain and DXT texture formats
bool IsRenderTargetFormat(D3DFORMAT format);  // X8R8G8B8, A8R8G8B8, R5G6B5

// Row pitch in bytes (a row of 4x4 blocks for compressed formats), the number
// of such rows, and the exact byte size of a level of that size.
UINT RowPitch(D3DFORMAT format, UINT width);
UINT RowCount(D3DFORMAT format, UINT height);
UINT LevelSize(D3DFORMAT format, UINT width, UINT height);

// Number of levels of a full chain down to 1x1.
UINT FullMipCount(UINT width, UINT height);

const char* FormatName(D3DFORMAT format);

}  // namespace d3d8
