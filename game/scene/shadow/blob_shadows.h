// The shadows of the ball and the training targets: a soft round blob on the
// court under each caster and, for each of the stadium's shadow sources, a
// streak where the caster's shadow falls, fading as the caster rises; casters
// with a marker get a square instead. Strength follows the stadium's shadow
// intensity.
#pragma once

#include <cstdint>

#include "engine/core/maths/bbox.h"
#include "engine/core/maths/vector.h"
#include "handles/engine_handles.h"

class DataPathSource;
struct AtomicGroup;
struct Imm3DVertex;

class BlobShadows {
 public:
  static constexpr int kMaxCasters = 20;
  static constexpr int kMaxSources = 4;
  static constexpr int kMaxQuads = 100;
  // A caster without marker takes its blob and a streak per source.
  static constexpr int kQuadsPerCaster = 5;

  BlobShadows() = default;
  BlobShadows(const BlobShadows&) = delete;
  BlobShadows& operator=(const BlobShadows&) = delete;
  ~BlobShadows() { unload(); }

  // "circle" and "square" from "effects\textures\", the quad buffer; the
  // casters cleared, the ground at 0, the sources reset. -1 on failure
  // (nothing kept).
  int load(DataPathSource& source);
  bool isLoaded() const { return quads_ != nullptr; }
  void unload();

  // The first free slot's index, alpha 255; -1 when all 20 are taken or the
  // group is null.
  int addCaster(AtomicGroup* group, void* marker, float size);
  void clearCasters();
  // 255, and nothing changed, for i outside 0..count - 1.
  std::uint8_t setCasterAlpha(int i, std::uint8_t alpha);
  int casterCount() const { return casterCount_; }
  int plainCount() const { return plainCount_; }
  int markedCount() const { return markedCount_; }

  // All four inactive at (0, 10000, 0), full intensity.
  void resetSources();
  // Source i < 4 becomes active with that direction (towards the light).
  void setSource(int i, float x, float y, float z);
  // min(v, 255) / 255 with v taken unsigned.
  void setIntensity(std::int32_t v);
  float intensity() const { return intensity_; }
  bool isSourceActive(int i) const { return i >= 0 && i < kMaxSources && sources_[i].active != 0; }
  const Vec3& sourceDirection(int i) const { return sources_[i].direction; }
  void setGroundHeight(float y) { ground_ = y; }

  // Builds and draws the quads into the current camera; the number built.
  int render();
  // The quads of the last render: blobs and streaks, then squares.
  int blobQuadCount() const { return regionA_; }
  int squareQuadCount() const { return regionB_; }
  const Imm3DVertex* quad(int i) const;

  // Where the line through centre along direction meets y = 0; false when
  // it runs parallel to the ground.
  static bool streakDirection(const Vec3& centre, const Vec3& direction, Vec3* ground);
  // The largest of the group's atomic spheres, in the world; false when the
  // group has no atomic.
  static bool casterSphere(AtomicGroup* group, BoundingSphere* out);
  // The streak's alpha at that caster height.
  static std::uint8_t streakAlpha(float height, std::uint8_t alpha);

 private:
  struct Caster {
    AtomicGroup* group = nullptr;
    void* marker = nullptr;
    float size = 1.0f;
    std::uint8_t alpha = 255;
  };
  struct Source {
    std::int32_t active = 0;
    Vec3 direction{0, 10000, 0};
  };

  void blobQuad(Imm3DVertex* out, float x, float z, float d, std::uint8_t alpha) const;
  void streakQuad(Imm3DVertex* out, const Vec3& ground, const Vec3& direction, float d, std::uint8_t alpha) const;
  void drawRegion(const TextureHandle& texture, Imm3DVertex* first, int quads) const;

  TextureHandle circle_;
  TextureHandle square_;
  float ground_ = 0;
  Caster casters_[kMaxCasters];
  int casterCount_ = 0;
  int plainCount_ = 0;
  int markedCount_ = 0;
  Imm3DVertex* quads_ = nullptr;
  int regionA_ = 0;
  int regionB_ = 0;
  Source sources_[kMaxSources];
  float intensity_ = 1.0f;
};
