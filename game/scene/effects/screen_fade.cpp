/*
 * Keeps one picture of the camera's raster in a texture and draws it over later frames with
 * falling alpha. create() makes the texture and has to come before start(), because it ends in
 * reset(), which disarms. start() only arms; the next capture() copies the pixels and turns the
 * fade on, and each render() then moves t_ on by speed_ * step_ until it reaches 1 and the state
 * resets.
 */
#include "game/scene/effects/screen_fade.h"

#include <algorithm>
#include <cstring>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "game/scene/effects/effects_common.h"
#include "handles/engine_handles.h"

using effects::SetState;

namespace {
Raster* CameraRaster(const Camera* camera) { return camera != nullptr ? camera->frameBuffer : nullptr; }
}  // namespace

// Strictly greater, so an exact power still doubles: 512 gives 1024, and so does 640. The 1 << 30
// bound stops the shift before it overflows a signed 32-bit value.
std::int32_t ScreenFade::PowerOfTwoAbove(std::int32_t n) {
  std::int32_t p = 1;
  while (p <= n && p < (1 << 30)) p <<= 1;
  return p;
}

int ScreenFade::create(const CameraHandle& camera) { return create(camera.camera()); }

int ScreenFade::create(Camera* camera) {
  release();
  Raster* source = CameraRaster(camera);
  if (source == nullptr) return -1;
  grab_ = CreateRaster(PowerOfTwoAbove(GetRasterWidth(source)), PowerOfTwoAbove(GetRasterHeight(source)),
                       GetRasterDepth(source), kRasterTypeTexture | GetRasterFormat(source));
  if (grab_ == nullptr) return -1;
  camera_ = camera;
  reset();
  return 0;
}

void ScreenFade::release() {
  if (grab_ != nullptr) DestroyRaster(grab_);
  grab_ = nullptr;
  camera_ = nullptr;
  armed_ = fading_ = false;
}

void ScreenFade::start(float speed) {
  armed_ = true;
  fading_ = false;
  t_ = 0.0f;
  speed_ = speed;
  alpha_ = 0;
}

void ScreenFade::capture() {
  if (!armed_) return;
  // Disarmed before the checks, so one start() buys one attempt; a failed lock is not tried again
  // on the next frame.
  armed_ = false;
  fading_ = false;
  Raster* source = CameraRaster(camera_);
  if (source == nullptr || grab_ == nullptr) return;
  const std::uint8_t* from = LockRaster(source, 0, kRasterLockRead);
  if (from == nullptr) return;
  std::uint8_t* to = LockRaster(grab_, 0, kRasterLockWrite);
  if (to == nullptr) {
    UnlockRaster(source);
    return;
  }
  const std::int32_t width = std::min(GetRasterWidth(source), GetRasterWidth(grab_));
  const std::int32_t height = std::min(GetRasterHeight(source), GetRasterHeight(grab_));
  // Whole bytes per pixel times the shared width: 32 bits and 640 pixels make 2560 bytes. Rows are
  // copied one at a time because the two strides may differ.
  const std::size_t row = std::size_t((GetRasterDepth(source) + 7) / 8) * std::size_t(width);
  for (std::int32_t y = 0; y < height; ++y)
    std::memcpy(to + std::size_t(y) * std::size_t(GetRasterStride(grab_)),
                from + std::size_t(y) * std::size_t(GetRasterStride(source)), row);
  UnlockRaster(grab_);
  UnlockRaster(source);
  fading_ = true;
}

int ScreenFade::render() {
  if (!fading_) return -1;
  Raster* source = CameraRaster(camera_);
  if (source == nullptr || grab_ == nullptr) {
    reset();
    return -1;
  }
  t_ += speed_ * step_;
  const float f = std::min(t_, 1.0f);
  // With speed_ 1 and step_ 0.25 the first call gives t_ 0.25 and alpha 191, the fourth alpha 0.
  alpha_ = std::uint8_t(std::clamp((1.0f - f) * 255.0f, 0.0f, 255.0f));
  const float w = float(GetRasterWidth(source)), h = float(GetRasterHeight(source));
  // The picture fills only the first part of the larger texture: 640 by 480 in 1024 by 512 gives u
  // 0.625 and v 0.9375.
  const float u = w / float(GetRasterWidth(grab_)), v = h / float(GetRasterHeight(grab_));
  const float z = GetFarScreenZ();
  const float near = camera_->nearPlane;
  const float rhw = near > 0.0f ? 1.0f / near : 1.0f;
  const std::uint32_t colour = effects::Argb(255, 255, 255, alpha_);
  Imm2DVertex quad[4] = {{0, 0, z, rhw, colour, 0, 0},
                         {w, 0, z, rhw, colour, u, 0},
                         {0, h, z, rhw, colour, 0, v},
                         {w, h, z, rhw, colour, u, v}};
  SetState(kRenderStateTextureAddress, 3);
  SetState(kRenderStateTextureFilter, 2);
  SetState(kRenderStateVertexAlphaEnable, 1);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 6);
  SetState(kRenderStateZTestEnable, 0);
  SetState(kRenderStateZWriteEnable, 0);
  SetState(kRenderStateFogEnable, 0);
  SetState(kRenderStateCullMode, 1);
  SetRenderState(kRenderStateTextureRaster, grab_);
  RenderImm2DPrimitive(kPrimitiveTriStrip, quad, 4);
  SetState(kRenderStateVertexAlphaEnable, 0);
  SetState(kRenderStateCullMode, 2);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 6);
  // The render state must not go on pointing at the grab, which release() destroys.
  SetRenderState(kRenderStateTextureRaster, nullptr);
  // reset() zeroes alpha_, so the value is saved first; the last frame returns 0, not -1.
  const int drawn = alpha_;
  if (t_ >= 1.0f) reset();
  return drawn;
}

void ScreenFade::reset() {
  fading_ = armed_ = false;
  t_ = 0.0f;
  speed_ = 1.0f;
  alpha_ = 0;
}
