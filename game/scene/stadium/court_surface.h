// The court model of a venue (".ct") and the surface texture set on it for
// the chosen court type, with the skid-mark texture and colour the court
// effects take from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame/raster.h"
#include "handles/engine_handles.h"

class DataPathSource;

class CourtSurface {
 public:
  static constexpr int kParts = 8;

  // The pictures of every set and the skid marks, as data paths.
  static void AppendFileNames(std::vector<std::string>& out);

  // Read without textures; court type -1 and a white skid colour. 0 or -1.
  int loadModel(const char* path);
  // Set court type x 3 + slot; -1 for a type outside 0..3 or a slot outside 0..2.
  int apply(DataPathSource& source, int courtType, int slot);
  void releaseTextures();

  AtomicGroupHandle& model() { return model_; }
  int courtType() const { return courtType_; }
  const RGBA& skidColour() const { return skidColour_; }
  Texture* skidTexture() const { return skid_.texture(); }
  Texture* partTexture(int part) const { return part >= 1 && part <= kParts ? parts_[part - 1].texture() : nullptr; }

 private:
  AtomicGroupHandle model_;
  TextureHandle parts_[kParts];
  TextureHandle skid_;
  std::int32_t courtType_ = -1;
  RGBA skidColour_{255, 255, 255, 255};
};
