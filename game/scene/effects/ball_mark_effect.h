// A short "plop" where a ball touches the ground: eight frames over 0.2 s,
// one ground quad for each of four balls.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/maths/vector.h"
#include "handles/engine_handles.h"

class DataPathSource;

class BallMarkEffect {
 public:
  static constexpr int kBalls = 4;
  static constexpr int kFrames = 8;
  static constexpr float kDuration = 0.2f;

  BallMarkEffect() = default;
  ~BallMarkEffect() { unload(); }
  BallMarkEffect(const BallMarkEffect&) = delete;
  BallMarkEffect& operator=(const BallMarkEffect&) = delete;

  // "plop00".."plop07" from "effects\textures\" and a batch a ball; -1 when
  // loaded already or on failure (nothing stays).
  int load(DataPathSource& source);
  bool isLoaded() const { return loaded_; }
  void unload();
  void reset(bool enabled);
  // -1 for a ball outside 0..3.
  int trackBall(int ball, const Vec3& position);
  int addMarkAt(int ball, const Vec3& position) { return addMark(ball, position.x, position.z); }
  int addMark(int ball, float x, float z);
  void update(float dt);
  void render();

  bool enabled() const { return enabled_; }
  // -1 while the ball's mark is idle.
  float markTime(int ball) const { return valid(ball) ? slots_[std::size_t(ball)].time : -1.0f; }
  std::int32_t batch(int ball) const { return valid(ball) ? slots_[std::size_t(ball)].batch : -1; }
  Texture* frameTexture(int frame) const {
    return frame >= 0 && frame < kFrames ? frames_[std::size_t(frame)].texture() : nullptr;
  }

 private:
  struct Slot {
    int samples = 0;
    Vec3 last{0, 0, 0};
    float x = 0, z = 0;
    std::int32_t batch = -1;
    float time = -1.0f;
  };
  static bool valid(int ball) { return ball >= 0 && ball < kBalls; }

  std::array<TextureHandle, kFrames> frames_;
  std::array<Slot, kBalls> slots_{};
  bool loaded_ = false;
  bool enabled_ = false;
};
