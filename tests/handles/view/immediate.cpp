/*
 * Draws lists of untextured, z-tested triangles in immediate 3D, giving up at the first batch the
 * engine refuses. A marker is a square of two such triangles sent down the same path. The render
 * states are set on each call and left that way afterwards.
 */
#include "tests/handles/view/immediate.h"

#include <algorithm>

#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm3d.h"

bool DrawTriangles(std::vector<Imm3DVertex>& vertices) {
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(1));
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(1));
  SetRenderState(kRenderStateCullMode, RenderStateValue(1));
  // A multiple of three, so no triangle is split between batches: 2100 vertices go as 900, 900 and
  // 300.
  constexpr std::size_t kBatch = 3 * 300;
  for (std::size_t first = 0; first < vertices.size(); first += kBatch) {
    const auto count = std::uint32_t(std::min(kBatch, vertices.size() - first));
    if (TransformImm3DVertices(vertices.data() + first, count, nullptr, 0) == nullptr) return false;
    const bool drawn = RenderImm3DPrimitive(kPrimitiveTriList);
    // Closed before the result is looked at, so a failed draw does not leave the batch open.
    EndImm3D();
    if (!drawn) return false;
  }
  return true;
}

bool DrawMarker(const Vec3& p, std::uint32_t rgb) {
  const float s = 0.08f;
  // The alpha is forced to opaque: 0x00FF00 becomes 0xFF00FF00.
  const std::uint32_t c = 0xFF000000u | rgb;
  std::vector<Imm3DVertex> v = {{p.x - s, p.y - s, p.z, 0, 0, 0, c, 0, 0}, {p.x - s, p.y + s, p.z, 0, 0, 0, c, 0, 0},
                                {p.x + s, p.y - s, p.z, 0, 0, 0, c, 0, 0}, {p.x + s, p.y - s, p.z, 0, 0, 0, c, 0, 0},
                                {p.x - s, p.y + s, p.z, 0, 0, 0, c, 0, 0}, {p.x + s, p.y + s, p.z, 0, 0, 0, c, 0, 0}};
  return DrawTriangles(v);
}
