// The player model's animation and motion: playing and blending the shared
// animations, root motion, turns, the torso twist, the look-at, the face's
// fade, the feet and the ponytail's step.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frame/frame.h"
#include "engine/core/maths/quat.h"
#include "engine/world/atomic.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/extensions/atomic_group_vectors.h"
#include "game/scene/player/morph_face.h"
#include "game/scene/player/player_model.h"

namespace {

// Radians to degrees (180 / pi) for the atan2 result in lookAtControl; yaws and matrix rotations
// here are in degrees.
constexpr float kDegrees = 57.29577951308232f;
const Vec3 kXAxis{1, 0, 0}, kYAxis{0, 1, 0};

// Reads the key buffer as standard keys without a check. That holds for the target because
// startAnimation refuses every other key scheme.
StandardKeyFrame* Keys(AnimHierarchy* h) { return reinterpret_cast<StandardKeyFrame*>(h->keys); }

Vec3 TurnedAboutY(const Vec3& v, float degrees) {
  Matrix m;
  SetMatrixIdentity(&m);
  RotateMatrix(&m, &kYAxis, degrees, kCombineReplace);
  Vec3 out;
  TransformVectors(&out, &v, 1, &m);
  return out;
}

float Length(const Vec3& v) { return std::sqrt(DotVec3(v, v)); }

// Gives a at t = 0 and b at t = 1. The sine weights are not divided by sin(angle) here; scaling
// the result to unit length at the end makes up for it, and also corrects the linear mix used for
// nearly equal rotations.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  SlerpCache c;
  SetupSlerp(&a, &b, &c);
  Quaternion q;
  if (c.nearlyEqual != 0) {
    q.v = c.first.v * (1 - t) + c.second.v * t;
    q.w = c.first.w * (1 - t) + c.second.w * t;
  } else {
    const float sa = std::sin((1 - t) * c.angle), sb = std::sin(t * c.angle);
    q.v = c.first.v * sa + c.second.v * sb;
    q.w = c.first.w * sa + c.second.w * sb;
  }
  const float n = std::sqrt(DotVec3(q.v, q.v) + q.w * q.w);
  // Written as a negation so that a NaN length is caught as well as a zero one.
  if (!(n > 0)) return a;
  q.v = q.v * (1 / n);
  q.w /= n;
  return q;
}

Matrix RotationMatrix(const Quaternion& q, const Vec3& position) {
  StandardKeyFrame k{};
  k.q = q;
  k.t = position;
  Matrix m;
  StandardKeyToMatrix(&m, &k);
  return m;
}

}  // namespace

// --- the animation player ---------------------------------------------------------------

bool PlayerModel::playAnimation(int id, float time, float speed, bool loop, bool rootMotion) {
  return startAnimation(id, time, speed, loop, rootMotion, false, 1);
}

bool PlayerModel::blendToAnimation(int id, float time, float blendRate, float speed, bool loop, bool rootMotion) {
  return startAnimation(id, time, speed, loop, rootMotion, true, blendRate);
}

// Both public starts end here. Each refusal comes before the clock, tags, id or placement change,
// so a refused animation leaves those as they were.
bool PlayerModel::startAnimation(int id, float time, float speed, bool loop, bool rootMotion, bool blend, float rate) {
  if (set_ == nullptr || target_ == nullptr || hierarchy_ == nullptr) return false;
  Animation* a = set_->animation(id);
  // The poses and the blend are built of standard keys: an animation of
  // another scheme would be read past its keys' end.
  if (a == nullptr || a->scheme == nullptr || a->scheme->id != kStandardKeyFrameScheme) return false;
  if (!SetCurrentAnimation(target_, a)) return false;
  // Without a pose there is nothing to blend from.
  blend = blend && poseValid_;
  tags_ = set_->tags(id);
  animationId_ = id;
  // The clock counts from 0 while the interpolator runs kTimeOffset ahead of it (see
  // setInterpolatorTime), so the usable length is shorter by that offset.
  const float length = a->duration - AnimationClock::kTimeOffset;
  if (blend) {
    clock_.startBlend(time, rate, speed, loop, rootMotion, length);
    // The last output pose becomes the blend's source, so a blend that interrupts another starts
    // from the mixed pose reached so far. The torso twist is not in it, as that goes only into the
    // hierarchy's keys. Both buffers must hold nodeCount keys.
    const std::size_t bytes = std::size_t(hierarchy_->nodeCount) * sizeof(StandardKeyFrame);
    std::memcpy(source_->keys, output_->keys, bytes);
    blendOrigin_ = GetFrameModelMatrix(bodyFrame())->pos;
  } else {
    clock_.start(time, speed, loop, rootMotion, length);
  }
  targetAnimation_ = a;
  animationOnTarget_ = true;
  // A fresh start re-reads every key of the target.
  keysChanged_ = true;
  setInterpolatorTime(clock_.animationTime());
  // A start partway in already has root translation. boneBlend must run first to capture it in
  // targetRootT_; applyRootMotion then takes it off the placement, so the body does not jump when
  // placeBodyFrame adds it back.
  if (clock_.animationTime() > 0) {
    boneBlend();
    applyRootMotion();
    refreshPlacement();
  } else {
    resetRootPosition();
  }
  return true;
}

// The flag is raised only when the time really moved. boneBlend zeroes the root translation inside
// the target's keys, so capturing it again from unchanged keys would store zero and lose the root
// motion.
void PlayerModel::setInterpolatorTime(float t) {
  const float before = target_->currentTime;
  SetAnimationTime(target_, t + AnimationClock::kTimeOffset);
  if (target_->currentTime != before) keysChanged_ = true;
}

float PlayerModel::animationLength(int id) const {
  if (set_ == nullptr) return 0;
  const Animation* a = set_->animation(id < 0 ? animationId_ : id);
  return a != nullptr ? a->duration - AnimationClock::kTimeOffset : 0;
}

void PlayerModel::advanceAnimation() {
  if (animationOnTarget_) {
    const AnimationClock::Advance step = clock_.advance();
    if (step.advanced) {
      // The body frame still stands where the last placement left it, root translation included.
      // Taking its position now carries that travel into position_ before the animation's root
      // translation starts over.
      if (step.resetRoot) resetRootPosition();
      setInterpolatorTime(clock_.animationTime());
    }
  }
  clock_.turn();
  boneBlend();
}

// Builds the pose in output_ from the target and, during a blend, the source, then copies it to
// the hierarchy. The weight is the source's share: 1 is the old pose, 0 the new animation. With no
// animation started, each bone gets an identity key.
void PlayerModel::boneBlend() {
  AnimHierarchy* body = hierarchy_;
  StandardKeyFrame* keys = Keys(body);
  const std::int32_t n = body->nodeCount;
  if (!animationOnTarget_) {
    for (std::int32_t i = 0; i < n; ++i) {
      keys[i].q = Quaternion{{0, 0, 0}, 1};
      keys[i].t = Vec3{0, 0, 0};
    }
  } else {
    float w = clock_.blendWeight();
    if (w < 0.001f) w = 0;
    if (w > 0.999f) w = 1;
    StandardKeyFrame* target = Keys(target_);
    StandardKeyFrame* source = Keys(source_);
    StandardKeyFrame* out = Keys(output_);
    // The root's translation leaves the skeleton: it moves the body frame.
    if (keysChanged_) {
      // Captured once per new set of keys, then zeroed in place; later calls at the same time,
      // such as from pose(), go on using the stored values.
      targetRootT_ = target[0].t;
      targetRootQ_ = target[0].q;
      target[0].t = Vec3{0, 0, 0};
      sourceRootT_ = source[0].t;
      sourceRootQ_ = source[0].q;
      source[0].t = Vec3{0, 0, 0};
    }
    const bool turning = clock_.turnsInPlace();
    if (turning) {
      // The source root is set afresh on each call before it is rotated, so the turn does not
      // build up from one step to the next.
      source[0].q = Quaternion{{0.5f, 0.5f, 0.5f}, -0.5f};
      RotateQuaternion(&source[0].q, &kYAxis, -(w * AnimationClock::WrapHalf(turnYaw_)), kCombinePostConcat);
    }
    if (clock_.isBlending() && w > 0) {
      for (std::int32_t i = 0; i < n; ++i) BlendStandardKeyFrames(&out[i], &target[i], &source[i], w);
    } else {
      for (std::int32_t i = 0; i < n; ++i) {
        out[i].q = target[i].q;
        out[i].t = target[i].t;
      }
    }
    poseValid_ = true;
    // The facing is added after the blend and only to the output, which was rebuilt just above;
    // the target's own keys stay free of it.
    if (turning) RotateQuaternion(&out[0].q, &kYAxis, clock_.facing(), kCombinePostConcat);
    for (std::int32_t i = 0; i < n; ++i) {
      keys[i].q = out[i].q;
      keys[i].t = out[i].t;
    }
  }
  // This copy is taken before applyTorsoTwist runs, so it holds the pose without the twist.
  if (vectors_ != nullptr) AtomicGroupVectors::copyInto(vectors_, keys, n);
  keysChanged_ = false;
}

// --- placement and root motion -----------------------------------------------------------

void PlayerModel::place(float x, float z, float yaw, float height) {
  placeX_ = x;
  placeZ_ = z;
  placeYaw_ = yaw;
  placeHeight_ = height;
  // baseHeight_ is the lowest y of the bounding box, so the box's bottom lands on the given
  // height: a lowest y of -90 and a height of 0 give y = 90.
  position_ = Vec3{x, height - baseHeight_, z};
  yaw_ = AnimationClock::NormaliseYaw(yaw);
  if (Frame* f = bodyFrame()) {
    Matrix m;
    SetMatrixIdentity(&m);
    TranslateMatrix(&m, &position_, kCombineReplace);
    RotateMatrix(&m, &kYAxis, yaw_, kCombinePreConcat);
    TransformFrame(f, &m, kCombineReplace);
  }
  rootPosition_ = position_;
  hair_.reset();
}

void PlayerModel::resetPlacement() {
  // Must be set before place(), which works out the y position from it.
  baseHeight_ = box_.min.y;
  place(0, 0, 0, 0);
  forwardRequested_ = moveRequested_ = false;
}

void PlayerModel::setRootPosition(const Vec3& v) {
  Frame* f = bodyFrame();
  if (f == nullptr) return;
  // Only the frame moves. position_ keeps its value, so the next placeBodyFrame puts the body back
  // unless a start or root reset reads the frame first.
  Matrix m = *GetFrameModelMatrix(f);
  m.pos = v;
  TransformFrame(f, &m, kCombineReplace);
  rootPosition_ = v;
}

void PlayerModel::shiftBy(const Vec3& delta) {
  position_ = position_ + delta;
  // The blend's origin moves too; otherwise a blend in progress would draw the body back towards
  // the old spot.
  blendOrigin_ = blendOrigin_ + delta;
  if (Frame* f = bodyFrame()) TranslateFrame(f, &delta, kCombinePostConcat);
  rootPosition_ = rootPosition_ + delta;
  hair_.shift(Vec3{0, 0, 0} - delta);
}

// Only stores the request: the next update() spends it once. A second call before then replaces
// the first, while a requestMove is added to it.
void PlayerModel::requestForwardMove(float speed, float heading) {
  forwardRequested_ = true;
  forwardSpeed_ = speed;
  forwardHeading_ = heading;
}

void PlayerModel::requestMove(float xRate, float zRate) {
  moveRequested_ = true;
  xRate_ = xRate;
  zRate_ = zRate;
}

void PlayerModel::setFacing(float yaw) {
  clock_.setFacing(yaw);
  turnYaw_ = clock_.facing();
}

int PlayerModel::setTorsoTwist(float angle) {
  if (!twistFound_) return -1;
  // std::clamp would let a NaN through, so any non-finite angle becomes 0.
  twist_ = std::isfinite(angle) ? std::clamp(angle, -180.0f, 180.0f) : 0;
  return 0;
}

void PlayerModel::setLookLimits(float maxHorizontal, float maxVertical, float minDistance, float maxDistance) {
  look_.limits = LookLimits{maxHorizontal, maxVertical, minDistance, maxDistance};
}

void PlayerModel::applyRootMotion() {
  Frame* f = bodyFrame();
  if (f == nullptr) return;
  const Vec3 frame = GetFrameModelMatrix(f)->pos;
  // Undoes placeBodyFrame's sum. With yaw 0, a frame at x = 10 and a root translation of x = 3
  // give a position of x = 7, and placing adds the 3 again.
  position_ = frame - TurnedAboutY(targetRootT_, yaw_);
}

void PlayerModel::resetRootPosition() {
  if (Frame* f = bodyFrame()) position_ = GetFrameModelMatrix(f)->pos;
  refreshPlacement();
}

// --- one update ----------------------------------------------------------------------------

void PlayerModel::update() {
  if (!body_.isValid() || hierarchy_ == nullptr || output_ == nullptr) return;
  if (morphFading_) {
    // With a start of 2 and a speed of 4, time 2.1 gives 0.4, and 2.25 reaches 1 and ends the
    // fade. A negative result leaves the weight as it was.
    float w = (clock_.time() - morphStart_) * morphSpeed_;
    if (w >= 0) {
      if (w >= 1) {
        w = 1;
        morphFading_ = false;
      }
      morphWeight_ = w;
    }
  }
  // The keys must be final before transformUpdate turns them into matrices, and the feet and
  // ponytail read those new matrices. Motion requests change position_ after the body was placed,
  // so they show in the next update.
  advanceAnimation();
  applyTorsoTwist();
  lookAtControl();
  transformUpdate();
  applyMotionRequests();
  trackFeet();
  const Matrix* head = boneMatrix(player_bone::kHead);
  const Matrix* neck = boneMatrix(player_bone::kNeck);
  if (head != nullptr && neck != nullptr) hair_.step(clock_.step(), *head, *neck);
}

void PlayerModel::pose() {
  if (!body_.isValid() || hierarchy_ == nullptr || output_ == nullptr) return;
  // Look-at control is skipped, but transformUpdate still applies the last look weight and point.
  boneBlend();
  applyTorsoTwist();
  transformUpdate();
}

void PlayerModel::applyTorsoTwist() {
  if (!twistFound_ || twist_ == 0) return;
  // Each bone takes its share of the angle: a twist of 60 turns them by 6, 12, 12 and 18 degrees.
  // boneBlend rewrites the keys beforehand, so the twist does not add up.
  static constexpr float kShare[4] = {0.1f, 0.2f, 0.2f, 0.3f};
  StandardKeyFrame* keys = Keys(hierarchy_);
  for (std::size_t i = 0; i < twistBones_.size(); ++i)
    if (twistBones_[i] >= 0)
      RotateQuaternion(&keys[twistBones_[i]].q, &kXAxis, -twist_ * kShare[i], kCombinePostConcat);
}

void PlayerModel::lookAtControl() {
  if (lookBone_ < 0) {
    lookWeight_ = 0;
    return;
  }
  float heading = clock_.facing();
  if (!clock_.turnsInPlace()) {
    // The root's art looks along its x.
    Matrix root;
    StandardKeyToMatrix(&root, Keys(hierarchy_));
    // The angle is measured from z towards x: a root x axis along world x gives 90, and a yaw of
    // 30 makes the heading 120.
    heading = std::atan2(root.right.x, root.right.z) * kDegrees;
  }
  heading = AnimationClock::NormaliseYaw(heading + yaw_);
  // The matrices are not rebuilt yet, so the head position is that of the previous transform.
  look_.update(hierarchy_->matrices[lookBone_].pos, heading, clock_.step());
  lookWeight_ = look_.weight();
  lookPoint_ = look_.target();
}

void PlayerModel::transformUpdate() {
  if (morphActive_ && morphSource_ != nullptr && morphTarget_ != nullptr)
    ApplyMorphFace(morphSource_->geometry, morphTarget_->geometry, morphFrom_, morphTo_, morphWeight_);
  placeBodyFrame();
  const AtomicGroupHandle* shadow = shadowBody();
  if (shadow != nullptr && shadow->isValid())
    TransformFrame(GetGroupFrame(shadow->group()), GetFrameModelMatrix(bodyFrame()), kCombineReplace);
  // Rebuilds the matrices from the keys, so the look-at has to come after it or be overwritten.
  // Attachments follow the look-at so that frames on a turned bone get its final matrix.
  UpdateHierarchyMatrices(hierarchy_);
  applyLookAtBone();
  updateAttachments();
  if (lookBone_ >= 0) lookBoneCopy_ = hierarchy_->matrices[lookBone_];
}

void PlayerModel::placeBodyFrame() {
  Matrix m;
  SetMatrixIdentity(&m);
  TranslateMatrix(&m, &position_, kCombineReplace);
  RotateMatrix(&m, &kYAxis, yaw_, kCombinePreConcat);
  // Pre-concatenated, so the root translation is turned by the yaw along with the body.
  TranslateMatrix(&m, &targetRootT_, kCombinePreConcat);
  const float w = clock_.isBlending() ? clock_.blendWeight() : 0;
  // Only the position is blended; the yaw applies at once. With w = 0.25, an origin at x = 0 and a
  // new place at x = 8 give x = 6.
  m.pos = blendOrigin_ * w + m.pos * (1 - w);
  TransformFrame(bodyFrame(), &m, kCombineReplace);
  rootPosition_ = m.pos;
}

void PlayerModel::applyLookAtBone() {
  if (lookBone_ < 0 || !(lookWeight_ > 0)) return;
  Matrix* matrices = hierarchy_->matrices;
  const Matrix old = matrices[lookBone_];
  const Vec3 d = lookPoint_ - old.pos;
  const float length = Length(d);
  if (!(length > 0)) return;
  // Looking along at with y up, then turned as the head bone's axes lie
  // (x up, y ahead, z to its left).
  const Vec3 at = d * (1 / length);
  Vec3 up = kYAxis - at * DotVec3(kYAxis, at);
  const float upLength = Length(up);
  // Looking almost straight up or down leaves no usable up direction, so the head keeps its
  // animated pose.
  if (!(upLength > 1e-4f)) return;
  up = up * (1 / upLength);
  Matrix look;
  SetMatrixIdentity(&look);
  look.at = at;
  look.up = up;
  look.right = CrossVec3(up, at);
  look.pos = Vec3{0, 0, 0};
  look.flags = kMatrixNormal | kMatrixOrthogonal;
  RotateMatrix(&look, &kXAxis, 90, kCombinePreConcat);
  RotateMatrix(&look, &kYAxis, 90, kCombinePreConcat);
  look.pos = old.pos;
  Quaternion boneQ, lookQ;
  if (!ConvertMatrixToQuaternion(&boneQ, &old) || !ConvertMatrixToQuaternion(&lookQ, &look)) return;
  const Matrix turned = RotationMatrix(Slerp(boneQ, lookQ, std::min(lookWeight_, 1.0f)), old.pos);
  Matrix inverse;
  if (InvertMatrix(&inverse, &old) == nullptr) return;
  Matrix move;
  // The world-space change from the old head matrix to the turned one. Applied to the two rigid
  // bones, it keeps them in the same place relative to the head.
  MultiplyMatrix(&move, &inverse, &turned);
  for (std::int32_t id : {player_bone::kHeadRigid1, player_bone::kHeadRigid2}) {
    const std::int32_t i = boneIndex(id);
    if (i < 0 || i == lookBone_) continue;
    const Matrix before = matrices[i];
    MultiplyMatrix(&matrices[i], &before, &move);
  }
  matrices[lookBone_] = turned;
}

void PlayerModel::updateAttachments() {
  for (const Attachment& a : attachments_) {
    if (a.frame == nullptr || a.bone < 0) continue;
    Matrix m;
    // The offset applies first, in the bone's space, and then the bone's world matrix.
    MultiplyMatrix(&m, &a.offset, &hierarchy_->matrices[a.bone]);
    TransformFrame(a.frame, &m, kCombineReplace);
  }
}

void PlayerModel::applyMotionRequests() {
  const float step = clock_.step();
  // The heading is a world angle, independent of yaw_. A speed of 3 over a step of 0.02 moves the
  // placement by 0.06.
  if (forwardRequested_) position_ = position_ + TurnedAboutY(Vec3{0, 0, forwardSpeed_ * step}, forwardHeading_);
  if (moveRequested_) position_ = position_ + Vec3{xRate_ * step, 0, zRate_ * step};
  forwardRequested_ = moveRequested_ = false;
}

void PlayerModel::trackFeet() {
  if (footRight_ == nullptr || footLeft_ == nullptr) return;
  const Vec3 marker{0, 10, 0};
  Vec3 points[2], forward[2];
  Frame* frames[2] = {footRight_, footLeft_};
  for (int f = 0; f < 2; ++f) {
    const Matrix* m = GetFrameModelMatrix(frames[f]);
    TransformPoints(&points[f], &marker, 1, m);
    // The foot frame's x axis flattened onto the ground; it is not normalised, so it gets shorter
    // as the foot tilts.
    forward[f] = Vec3{m->right.x, 0, m->right.z};
  }
  feet_.track(points[0], points[1], forward[0], forward[1], clock_.step());
}
