// Block decompression of DXT1-DXT5 for a GL without S3TC. The texels match what
// the S3TC decoder of the GL produces: 5/6-bit channels widened by bit
// replication, 8-bit interpolation weights, halves rounded up, and the
// four-colour mode always for DXT2-DXT5.
#pragma once

#include <cstdint>

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

// Decodes a width x height level of blocks (rows of (width + 3) / 4 blocks) into
// width x height D3DCOLOR texels (0xAARRGGBB), row 0 first.
void DecodeDxtLevel(D3DFORMAT format, UINT width, UINT height, const std::uint8_t* blocks, std::uint32_t* out);

}  // namespace d3d8
