/*
 * Keeps a camera with its frame buffer and optional z-buffer, fits both to a rectangle and
 * projects points onto the virtual screen. The rasters belong to the camera once attached, so
 * destroying the camera handle ends all three. After create, setViewWindow has to run before
 * setClipPlanes, because the clip distances divide by the tangent it stores.
 */
#include "handles/view_camera.h"

#include <cmath>

#include "engine/core/kernel/device.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/maths/vector.h"

float TanHalfAngle(float degrees) { return std::tan(degrees * 0.5f * 0.017453292f); }

ViewCamera::~ViewCamera() {
  if (isValid()) release();
  camera_.release();
}

int ViewCamera::create(void* window, std::int32_t width, std::int32_t height, bool withZBuffer) {
  if (camera_.isValid()) return -1;
  if (camera_.create() != 0) return -1;
  Raster* frameBuffer = CreateRaster(width, height, 0, kRasterTypeCamera);
  SetCameraFrameBuffer(camera(), frameBuffer);
  Raster* zBuffer = withZBuffer ? CreateRaster(width, height, 0, kRasterTypeZBuffer) : nullptr;
  SetCameraZBuffer(camera(), zBuffer);
  if (frameBuffer == nullptr || (withZBuffer && zBuffer == nullptr)) {
    camera_.destroy();  // takes whichever raster was made with it
    return -1;
  }
  window_ = window;
  return 0;
}

// The handle takes the rasters with the camera.
int ViewCamera::release() { return camera_.destroy(); }

bool ViewCamera::isValid() const { return camera() != nullptr && camera()->frameBuffer != nullptr; }

Raster* ViewCamera::raster() const { return camera() != nullptr ? camera()->frameBuffer : nullptr; }

// A full-screen video mode overrides the caller's rectangle, and only then does aspect count;
// otherwise the proportions come from the rectangle itself.
int ViewCamera::setViewWindow(const RasterRect* rect, float t, float aspect) {
  if (!isValid()) return 0;

  // the rectangle used
  VideoModeInfo mode{};
  const bool fullScreen =
      GetVideoModeInfo(&mode, GetCurrentVideoMode()) != nullptr && (mode.flags & kVideoModeFullScreen) != 0;
  RasterRect used{};
  if (fullScreen) {
    used = RasterRect{0, 0, mode.width, mode.height};
  } else if (rect != nullptr) {
    used = *rect;
  } else {
    used = RasterRect{0, 0, GetRasterWidth(raster()), GetRasterHeight(raster())};
  }
  if (used.w <= 0 || used.h <= 0) return 0;

  // the view window
  Vec2 window{};
  if (fullScreen) {
    window = Vec2{t, t / aspect};
  } else if (used.w > used.h) {
    // The longer side gets t and the shorter is scaled down: 640 x 480 with t 0.5 gives 0.5 by
    // 0.375, and 480 x 640 gives 0.375 by 0.5.
    window = Vec2{t, t * float(used.h) / float(used.w)};
  } else {
    window = Vec2{t * float(used.w) / float(used.h), t};
  }

  // the rasters over the rectangle
  Raster* frameBuffer = raster();
  MakeSubRaster(frameBuffer, GetRasterParent(frameBuffer), &used);
  if (Raster* z = camera()->zBuffer) MakeSubRaster(z, GetRasterParent(z), &used);

  tanHalfFov_ = t;
  SetCameraViewWindow(camera(), &window);
  return 0;
}

void ViewCamera::setClipPlanes(float farPlane, float nearPlane) {
  // The mean of farPlane and farPlane / tanHalfFov_: 100 with a tangent of 0.5 gives 100 + 50 =
  // 150.
  const float far = farPlane / tanHalfFov_ * 0.5f + farPlane * 0.5f;
  // The near plane must stay in front of the far one; a request of 200 against a far plane of 150
  // becomes 15.
  const float near = nearPlane < far ? nearPlane : far * 0.1f;
  camera_.setFarClip(far);
  camera_.setNearClip(near);
}

void ViewCamera::projectToScreen(const Vec3& point, Vec3* result) const {
  // Before create, or after a create that failed, there is no view to project with.
  if (camera() == nullptr || result == nullptr) return;
  Vec3 view{};
  TransformPoints(&view, &point, 1, &camera()->viewMatrix);
  *result = Vec3{view.x / view.z * kVirtualScreenWidth, view.y / view.z * kVirtualScreenHeight, view.z};
}

bool ViewCamera::present(std::int32_t flags) {
  return camera() != nullptr && ShowCameraRaster(camera(), window_, flags) != nullptr;
}
