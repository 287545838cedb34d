/*
 * Makes a clone of the main view camera draw into a rectangle of the main frame buffer. createOn
 * gives the clone its own frame and sub-rasters, and place then moves the sub-rasters and sets the
 * position and view window to match. The sub-rasters share the pixels of the main camera's
 * rasters, so those must outlive them.
 */
#include "game/scene/camera/preview_cameras.h"

#include <algorithm>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "handles/view_camera.h"

namespace {

// The rectangle cut to the raster: a sub-raster must lie inside its parent.
RasterRect ClipTo(const RasterRect& r, const Raster* parent) {
  const std::int32_t x0 = std::clamp(r.x, 0, parent->width), y0 = std::clamp(r.y, 0, parent->height);
  // The lower bound x0 keeps the width from going negative. In a parent 640 wide, x = -20 with w =
  // 100 gives 0..80, a width of 80.
  const std::int32_t x1 = std::clamp(r.x + std::max(r.w, 0), x0, parent->width);
  const std::int32_t y1 = std::clamp(r.y + std::max(r.h, 0), y0, parent->height);
  return {x0, y0, x1 - x0, y1 - y0};
}

Raster* MakeWindow(Raster* parent, std::uint32_t type, const RasterRect& rect) {
  // Only a header without pixels; MakeSubRaster points it into the parent.
  Raster* r = CreateRaster(0, 0, 0, type | kRasterDontAllocate);
  if (r == nullptr) return nullptr;
  if (MakeSubRaster(r, parent, &rect) == nullptr) {
    DestroyRaster(r);
    return nullptr;
  }
  return r;
}

}  // namespace

int PreviewCamera::createOn(const ViewCamera& view, const RasterRect& pixels, float ex, float ey) {
  Camera* main = view.camera();
  if (isValid() || main == nullptr || main->frameBuffer == nullptr) return -1;
  Raster* parent = main->frameBuffer;
  Camera* clone = CloneCamera(main);
  if (clone == nullptr) return -1;
  // the clone hangs on the main camera's frame and draws into its rasters
  // until it has its own
  clone->frameBuffer = clone->zBuffer = nullptr;
  Frame* frame = CreateFrame();
  // Only the size of `pixels` is used; the position waits for place.
  const RasterRect window = ClipTo({0, 0, pixels.w, pixels.h}, parent);
  Raster* colour = frame != nullptr ? MakeWindow(parent, kRasterTypeCamera, window) : nullptr;
  Raster* depth = nullptr;
  if (colour != nullptr && main->zBuffer != nullptr)
    depth = MakeWindow(main->zBuffer, kRasterTypeZBuffer, ClipTo(window, main->zBuffer));
  // A missing depth window is a failure only when the main camera has a depth raster.
  if (colour == nullptr || (main->zBuffer != nullptr && depth == nullptr)) {
    if (colour != nullptr) DestroyRaster(colour);
    DestroyCamera(clone);
    if (frame != nullptr) DestroyFrame(frame);
    return -1;
  }
  SetCameraFrame(clone, frame);
  SetCameraFrameBuffer(clone, colour);
  SetCameraZBuffer(clone, depth);
  object_ = clone;
  frame_ = frame;
  sub_ = colour;
  subDepth_ = depth;
  parent_ = parent;
  screenWidth_ = parent->width;
  screenHeight_ = parent->height;
  pixels_ = window;
  // provisional: setViewport replaces it
  if (screenWidth_ > 0 && screenHeight_ > 0 && window.w > 0 && window.h > 0) {
    const Vec2 half{float(window.w) / float(screenWidth_) * ex, float(window.h) / float(screenHeight_) * ey};
    SetCameraViewWindow(clone, &half);
  }
  return 0;
}

int PreviewCamera::place(const RasterRect& rect, float ex, float ey, float framing) {
  Camera* cam = camera();
  if (cam == nullptr || frame_ == nullptr || screenWidth_ <= 0 || screenHeight_ <= 0) return -1;
  // Layout units become pixels through 1/640 and 1/480: x = 320 on a buffer 1024 wide gives 327680
  // * 0.0015625 = 512. The 64-bit products of 32-bit values cannot overflow.
  const std::int64_t w = screenWidth_, h = screenHeight_;
  // integer products, then scaled to the frame buffer and truncated
  RasterRect px{std::int32_t(double(std::int64_t(rect.x) * w) * 0.0015625),
                std::int32_t(double(std::int64_t(rect.y) * h) * double(0.0020833334f)),
                std::int32_t(double(std::int64_t(rect.w) * w) * 0.0015625),
                std::int32_t(double(std::int64_t(rect.h) * h) * double(0.0020833334f))};
  // A rectangle reaching past the screen is cut to it; one without area
  // leaves the camera where it was.
  px = ClipTo(px, parent_);
  if (px.w <= 0 || px.h <= 0) return -1;
  if (MakeSubRaster(sub_, parent_, &px) == nullptr) return -1;
  if (subDepth_ != nullptr) {
    Raster* depthParent = GetRasterParent(subDepth_);
    // Cut again because the depth raster may differ in size from the frame buffer.
    const RasterRect dz = ClipTo(px, depthParent);
    if (dz.w > 0 && dz.h > 0) MakeSubRaster(subDepth_, depthParent, &dz);
  }
  pixels_ = px;

  // Starts from a clean frame, so repeated placements do not add up.
  ResetFrame(frame_);
  const Vec3 yAxis{0, 1, 0}, xAxis{1, 0, 0};
  RotateFrame(frame_, &yAxis, 180.0f, kCombinePostConcat);
  RotateFrame(frame_, &xAxis, 0.0f, kCombinePostConcat);
  const float fw = float(screenWidth_), fh = float(screenHeight_);
  const float k = framing > 1 ? framing : 1;
  // The window shrinks with the rectangle, which keeps the layout's scale: 320 of 640 pixels with
  // ex = 320 gives a half width of 160.
  const Vec2 half{float(px.w) / fw * ex, float(px.h) / fh * ey};
  // framed: the bottom edge stays where it was
  const Vec3 shift{-320.0f - (2 * ex * (float(px.x) + float(px.w) / 2) / fw - ex),
                   -240.0f - (2 * ey * (float(px.y) + float(px.h) / 2) / fh - ey) + (k - 1) * half.y, -500.0f};
  // Applied in the axes already turned by 180 degrees, so a negative x moves towards positive
  // world x. The left half of a 640 wide screen gives -320 + 160 = -160, which is world x 160, the
  // middle of that half.
  TranslateFrame(frame_, &shift, kCombinePreConcat);
  MarkFrameDirty(frame_);
  const Vec2 window{half.x * k, half.y * k};
  SetCameraViewWindow(cam, &window);
  return 0;
}

void PreviewCamera::detach() {
  if (Camera* cam = camera()) SetCameraFrame(cam, nullptr);
}

int PreviewCamera::destroy() {
  if (Camera* cam = camera()) {
    detach();
    // Frame and rasters are unhooked before the camera is destroyed, because they are destroyed
    // separately below. parent_ is merely forgotten, as it belongs to the main camera.
    cam->frameBuffer = cam->zBuffer = nullptr;
    DestroyCamera(cam);
    object_ = nullptr;
  }
  if (sub_ != nullptr) DestroyRaster(sub_);
  if (subDepth_ != nullptr) DestroyRaster(subDepth_);
  if (frame_ != nullptr) DestroyFrame(frame_);
  sub_ = subDepth_ = parent_ = nullptr;
  frame_ = nullptr;
  screenWidth_ = screenHeight_ = 0;
  return 0;
}

int OverlayCamera::create(const ViewCamera& view) {
  // setViewport reads the extents again, so a layout changed later takes effect with the next
  // viewport.
  return createOn(view, {0, 0, 640, 480}, halfWidth(), halfHeight());
}
