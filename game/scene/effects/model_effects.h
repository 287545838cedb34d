// Effects drawn from models: two fading ghosts of a running player, six
// shrinking copies of a fast ball, and the flash where a racket strikes.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/maths/matrix.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "handles/engine_handles.h"

class DataPathSource;

class AfterImage {
 public:
  // Not owned; its geometries take the material-colour flag.
  void bind(AtomicGroup* model);
  void bind(const AtomicGroupHandle& model) { bind(model.group()); }
  void setStep(float value) { step_ = value; }
  void setEnabled(bool enabled);
  // The ghosts drawn: none in the first two frames after enabling.
  int render();
  int sampleCount() const { return count_; }

 private:
  AtomicGroup* model_ = nullptr;
  std::array<Matrix, 3> history_{};
  float step_ = 0.0f;
  bool enabled_ = false;
  int count_ = 0;
};

class SplashSprite {
 public:
  static constexpr int kSlots = 4;

  // "splash" from "effects\textures\"; 1 when loaded already, -1 on failure.
  int load(DataPathSource& source);
  bool isLoaded() const { return texture_.isValid(); }
  void unload() { texture_.release(); }
  // The slot started.
  int start(const Vec3& position);
  void update(float dt);
  // The splashes drawn.
  int render();

  float timer(int slot) const { return slot >= 0 && slot < kSlots ? slots_[std::size_t(slot)].timer : -1.0f; }
  const Imm3DVertex* quad(int slot) const {
    return slot >= 0 && slot < kSlots ? slots_[std::size_t(slot)].vertices.data() : nullptr;
  }
  int nextSlot() const { return next_; }

 private:
  struct Slot {
    std::array<Imm3DVertex, 4> vertices{};
    float timer = -1.0f;
    Vec3 position{0, 0, 0};
  };
  TextureHandle texture_;
  std::array<Slot, kSlots> slots_{};
  int next_ = 0;
};

class BallTrail {
 public:
  static constexpr int kCopies = 6;
  struct Copy {
    Vec3 position{0, 0, 0};
    std::uint8_t alpha = 0;
    float scale = 0.0f;
    float distance = 0.0f;  // squared, from the camera
  };

  // Not owned; its geometries are lit and modulated by material colours.
  void init(AtomicGroup* ball, float baseScale);
  void init(const AtomicGroupHandle& ball, float baseScale) { init(ball.group(), baseScale); }
  void reset();
  void setEnabled(bool enabled) { enabled_ = enabled; }
  void setStrength(float s);
  float strength() const { return strength_; }
  // What the play mode gives for a ball's speed in metres per second.
  static float StrengthForSpeed(float metresPerSecond);
  void update(float dt);
  // The copies drawn: none before the fourth update.
  int render();
  int sampleCount() const { return count_; }
  const Copy& copy(int i) const { return copies_[std::size_t(i)]; }

 private:
  AtomicGroup* ball_ = nullptr;
  float baseScale_ = 1.0f;
  std::array<Vec3, 4> history_{};
  int count_ = 0;
  float lastStep_ = 0.0f;
  bool enabled_ = false;
  std::array<Copy, kCopies> copies_{};
  float strength_ = 0.5f;
};
