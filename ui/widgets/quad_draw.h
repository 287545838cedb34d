// The immediate-mode batches behind every 2D draw of the toolkit: vertices in
// the up-pointing screen form taken onto the menu camera's plane, drawn with
// the states the menus expect and those states put back afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/pipeline/imm_vertex.h"

struct Raster;

namespace ui::quad {

// alpha x 255, truncated, held to 0..255.
std::uint32_t AlphaByte(float alpha);
inline std::uint32_t WithAlpha(float alpha, std::uint32_t rgb) { return AlphaByte(alpha) << 24 | (rgb & 0xFFFFFF); }

Imm3DVertex Vertex(float x, float y, std::uint32_t colour, float u = 0.0f, float v = 0.0f);

// A textured batch: cull none, addressing clamped when asked (and put back),
// mip-linear filter, vertex alpha on, no depth test or write, the raster as
// texture; blended with source alpha over inverse source alpha when asked.
// Afterwards depth test and write on, vertex alpha off, back-face culling and
// no texture. A failed transform draws nothing.
void DrawTextured(Raster* raster, Imm3DVertex* vertices, std::uint32_t count, const std::uint16_t* indices,
                  std::uint32_t indexCount, bool clamp, bool blend);

}  // namespace ui::quad
