/*
 * Sets up the parallel camera for 2D menu drawing and narrows it for sub-windows.
 * PlaceMenuSubCamera first runs the full setup, then replaces the view window and slides the
 * frame, so calling it again does not add up shifts.
 */
#include "ui/menu_camera.h"

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/maths/matrix.h"
#include "ui/widgets/menu_widget.h"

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
    // Pre-concatenation applies the move before the half turn about y, which flips x and z: the
    // camera ends at (320, -240, 500).
    TranslateFrame(frame, &back, kCombinePreConcat);
  }
  const Vec2 window{kMenuViewHalfWidth, kMenuViewHalfHeight};
  SetCameraViewWindow(camera, &window);
}

void PlaceMenuSubCamera(Camera* camera, const IntRect& window) {
  if (camera == nullptr) return;
  SetupMenuCamera(camera);
  const float w = static_cast<float>(window.width);
  const float h = static_cast<float>(window.height);
  const Vec2 half{kMenuViewHalfWidth * w / 640.0f, kMenuViewHalfHeight * h / 480.0f};
  SetCameraViewWindow(camera, &half);
  // The window's centre in the plane the screen is drawn on.
  if (Frame* frame = GetCameraFrame(camera)) {
    // For a window at (0, 0) of 320 by 240, half is (20, 15) and the shift (-20, 15), which
    // centres the camera on (300, -225).
    const Vec3 shift{(static_cast<float>(window.x) + w * 0.5f - 320.0f) * kMenuViewHalfWidth / 320.0f,
                     -(static_cast<float>(window.y) + h * 0.5f - 240.0f) * kMenuViewHalfHeight / 240.0f, 0.0f};
    TranslateFrame(frame, &shift, kCombinePostConcat);
  }
}

}  // namespace ui
