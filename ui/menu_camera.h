// The menu camera: a parallel camera in which the 640 x 480 virtual screen
// fills an 80 by 60 unit window at z = 0 around (320, -240). Everything the
// toolkit draws in 2D (images, shapes, text) takes its vertices through
// ScreenToCamera from the up-pointing screen form (x to the right, y minus the
// screen row).
#pragma once

#include "engine/core/maths/vector.h"

struct Camera;

namespace ui {

inline constexpr float kMenuViewHalfWidth = 40.0f;
inline constexpr float kMenuViewHalfHeight = 30.0f;

// (320 + (x - 320) Vw / 320, (y + 240) Vh / 240 - 240, 0).
inline Vec3 ScreenToCamera(float x, float y) {
  return Vec3{320.0f + (x - 320.0f) * kMenuViewHalfWidth / 320.0f, (y + 240.0f) * kMenuViewHalfHeight / 240.0f - 240.0f,
              0.0f};
}

// Parallel projection, clip planes 10 and 10000, the frame turned to look
// down -z from (320, -240, 500), view window 40 by 30. Nothing for a null
// camera or one without a frame (the frame part only).
void SetupMenuCamera(Camera* camera);

// A menu camera drawing into a sub-raster that covers `window` of the screen
// (in screen units, y downwards): it sees that part of the virtual screen at
// its place, so that what lies outside is cut off rather than squeezed in.
struct IntRect;
void PlaceMenuSubCamera(Camera* camera, const IntRect& window);

}  // namespace ui
