/*
 * Draws one additive textured square that lies flat under the camera. load must succeed first and
 * leaves every parameter at 0, so nothing is drawn until setParams gives a strength and a size
 * above 0. Each frame update then builds the matrix from those parameters and the camera position,
 * and render draws with the matrix last built.
 */
#include "game/scene/stadium/spot_effect.h"

#include <algorithm>
#include <string>

#include "data_path_source.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm3d.h"

namespace {

constexpr std::uint32_t kSpotTransformFlags = 25;

void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

}  // namespace

// A texture already held wins over the new name; release it first to change pictures.
int SpotEffectSprite::load(DataPathSource& app, const char* textureName) {
  if (texture_.isValid()) return 1;
  std::string folder;
  if (textureName == nullptr || app.dataPath(folder, "effects\\textures\\") != 0) return -1;
  if (texture_.readFromPath(folder.c_str(), textureName, nullptr) != 0) return -1;
  setParams(0, 0, 0, 0, 0);
  SetMatrixIdentity(&matrix_);
  return 0;
}

void SpotEffectSprite::setParams(float strength, float size, float height, float xOffset, float zOffset) {
  strength_ = strength;
  size_ = size;
  height_ = height;
  xOffset_ = xOffset;
  zOffset_ = zOffset;
}

void SpotEffectSprite::update(Frame* cameraFrame) {
  if (cameraFrame == nullptr) return;
  const Vec3 eye = GetFrameWorldMatrix(cameraFrame)->pos;
  const Vec3 scale{size_, size_, size_};
  // Only x and z follow the camera. With size 300, eye.x 1000 and an x offset of 50, the square
  // spans x 750 to 1350.
  const Vec3 at{eye.x + xOffset_, height_, eye.z + zOffset_};
  ScaleMatrix(&matrix_, &scale, kCombineReplace);
  TranslateMatrix(&matrix_, &at, kCombinePostConcat);
}

bool SpotEffectSprite::render() {
  if (!texture_.isValid() || !(strength_ > 0.0f) || !(size_ > 0.0f)) return false;
  // A strength above 1 is full opacity, not a colour spilling into the alpha.
  const auto alpha = static_cast<std::uint32_t>(std::min(strength_, 1.0f) * 255.0f);
  // White, so the texture gives the colour; strength 0.5 gives alpha 127 and 0x7FFFFFFF.
  const std::uint32_t colour = alpha << 24 | 0xFFFFFFu;
  Imm3DVertex square[6] = {
      {-1, 0, -1, 0, 0, 0, colour, 0, 0}, {1, 0, -1, 0, 0, 0, colour, 1, 0}, {-1, 0, 1, 0, 0, 0, colour, 0, 1},
      {1, 0, -1, 0, 0, 0, colour, 1, 0},  {1, 0, 1, 0, 0, 0, colour, 1, 1},  {-1, 0, 1, 0, 0, 0, colour, 0, 1},
  };
  SetRenderState(kRenderStateTextureRaster, texture_.raster());
  SetState(kRenderStateTextureAddress, 3);
  SetState(kRenderStateZTestEnable, 1);
  SetState(kRenderStateZWriteEnable, 1);
  SetState(kRenderStateTextureFilter, 2);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 2);  // additive
  SetState(kRenderStateVertexAlphaEnable, 1);
  SetState(kRenderStateCullMode, 1);
  bool ok = false;
  // A null result means no batch was opened, so EndImm3D is skipped, but the states below are
  // still put back.
  if (TransformImm3DVertices(square, 6, &matrix_, kSpotTransformFlags) != nullptr) {
    ok = RenderImm3DPrimitive(kPrimitiveTriList);
    EndImm3D();
  }
  // These are fixed values, not ones read beforehand.
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetState(kRenderStateCullMode, 2);
  SetState(kRenderStateVertexAlphaEnable, 0);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 6);
  return ok;
}

void SpotEffectSprite::release() { texture_.release(); }
