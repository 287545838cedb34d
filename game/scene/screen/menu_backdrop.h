// The animated model drawn behind the front-end menus: effects\back.dff,
// morphing through its targets, lit in a small world of its own and kept in
// front of the menu camera.
#pragma once

#include <cstdint>

#include "handles/engine_handles.h"

class DataPathSource;
struct Camera;

class MenuBackdrop {
 public:
  // Morph targets passed each second.
  static constexpr float kTargetsPerSecond = 12;
  static constexpr float kDistance = 72;  // in front of the camera

  MenuBackdrop() = default;
  ~MenuBackdrop() { release(); }
  MenuBackdrop(const MenuBackdrop&) = delete;
  MenuBackdrop& operator=(const MenuBackdrop&) = delete;

  // Reads the model with its textures (from effects\textures\) and builds
  // its world with the camera and two lights in it. 0; 1 when already
  // loaded; -1 when the model cannot be read or the world not made.
  int load(DataPathSource& source, Camera* camera);
  void release();
  bool isLoaded() const { return model_.isValid(); }
  // Onwards through the targets of the first atomic, back to the first
  // after the last. A model without atomics or with fewer than two targets
  // stays still.
  void update(float dt);
  // The model in front of the current camera.
  void render();

  float time() const { return time_; }
  int morphTargetCount() const { return targets_; }
  World* world() const { return world_.world(); }
  AtomicGroup* model() const { return model_.group(); }
  const LightHandle& pointLight() const { return point_; }

 private:
  AtomicGroupHandle model_;
  float time_ = 0;
  int targets_ = 0;
  WorldHandle world_;
  LightHandle ambient_;
  LightHandle point_;
  Camera* camera_ = nullptr;
};
