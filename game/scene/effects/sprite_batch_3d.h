// Up to 32 textured sprites that turn to the camera: the match's sprite
// pools put their pictures here.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/frame/raster.h"
#include "engine/core/maths/vector.h"
#include "engine/core/pipeline/imm_vertex.h"

class SpriteBatch3D {
 public:
  static constexpr int kSlots = 32;

  SpriteBatch3D();

  void hideAll();
  // Every slot without texture, hidden and plain. 0.
  int clear();
  // Each setter: -1 for an index outside 0..31, else 0.
  int setVisible(int i, bool visible);
  int setPosition(int i, const Vec3& position);
  int setRotation(int i, float degrees);
  int setSize(int i, float halfWidth, float halfLength);
  int setTexture(int i, Raster* raster);
  int setColour(int i, const RGBA& colour);
  int setAdditive(int i, bool additive);
  // The plain sprites first, then the additive ones; the count drawn.
  int render();

  bool isVisible(int i) const { return valid(i) && slots_[std::size_t(i)].visible; }
  const Imm3DVertex* quad(int i) const { return valid(i) ? slots_[std::size_t(i)].vertices.data() : nullptr; }

 private:
  struct Slot {
    std::array<Imm3DVertex, 6> vertices{};
    Raster* raster = nullptr;
    RGBA colour{255, 255, 255, 255};
    float halfWidth = 1.0f, halfLength = 1.0f;
    Vec3 position{0, 0, 0};
    float rotation = 0.0f;
    bool visible = false;
    bool additive = false;
  };
  static bool valid(int i) { return i >= 0 && i < kSlots; }
  void buildQuad(int i);
  int drawPass(const Matrix& turn, bool additive);

  std::array<Slot, kSlots> slots_{};
};
