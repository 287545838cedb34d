/*
 * Draws a loading picture with a row of dots that grows by one on each visible tick. load must
 * come first, as it supplies the camera and both textures; tick then clears, draws and presents a
 * whole frame by itself. Positions are given in a 640 by 480 layout and pass through drawAt,
 * drawTexture and drawQuad, which scale them to the current camera's frame buffer.
 */
#include "game/scene/screen/loading_screen.h"

#include <string>

#include "data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "handles/view_camera.h"

namespace {

constexpr float kPictureX = 54, kPictureY = 410;
constexpr float kDotsX = 230, kDotSpacing = 16;

Camera* CurrentCamera() { return GetEngineInstance()->currentCamera; }

}  // namespace

int LoadingScreen::load(DataPathSource& source, ViewCamera* camera) {
  camera_ = camera;
  std::string folder;
  if (source.dataPath(folder, "effects\\textures\\") != 0) return -1;
  // Textures already held are kept, so a repeated load retries only what is missing. Both results
  // are gathered before the return, so a failed picture does not keep the dots from being read.
  const bool picture = picture_.isValid() || picture_.readFromPath(folder.c_str(), "loading", nullptr) == 0;
  const bool dot = dot_.isValid() || dot_.readFromPath(folder.c_str(), "punktum", nullptr) == 0;
  return picture && dot ? 0 : -1;
}

int LoadingScreen::release() {
  picture_.release();
  dot_.release();
  return 0;
}

int LoadingScreen::setVisible(bool visible) {
  visible_ = visible ? 1 : 0;
  return 0;
}

int LoadingScreen::tick() {
  if (!picture_.isValid()) return -1;
  if (visible_ == 0) return 0;
  // Counts even when there is no valid camera to draw with, and stops at kMaxDots.
  if (dots_ < kMaxDots) ++dots_;
  if (camera_ == nullptr || !camera_->isValid()) return 0;
  const RGBA black{0, 0, 0, 255};
  CameraHandle& camera = camera_->handle();
  camera.clear(&black, 3);
  // The drawing calls need the engine's current camera, so they stand inside the update. If it
  // can't begin, the frame is still presented without them.
  if (camera.beginUpdate()) {
    render();
    renderDots(dots_);
    camera.endUpdate();
  }
  camera_->present(0);
  return 0;
}

int LoadingScreen::render() {
  if (!picture_.isValid()) return -1;
  if (visible_ == 0) return 0;
  if (CurrentCamera() == nullptr) return -1;
  drawAt(picture_.raster(), kPictureX, kPictureY);
  return 0;
}

int LoadingScreen::renderDots(int n) {
  if (!picture_.isValid()) return -1;
  if (visible_ == 0) return 0;
  if (CurrentCamera() == nullptr) return -1;
  // A missing dot texture is no error; the picture simply appears without dots.
  if (!dot_.isValid()) return 0;
  // Dot i starts at 230 + 16 * i, so the third is at 262.
  for (int i = 0; i < n && i < kMaxDots; ++i) drawAt(dot_.raster(), kDotsX + kDotSpacing * float(i), kPictureY);
  return 0;
}

void LoadingScreen::drawAt(Raster* raster, float x, float y) {
  if (raster == nullptr) return;
  constexpr float kToU = 0.0015625f, kToV = 0.0020833334f;  // 1 / 640, 1 / 480
  // The raster's pixel size counts as layout units, so the image scales with the screen: x = 54
  // becomes pixel 108 in a frame buffer 1280 wide.
  drawTexture(raster, x * kToU, y * kToV, (x + float(GetRasterWidth(raster))) * kToU,
              (y + float(GetRasterHeight(raster))) * kToV);
}

void LoadingScreen::drawTexture(Raster* raster, float x0, float y0, float x1, float y1) {
  Camera* camera = CurrentCamera();
  if (camera == nullptr || camera->frameBuffer == nullptr) return;
  SetRenderState(kRenderStateTextureAddress, RenderStateValue(3));  // clamp
  SetRenderState(kRenderStateSrcBlend, RenderStateValue(5));
  SetRenderState(kRenderStateDestBlend, RenderStateValue(6));
  SetRenderState(kRenderStateTextureFilter, RenderStateValue(2));  // linear
  SetRenderState(kRenderStateTextureRaster, raster);
  const float w = float(GetRasterWidth(camera->frameBuffer)), h = float(GetRasterHeight(camera->frameBuffer));
  drawQuad(x0 * w, y0 * h, x1 * w, y1 * h, GetNearScreenZ(), 1.0f / camera->nearPlane, 0);
  // Only the texture is unset again; the address, blend and filter states stay as set above for
  // whatever draws next.
  SetRenderState(kRenderStateTextureRaster, nullptr);
}

void LoadingScreen::drawQuad(float x0, float y0, float x1, float y1, float z, float recipZ, float vOffset) {
  constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
  // Top left, bottom left, top right, bottom right: the order in which a strip of four vertices
  // forms two triangles that fill the rectangle.
  Imm2DVertex v[4] = {{x0, y0, z, recipZ, kWhite, 0, vOffset},
                      {x0, y1, z, recipZ, kWhite, 0, 1 + vOffset},
                      {x1, y0, z, recipZ, kWhite, 1, vOffset},
                      {x1, y1, z, recipZ, kWhite, 1, 1 + vOffset}};
  RenderImm2DPrimitive(kPrimitiveTriStrip, v, 4);
}
