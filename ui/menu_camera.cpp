#include "ui/menu_camera.h"

#include "engine/core/kernel/camera.h"
#include "engine/core/kernel/frame.h"
#include "engine/core/kernel/matrix.h"

namespace ui {

void SetupMenuCamera(Camera* camera) {
  if (camera == nullptr) return;
  SetCameraProjection(camera, kCameraParallel);
  SetCameraFarClipPlane(camera, 10000.0f);
  SetCameraNearClipPlane(camera, 10.0f);
  if (Frame* frame = GetCameraFrame(camera)) {
    ResetFrame(frame);
    MarkFrameDirty(frame);
    const Vec3 yAxis{0.0f, 1.0f, 0.0f}, xAxis{1.0f, 0.0f, 0.0f};
    RotateFrame(frame, &yAxis, 180.0f, kCombinePostConcat);
    RotateFrame(frame, &xAxis, 0.0f, kCombinePostConcat);
    // Along the turned axes.
    const Vec3 back{-320.0f, -240.0f, -500.0f};
    TranslateFrame(frame, &back, kCombinePreConcat);
  }
  const Vec2 window{kMenuViewHalfWidth, kMenuViewHalfHeight};
  SetCameraViewWindow(camera, &window);
}

}  // namespace ui
