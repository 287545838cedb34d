// The sky: a dome model that follows the camera, drawn first and without
// depth so that everything else covers it, in a depth range of its own so
// that the camera's far plane never cuts it. Its first atomic (the first
// one the file holds, the last the group walks) is a skyline that only some
// venues show.
#pragma once

#include <cstdint>

#include "engine/core/maths/vector.h"
#include "handles/engine_handles.h"

class DataPathSource;

class CloudLayer {
 public:
  // Near and far of the sky's own depth range.
  static constexpr float kNear = 1.0f;
  static constexpr float kFar = 500.0f;

  // "stadium\" + name + ".dff", read without textures, its skyline hidden:
  // 0, -1 when it cannot be read, 1 when a model is held already.
  int loadModel(DataPathSource& app, const char* name);
  void releaseModel();
  // The texture from "stadium\textures\" on every material of the model: 0,
  // or -1 when it cannot be read (the sky is then untextured).
  int setTexture(DataPathSource& app, const char* name);
  // Takes the texture off the model's materials too.
  void releaseTexture();
  void showFirstAtomic(bool show);
  // The dome around the camera position; 0, or -1 without a model.
  int render(const Vec3& cameraPosition);

  bool hasModel() const { return model_.isValid(); }
  const AtomicGroupHandle& model() const { return model_; }
  const TextureHandle& texture() const { return texture_; }
  bool firstAtomicShown() const { return shown_; }

 private:
  AtomicGroupHandle model_;
  TextureHandle texture_;
  bool shown_ = false;
};
