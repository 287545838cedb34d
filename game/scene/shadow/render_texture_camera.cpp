/*
 * Drives a parallel camera through one picture at a time: the view is aimed, a target set, an
 * update begun, the caster drawn and the update ended, which also lets go of the target. Two paths
 * share the fogged drawing: clear, drawCaster and render go through inversion, blur and copy,
 * while beginSilhouette, drawSilhouette and endSilhouette write the final picture directly. The
 * camera's frame buffer is the state that joins the steps, since the clears, the blur and the copy
 * all work on whatever raster it holds. Render states are put back to fixed values after each
 * pass.
 */
#include "game/scene/shadow/render_texture_camera.h"

#include <algorithm>
#include <cstring>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "engine/world/atomic.h"
#include "handles/handle_utils.h"

namespace {

void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

constexpr std::uint32_t kBlendZero = 1, kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6,
                        kBlendInvDestColour = 10;
constexpr std::uint32_t kFilterLinear = 2, kAddressClamp = 3;
constexpr std::uint32_t kFogExponential = 2;
// Exponential fog this dense leaves nothing of the caster's own colour.
constexpr float kSilhouetteFogDensity = 1.0e6f;

// A quad over the whole target as a fan: (0, 0), (w, 0), (w, h), (0, h).
void ScreenQuad(Imm2DVertex (&quad)[4], float w, float h, float z, float rhw, float u0, float v0, float u1, float v1) {
  const float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  // Opaque white vertices matter to the inversion in render, where the source colour is multiplied
  // by the blend factor alone.
  for (int i = 0; i < 4; ++i) quad[i] = Imm2DVertex{xs[i], ys[i], z, rhw, 0xFFFFFFFFu, us[i], vs[i]};
}

}  // namespace

// Each step runs only while ok holds, so the first failure falls through to release, which undoes
// the earlier steps. A camera that exists already is refused before anything of it is touched.
int RenderTextureCamera::create(int width, int height, bool ownColourRaster, bool blur) {
  if (camera_.isValid() || width <= 0 || height <= 0) return -1;
  if (camera_.create() != 0) return -1;
  Camera* camera = camera_.camera();
  width_ = width;
  height_ = height;
  ownColour_ = ownColourRaster;
  bool ok = SetCameraProjection(camera, kCameraParallel) != nullptr;
  if (ok) {
    Raster* z = CreateRaster(width, height, 0, kRasterTypeZBuffer);
    ok = z != nullptr;
    if (ok) SetCameraZBuffer(camera, z);
  }
  if (ok && ownColourRaster) {
    Raster* colour = CreateRaster(width, height, 0, kRasterTypeCameraTexture);
    ok = colour != nullptr;
    if (ok) SetCameraFrameBuffer(camera, colour);
  }
  if (ok && blur) {
    second_ = CreateRaster(width, height, 0, kRasterTypeCameraTexture);
    ok = second_ != nullptr;
  }
  if (!ok) release();
  return ok ? 0 : -1;
}

void RenderTextureCamera::release() {
  if (second_ != nullptr) {
    DestroyRaster(second_);
    second_ = nullptr;
  }
  // Without an own colour raster the frame buffer is a caller's target.
  if (Camera* camera = camera_.camera(); camera != nullptr && !ownColour_) SetCameraFrameBuffer(camera, nullptr);
  // The caller's raster has to be detached by now, or the camera would be destroyed with a raster
  // it doesn't own still attached.
  camera_.destroy();
  target_ = nullptr;
  ownColour_ = false;
  width_ = height_ = 0;
}

void RenderTextureCamera::setViewMatrix(const Matrix& matrix) {
  Frame* frame = camera_.frame();
  if (frame == nullptr) return;
  Matrix m = *GetFrameModelMatrix(frame);
  m.right = matrix.right;
  m.up = matrix.up;
  m.at = matrix.at;
  // The copied flags belonged to the old axes, so they are dropped along with them.
  m.flags = 0;
  TransformFrame(frame, &m, kCombineReplace);
}

// AimCamera passes 1.01 times the sphere's radius. For radius 1 the near plane is at 0.00101 and
// the far plane at 2.02; setPosition puts the centre at depth 1.01, so the sphere spans 0.01 to
// 2.01 and is not clipped.
void RenderTextureCamera::setViewWindow(float size) {
  Camera* camera = camera_.camera();
  if (camera == nullptr) return;
  SetCameraFarClipPlane(camera, 2.0f * size);
  SetCameraNearClipPlane(camera, 0.001f * size);
  const Vec2 window{size, size};
  SetCameraViewWindow(camera, &window);
}

// Call it after setViewMatrix and setViewWindow: it steps back from the point along the current at
// axis by half the current far plane, and a later change of either would leave the point off the
// middle.
void RenderTextureCamera::setPosition(const Vec3& point) {
  Frame* frame = camera_.frame();
  if (frame == nullptr) return;
  Matrix m = *GetFrameModelMatrix(frame);
  m.pos = point - m.at * (0.5f * camera_.camera()->farPlane);
  TransformFrame(frame, &m, kCombineReplace);
}

// With an own colour raster the target is only remembered until copyToTarget; otherwise it becomes
// the frame buffer at once, and null detaches it.
void RenderTextureCamera::setTarget(Raster* raster) {
  if (ownColour_) {
    target_ = raster;
  } else if (Camera* camera = camera_.camera()) {
    SetCameraFrameBuffer(camera, raster);
  }
}

Raster* RenderTextureCamera::createRaster() const {
  Camera* camera = camera_.camera();
  if (camera == nullptr) return nullptr;
  if (ownColour_) {
    const Raster* colour = camera->frameBuffer;
    if (colour == nullptr) return nullptr;
    // The same depth and format as the colour raster let copyToTarget move rows as plain bytes.
    return CreateRaster(width_, height_, GetRasterDepth(colour), kRasterTypeTexture | GetRasterFormat(colour));
  }
  return CreateRaster(width_, height_, 0, kRasterTypeCameraTexture);
}

void RenderTextureCamera::destroyRaster(Raster* raster) const {
  if (raster != nullptr) DestroyRaster(raster);
}

int RenderTextureCamera::clear() {
  Camera* camera = camera_.camera();
  if (camera == nullptr || camera->frameBuffer == nullptr) return 0;
  const RGBA white{255, 255, 255, 0};
  ClearCamera(camera, &white, 3);
  // render ends the update begun here, so it should follow only when this returned 1.
  return BeginCameraUpdate(camera) != nullptr ? 1 : 0;
}

bool RenderTextureCamera::drawCaster(AtomicGroup* group) const { return drawFogged(group, 0, true); }

bool RenderTextureCamera::drawFogged(AtomicGroup* group, std::uint32_t colour, bool bothFaces, bool everyAtomic) const {
  if (group == nullptr) return false;
  // Fog this dense over everything keeps the caster's outline, cut-outs
  // included, whatever its materials and lights; both faces of an open
  // caster count, as the light sees it from behind as often as not.
  void* fog = nullptr;
  // Only the enable flag is saved and restored. Fog colour, type and density stay as set here, and
  // culling goes back to 2 whatever it was.
  GetRenderState(kRenderStateFogEnable, &fog);
  SetState(kRenderStateFogColour, colour);
  SetState(kRenderStateFogType, kFogExponential);
  float density = kSilhouetteFogDensity;
  // The density is a float handed over by address, unlike the integer states that go through
  // SetState.
  SetRenderState(kRenderStateFogDensity, &density);
  SetState(kRenderStateFogEnable, 1);
  SetState(kRenderStateCullMode, bothFaces ? 1 : 2);
  bool ok = true;
  if (everyAtomic)
    ForEachAtomic(group, RenderAtomicIfVisible, &ok);
  else
    ok = RenderAtomicGroup(group) != nullptr;
  SetState(kRenderStateCullMode, 2);
  SetRenderState(kRenderStateFogEnable, fog);
  return ok;
}

void RenderTextureCamera::clearSilhouette() {
  Camera* camera = camera_.camera();
  if (camera == nullptr || camera->frameBuffer == nullptr) return;
  const RGBA black{0, 0, 0, 255};
  ClearCamera(camera, &black, 3);
}

int RenderTextureCamera::beginSilhouette(bool clear) {
  Camera* camera = camera_.camera();
  if (camera == nullptr || camera->frameBuffer == nullptr) return 0;
  // Cleared inside the update, the texture stays the target for the clear.
  if (BeginCameraUpdate(camera) == nullptr) return 0;
  // Without this clear the old depth stays as well, so the caller's earlier clear must have
  // covered both colour and depth.
  if (clear) clearSilhouette();
  return 1;
}

bool RenderTextureCamera::drawSilhouette(AtomicGroup* group, bool closed, bool everyAtomic) const {
  return drawFogged(group, 0x00FFFFFFu, !closed, everyAtomic);
}

int RenderTextureCamera::endSilhouette() {
  Camera* camera = camera_.camera();
  if (camera == nullptr) return 0;
  const bool ended = EndCameraUpdate(camera) != nullptr;
  // The target is let go even when ending failed. Nothing is copied on this path: with an own
  // colour raster the picture stays in that raster.
  setTarget(nullptr);
  return ended ? 1 : 0;
}

int RenderTextureCamera::fitDepth(int width, int height) {
  Camera* camera = camera_.camera();
  if (camera == nullptr) return -1;
  const Raster* z = camera->zBuffer;
  if (z != nullptr && GetRasterWidth(z) >= width && GetRasterHeight(z) >= height) return 0;
  // Never smaller than the camera's own size: a 64 x 64 camera asked for 256 x 32 gets 256 x 64.
  Raster* bigger = CreateRaster(std::max(width, width_), std::max(height, height_), 0, kRasterTypeZBuffer);
  if (bigger == nullptr) return -1;
  Raster* old = camera->zBuffer;
  SetCameraZBuffer(camera, bigger);
  if (old != nullptr) DestroyRaster(old);
  return 0;
}

bool RenderTextureCamera::blurPass(Raster* from, Raster* to, float offset) {
  Camera* camera = camera_.camera();
  SetCameraFrameBuffer(camera, to);
  if (BeginCameraUpdate(camera) == nullptr) return false;
  Imm2DVertex quad[4];
  ScreenQuad(quad, float(width_), float(height_), GetNearScreenZ(), 1.0f / camera->farPlane, offset, offset,
             1.0f + offset, 1.0f + offset);
  SetState(kRenderStateCullMode, 1);
  SetState(kRenderStateZTestEnable, 0);
  // One and zero overwrite the target completely, so it needs no clear before the pass.
  SetState(kRenderStateSrcBlend, kBlendOne);
  SetState(kRenderStateDestBlend, kBlendZero);
  SetState(kRenderStateTextureFilter, kFilterLinear);
  SetState(kRenderStateTextureAddress, kAddressClamp);
  SetRenderState(kRenderStateTextureRaster, from);
  RenderImm2DPrimitive(kPrimitiveTriFan, quad, 4);
  // The next pass may render into this raster, so it must not stay bound as a texture.
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetState(kRenderStateZTestEnable, 1);
  SetState(kRenderStateSrcBlend, kBlendSrcAlpha);
  SetState(kRenderStateDestBlend, kBlendInvSrcAlpha);
  SetState(kRenderStateCullMode, 2);
  return EndCameraUpdate(camera) != nullptr;
}

// Expects a live camera, which render has checked, and an ended update.
void RenderTextureCamera::copyToTarget() {
  Raster* colour = camera_.camera()->frameBuffer;
  if (colour == nullptr || target_ == nullptr) return;
  // A lock that fails leaves both rasters as they were.
  std::uint8_t* to = LockRaster(target_, 0, kRasterLockRead | kRasterLockWrite);
  if (to == nullptr) return;
  std::uint8_t* from = LockRaster(colour, 0, kRasterLockRead | kRasterLockWrite);
  if (from == nullptr) {
    UnlockRaster(target_);
    return;
  }
  const std::int32_t rows = std::min(GetRasterHeight(target_), GetRasterHeight(colour));
  // Depth is rounded up to whole bytes: 64 texels of 32 bits make 256 bytes a row. Strides are
  // stepped separately, since either raster may pad its rows.
  const std::size_t bytes = std::size_t(std::min(GetRasterWidth(target_), GetRasterWidth(colour))) *
                            std::size_t((GetRasterDepth(target_) + 7) / 8);
  const std::size_t fromRow = std::size_t(GetRasterStride(colour)), toRow = std::size_t(GetRasterStride(target_));
  for (std::int32_t y = 0; y < rows; ++y)
    std::memcpy(to + std::size_t(y) * toRow, from + std::size_t(y) * fromRow, std::min({bytes, fromRow, toRow}));
  UnlockRaster(colour);
  UnlockRaster(target_);
}

int RenderTextureCamera::render(int blurPasses) {
  Camera* camera = camera_.camera();
  if (camera == nullptr) return 0;
  // Kept because blurPass switches the frame buffer.
  Raster* first = camera->frameBuffer;

  // The caster stands black on white; the quad turns it white on black.
  Imm2DVertex quad[4];
  ScreenQuad(quad, float(width_), float(height_), GetNearScreenZ(), 1.0f / camera->nearPlane, 0, 0, 1, 1);
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetState(kRenderStateCullMode, 1);
  SetState(kRenderStateZTestEnable, 0);
  SetState(kRenderStateVertexAlphaEnable, 1);
  // White times one minus the target, plus nothing: 255 becomes 0 and 0 becomes 255.
  SetState(kRenderStateSrcBlend, kBlendInvDestColour);
  SetState(kRenderStateDestBlend, kBlendZero);
  RenderImm2DPrimitive(kPrimitiveTriFan, quad, 4);
  SetState(kRenderStateZTestEnable, 1);
  SetState(kRenderStateSrcBlend, kBlendSrcAlpha);
  SetState(kRenderStateDestBlend, kBlendInvSrcAlpha);
  SetState(kRenderStateVertexAlphaEnable, 0);
  SetState(kRenderStateCullMode, 2);
  if (EndCameraUpdate(camera) == nullptr) {
    setTarget(nullptr);
    return 0;
  }

  int result = 1;
  if (blurPasses > 0 && first != nullptr) {
    if (second_ == nullptr || width_ != height_) {
      result = -1;
    } else {
      // One offset serves both axes, hence the square target. With Direct3D 8 pixel centres on
      // whole coordinates, pixel 10 first averages texels 10 and 11, then the unshifted pass
      // averages 9 and 10 of that result. The shifts cancel, leaving weights 1, 2, 1 over texels 9
      // to 11.
      const float texel = 1.0f / float(width_);
      for (int pass = 0; pass < blurPasses; ++pass)
        if (!blurPass(first, second_, texel) || !blurPass(second_, first, 0.0f)) break;
      // A pass that failed may have left second_ attached, and copyToTarget reads the frame
      // buffer.
      SetCameraFrameBuffer(camera, first);
    }
  }
  // The copy must precede setTarget(nullptr), which forgets target_.
  if (ownColour_) copyToTarget();
  setTarget(nullptr);
  return result;
}
