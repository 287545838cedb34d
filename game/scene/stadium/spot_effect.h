// A soft pool of light on the ground: one additive horizontal square at a
// fixed height that follows the camera across the court.
#pragma once

#include <cstdint>

#include "engine/core/maths/matrix.h"
#include "handles/engine_handles.h"

class DataPathSource;
struct Frame;

class SpotEffectSprite {
 public:
  // The texture from "effects\textures\": 0 (strength, size, height and both
  // offsets become 0), 1 when a texture is held already (nothing changes),
  // -1 when it cannot be read.
  int load(DataPathSource& app, const char* textureName);
  void setParams(float strength, float size, float height, float xOffset, float zOffset);
  // Over the camera's ground position, moved by the offsets, at the height.
  void update(Frame* cameraFrame);
  // Nothing unless a texture is held and strength and size are both above 0;
  // true when the square was drawn.
  bool render();
  void release();

  bool hasTexture() const { return texture_.isValid(); }
  float strength() const { return strength_; }
  float size() const { return size_; }
  float height() const { return height_; }
  const Matrix& matrix() const { return matrix_; }

 private:
  TextureHandle texture_;
  float strength_ = 0;
  float size_ = 0;
  float height_ = 0;
  float xOffset_ = 0;
  float zOffset_ = 0;
  Matrix matrix_{{1, 0, 0}, kMatrixTypeFlags, {0, 1, 0}, 0, {0, 0, 1}, 0, {0, 0, 0}, 0};
};
