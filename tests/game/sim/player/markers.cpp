/*
 * Draws a solid eight-faced marker around a point in immediate mode: it sets the render states,
 * expands the faces into 24 vertices, then transforms, renders and closes the batch, reporting
 * whether it was drawn.
 */
#include "markers.h"

#include <vector>

#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm3d.h"

bool DrawDiamond(const Vec3& p, float s, std::uint32_t rgb) {
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(1));
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(1));
  SetRenderState(kRenderStateCullMode, RenderStateValue(1));
  const std::uint32_t c = 0xFF000000u | rgb;
  const Vec3 tips[6] = {{p.x + s, p.y, p.z}, {p.x - s, p.y, p.z}, {p.x, p.y + s, p.z},
                        {p.x, p.y - s, p.z}, {p.x, p.y, p.z + s}, {p.x, p.y, p.z - s}};
  // Tips come in opposite pairs along x, y and z, so each face takes one index from each pair,
  // such as 0, 2, 4.
  const int faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  std::vector<Imm3DVertex> v;
  for (const auto& f : faces)
    for (int i : f) v.push_back({tips[i].x, tips[i].y, tips[i].z, 0, 0, 0, c, 0, 0});
  if (TransformImm3DVertices(v.data(), static_cast<std::uint32_t>(v.size()), nullptr, 0) == nullptr) return false;
  const bool drawn = RenderImm3DPrimitive(kPrimitiveTriList);
  EndImm3D();
  return drawn;
}
