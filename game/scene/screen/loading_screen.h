// The loading picture with a row of up to ten progress dots: long loads tick
// it between their steps, and each tick presents a whole frame of its own
// through the view camera.
#pragma once

#include <cstdint>

#include "handles/engine_handles.h"

class DataPathSource;
class ViewCamera;

class LoadingScreen {
 public:
  static constexpr int kMaxDots = 10;

  LoadingScreen() = default;
  ~LoadingScreen() { release(); }
  LoadingScreen(const LoadingScreen&) = delete;
  LoadingScreen& operator=(const LoadingScreen&) = delete;

  // Keeps the camera and reads "loading" and "punktum" from
  // effects\textures\. 0; -1 when either read fails.
  int load(DataPathSource& source, ViewCamera* camera);
  int release();
  void resetDots() { dots_ = 0; }
  int dots() const { return dots_; }
  // The boot hides it after loading it; the front end shows it when it enters.
  int setVisible(bool visible);
  bool isVisible() const { return visible_ != 0; }

  // One more dot (at most ten) and a frame showing the picture and the dots.
  // -1 without the picture; 0 and nothing else while hidden.
  int tick();
  // The picture into the current camera's update: -1 without the picture
  // or a current camera; 0 (nothing drawn) while hidden.
  int render();
  int renderDots(int n);

  // A raster with its top-left corner at (x, y) of the 640 x 480 layout, at
  // its own size in layout units.
  static void drawAt(Raster* raster, float x, float y);
  // The raster over a rectangle of 0..1 screen units of the current camera.
  static void drawTexture(Raster* raster, float x0, float y0, float x1, float y1);
  static void drawQuad(float x0, float y0, float x1, float y1, float z, float recipZ, float vOffset);

 private:
  TextureHandle picture_;
  TextureHandle dot_;
  ViewCamera* camera_ = nullptr;
  std::int32_t dots_ = 0;
  std::int32_t visible_ = 0;
};
