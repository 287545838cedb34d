// The broadcast view of the play modes: the TV camera framing the players,
// and the stadium's pillars and screens near it hidden while it stands there.
#include "engine/core/frame/frame.h"
#include "engine/world/atomic.h"
#include "game/scene/camera/tv_camera.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/play_mode.h"
#include "game/sim/player/tennis_player.h"
#include "handles/view_camera.h"

namespace {

// The stadium model's atomics that may stand in the broadcast camera's way.
constexpr std::int32_t kOccluderId = 3000;

// Carries the camera through the untyped data pointer of ForEachAtomic.
struct Occlusion {
  const TvCamera* camera;
};

// Decides the render flag afresh on each walk, so an occluder reappears as soon as the camera no
// longer overlaps it. Atomics with another id, or without a bounding sphere, are switched to
// visible too, which overrides a render flag cleared elsewhere on this model.
Atomic* HideNearCamera(Atomic* atomic, void* data) {
  const auto* o = static_cast<const Occlusion*>(data);
  const BoundingSphere* sphere = GetAtomicWorldBoundingSphere(atomic);
  const bool hide =
      AtomicUserId::get(atomic) == kOccluderId && sphere != nullptr && o->camera->overlapsNearRadius(*sphere);
  if (hide)
    atomic->header.flags &= static_cast<std::uint8_t>(~kAtomicRender);
  else
    atomic->header.flags |= kAtomicRender;
  return atomic;
}

}  // namespace

// Facing picks the end of the court: the camera stands at x = 3200 and aims at x = 20, or both
// with the sign reversed. Without a view camera, the TV camera keeps the frame and camera it had.
void PlayMode::startBroadcast(bool facing) {
  if (tvCamera_ == nullptr) return;
  TvCamera& tv = *tvCamera_;
  if (viewCamera_ != nullptr) {
    tv.setFrame(viewCamera_->handle().frame());
    tv.setCamera(&viewCamera_->handle());
  }
  tv.setAimX(facing ? 20.0f : -20.0f);
  tv.setNearRadius(stadium_ != nullptr ? stadium_->cameraRadius() : Stadium::kDefaultCameraRadius);
  tv.setPosition({facing ? 3200.0f : -3200.0f, 1025.0f, 0.0f});
  // The tuning the camera takes and does not use.
  tv.setTiltBias(0);
  tv.setZoomRate(0.7f);
  tv.setFarRange(2500);
  tv.setNearRange(-1500);
  tv.setZoomLimit(1.4f);
  tv.setViewAxis({0, 0, 1});
  tv.setTargetHeight(300.0);
}

void PlayMode::updateTv(float dt, int force) {
  if (tvCamera_ == nullptr) return;
  TvCamera& tv = *tvCamera_;
  // Without a model the position comes from playerPositions_, so a player can be framed before one
  // exists.
  auto at = [this](int i) {
    const PlayerModelInterface* m = players_[i]->body.model;
    return m != nullptr ? m->position() : Vec3{playerPositions_[i][0], playerPositions_[i][1], playerPositions_[i][2]};
  };
  // A lone player is paired with a fixed point at x = -1300, so the framing still has two targets;
  // playerTargets_ is not consulted here.
  if (playerCount_ == 1) {
    tv.setTargetCount(2);
    tv.setTarget(at(0), 0, 0);
    tv.setTarget({-1300, 0, 0}, 1, 0);
  } else {
    int count = 0;
    for (int i = 0; i < playerCount_; ++i) count += playerTargets_[i] ? 1 : 0;
    tv.setTargetCount(count);
    for (int i = 0; i < playerCount_; ++i)
      if (playerTargets_[i]) tv.setTarget(at(i), i, 0);
  }
  // The force argument is handed on inverted: a forced update passes 0, a normal one 1.
  tv.update(dt, viewCamera_ != nullptr ? viewCamera_->camera() : nullptr, force ? 0 : 1);
  const Vec3d& p = tv.currentPosition();
  eye_ = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
  const Vec3d aim = tv.aimPoint(p);
  look_ = {static_cast<float>(aim.x), static_cast<float>(aim.y), static_cast<float>(aim.z)};
  if (viewCamera_ != nullptr && viewCamera_->handle().frame() != nullptr) MarkFrameDirty(viewCamera_->handle().frame());
  // Runs after tv.update, so that the atomics are tested against the camera as it stands after
  // this step.
  if (tvOcclusion_) updateOcclusion();
}

void PlayMode::updateOcclusion() {
  if (tvCamera_ == nullptr || stadium_ == nullptr || stadium_->model() == nullptr) return;
  Occlusion o{tvCamera_};
  ForEachAtomic(stadium_->model(), HideNearCamera, &o);
}
