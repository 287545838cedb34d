/*
 * Keeps a fixed set of sprite slots and draws the visible ones facing the camera. A slot's quad
 * holds size, colour and texture coordinates in local space; position and rotation enter only
 * through the matrix made at draw time. render() fetches the camera's turn once, sets the shared
 * states and runs drawPass() twice, so that additive sprites blend over the plain ones already
 * drawn.
 */
#include "game/scene/effects/sprite_batch_3d.h"

#include "engine/core/frame/render_state.h"
#include "engine/core/pipeline/imm3d.h"
#include "game/scene/effects/effects_common.h"

namespace {
// Textured and lit by the vertex colours, as every camera-facing batch.
constexpr std::uint32_t kSpriteTransformFlags = 25;
}  // namespace

using effects::SetState;

// Builds the quads from the slot defaults, so quad() gives a white 2 by 2 square before any setter
// has run.
SpriteBatch3D::SpriteBatch3D() {
  for (int i = 0; i < kSlots; ++i) buildQuad(i);
}

void SpriteBatch3D::hideAll() {
  for (Slot& s : slots_) s.visible = false;
}

// Size, colour, position and rotation survive, as do the built vertices; whoever reuses a slot
// sets them again where they should differ.
int SpriteBatch3D::clear() {
  for (Slot& s : slots_) s.raster = nullptr, s.visible = false, s.additive = false;
  return 0;
}

int SpriteBatch3D::setVisible(int i, bool visible) {
  if (!valid(i)) return -1;
  slots_[std::size_t(i)].visible = visible;
  return 0;
}

int SpriteBatch3D::setPosition(int i, const Vec3& position) {
  if (!valid(i)) return -1;
  slots_[std::size_t(i)].position = position;
  buildQuad(i);
  return 0;
}

int SpriteBatch3D::setRotation(int i, float degrees) {
  if (!valid(i)) return -1;
  slots_[std::size_t(i)].rotation = degrees;
  buildQuad(i);
  return 0;
}

int SpriteBatch3D::setSize(int i, float halfWidth, float halfLength) {
  if (!valid(i)) return -1;
  slots_[std::size_t(i)].halfWidth = halfWidth;
  slots_[std::size_t(i)].halfLength = halfLength;
  buildQuad(i);
  return 0;
}

// The raster is borrowed: the slot keeps the pointer and does not destroy it, so the raster must
// live as long as the slot may be drawn.
int SpriteBatch3D::setTexture(int i, Raster* raster) {
  if (!valid(i)) return -1;
  slots_[std::size_t(i)].raster = raster;
  buildQuad(i);
  return 0;
}

int SpriteBatch3D::setColour(int i, const RGBA& colour) {
  if (!valid(i)) return -1;
  slots_[std::size_t(i)].colour = colour;
  buildQuad(i);
  return 0;
}

int SpriteBatch3D::setAdditive(int i, bool additive) {
  if (!valid(i)) return -1;
  slots_[std::size_t(i)].additive = additive;
  return 0;
}

// Two triangles in the local XZ plane that share the corners (w, h) and (-w, -h). u runs along the
// length and v along the width: the +h edge has u 1, the +w edge v 1.
void SpriteBatch3D::buildQuad(int i) {
  Slot& s = slots_[std::size_t(i)];
  const float w = s.halfWidth, h = s.halfLength;
  const std::uint32_t c = effects::Argb(s.colour.red, s.colour.green, s.colour.blue, s.colour.alpha);
  const float corners[6][4] = {{w, h, 1, 1},   {-w, h, 1, 0}, {-w, -h, 0, 0},
                               {-w, -h, 0, 0}, {w, -h, 0, 1}, {w, h, 1, 1}};
  for (std::size_t k = 0; k < 6; ++k)
    s.vertices[k] = Imm3DVertex{corners[k][0], 0, corners[k][1], 0, 0, 0, c, corners[k][2], corners[k][3]};
}

int SpriteBatch3D::drawPass(const Matrix& turn, bool additive) {
  const Vec3 yAxis{0, 1, 0};
  int drawn = 0;
  for (Slot& s : slots_) {
    if (!s.visible || s.additive != additive) continue;
    Matrix m;
    SetMatrixIdentity(&m);
    // The position replaces the matrix, then turn and spin are each put in front of it. A vertex
    // is therefore spun about local Y, turned to the camera and moved last; another order would
    // swing the sprite around the origin. A rotation of 90 means no spin.
    TranslateMatrix(&m, &s.position, kCombineReplace);
    TransformMatrix(&m, &turn, kCombinePreConcat);
    RotateMatrix(&m, &yAxis, s.rotation - 90.0f, kCombinePreConcat);
    SetRenderState(kRenderStateTextureRaster, s.raster);
    // EndImm3D() belongs only to a transform that succeeded. A sprite whose transform or draw
    // fails is left out of the count.
    if (TransformImm3DVertices(s.vertices.data(), 6, &m, kSpriteTransformFlags) != nullptr) {
      drawn += RenderImm3DPrimitive(kPrimitiveTriList) ? 1 : 0;
      EndImm3D();
    }
  }
  return drawn;
}

int SpriteBatch3D::render() {
  Matrix turn;
  // Tested before the states are set, so without a camera turn they stay as they were.
  if (!effects::CameraTurn(&turn, nullptr)) return 0;
  SetState(kRenderStateTextureAddress, 3);
  SetState(kRenderStateZTestEnable, 1);
  SetState(kRenderStateZWriteEnable, 1);
  SetState(kRenderStateTextureFilter, 2);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 6);
  SetState(kRenderStateVertexAlphaEnable, 1);
  SetState(kRenderStateCullMode, 1);
  int drawn = drawPass(turn, false);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 2);
  drawn += drawPass(turn, true);
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetState(kRenderStateCullMode, 2);
  SetState(kRenderStateVertexAlphaEnable, 0);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 6);
  return drawn;
}
