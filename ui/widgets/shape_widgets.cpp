/*
 * Both draws build four coloured vertices on the stack, set the render states they depend on and
 * submit the corners as two triangles over one shared index list. The rectangle takes its corners
 * from the absolute rect, in which y grows upwards, and afterwards sets fixed state values. The
 * line works out its corners from its two points and the parent's rect, and puts back only the
 * depth test it had read.
 */
#include "ui/widgets/shape_widgets.h"

#include <cmath>

#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "ui/widgets/quad_batch.h"
#include "ui/widgets/quad_draw.h"

namespace ui {

namespace {

constexpr std::uint32_t kPositionsColours = 0x18;
constexpr std::uint32_t kPositionsColoursOpaque = 0x1A;
// The triangles share the diagonal from corner 0 to corner 2, so the vertices must go round the
// outline, not row by row.
constexpr std::uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};

void DrawUntextured(Imm3DVertex* v, std::uint32_t flags) { quad::Submit(v, 4, kQuad, 6, flags); }

}  // namespace

int ColourRect::draw() {
  // colours
  Imm3DVertex v[4];
  const WidgetRect& r = absoluteRect_;
  // With x 10, y -20, width 100 and height 50 the edges are 10, 110, -20 and -70.
  float left = r.x, top = r.y, right = r.x + r.width, bottom = r.y - r.height;
  if (mode == 2) {
    // Here the rect's point is the centre, and the scale is applied to the half sizes: width 100
    // at scale 0.5 reaches 25 to either side.
    const float hw = effectiveScale_ * r.width * 0.5f, hh = effectiveScale_ * r.height * 0.5f;
    left = r.x - hw;
    right = r.x + hw;
    top = r.y + hh;
    bottom = r.y - hh;
  }
  const float xs[4] = {left, right, right, left};
  const float ys[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    // With ownAlpha the effective alpha is left out, so fading the widget does not fade these
    // corners.
    const std::uint32_t colour = ownAlpha ? corners_[i] : quad::WithAlpha(effectiveAlpha_, corners_[i]);
    v[i] = quad::Vertex(xs[i], ys[i], colour);
  }

  // states
  SetRenderState(kRenderStateCullMode, RenderStateValue(1));
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(0));
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(0));
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(1));
  // ownAlpha alone is enough for this path; opaque then leaves vertex alpha on and only changes
  // the submit flags.
  if (blend || ownAlpha) {
    SetRenderState(kRenderStateSrcBlend, RenderStateValue(5));
    SetRenderState(kRenderStateDestBlend, RenderStateValue(6));
  } else {
    // A shading rectangle: what lies behind is multiplied by the colour.
    SetRenderState(kRenderStateSrcBlend, RenderStateValue(1));
    SetRenderState(kRenderStateDestBlend, RenderStateValue(3));
    if (opaque) SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(0));
  }

  DrawUntextured(v, opaque ? kPositionsColoursOpaque : kPositionsColours);

  // restore
  SetRenderState(kRenderStateDestBlend, RenderStateValue(6));
  SetRenderState(kRenderStateSrcBlend, RenderStateValue(5));
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(1));
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(1));
  SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(0));
  SetRenderState(kRenderStateCullMode, RenderStateValue(2));
  return 0;
}

int LineWidget::draw() {
  float dx = endX_ - startX_, dy = endY_ - startY_;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Written as a negation so that a NaN length is caught too; dividing by it would spoil every
  // corner.
  if (!(length > 0.0f) || !std::isfinite(length)) return 0;
  const float ux = dx / length, uy = dy / length;
  // The direction turned a quarter and stretched to the width: a line from (0,0) to (10,0) with
  // width 2 gets corners at y 2 and -2, so it is 4 thick.
  const float nx = -uy * width, ny = ux * width;
  float sx = startX_, sy = startY_, ex = endX_, ey = endY_;
  if (extend) {
    sx -= ux * width;
    sy -= uy * width;
    ex += ux * width;
    ey += uy * width;
  }
  // Relative to the parent's own rect, at the effective scale.
  const float baseX = parent_ != nullptr ? parent_->rect().x : 0.0f;
  const float baseY = parent_ != nullptr ? parent_->rect().y : 0.0f;
  const float k = effectiveScale_;
  const float px[4] = {sx + nx, ex + nx, ex - nx, sx - nx};
  const float py[4] = {sy + ny, ey + ny, ey - ny, sy - ny};
  const std::uint32_t c = 0xFF000000u | (colour & 0xFFFFFF);
  Imm3DVertex v[4];
  // The points have y growing downwards, so the parent's offset is added first and the sum
  // negated: y 10 under a parent at 20, at scale 1, becomes -30.
  for (int i = 0; i < 4; ++i) v[i] = quad::Vertex(px[i] * k + baseX, -(py[i] * k + baseY), c);

  SetRenderState(kRenderStateTextureRaster, nullptr);
  void* zTest = nullptr;
  GetRenderState(kRenderStateZTestEnable, &zTest);
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(0));
  // Opaque: the batch leaves vertex alpha as it was.
  DrawUntextured(v, kPositionsColoursOpaque);
  SetRenderState(kRenderStateZTestEnable, zTest);
  return 0;
}

}  // namespace ui
