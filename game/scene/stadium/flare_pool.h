// The venue's light glows: up to 100 camera-facing additive squares, queued
// each frame into the world's depth-sorted list so that they blend with the
// other transparent objects far to near. A "fade" flare shines along its axis
// and dims as the camera moves off it.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/maths/matrix.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "handles/engine_handles.h"

class DataPathSource;
struct World;

class FlarePool {
 public:
  static constexpr std::int32_t kCapacity = 100;
  static constexpr std::int32_t kConst = 0;
  static constexpr std::int32_t kFade = 1;

  // Lets go of every flare; the world's depth-sorted list receives the next ones.
  void reset(World* world);
  // A flare whose texture is read from "effects\textures\": 0, also when the
  // pool is full (nothing is added then), or -1 when the texture cannot be
  // read. The strength is clamped to 0..1.
  int add(DataPathSource& app, const char* textureName, const Vec3& position, const Vec3& aimPoint, float offset,
          float size, std::int32_t fade, float strength);
  bool hasFlares() const { return count_ > 0; }
  // Queues every flare into the world's depth-sorted list for the current
  // camera; the list's flush draws them. The number queued.
  std::int32_t render();
  void release();

  std::int32_t count() const { return count_; }
  std::int32_t queued() const { return queued_; }
  World* world() const { return world_; }
  // The matrix and vertices of queue slot n, as render left them.
  const Matrix& queuedMatrix(std::int32_t n) const { return matrices_[std::size_t(n)]; }
  const Imm3DVertex* queuedVertices(std::int32_t n) const { return vertices_[std::size_t(n)].data(); }

  // The opacity 0..1 of a flare whose axis is `direction`, seen from
  // `toCamera` (camera position - flare position).
  static float alpha(std::int32_t fade, float strength, const Vec3& direction, const Vec3& toCamera);

 private:
  struct Slot {
    FlarePool* pool;
    std::int32_t flare;
    std::int32_t slot;
  };
  static bool drawQueued(void* data);
  bool draw(const Slot& slot);

  std::array<TextureHandle, kCapacity> textures_{};
  std::array<Vec3, kCapacity> positions_{};
  std::array<Vec3, kCapacity> directions_{};
  std::array<float, kCapacity> offsets_{};
  std::array<std::int32_t, kCapacity> fades_{};
  std::array<float, kCapacity> strengths_{};
  std::array<float, kCapacity> sizes_{};
  std::int32_t count_ = 0;
  std::array<Matrix, kCapacity> matrices_{};
  std::array<Slot, kCapacity> slots_{};
  std::int32_t queued_ = 0;
  std::array<std::array<Imm3DVertex, 6>, kCapacity> vertices_{};
  World* world_ = nullptr;
};
