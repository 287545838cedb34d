// Dust puffs on clay: from landing feet, bouncing balls and the training
// robot's throws; twenty emitters of three particles used as a ring.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/frame/raster.h"
#include "engine/core/maths/vector.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "game/scene/effects/foot_sample.h"
#include "handles/engine_handles.h"

class BallBody;
class CourtSurface;
class DataPathSource;
class PlayerModel;

class DustEffect {
 public:
  static constexpr int kEmitters = 20;
  static constexpr int kParticles = 3;
  static constexpr int kPlayers = 4;

  struct Particle {
    float age = 0, progress = 0, spin = 0, fade = 0, growth = 0, spinRate = 0, size = 0;
  };
  struct Emitter {
    bool active = false;
    Vec3 position{0, 0, 0};
    Vec3 direction{0, 0, 0};
    std::array<Particle, kParticles> particles{};
  };

  // "dust" from "effects\textures\"; 1 when loaded already, -1 on failure.
  int load(DataPathSource& source);
  bool isLoaded() const { return texture_.isValid(); }
  void unload() { texture_.release(), enabled_ = false; }
  // Puffs only on a clay surface, in its skid colour.
  void bind(const CourtSurface* surface);
  // The same from the surface's court type and skid colour; -1 for none.
  void bind(int courtType, const RGBA& skidColour);
  void emit(const Vec3& position, const Vec3& direction);
  // -1 for a player outside 0..3.
  int updatePlayer(int player, const PlayerModel& model);
  int updatePlayer(int player, const FeetSample& feet);
  void updateBall(const Vec3& position, const BallBody& ball);
  void updateBall(const Vec3& position, const Vec3& velocity);
  void update(float dt);
  // The quads drawn.
  int render();

  bool enabled() const { return enabled_; }
  const Emitter& emitter(int i) const { return emitters_[std::size_t(i)]; }
  int nextEmitter() const { return next_; }
  const RGBA& colour() const { return colour_; }
  // The last render's quads, far to near.
  const Imm3DVertex* quads() const { return vertices_.data(); }
  int quadCount() const { return quadCount_; }

 private:
  TextureHandle texture_;
  std::array<Emitter, kEmitters> emitters_{};
  int next_ = 0;
  RGBA colour_{255, 255, 255, 255};
  std::array<Imm3DVertex, kEmitters * kParticles * 6> vertices_{};
  int quadCount_ = 0;
  std::array<std::array<bool, 2>, kPlayers> footDown_{};
  bool ballLow_ = false;
  bool enabled_ = false;
};
