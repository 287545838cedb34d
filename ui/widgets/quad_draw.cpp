/*
 * Makes vertices on the menu camera's plane and passes textured triangle lists to Submit() between
 * setting and resetting render states. Submit() reads the states in force when it is called, so
 * they must be set before it and may be reset straight after, even when the run is held for a
 * later flush.
 */
#include "ui/widgets/quad_draw.h"

#include <cmath>

#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "ui/menu_camera.h"
#include "ui/widgets/quad_batch.h"

namespace ui::quad {

namespace {

constexpr std::uint32_t kPositionsColoursUv = 0x19;
constexpr std::uintptr_t kAddressClamp = 3;
constexpr std::uintptr_t kFilterMipLinear = 4;
constexpr std::uintptr_t kBlendSrcAlpha = 5;
constexpr std::uintptr_t kBlendInvSrcAlpha = 6;
constexpr std::uintptr_t kCullNone = 1;
constexpr std::uintptr_t kCullBack = 2;

}  // namespace

std::uint32_t AlphaByte(float alpha) {
  // An alpha beyond 0..1 (or not a number) would wrap into another colour.
  if (!(alpha > 0.0f)) return 0;
  if (alpha >= 1.0f) return 255;
  // Truncates instead of rounding: 0.5 gives 127.5 and so 127.
  return static_cast<std::uint32_t>(alpha * 255.0f);
}

Imm3DVertex Vertex(float x, float y, std::uint32_t colour, float u, float v) {
  const Vec3 p = ScreenToCamera(x, y);
  return Imm3DVertex{p.x, p.y, p.z, 0.0f, 0.0f, 0.0f, colour, u, v};
}

void DrawTextured(Raster* raster, Imm3DVertex* vertices, std::uint32_t count, const std::uint16_t* indices,
                  std::uint32_t indexCount, bool clamp, bool blend) {
  // set up
  SetRenderState(kRenderStateCullMode, RenderStateValue(kCullNone));
  void* addressing = nullptr;
  // Read even when clamp is false, so the restore below can write it back in both cases.
  GetRenderState(kRenderStateTextureAddress, &addressing);
  if (clamp) SetRenderState(kRenderStateTextureAddress, RenderStateValue(kAddressClamp));
  SetRenderState(kRenderStateTextureFilter, RenderStateValue(kFilterMipLinear));
  SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(1));
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(0));
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(0));
  SetRenderState(kRenderStateTextureRaster, raster);
  // Without blend the factors already in force apply; those set here stay set after the call.
  if (blend) {
    SetRenderState(kRenderStateSrcBlend, RenderStateValue(kBlendSrcAlpha));
    SetRenderState(kRenderStateDestBlend, RenderStateValue(kBlendInvSrcAlpha));
  }

  // The arrays are copied or drawn before this returns, so the caller may reuse them at once.
  Submit(vertices, count, indices, indexCount, kPositionsColoursUv);

  // restore
  SetRenderState(kRenderStateTextureAddress, addressing);
  // Depth, alpha and cull go to fixed values, not to those found on entry.
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(1));
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(1));
  SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(0));
  SetRenderState(kRenderStateCullMode, RenderStateValue(kCullBack));
  // The image may be released before anything else sets a texture.
  SetRenderState(kRenderStateTextureRaster, nullptr);
}

}  // namespace ui::quad
