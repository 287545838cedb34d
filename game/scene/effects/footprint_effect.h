// Footprints, ball spots and slide marks on clay, and the footstep and slide
// contacts every surface reports to the listener.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/frame/raster.h"
#include "engine/core/maths/vector.h"
#include "game/scene/effects/foot_sample.h"
#include "handles/engine_handles.h"

class CourtSurface;
class DataPathSource;
class PlayerModel;
class SurfaceContactListener;

class FootprintEffect {
 public:
  static constexpr int kPlayers = 4;
  // The batches' slots in `batch`.
  enum Batch { kRightFoot = 0, kLeftFoot = 1, kBallSpot = 2, kSlide = 3 };

  FootprintEffect() = default;
  ~FootprintEffect() { unload(); }
  FootprintEffect(const FootprintEffect&) = delete;
  FootprintEffect& operator=(const FootprintEffect&) = delete;

  // "rfoot", "lfoot", "pball" from "effects\textures\" and the four ground
  // batches; 1 when loaded already, -1 on any failure (nothing stays).
  int load(DataPathSource& source);
  bool isLoaded() const { return batches_[0] >= 0; }
  void unload();
  // Prints only on a clay surface; the listener may be null.
  void bind(const CourtSurface* surface, SurfaceContactListener* listener);
  // The same from the surface's court type, skid colour and skid texture
  // (null: the ball spot's); court type -1 for no surface.
  void bind(int courtType, const RGBA& skidColour, Texture* skidTexture, SurfaceContactListener* listener);
  void advance(float dt) { time_ += dt; }
  // -1 for a player outside 0..3.
  int updatePlayer(int player, const PlayerModel& model);
  int updatePlayer(int player, const FeetSample& feet);
  void trackBall(const Vec3& position);
  int setPlayerDisabled(int player, bool disabled);
  void render();

  bool enabled() const { return enabled_; }
  float time() const { return time_; }
  std::int32_t batch(Batch b) const { return batches_[std::size_t(b)]; }

 private:
  void addPrint(const Vec3& position, float angle, int foot);
  void addSlidePrint(const Vec3& position, bool sliding, float angle);

  SurfaceContactListener* listener_ = nullptr;
  TextureHandle right_, left_, ball_;
  std::array<std::int32_t, 4> batches_{-1, -1, -1, -1};
  float time_ = 0.0f;
  std::array<bool, kPlayers> suppressed_{};
  std::array<std::array<bool, 2>, kPlayers> footDown_{};
  std::array<std::array<Vec3, 2>, kPlayers> lastPrint_{};
  bool ballLow_ = false;
  std::array<bool, 2> fast_{};
  std::array<float, 2> fastTime_{};
  bool enabled_ = false;
};
