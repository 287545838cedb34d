// The front end's preview cameras: clones of the main view camera (taken
// while it is set up as the menu camera, so parallel) that draw into a
// rectangle of the main frame buffer. The sub camera draws the menus'
// preview window, seeing its part of the 80 x 60 menu window; the overlay
// camera draws the model overlays over the 640 x 480 layout (or a smaller
// one in the preview layouts 3 and 4). Each frame the front end places them
// at rectangles of the 640 x 480 layout.
#pragma once

#include <cstdint>

#include "engine/core/frame/raster.h"
#include "handles/engine_handles.h"

class ViewCamera;
struct Frame;

class PreviewCamera : public CameraHandle {
 public:
  PreviewCamera() = default;
  ~PreviewCamera() { destroy(); }
  PreviewCamera(const PreviewCamera&) = delete;
  PreviewCamera& operator=(const PreviewCamera&) = delete;

  // Lets the camera go of its frame (the frame stays, for destroy).
  void detach();
  // Camera, frame and sub-rasters; then the handle is empty. 0.
  int destroy();

  Raster* subRaster() const { return sub_; }
  Raster* parentRaster() const { return parent_; }
  Frame* ownFrame() const { return frame_; }
  // The main frame buffer's size in pixels, taken when the camera was made.
  std::int32_t screenWidth() const { return screenWidth_; }
  std::int32_t screenHeight() const { return screenHeight_; }
  // The pixel rectangle the last viewport gave.
  const RasterRect& pixelRect() const { return pixels_; }

 protected:
  // -1 when the view camera has no frame buffer or a part cannot be made
  // (nothing stays behind); -1 too when this handle already holds a camera.
  int createOn(const ViewCamera& view, const RasterRect& pixels, float ex, float ey);
  // rect in 640 x 480 layout units; ex, ey the half extents of the layout's
  // window. A framing above 1 widens the rect's window by that factor about
  // the middle of its bottom edge.
  int place(const RasterRect& rect, float ex, float ey, float framing = 1);

 private:
  Raster* sub_ = nullptr;
  Raster* subDepth_ = nullptr;
  Raster* parent_ = nullptr;
  Frame* frame_ = nullptr;
  std::int32_t screenWidth_ = 0, screenHeight_ = 0;
  RasterRect pixels_{0, 0, 0, 0};
};

class SubCamera : public PreviewCamera {
 public:
  static constexpr float kHalfWidth = 40, kHalfHeight = 30;
  // rect in pixels of the main frame buffer.
  int create(const ViewCamera& view, const RasterRect& rect) { return createOn(view, rect, kHalfWidth, kHalfHeight); }
  int setViewport(const RasterRect& rect) { return place(rect, kHalfWidth, kHalfHeight); }
};

class OverlayCamera : public PreviewCamera {
 public:
  int create(const ViewCamera& view);
  // The front end's preview layout 1..4; 3 and 4 see a smaller window.
  void setPreviewLayout(std::int32_t layout) { layout_ = layout; }
  std::int32_t previewLayout() const { return layout_; }
  float halfWidth() const { return layout_ == 3 || layout_ == 4 ? 224.0f : 320.0f; }
  float halfHeight() const { return layout_ == 3 || layout_ == 4 ? 168.0f : 240.0f; }
  int setViewport(const RasterRect& rect, float framing = 1) { return place(rect, halfWidth(), halfHeight(), framing); }

 private:
  std::int32_t layout_ = 1;
};
