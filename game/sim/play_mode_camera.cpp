// The camera director of the play modes: the broadcast view, the intro
// splines, the orbit around a player and the stadium's fixed points.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/frame/frame.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "engine/world/world.h"
#include "game/scene/camera/look_at_basis.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/physics/vec3d.h"
#include "game/sim/play_mode.h"
#include "game/sim/player/tennis_player.h"
#include "handles/handle_utils.h"
#include "handles/view_camera.h"

namespace {

// Null without a view camera; LookFrom takes that null and does nothing, so callers need no check
// of their own.
Frame* ViewFrame(ViewCamera* camera) { return camera != nullptr ? camera->handle().frame() : nullptr; }

}  // namespace

void LookFrom(Frame* frame, const Vec3& eye, const Vec3& target) {
  if (frame == nullptr) return;
  LookAtBasis basis;
  basis.setEye(Vec3dFromVec3(eye));
  basis.setTarget(Vec3dFromVec3(target));
  Vec3d right, up, at;
  basis.lookAt(&right, &up, &at);
  SetFrameFromAxes(right, up, at, basis.eye(), frame);
  MarkFrameDirty(frame);
}

// Returns the next position on a spline that runs from 0 to 1; the 2.0 of the failure cases lies
// past the end, so updateSpline stops there. The scale fits all splines together into introLength:
// with a total of 12 and an introLength of 6 it is 2, and a spline of duration 4 is through in 2
// seconds. If either length is not positive, the scale is 1 and the spline takes its own duration.
float AdvanceSplinePosition(float position, float dt, float duration, float splineTotal, float introLength) {
  // The duration comes from the venue's script: nothing usable ends the spline.
  if (!(duration > 0) || !std::isfinite(duration)) return 2.0f;
  const float scale = splineTotal > 0 && introLength > 0 ? splineTotal / introLength : 1.0f;
  const float next = position + scale * dt / duration;
  return std::isfinite(next) ? next : 2.0f;
}

// --- orbit rig --------------------------------------------------------------------------------

void OrbitCameraRig::setup(Frame* frame, const PlayerModelInterface* player, float height) {
  // Puts base, rates and limits back to their defaults, so setBase, and any change to the public
  // rates or limits, has to come after this call.
  camera = frame;
  target = player;
  lookHeight = height;
  baseDistance = 100, baseHeight = 100, baseAngle = 0;
  rateOn[0] = rateOn[1] = rateOn[2] = 0;
  rate_[0] = rate_[1] = rate_[2] = 0;
  time = 0;
  minDistance = 100, maxDistance = 500, minHeight = 50, maxHeight = 300;
}

void OrbitCameraRig::setBase(float d, float h, float a) { baseDistance = d, baseHeight = h, baseAngle = a; }

void OrbitCameraRig::update(float dt) {
  time += dt;
  // Distance, height and angle are worked out afresh from the base and the total time, not added
  // up step by step: base 200 with a rate of 50 gives 300 after 2 seconds. A rate counts only
  // while its rateOn entry is set.
  distance_ = baseDistance + (rateOn[0] ? time * rate_[0] : 0);
  height_ = baseHeight + (rateOn[1] ? time * rate_[1] : 0);
  angle_ = baseAngle + (rateOn[2] ? time * rate_[2] : 0);
  // A base outside the limits is pulled in as well: with the defaults of setup, a distance of 80
  // becomes 100 and a height of 400 becomes 300.
  distance_ = std::clamp(distance_, minDistance, maxDistance);
  height_ = std::clamp(height_, minHeight, maxHeight);
  const Vec3 t = target != nullptr ? target->position() : Vec3{0, 0, 0};
  const float a = angle_ * std::numbers::pi_v<float> / 180.0f;
  // Angle 0 puts the eye on the +x side of the target and 90 degrees on its -z side. Both heights
  // are absolute, so the view does not rise or sink with the target's y.
  eye_ = {t.x + distance_ * std::cos(a), height_, t.z - distance_ * std::sin(a)};
  look_ = {t.x, lookHeight, t.z};
  LookFrom(camera, eye_, look_);
}

// --- modes ------------------------------------------------------------------------------------

int PlayMode::cameraMode() const {
  // The lowest index set wins. The start methods clear all flags before setting their own, which
  // keeps a single mode active.
  for (int i = 0; i < 4; ++i)
    if (cameraModes_[i]) return i;
  return kCameraNone;
}

void PlayMode::setFov(float degrees) {
  fov_ = degrees;
  if (viewCamera_ != nullptr) viewCamera_->setViewWindow(nullptr, TanHalfAngle(degrees), kViewAspect);
}

void PlayMode::setClipDistances(float farPlane, float nearPlane) {
  farClip_ = farPlane;
  nearClip_ = nearPlane;
  if (viewCamera_ != nullptr) viewCamera_->setClipPlanes(farPlane, nearPlane);
}

// Half the diagonal of the world's box serves as radius, and the far plane is twice that, the full
// diagonal, which is as far apart as two points in the box can be. A box of 6000 by 0 by 8000
// gives radius 5000 and far plane 10000, the same as the fallback without a stadium, world or box.
void PlayMode::clipToWorld() {
  float radius = 5000;
  BoundingBox box;
  if (stadium_ != nullptr && stadium_->world() != nullptr && FindWorldBoundingBox(stadium_->world(), &box)) {
    const float dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
    radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  setClipDistances(2 * radius, 50);
}

// Does nothing and returns 0 while the camera is disabled. Without reset, the angle and clip
// planes of the previous mode stay in force.
int PlayMode::startTvCamera(int reset, int occlusion, int facing) {
  if (!cameraEnabled_) return 0;
  std::fill(std::begin(cameraModes_), std::end(cameraModes_), 0);
  cameraModes_[kCameraTv] = 1;
  cameraTime_ = 0;
  if (reset) {
    setFov(25);
    setClipDistances(10000, 1300);
  }
  startBroadcast(facing != 0);
  setAllTargets(1);
  // Switching occlusion on only sets a flag, so the call with 0 comes first to make the stadium's
  // atomics visible again, whatever an earlier broadcast had hidden.
  setTvOcclusion(0);
  setTvOcclusion(occlusion);
  return 0;
}

int PlayMode::startSplineCamera(int /*reset*/, int index) {
  if (!cameraEnabled_) return 0;
  const CameraSplineEntry* entry = stadium_ != nullptr ? stadium_->cameraSpline(index) : nullptr;
  // The checks come before the mode flags are cleared, so a failed start leaves the running mode
  // as it was.
  if (entry == nullptr) return -1;
  std::fill(std::begin(cameraModes_), std::end(cameraModes_), 0);
  cameraModes_[kCameraSpline] = 1;
  cameraTime_ = 0;
  currentSpline_ = entry;
  splineIndex_ = index;
  splinePosition_ = 0;
  // At zero the splines play at their own durations; an intro length has to be set after this
  // call, or it is lost here.
  introLength_ = 0;
  splineRunning_ = 1;
  setFov(static_cast<float>(entry->angle));
  clipToWorld();
  setTvOcclusion(0);
  // The total covers the stadium's whole list, not just the splines from index on, so each one
  // gets its share of the intro length by its duration.
  splineTotal_ = 0;
  for (int i = 0; i < stadium_->cameraSplineCount(); ++i) {
    const CameraSplineEntry* e = stadium_->cameraSpline(i);
    // Only usable lengths count, so that a bad one cannot stretch the rest.
    if (e != nullptr && e->duration > 0 && std::isfinite(e->duration)) splineTotal_ += e->duration;
  }
  return 0;
}

// Moves on within a running spline mode: it sets neither the mode flag nor the total, so
// startSplineCamera has to come first. At the end of the list it returns -1 and changes nothing.
int PlayMode::nextSpline() {
  const int index = splineIndex_ + 1;
  if (stadium_ == nullptr || index >= stadium_->cameraSplineCount()) return -1;
  const CameraSplineEntry* entry = stadium_->cameraSpline(index);
  if (entry == nullptr) return -1;
  splineIndex_ = index;
  currentSpline_ = entry;
  splineRunning_ = 1;
  splinePosition_ = 0;
  setFov(static_cast<float>(entry->angle));
  clipToWorld();
  return 0;
}

int PlayMode::startOrbitCamera(int reset, int player, float distance, float height, float angle) {
  if (!cameraEnabled_) return 0;
  // The player first: an orbit around nobody would read an unset target.
  if (player < 0 || player >= playerCount_ || players_[player]->body.model == nullptr) return -1;
  std::fill(std::begin(cameraModes_), std::end(cameraModes_), 0);
  cameraModes_[kCameraOrbit] = 1;
  if (reset) {
    setFov(60);
    clipToWorld();
  }
  // The order matters: setup resets the base values, which setBase then replaces with the
  // caller's.
  orbit_.setup(ViewFrame(viewCamera_), players_[player]->body.model, 150);
  orbit_.setBase(distance, height, angle);
  setTvOcclusion(0);
  return 0;
}

int PlayMode::startPointCamera(int /*reset*/, int pointIndex, int player, float rate, float fovOffset) {
  if (!cameraEnabled_) return 0;
  const CameraPoint* point = stadium_ != nullptr ? stadium_->cameraPoint(pointIndex) : nullptr;
  if (point == nullptr) return -1;
  std::fill(std::begin(cameraModes_), std::end(cameraModes_), 0);
  cameraModes_[kCameraPoint] = 1;
  cameraTime_ = 0;
  cameraPoint_ = point;
  // A player index out of range selects a sweep between two random points instead of a player to
  // follow; it is stored as -1 below.
  if (player < 0 || player >= playerCount_) {
    // Every draw in its own statement: their order decides the targets.
    const std::uint32_t flip = NextRandom() & 1;
    sweepRate_ = rate;
    float* ends[2] = {sweepFrom_, sweepTo_};
    // The ranges are 400 to 1199 for x, 20 to 219 for y and -600 to 599 for z.
    for (float* end : ends) {
      const std::uint32_t rx = NextRandom();
      const std::uint32_t ry = NextRandom();
      const std::uint32_t rz = NextRandom();
      end[0] = 400.0f + static_cast<float>(rx % 800);
      end[1] = 20.0f + static_cast<float>(ry % 200);
      end[2] = static_cast<float>(rz % 1200) - 600.0f;
    }
    // Both x values start out positive; negating one puts the ends on opposite sides of x = 0, and
    // the flip decides in which direction the view sweeps.
    if (flip)
      sweepTo_[0] = -sweepTo_[0];
    else
      sweepFrom_[0] = -sweepFrom_[0];
    player = -1;
  }
  pointTargetPlayer_ = player;
  sweepPosition_ = 0;
  setFov(fovOffset + point->angle);
  clipToWorld();
  setTvOcclusion(0);
  return 0;
}

void PlayMode::setAllTargets(int on) { std::fill(std::begin(playerTargets_), std::end(playerTargets_), on); }

void PlayMode::setTvOcclusion(int on) {
  if (on) {
    tvOcclusion_ = 1;
    return;
  }
  // Atomics hidden by updateOcclusion would stay hidden once the broadcast is left, so switching
  // off shows them again. The start method of each mode calls this with 0 for that reason.
  if (stadium_ != nullptr && stadium_->model() != nullptr) {
    std::uint8_t bits = kAtomicRender;
    ForEachAtomic(stadium_->model(), SetAtomicFlagCallback, &bits);
  }
  tvOcclusion_ = 0;
}

// Advances the one active mode; only the point camera can report a failure, with -1 when it has no
// point.
int PlayMode::updateCamera(float dt, int force) {
  if (!cameraEnabled_) return 0;
  cameraTime_ += dt;
  switch (cameraMode()) {
    case kCameraTv: updateTv(dt, force); return 0;
    case kCameraSpline: updateSpline(dt); return 0;
    case kCameraOrbit:
      orbit_.update(dt);
      eye_ = orbit_.eye();
      look_ = orbit_.lookPoint();
      return 0;
    case kCameraPoint: return updatePoint(dt);
    default: return 0;
  }
}

void PlayMode::updateSpline(float dt) {
  if (currentSpline_ == nullptr) {
    splineRunning_ = 0;
    return;
  }
  Vec3 eye{0, 0, 0}, target{0, 0, 1};
  const bool placed = currentSpline_->camera.evaluate(splinePosition_, &eye, nullptr) != nullptr &&
                      currentSpline_->target.evaluate(splinePosition_, &target, nullptr) != nullptr;
  // If either curve gives no value, the view holds its last place, but the position below still
  // advances, so the spline comes to its end all the same.
  if (placed) {
    eye_ = eye;
    look_ = target;
    LookFrom(ViewFrame(viewCamera_), eye, target);
  }
  // Advanced after the evaluation, so that the first update shows the spline at position 0.
  splinePosition_ = AdvanceSplinePosition(splinePosition_, dt, currentSpline_->duration, splineTotal_, introLength_);
  if (splinePosition_ > 1) splineRunning_ = 0;
}

int PlayMode::updatePoint(float dt) {
  if (cameraPoint_ == nullptr) return -1;
  // The sweep stops at its end: a rate of 0.25 takes 4 seconds and then holds there.
  sweepPosition_ = std::clamp(sweepPosition_ + dt * sweepRate_, 0.0f, 1.0f);
  Vec3 target;
  // A player who has no model is handled like no player, which avoids reading a position through
  // null.
  if (pointTargetPlayer_ < 0 || pointTargetPlayer_ >= playerCount_ ||
      players_[pointTargetPlayer_]->body.model == nullptr) {
    const float s = sweepPosition_;
    target = {sweepFrom_[0] + s * (sweepTo_[0] - sweepFrom_[0]), sweepFrom_[1] + s * (sweepTo_[1] - sweepFrom_[1]),
              sweepFrom_[2] + s * (sweepTo_[2] - sweepFrom_[2])};
  } else {
    target = players_[pointTargetPlayer_]->body.model->position();
    // The point's own look height replaces the player's, so the view does not bob with the model.
    target.y = cameraPoint_->lookHeight;
  }
  eye_ = {cameraPoint_->x, cameraPoint_->y, cameraPoint_->z};
  look_ = target;
  LookFrom(ViewFrame(viewCamera_), eye_, look_);
  return 0;
}
