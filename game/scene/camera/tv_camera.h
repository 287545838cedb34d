// The automatic broadcast camera of matches and trainings. It stands at a
// base position behind one end of the court and looks at an aim point near
// the net; each update it searches for a trial position, stepping forward and
// back along its view and sideways along its right vector until up to five
// targets (the players) sit inside the 640 x 480 frame, glides its real
// position there with a velocity spring, sets the near clip plane so that no
// target is cut, and writes the view into the frame it drives.
//
// Coordinates are the scene's: centimetres, y up, the court's length along x.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/maths/bbox.h"
#include "engine/core/maths/vector.h"
#include "game/sim/physics/vec3d.h"

class CameraHandle;
struct Camera;
struct Frame;

class TvCamera {
 public:
  static constexpr int kMaxTargets = 5;
  static constexpr int kMaxPasses = 100;
  static constexpr std::int32_t kMinForwardSteps = -15;

  TvCamera();
  virtual ~TvCamera() = default;
  TvCamera(const TvCamera&) = delete;
  TvCamera& operator=(const TvCamera&) = delete;

  virtual void setFrame(Frame* frame) { frame_ = frame; }
  // Receives the near clip plane of every update.
  virtual void setCamera(CameraHandle* camera) { camera_ = camera; }

  // The play mode's set-up passes these the tuning of its shots; none of them
  // changes the view, and those returning a result give 0.
  virtual void setShotStyle(std::int32_t) {}
  virtual void setLookOffset(float, float, float) {}
  virtual void setBallTracking(std::int32_t) {}
  virtual int setTiltBias(float) { return 0; }
  virtual int setZoomRate(float) { return 0; }
  virtual int setFarRange(float) { return 0; }
  virtual int setNearRange(float) { return 0; }
  virtual void setZoomLimit(float) {}
  virtual void setViewAxis(const Vec3d&) {}

  // n above 5 (or below 0): -1 and nothing changes. Growing the count clears
  // the steady positions of the new slots. 0.
  virtual int setTargetCount(std::int32_t n);
  // -1 for an index outside the count. The steady position follows only when
  // the new one lies further than the dead zone from it. 0.
  virtual int setTarget(const Vec3& position, std::int32_t index, std::int32_t unused);
  // The base position; the very first call (the constructor's) also places the camera there.
  virtual void setPosition(const Vec3& position);
  // -1 (radius kept) unless positive.
  virtual int setNearRadius(float radius);
  // Whether the sphere reaches into the near radius around the camera.
  virtual bool overlapsNearRadius(const BoundingSphere& sphere) const;
  virtual void setTargetHeight(double) {}
  // The framing step: search, movement (eased when smooth, else a cut), the
  // view into the frame and the near clip from there. The camera gives the
  // view window the targets are projected with; without one, that of the 60
  // degree view.
  virtual void update(float dt, Camera* camera, std::uint8_t smooth);
  virtual void setShake(float, float) {}
  virtual void setRollRate(float) {}
  virtual void setTiltRate(float) {}
  virtual void setPanRate(float) {}
  virtual void setZoomSpeed(float) {}
  virtual void setFollowRate(float) {}
  virtual void setLeadTime(float) {}
  virtual void setDamping(float) {}
  virtual void setUseSteadyTargets(std::uint8_t on) { useSteady_ = on; }
  virtual void setHeightBias(float) {}
  virtual void setSwayRate(float) {}
  virtual void setSwayLimit(float) {}
  virtual void setForwardStep(float length) { forwardStep_ = length; }
  virtual void setSideStep(float length) { sideStep_ = length; }
  virtual void setAimSideFactor(float factor) { aimSideFactor_ = factor; }
  virtual void setSideMargin(float margin) { sideMargin_ = margin; }
  virtual void setSideLimit(float limit) { sideLimit_ = limit; }
  virtual void setVerticalMargins(float margin) { topMargin_ = bottomMargin_ = margin; }
  virtual void setVerticalLimits(float limit) { bottomLimit_ = topLimit_ = limit; }
  // Kept for tuning; the view does not use it.
  virtual void setBlendRate(float rate) { blendRate_ = rate; }
  virtual void setAimX(float x) { aimX_ = x; }

  // --- what the director and the tests read ---------------------------------------
  const Vec3& basePosition() const { return base_; }
  const Vec3d& trialPosition() const { return trial_; }
  const Vec3d& currentPosition() const { return current_; }
  const Vec3d& offset() const { return offset_; }
  const Vec3d& velocity() const { return velocity_; }
  std::int32_t targetCount() const { return count_; }
  const Vec3& steadyTarget(int i) const { return steady_[std::size_t(i)]; }
  const Vec3& rawTarget(int i) const { return raw_[std::size_t(i)]; }
  // Screen x (0..640, left to right), screen y (0..480, top down) and depth
  // under the last trial view.
  const Vec3d& projectedTarget(int i) const { return projected_[std::size_t(i)]; }
  std::int32_t forwardSteps() const { return forwardSteps_; }
  std::int32_t sideSteps() const { return sideSteps_; }
  int searchPasses() const { return passes_; }
  float nearRadius() const { return nearRadius_; }
  float blendRate() const { return blendRate_; }
  float aimX() const { return aimX_; }
  const Vec3d& right() const { return right_; }
  const Vec3d& up() const { return up_; }
  const Vec3d& at() const { return at_; }
  // The near clip distance as computed, and as given to the camera.
  double computedNearClip() const { return computedNear_; }
  float nearClip() const { return nearClip_; }

  // The aim point of a view from position p.
  Vec3d aimPoint(const Vec3d& p) const;
  // A world point on the 640 x 480 screen of the view (right, up, at, eye)
  // with view window (wx, wy): screen x, screen y and depth.
  static Vec3d ProjectPoint(const Vec3d& right, const Vec3d& up, const Vec3d& at, const Vec3d& eye, double wx,
                            double wy, const Vec3d& point);

 private:
  void setPositionOnce(const Vec3& position);
  void adjustNearClip();
  void projectTargets(double wx, double wy);
  double meanTargetZ() const;

  Vec3 base_{3200, 1000, 0};
  Vec3d trial_;
  Vec3d current_{3200, 1000, 0};
  Vec3d offset_;
  Vec3d velocity_;
  Frame* frame_ = nullptr;
  std::int32_t count_ = 0;
  std::array<Vec3, kMaxTargets> steady_{};
  std::array<Vec3, kMaxTargets> raw_{};
  std::array<Vec3d, kMaxTargets> projected_{};
  float deadZone_ = 25;
  Vec3d right_, up_, at_;
  float topMargin_ = 85, bottomMargin_ = 105;
  float bottomLimit_ = 80, topLimit_ = 70;
  float sideMargin_ = 80;
  float sideLimit_ = 100;
  std::int32_t forwardSteps_ = 0, sideSteps_ = 0;
  float nearRadius_ = 100;
  float forwardStep_ = 53, sideStep_ = 53;
  float aimSideFactor_ = 0.85f;
  std::uint8_t firstPosition_ = 1;
  std::uint8_t useSteady_ = 0;
  float blendRate_ = 2.0f;
  float aimX_ = 60;
  CameraHandle* camera_ = nullptr;

  int passes_ = 0;
  double computedNear_ = 0;
  float nearClip_ = 0;
};
