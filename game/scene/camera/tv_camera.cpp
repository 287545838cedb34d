/*
 * Frames the targets by trial and error: starting at the base position, each pass of update()
 * aims, places the trial eye, projects the targets and corrects a step counter, until a pass
 * changes nothing. The position found is only a goal, which the drawn position reaches by a cut or
 * through an eased velocity. The search and the final view share right_, up_ and at_, so the axes
 * are rebuilt after the movement, and the near clip is worked out last from the drawn position.
 */
#include "game/scene/camera/tv_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "game/scene/camera/look_at_basis.h"
#include "game/scene/camera/matrix4d.h"
#include "game/sim/physics/shapes.h"
#include "handles/engine_handles.h"

namespace {

constexpr double kScreenWidth = 640, kScreenHeight = 480;
constexpr double kAimY = -75;
// The view window of the 60 degree view, for an update without a camera.
constexpr double kDefaultWindowX = 0.57735026918962573, kDefaultWindowY = kDefaultWindowX * 0.75;

Vec3d ToVec3d(const Vec3& v) { return {v.x, v.y, v.z}; }

}  // namespace

TvCamera::TvCamera() { setPositionOnce({3200, 1000, 0}); }

// The constructor's call uses up firstPosition_, so later calls move only the base and the camera
// travels there through update().
void TvCamera::setPositionOnce(const Vec3& position) {
  base_ = position;
  if (firstPosition_ != 0) {
    current_ = ToVec3d(position);
    firstPosition_ = 0;
  }
}

void TvCamera::setPosition(const Vec3& position) { setPositionOnce(position); }

int TvCamera::setTargetCount(std::int32_t n) {
  if (n > kMaxTargets || n < 0) return -1;
  for (std::int32_t i = count_; i < n; ++i) steady_[std::size_t(i)] = Vec3{0, 0, 0};
  count_ = n;
  return 0;
}

int TvCamera::setTarget(const Vec3& position, std::int32_t index, std::int32_t) {
  if (index < 0 || index >= count_) return -1;
  Vec3& steady = steady_[std::size_t(index)];
  const double dx = double(position.x) - steady.x, dy = double(position.y) - steady.y,
               dz = double(position.z) - steady.z;
  // Measured from the steady position, not from the last sample, so slow drift adds up: with a
  // dead zone of 25, samples 10 and 20 away leave it alone and one 30 away moves it.
  if (std::sqrt(dx * dx + dy * dy + dz * dz) > deadZone_) steady = position;
  raw_[std::size_t(index)] = position;
  return 0;
}

int TvCamera::setNearRadius(float radius) {
  // The negated test refuses NaN as well.
  if (!(radius > 0)) return -1;
  nearRadius_ = radius;
  return 0;
}

bool TvCamera::overlapsNearRadius(const BoundingSphere& sphere) const {
  SphereShape a, b;
  a.set(ToVec3d(sphere.centre), sphere.radius);
  b.set(current_, nearRadius_);
  return SpheresOverlap(a, b);
}

double TvCamera::meanTargetZ() const {
  if (count_ <= 0) return 0;
  double sum = 0;
  for (std::int32_t i = 0; i < count_; ++i) sum += raw_[std::size_t(i)].z;
  return sum / count_;
}

Vec3d TvCamera::aimPoint(const Vec3d& p) const {
  // A camera at z 100 with a mean target z of 200 aims at z 0.85 * 100 + 0.25 * 200 = 135.
  return {aimX_, kAimY, double(aimSideFactor_) * p.z + 0.25 * meanTargetZ()};
}

Vec3d TvCamera::ProjectPoint(const Vec3d& r, const Vec3d& u, const Vec3d& a, const Vec3d& eye, double wx, double wy,
                             const Vec3d& point) {
  // camera to world: rows right, up, at and the eye
  Matrix4d toWorld;
  const Vec3d rows[4] = {r, u, a, eye};
  for (int i = 0; i < 4; ++i) {
    toWorld.m[i][0] = rows[i].x;
    toWorld.m[i][1] = rows[i].y;
    toWorld.m[i][2] = rows[i].z;
    toWorld.m[i][3] = i == 3 ? 1 : 0;
  }
  Matrix4d view;
  if (!InvertMatrix4d(toWorld, &view)) return {0, 0, 0};
  // right points to the screen's left
  Matrix4d mirror;
  mirror.m[0][0] = -1;
  Matrix4d scale;
  // The view window is half the visible extent at depth 1, so its edges map to -0.5 and 0.5 of the
  // depth. With the shift below, a point on the view axis lands at (320, 240).
  scale.m[0][0] = 1 / (2 * wx);
  scale.m[1][1] = 1 / (2 * wy);
  Matrix4d perspective;  // (x, -y, z, w = z)
  perspective.m[1][1] = -1;
  perspective.m[2][3] = 1;
  perspective.m[3][3] = 0;
  Matrix4d centre;  // (x + w / 2, y + w / 2)
  centre.m[3][0] = 0.5;
  centre.m[3][1] = 0.5;
  const Matrix4d m =
      MultiplyMatrix4d(MultiplyMatrix4d(MultiplyMatrix4d(MultiplyMatrix4d(view, mirror), scale), perspective), centre);
  double h[4];
  TransformPoint4d(m, point, h);
  // A point level with the eye would divide by zero.
  if (h[3] == 0) return {0, 0, 0};
  return {kScreenWidth * h[0] / h[3], kScreenHeight * h[1] / h[3], h[3]};
}

// Needs trial_ and the axes of the current pass to be set first.
void TvCamera::projectTargets(double wx, double wy) {
  const std::array<Vec3, kMaxTargets>& targets = useSteady_ != 0 ? steady_ : raw_;
  for (std::int32_t i = 0; i < count_; ++i)
    projected_[std::size_t(i)] = ProjectPoint(right_, up_, at_, trial_, wx, wy, ToVec3d(targets[std::size_t(i)]));
}

void TvCamera::adjustNearClip() {
  double nearest = 1000000;
  double nx = 0;
  double nearestDepth = std::numeric_limits<double>::infinity();
  for (std::int32_t i = 0; i < count_; ++i) {
    const Vec3d t = ToVec3d(raw_[std::size_t(i)]);
    const double dx = t.x - current_.x, dy = t.y - current_.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < nearest) {
      nearest = length;
      nx = length > 0 ? dx / length : 0;
    }
    nearestDepth = std::min(nearestDepth, DotVec3d(SubVec3d(t, current_), at_));
  }
  const double d = nearest - 120;
  const double limit = std::min(std::fabs(current_.x) - 1550, 2400.0);
  // Caps how far the plane reaches along x. From (3200, 1000) to a target at (1200, 0) the length
  // is 2236, nx is -0.894 and d is 2116; that spans 1893 along x, over the limit of 3200 - 1550 =
  // 1650, so the result is 1650 / 0.894, about 1845.
  computedNear_ = std::fabs(nx * d) <= limit ? d : std::fabs(limit / nx);
  if (camera_ == nullptr || camera_->camera() == nullptr) return;
  // The distance above is measured in the court's x-y plane, so a target off
  // the view's axis may lie nearer along it; near the net line, with no
  // targets or a target at the lens it is negative, infinite or beyond the
  // far plane. The plane given is kept in front of every target and between
  // 1 and the far plane.
  const float far = camera_->camera()->farPlane;
  if (!(far > 1)) return;
  // The largest float below the far plane, so that near stays strictly less than far.
  const double below = std::nextafter(far, 0.0f);
  double clip = std::min(computedNear_, nearestDepth - 120);
  if (std::isnan(clip) || clip < 1) clip = 1;
  if (clip > below) clip = below;
  nearClip_ = float(clip);
  camera_->setNearClip(nearClip_);
}

void TvCamera::update(float dt, Camera* camera, std::uint8_t smooth) {
  // the search for the trial position
  const double meanZ = 0.25 * meanTargetZ();
  const Vec3d base = ToVec3d(base_);
  const double wx = camera != nullptr ? camera->viewWindow.x : kDefaultWindowX;
  const double wy = camera != nullptr ? camera->viewWindow.y : kDefaultWindowY;
  trial_ = base;
  // The steps start from zero at each update, so the search does not depend on the previous
  // result.
  forwardSteps_ = sideSteps_ = 0;
  LookAtBasis look;
  passes_ = 0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    ++passes_;
    const std::int32_t forward = forwardSteps_, side = sideSteps_;
    look.setEye(trial_);
    look.setTarget({aimX_, kAimY, double(aimSideFactor_) * trial_.z + meanZ});
    look.lookAt(&right_, &up_, &at_);
    // The steps follow the axes seen from the previous trial position, so position and aim settle
    // together over the passes.
    trial_ = AddVec3d(base, AddVec3d(ScaleVec3d(at_, double(forwardSteps_) * forwardStep_),
                                     ScaleVec3d(right_, double(sideSteps_) * sideStep_)));
    projectTargets(wx, wy);

    // Limits force a correction and margins permit closing in. By default a target is out
    // vertically below 70 or above 400, and the camera steps forward only while all lie between 85
    // and 375; the gap between the two bands keeps it from stepping in and out for ever.
    bool outVertically = false, outRight = false, outLeft = false, insideH = true, insideV = true;
    for (std::int32_t i = 0; i < count_; ++i) {
      const double sx = projected_[std::size_t(i)].x, sy = projected_[std::size_t(i)].y;
      outVertically = outVertically || sy > kScreenHeight - bottomLimit_ || sy < topLimit_;
      outRight = outRight || sx > kScreenWidth - sideLimit_;
      outLeft = outLeft || sx < sideLimit_;
      insideH = insideH && sideMargin_ < sx && sx < kScreenWidth - sideMargin_;
      insideV = insideV && topMargin_ < sy && sy < kScreenHeight - bottomMargin_;
    }
    if (outVertically) {
      // Vertical overflow comes first, since stepping back also narrows the spread sideways.
      --forwardSteps_;
    } else if (outRight) {
      if (outLeft) {
        --forwardSteps_;
      } else {
        // right_ points to the screen's left, so a negative side step moves the camera to the
        // screen's right and shifts the targets left.
        --sideSteps_;
      }
    } else if (outLeft) {
      ++sideSteps_;
    } else if (insideV) {
      ++forwardSteps_;
    } else if (insideH) {
      // Once forward movement has settled, the side steps relax towards zero, one per pass.
      sideSteps_ += sideSteps_ > 0 ? -1 : sideSteps_ < 0 ? 1 : 0;
    }
    // At the floor a further step back is undone here, which counts as no change and ends the
    // search.
    forwardSteps_ = std::max(forwardSteps_, kMinForwardSteps);
    if (forwardSteps_ == forward && sideSteps_ == side) break;
  }

  // movement
  if (smooth == 0) {
    current_ = trial_;
    velocity_ = {0, 0, 0};
  } else {
    offset_ = SubVec3d(trial_, current_);
    // From rest with an offset of 100 and dt 0.02, the velocity grows to 100 * 0.02 * 88.8 =
    // 177.6. At the next update it exceeds the remaining offset, so it becomes about that offset
    // itself and shrinks with it, which slows the arrival.
    if (LengthVec3d(velocity_) + 10 > LengthVec3d(offset_)) {
      velocity_ = ScaleVec3d(offset_, std::pow(0.999, double(dt)));
      if (LengthVec3d(velocity_) < 0.1) velocity_ = {0, 0, 0};
    } else {
      velocity_ = AddVec3d(velocity_, ScaleVec3d(offset_, double(dt) * 88.8));
    }
    current_ = AddVec3d(current_, ScaleVec3d(velocity_, dt));
  }

  // the view
  look.setEye(current_);
  look.setTarget(aimPoint(current_));
  look.lookAt(&right_, &up_, &at_);
  if (frame_ != nullptr) {
    SetFrameFromAxes(right_, up_, at_, current_, frame_);
    MarkFrameDirty(frame_);
  }
  // From where the view is drawn: the position before the movement would
  // give a cut the old place's plane, which may lie beyond the nearest target.
  adjustNearClip();
}
