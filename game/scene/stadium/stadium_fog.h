// The venue's fog, switched on around the world and the depth-sorted list.
// Which of the device's fog types work is asked once, the first time fog is
// wanted; a device with none leaves the fog off without a word.
#pragma once

#include <cstdint>

struct Camera;

class StadiumFog {
 public:
  enum Type : std::int32_t { kLinear = 0, kExponential = 1, kExponential2 = 2 };

  // The venue's fog: type 0..2 as above; switches it on.
  void set(std::int32_t type, std::uint8_t red, std::uint8_t green, std::uint8_t blue, float distance, float density,
           float secondDensity);
  void setEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }

  // Fog on for what is drawn into the camera next (nothing unless enabled and
  // the device has a fog type).
  void enable(Camera* camera);
  void disable();

  std::int32_t type() const { return type_; }
  float distance() const { return distance_; }
  float density() const { return density_; }
  float secondDensity() const { return secondDensity_; }
  const std::uint8_t* colour() const { return colour_; }
  bool probed() const { return probed_; }
  // Engine fog type 1 linear, 2 exponential, 3 exponential squared.
  bool supported(std::int32_t engineType) const {
    return engineType >= 1 && engineType <= 3 && supported_[engineType - 1];
  }

 private:
  std::int32_t type_ = kExponential;
  float distance_ = 1000.0f;
  float density_ = 0.0002f;
  float secondDensity_ = 0.0f;
  std::uint8_t colour_[3] = {128, 128, 128};
  bool supported_[3] = {false, false, false};
  bool anySupported_ = false;
  bool probed_ = false;
  bool enabled_ = false;
};
