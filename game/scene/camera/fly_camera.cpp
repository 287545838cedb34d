/*
 * Flies a camera's frame by mouse and keyboard. Movement goes in two stages: the set methods store
 * an amount and raise a pending flag, and applyMotion spends the flagged amounts on the frame,
 * levels its axes and clamps its position. handleInput runs both stages in one call, using the
 * speed, scales and box prepared by init.
 */
#include "game/scene/camera/fly_camera.h"

#include <algorithm>
#include <cmath>

#include "Include/keyboard_mouse_reader.h"
#include "engine/core/frame/frame.h"
#include "engine/core/maths/matrix.h"
#include "engine/world/world.h"
#include "handles/engine_handles.h"

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kStepScale = 1.6f;

Vec3 Scaled(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The negated test catches a length that is not a number as well as zero; v is then left
// unchanged.
bool Normalise(Vec3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0)) return false;
  v = Scaled(v, 1 / length);
  return true;
}

}  // namespace

void FlyCamera::init(const CameraHandle*, const WorldHandle& world, const BoundingBox* box, std::int32_t clamp,
                     float turnDivisor, float forwardDivisor) {
  speed_ = 1.0f;
  // A larger divisor means slower turning: with 4, a mouse move of 10 at speed 1 turns 2.5
  // degrees. A divisor of 0 gives a scale of 0, which switches the mouse turn off.
  turnScale_ = turnDivisor != 0 ? 1 / turnDivisor : 0;
  forwardScale_ = forwardDivisor != 0 ? 1 / forwardDivisor : 0;
  // A given box wins over the world's; with neither, box_ keeps what it held.
  if (box != nullptr) {
    box_ = *box;
  } else if (world.world() != nullptr) {
    box_ = world.world()->box;
  }
  clamp_ = clamp;
  fast_ = 0;
  fastFactor_ = 5.0f;
  fastLatch_ = 0;
}

// Amounts replace each other rather than add up, so the last call before applyMotion counts. A
// near-zero amount raises no flag but does not lower one already raised. The other three setters
// work the same way.
void FlyCamera::setTurn(float degrees) {
  turn_ = degrees;
  if (std::fabs(degrees) > kEpsilon) turnPending_ = 1;
}
void FlyCamera::setPitch(float degrees) {
  pitch_ = degrees;
  if (std::fabs(degrees) > kEpsilon) pitchPending_ = 1;
}
void FlyCamera::setForward(float distance) {
  forward_ = distance;
  if (std::fabs(distance) > kEpsilon) forwardPending_ = 1;
}
void FlyCamera::setSideways(float distance) {
  sideways_ = distance;
  if (std::fabs(distance) > kEpsilon) sidewaysPending_ = 1;
}

void FlyCamera::setSpeed(float speed) { speed_ = std::clamp(speed, 0.1f, 10.0f); }

void FlyCamera::handleInput(const CameraHandle& camera, const WorldHandle& world, const KeyboardMouseReader& input,
                            float dt) {
  // Read before the toggle below, so a press of the fast key takes effect from the next call.
  const float fast = fast_ != 0 ? fastFactor_ : 1.0f;
  const float mouseX = float(input.mouseX()), mouseY = float(input.mouseY());
  if (input.mouseButton(1)) {
    setPitch(mouseY * turnScale_ * speed_);
    setTurn(-mouseX * turnScale_ * speed_);
  } else if (input.mouseButton(2)) {
    setForward(-mouseY * forwardScale_ * speed_ * fast);
    setTurn(-mouseX * turnScale_ * speed_);
  }
  // A dt of 0.5 at speed 1 gives 0.2, which kStepScale turns into a step of 0.32. The keys are
  // handled after the mouse, so a forward or back key replaces the mouse's amount.
  const float d = dt * speed_ * 0.4f;
  if (input.keyDown(kKeyForward)) {
    setForward(d * fast);
  } else if (input.keyDown(kKeyBack)) {
    setForward(-d * fast);
  }
  if (input.keyDown(kKeyLeft)) {
    setSideways(d);
  } else if (input.keyDown(kKeyRight)) {
    setSideways(-d);
  }
  if (input.keyDown(kKeyFast)) {
    // The latch holds until the key is released, so one press toggles once however many calls it
    // lasts.
    if (fastLatch_ == 0) {
      fastLatch_ = 1;
      fast_ = fast_ != 0 ? 0 : 1;
    }
  } else {
    fastLatch_ = 0;
  }
  applyMotion(camera, world);
}

void FlyCamera::applyMotion(const CameraHandle& camera, const WorldHandle&) {
  Frame* frame = camera.frame();
  if (frame == nullptr) {
    // Requests are dropped, so that they do not all take effect at once when a frame appears.
    turnPending_ = pitchPending_ = forwardPending_ = sidewaysPending_ = 0;
    return;
  }
  // This is the frame's own matrix, not a copy: the levelled axes and the clamped position are
  // written through it.
  Matrix* m = GetFrameModelMatrix(frame);
  bool moved = false;
  // Steps come before turns, so they follow the direction the view had when the call began.
  if (forwardPending_ != 0) {
    const Vec3 step = Scaled(m->at, forward_ * kStepScale);
    TranslateFrame(frame, &step, kCombinePostConcat);
    forwardPending_ = 0;
    moved = true;
  }
  if (sidewaysPending_ != 0) {
    const Vec3 step = Scaled(m->right, sideways_ * kStepScale);
    TranslateFrame(frame, &step, kCombinePostConcat);
    sidewaysPending_ = 0;
    moved = true;
  }
  if (turnPending_ != 0) {
    const Vec3 axis{0, 1, 0};
    // Combined in front of the existing matrix, the turn uses the frame's own axes and leaves its
    // position alone.
    RotateFrame(frame, &axis, turn_, kCombinePreConcat);
    turnPending_ = 0;
    moved = true;
  }
  if (pitchPending_ != 0) {
    const Vec3 axis{1, 0, 0};
    RotateFrame(frame, &axis, pitch_, kCombinePreConcat);
    pitchPending_ = 0;
    moved = true;
  }
  if (!moved) return;

  // Level the axes. A turn about the frame's own up axis while pitched rolls
  // the view a little; the right vector is laid flat and the view direction
  // is the one straightened, so no roll is left over.
  Vec3 right{m->right.x, 0, m->right.z};
  // When the view has no horizontal right vector to work from, the axes stay as the rotations left
  // them.
  if (Normalise(right)) {
    Vec3 up = Cross(m->at, right);
    if (Normalise(up)) {
      m->right = right;
      m->up = up;
      m->at = Cross(right, up);
    }
  }

  if (clamp_ != 0) {
    // std::clamp needs its low bound no greater than its high one. The max ensures that: a box
    // with min 5 and max 3 pins the axis to 5.
    m->pos.x = std::clamp(m->pos.x, box_.min.x, std::max(box_.min.x, box_.max.x));
    m->pos.y = std::clamp(m->pos.y, box_.min.y, std::max(box_.min.y, box_.max.y));
    m->pos.z = std::clamp(m->pos.z, box_.min.z, std::max(box_.min.z, box_.max.z));
  }
  // The matrix was changed directly, so both the matrix and the frame have to be told, or what
  // depends on them would keep the old placement.
  UpdateMatrix(m);
  MarkFrameDirty(frame);
}
