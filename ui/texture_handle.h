// The least holder of one engine texture the fonts need: read by name along
// the image search path, released when dropped.
#pragma once

#include "engine/core/image/texture.h"

namespace ui {

class TextureHandle {
 public:
  TextureHandle() = default;
  ~TextureHandle() { release(); }
  TextureHandle(const TextureHandle&) = delete;
  TextureHandle& operator=(const TextureHandle&) = delete;

  // 0, or -1 when a texture is already held or the read fails.
  int read(const char* name, const char* maskName) {
    if (texture_ != nullptr) return -1;
    texture_ = ReadTexture(name, maskName);
    return texture_ != nullptr ? 0 : -1;
  }
  void release() {
    if (texture_ != nullptr) ReleaseTexture(texture_);
    texture_ = nullptr;
  }
  bool isValid() const { return texture_ != nullptr; }
  Texture* texture() const { return texture_; }
  Raster* raster() const { return texture_ != nullptr ? texture_->raster : nullptr; }

 private:
  Texture* texture_ = nullptr;
};

}  // namespace ui
