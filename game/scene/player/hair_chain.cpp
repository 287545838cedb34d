/*
 * Simulates a hanging chain of segments and poses the model that draws it. Each step takes the
 * root's movement since the previous step into the head's space, turns it into two angles per
 * segment, and lays the segments end to start in a space whose origin is the root. Rendering then
 * turns that space by the heading and moves it to the root, so the step has to come before the
 * render for the pose to be current. The model must be read before the preset is chosen, because
 * choosing it looks the segments up in the model.
 */
#include "game/scene/player/hair_chain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame/frame.h"
#include "engine/world/atomic.h"
#include "game/scene/extensions/atomic_user_id.h"

namespace {

constexpr float kDegrees = 57.29577951308232f;
constexpr float kRadians = 0.017453292519943295f;

// Matrices of scaled bones and rounding can carry a sine a little past 1; an
// unclamped asin would leave a NaN in the angles for good.
float AsinDegrees(float s) { return std::asin(std::clamp(s, -1.0f, 1.0f)) * kDegrees; }

Vec3 Point(const Matrix& m, Vec3 p) {
  Vec3 out;
  TransformPoints(&out, &p, 1, &m);
  return out;
}

Vec3 Direction(const Matrix& m, Vec3 v) {
  Vec3 out;
  TransformVectors(&out, &v, 1, &m);
  return out;
}

Vec3 TurnedAboutY(Vec3 v, float degrees) {
  Matrix turn;
  SetMatrixIdentity(&turn);
  const Vec3 y{0, 1, 0};
  RotateMatrix(&turn, &y, degrees, kCombineReplace);
  return Direction(turn, v);
}

// Folds an angle into -90..90 by half turns, not full ones: 100 becomes -80, and exactly 90 stays
// as it is.
float WrapHalfTurn(float a) {
  while (a > 90) a -= 180;
  while (a < -90) a += 180;
  return a;
}

}  // namespace

// The values follow the field order of HairPreset: lengths, the limits of both angles, the moving
// factors, then the scalars. Array entries from the preset's count on are not used: the third
// preset has count 2, so its lengths of 4.6 never come into play.
const HairPreset kHairPresets[kHairPresetCount] = {
    {{3.5f, 4, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f},
     {-40, -50, -60, -70, -70, -70, -70, -70},
     {40, 50, 60, 70, 70, 70, 70, 70},
     {80, 40, 20, -10, -10, -10, -10, -10},
     {90, 90, 90, 90, 90, 90, 90, 90},
     {0, 0, 0.3f, 0.5f, 0.75f, 1, 1, 1},
     17.5f,
     8,
     {10, -12.5f, 0},
     5.03f,
     -0.315f,
     41.503f,
     0.195f,
     0.01f},
    {{3.5f, 4, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f},
     {-40, -50, -60, -70, -70, -70, -70, -70},
     {40, 50, 60, 70, 70, 70, 70, 70},
     {85, 50, 10, -10, 0, 0, 0, 0},
     {89, 89, 89, 89, 89, 89, 89, 89},
     {0, 0, 0.5f, 0.7f, 1, 1, 1, 1},
     10,
     8,
     {17.5f, -10.5f, 0},
     4.93f,
     -0.315f,
     41.503f,
     0.175f,
     0.018f},
    {{3, 3, 4.6f, 4.6f, 4.6f, 4.6f, 4.6f, 4.6f},
     {-50, -70, -50, -60, -70, -70, -70, -70},
     {50, 70, 50, 60, 70, 70, 70, 70},
     {80, 10, 20, -10, -10, -10, -10, -10},
     {90, 90, 70, 70, 70, 70, 70, 70},
     {0, 0, 0.5f, 0.7f, 1, 1, 1, 1},
     2,
     2,
     {6.5f, -10, 0},
     2.93f,
     -0.315f,
     44.503f,
     0.305f,
     0.022f},
};

float Distance3(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return std::sqrt(DotVec3(d, d));
}

// Setting restart_ makes the next step take the head as unmoved. Without it, the distance from an
// old root position would swing the chain after a jump or a change of preset.
void HairChain::clearMotion() {
  velocity1_.fill(0);
  velocity2_.fill(0);
  angle1_.fill(0);
  angle2_.fill(0);
  restart_ = true;
}

int HairChain::setPreset(int i) {
  if (i == -1) {
    preset_ = nullptr;
    count_ = 0;
    return 0;
  }
  if (i < 0 || i >= kHairPresetCount) return -1;
  preset_ = &kHairPresets[i];
  start_.fill(Vec3{0, 0, 0});
  end_.fill(Vec3{0, 0, 0});
  root_ = previousRoot_ = Vec3{0, 0, 0};
  heading_ = lift_ = 0;
  clearMotion();
  atomics_.fill(nullptr);
  count_ = 0;
  AtomicGroup* group = model_.group();
  for (int s = 0; s < std::min<int>(preset_->count, kMaxSegments); ++s) {
    Atomic* a = group != nullptr ? FindAtomicById(group, kHairSegmentId + s) : nullptr;
    // Each segment starts where the one before it ends, so the chain stops at the first gap: with
    // segments 0, 1 and 3 in the model, the count is 2.
    if (a == nullptr) break;
    atomics_[std::size_t(s)] = a;
    count_ = s + 1;
  }
  // Drawn by the chain, after the body: not by the world, and never hit.
  if (model_.isValid()) model_.clearAtomicFlags(1 | 4);
  return 0;
}

int HairChain::reset() {
  clearMotion();
  return 0;
}

int HairChain::step(float dt, const Matrix& head, const Matrix& neck) {
  if (preset_ == nullptr) return 0;
  const HairPreset& p = *preset_;
  const Vec3 headPos = head.pos;
  // A point 10 units down the head's own y axis. Its offset from the head gives the direction of
  // that axis, and c, its length, is the divisor that removes the bone's scale.
  const Vec3 below = Point(head, Vec3{0, -10, 0});
  const float c = Distance3(below, headPos);
  Matrix inverse;
  // The negated comparison also catches a NaN. Leaving here, before anything is stored, keeps the
  // last good root and angles.
  if (!(c > 0) || !std::isfinite(c) || InvertMatrix(&inverse, &head) == nullptr) return -1;

  root_ = Point(head, p.root);
  Vec3 motion{0, 0, 0};
  if (restart_) {
    restart_ = false;
  } else {
    motion = Direction(inverse, root_ - previousRoot_);
  }
  previousRoot_ = root_;

  // The arcsine covers only -90..90, so the sign of x picks the other half turn: a unit offset
  // with z 0.6 and x -0.8 gives 36.9, then 143.1 degrees.
  heading_ = AsinDegrees((below.z - headPos.z) / c);
  if (below.x - headPos.x < 0) heading_ = 180 - heading_;

  Vec3 x = Direction(neck, Vec3{1, 0, 0});
  Vec3 z = Direction(neck, Vec3{0, 0, 1});
  float e = -AsinDegrees(z.x);
  if (z.z < 0) e = 180 - e;
  const float f = std::fabs(heading_ - e);
  // Head and neck in line give 0, 22.5 degrees apart 0.5, and 45 degrees 1; beyond 45 the factor
  // is 0.
  lift_ = f > 45 ? 0 : f / 45;
  x = TurnedAboutY(x, -heading_);
  const float tilt = AsinDegrees(x.x);
  const float movingBase = lift_ * p.movingBase - tilt;

  for (int i = 0; i < count_; ++i) {
    const std::size_t s = std::size_t(i);
    const float k = p.motionFactor + float(i) * p.motionFactorPerIndex;
    // With the head still this is (0, -9.8, 0), so both arcsines below are 0 and the angles change
    // through spring and damping alone. The factor grows along the chain: in the first preset
    // 0.195 at the root and 0.215 two segments on.
    const Vec3 a{k * motion.x, k * motion.y - 9.8f, k * motion.z};
    const float yz = std::sqrt(a.y * a.y + a.z * a.z);
    if (yz != 0) angle1_[s] -= AsinDegrees(a.z / yz);
    const float yx = std::sqrt(a.y * a.y + a.x * a.x);
    if (yx != 0) angle2_[s] -= AsinDegrees(a.x / yx);
    angle1_[s] = WrapHalfTurn(angle1_[s]);
    angle2_[s] = WrapHalfTurn(angle2_[s]);

    // A positive velocity lowers the angle, so this term pulls towards 0. In the first preset,
    // with dt 0.02 and an angle of 10 on a resting first segment, the velocity becomes 8.30,
    // damping leaves 7.47, and the angle drops to about 9.85.
    velocity1_[s] += dt * p.stiffness * angle1_[s];
    velocity2_[s] += dt * p.stiffness * angle2_[s];
    const float d = p.damping + float(i) * p.dampingPerIndex;
    velocity1_[s] -= dt * velocity1_[s] * d;
    velocity2_[s] -= dt * velocity2_[s] * d;
    angle1_[s] -= dt * velocity1_[s];
    angle2_[s] -= dt * velocity2_[s];

    angle1_[s] = std::clamp(angle1_[s], p.min1[s], p.max1[s]);
    const float min2 = p.movingFactor[s] == 0 ? p.min2[s] : p.movingFactor[s] * movingBase;
    // std::clamp needs its lower bound not to exceed the upper one. The moving minimum can pass
    // it: a base of 107.5 with factor 1 is held to a maximum of 90.
    angle2_[s] = std::clamp(angle2_[s], std::min(min2, p.max2[s]), p.max2[s]);

    // Both angles at 0 give (0, -length, 0), straight down; angle 2 at 90 gives (length, 0, 0).
    // The angles are measured from the chain's own axes, not from the previous segment.
    const float b = (angle2_[s] - 90) * kRadians;
    const float cc = (angle1_[s] + 90) * kRadians;
    const float length = p.length[s];
    const Vec3 v{std::cos(b) * length, std::sin(b) * length * std::sin(cc), std::sin(b) * length * std::cos(cc)};
    start_[s] = i == 0 ? Vec3{0, 0, 0} : end_[s - 1];
    end_[s] = start_[s] + v;
  }
  return 0;
}

int HairChain::render() {
  if (preset_ == nullptr || !model_.isValid()) return 0;
  const Vec3 xAxis{1, 0, 0}, yAxis{0, 1, 0}, zAxis{0, 0, 1};
  for (int i = 0; i < count_; ++i) {
    const std::size_t s = std::size_t(i);
    Frame* frame = GetAtomicFrame(atomics_[s]);
    if (frame == nullptr) continue;
    Matrix m;
    SetMatrixIdentity(&m);
    // The order matters: the segment is turned about its own origin, moved to its start, and then
    // turned by the heading and moved to the root. start_ is stored without heading or root, so
    // these must come last.
    RotateMatrix(&m, &yAxis, -90, kCombinePostConcat);
    RotateMatrix(&m, &zAxis, -angle2_[s], kCombinePostConcat);
    RotateMatrix(&m, &xAxis, 180 - angle1_[s], kCombinePostConcat);
    TranslateMatrix(&m, &start_[s], kCombinePostConcat);
    RotateMatrix(&m, &yAxis, -heading_, kCombinePostConcat);
    TranslateMatrix(&m, &root_, kCombinePostConcat);
    TransformFrame(frame, &m, kCombineReplace);
  }
  return model_.render(false, false) ? 0 : -1;
}
