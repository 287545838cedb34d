// Grabs the last picture of the camera's raster and dissolves it over the
// next frames: the last loading frame into the match, and the cuts.
#pragma once

#include <cstdint>

#include "engine/core/frame/raster.h"

class CameraHandle;
struct Camera;

class ScreenFade {
 public:
  ScreenFade() = default;
  ~ScreenFade() { release(); }
  ScreenFade(const ScreenFade&) = delete;
  ScreenFade& operator=(const ScreenFade&) = delete;

  // A texture raster of the powers of two above the camera raster's sides;
  // -1 without a camera raster or when it cannot be made.
  int create(Camera* camera);
  int create(const CameraHandle& camera);
  void release();
  void start(float speed);
  // When armed, the camera raster's picture becomes the fade's; a lock that
  // fails copies nothing and leaves the fade off.
  void capture();
  // Draws the grab over the screen while fading; the alpha drawn, or -1.
  int render();
  void reset();
  void setStep(float seconds) { step_ = seconds; }
  bool isFading() const { return fading_; }
  bool isArmed() const { return armed_; }
  Raster* grabRaster() const { return grab_; }
  std::uint8_t alpha() const { return alpha_; }

  // The smallest power of two greater than n (1 for n below 1).
  static std::int32_t PowerOfTwoAbove(std::int32_t n);

 private:
  Camera* camera_ = nullptr;
  Raster* grab_ = nullptr;
  bool armed_ = false;
  bool fading_ = false;
  float step_ = 0.0f;
  float t_ = 0.0f;
  float speed_ = 1.0f;
  std::uint8_t alpha_ = 0;
};
