// The application's main camera: an engine camera on its own frame with a
// frame-buffer and a z-buffer raster, shown in the game window, and the
// projection of 3D points onto the 640 x 480 screen of the interface.
#pragma once

#include <cstdint>

#include "handles/engine_handles.h"

inline constexpr float kViewFieldOfView = 60.0f;
inline constexpr float kViewAspect = 1.3333334f;
inline constexpr float kVirtualScreenWidth = 640.0f;
inline constexpr float kVirtualScreenHeight = 480.0f;

// tan(degrees / 2).
float TanHalfAngle(float degrees);

class ViewCamera {
 public:
  ViewCamera() = default;
  ViewCamera(const ViewCamera&) = delete;
  ViewCamera& operator=(const ViewCamera&) = delete;
  ~ViewCamera();

  // 0, or -1 with nothing left behind.
  int create(void* window, std::int32_t width, std::int32_t height, bool withZBuffer);
  int release();
  bool isValid() const;
  Raster* raster() const;

  // rect null: the frame buffer's whole size. Does nothing unless valid, or
  // for a rectangle without area. Always 0.
  int setViewWindow(const RasterRect* rect, float tanHalfFov, float aspect);
  void setClipPlanes(float farPlane, float nearPlane);
  // (x / z x 640, y / z x 480, z) from the point in view space; without a
  // camera the result is left as it was.
  void projectToScreen(const Vec3& point, Vec3* result) const;
  bool present(std::int32_t flags);

  CameraHandle& handle() { return camera_; }
  const CameraHandle& handle() const { return camera_; }
  Camera* camera() const { return camera_.camera(); }
  float tanHalfFov() const { return tanHalfFov_; }

 private:
  CameraHandle camera_;
  void* window_ = nullptr;
  float tanHalfFov_ = 0.0f;
};
