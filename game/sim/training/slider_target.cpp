/*
 * Moves a ring along its track and detects balls flying through it. load comes first, then init,
 * then one update per frame with the ball in metres, which is converted to centimetres here.
 * update steps the move, the collision switch, the flash and the crossing test in that order, so
 * the test uses the ring's new position. Callers set solid_ before update, and arm the slider to
 * allow one pass.
 */
#include "game/sim/training/slider_target.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame/render_state.h"
#include "engine/core/maths/matrix.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/shadow/shadow_loaders.h"
#include "game/sim/training/training_props.h"
#include "sound/audio_facade.h"

namespace {

const SliderTarget::Kind kKinds[5] = {
    {"track01", "slider01", "slider02", "sflash01", 60, 126, 20},
    {"track01", "slider03", "slider04", "sflash02", 60, 102.5f, 0},
    {"track02", "slider05", "slider06", "sflash03", 81.5f, 105.3f, 0},
    {"track01", "slider07", "slider08", "sflash04", 60, 79.2f, 0},
    {"track01", "slider01", "slider02", "sflash02", 60, 152, 40},
};

// Maps 0..2 onto 0..1 with zero slope at both ends: f = 1 gives 0.75 * (1 - 1/3) = 0.5 and f = 2
// gives 0.75 * (4 - 8/3) = 1.
float Ease(float f) { return 0.75f * (f * f - f * f * f / 3); }

void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

}  // namespace

const SliderTarget::Kind& SliderTarget::kindOf(int kind) { return kKinds[kind >= 0 && kind <= 3 ? kind : 4]; }

int SliderTarget::load(DataPathSource& source, int kind) {
  kind_ = kind;
  const Kind& k = kindOf(kind);
  if (LoadPropModel(track_, source, k.track) != 0 || LoadPropModel(base_, source, k.base) != 0 ||
      LoadPropModel(upper_, source, k.upper) != 0 || LoadPropModel(flashPart_, source, k.flash) != 0)
    return -1;
  flashPart_.model.setGeometryFlags(0x40);
  if (flashPart_.model.isValid()) SetGroupUserId(flashPart_.model.group(), 0x10000);
  return 0;
}

void SliderTarget::unload() {
  for (ModelHolder* h : {&track_, &base_, &upper_, &flashPart_}) ReleasePropModel(*h);
  // Dropped so that a later contact or move cannot play through a stale pointer; init sets it
  // again.
  audio_ = nullptr;
}

void SliderTarget::init(World* world, PropShadows* shadows, const Vec3& position, int n, AudioFacade* audio) {
  number_ = n;
  audio_ = audio;
  // The flash part is left out of the world and drawn by render instead.
  for (ModelHolder* h : {&track_, &base_, &upper_})
    if (world != nullptr && h->model.isValid()) h->model.addToWorld(world);
  if (shadows != nullptr) {
    if (base_.model.isValid()) AddPropShadowCaster(*shadows, &base_.model);
    if (upper_.model.isValid()) AddPropShadowCaster(*shadows, &upper_.model);
  }
  SetPropId(track_, kTrackId);
  // The ids depend on number_, set above: slider 0 uses kTrackId + 1 and + 2, slider 1 uses + 3
  // and + 4, so contacts can be told apart.
  SetPropId(base_, partId(0));
  SetPropId(upper_, partId(1));
  for (ModelHolder* h : {&track_, &base_, &upper_, &flashPart_}) {
    h->model.rotateUpright(kCombineReplace);
    TranslateModel(h->model, position, false);
  }
  flashPart_.model.clearAtomicFlags(kAtomicCollisionTest);
  // Alpha 0 hides the flash until a ball passes.
  SetGroupMaterialColour(flashPart_.model, {255, 255, 255, 0});
  collide_ = 1;
  position_ = position;
  angle_ = 0;
  moving_ = 0;
  atRest_ = 1;
  flash_ = bumpTime_ = effectTime_ = 0;
  // The ball starts on the slider's plane: no crossing until it has moved.
  lastBall_ = ball_ = position;
}

void SliderTarget::clearSolidNear(const Vec3& ball) {
  const float dx = ball.x * 100 - position_.x, dy = ball.y * 100 - position_.y, dz = ball.z * 100 - position_.z;
  // Only ever clears the flag. The caller sets it once per frame and then offers each ball, so a
  // single near ball is enough.
  if (std::sqrt(dx * dx + dy * dy + dz * dz) < 600) solid_ = 0;
}

// Changes only the stored pose; the models follow at the next update.
void SliderTarget::place(float z, float raise, float angle) {
  if (moving_) return;
  position_.z = z;
  position_.y = std::clamp(raise, 0.0f, kind().maxRaise);
  angle_ = angle;
}

void SliderTarget::moveTo(float z, float raise, float angle, float duration) {
  // A zero duration would divide by zero in rate_ below.
  if (moving_ || duration == 0) return;
  raise = std::clamp(raise, 0.0f, kind().maxRaise);
  const float to[3] = {z, raise, angle};
  const float from[3] = {position_.z, position_.y, angle_};
  for (int k = 0; k < 3; ++k) {
    start_[k] = from[k];
    target_[k] = to[k];
    difference_[k] = to[k] - from[k];
  }
  time_ = 0;
  duration_ = duration;
  // Scales the elapsed time to Ease's 0..2 range: for a 1.5 s move, 0.75 s gives 1, the halfway
  // point.
  rate_ = 2 / duration;
  moving_ = 1;
  // A move that only turns the ring is silent.
  if ((difference_[0] != 0 || difference_[1] != 0) && audio_ != nullptr) {
    const float at[3] = {position_.x, position_.y, position_.z};
    audio_->playSoundAt(155, at);
  }
}

void SliderTarget::onContact(std::int32_t collisionId) {
  if (collisionId != partId(0) && collisionId != partId(1)) return;
  // A ball rattling against the parts sounds at most once per 0.2 s, measured on the clock that
  // update advances.
  if (effectTime_ - bumpTime_ < 0.2f) return;
  bumpTime_ = effectTime_;
  lastSound_ = 178;
  if (audio_ != nullptr) {
    const float at[3] = {position_.x, position_.y, position_.z};
    audio_->playSoundAtScaled(178, at, 0.98f);
  }
}

void SliderTarget::placeModels() {
  for (ModelHolder* h : {&base_, &upper_, &flashPart_}) h->model.rotateUpright(kCombineReplace);
  // The base stays on the ground and unturned; only the ring and its flash take the raise and the
  // angle.
  TranslateModel(base_.model, {position_.x, 0, position_.z}, false);
  for (ModelHolder* h : {&upper_, &flashPart_}) {
    RotateModelY(h->model, angle_);
    TranslateModel(h->model, position_, false);
  }
}

int SliderTarget::update(const Vec3& ball, float dt) {
  // 1. time and the ball's last two positions
  effectTime_ += dt;
  lastBall_ = ball_;
  ball_ = {ball.x * 100, ball.y * 100, ball.z * 100};
  // 2. the move
  if (moving_) {
    time_ += dt;
    float* value[3] = {&position_.z, &position_.y, &angle_};
    if (time_ < duration_) {
      const float g = Ease(time_ * rate_);
      for (int k = 0; k < 3; ++k) *value[k] = start_[k] + g * difference_[k];
      atRest_ = 0;
    } else {
      // Lands exactly on the target, free of rounding from the eased steps.
      for (int k = 0; k < 3; ++k) *value[k] = target_[k];
      moving_ = 0;
      atRest_ = 1;
    }
  }
  // 3. a moving slider lets the ball through
  if (atRest_ && solid_ && !collide_) {
    // Collision returns only at rest and with solid_ set, so the slider does not turn solid around
    // a nearby ball. Clearing solid_ alone does not switch off a slider that already collides.
    collide_ = 1;
    base_.model.setAtomicFlags(kAtomicCollisionTest);
    upper_.model.setAtomicFlags(kAtomicCollisionTest);
  } else if (!atRest_ && collide_) {
    collide_ = 0;
    base_.model.clearAtomicFlags(kAtomicCollisionTest);
    upper_.model.clearAtomicFlags(kAtomicCollisionTest);
  }
  // 4. flash and placement
  const float flicker = static_cast<float>(224 + (NextRandom() & 31));
  // Scales a flicker of 224 to 255 by the fading flash: flicker 240 at flash 127.5 gives alpha
  // 120.
  SetGroupMaterialColour(flashPart_.model, {255, 255, 255, static_cast<std::uint8_t>(flicker * flash_ / 255)});
  placeModels();
  // A full flash fades out in one second.
  flash_ = std::max(flash_ - 255 * dt, 0.0f);
  // 5. through the ring
  if (!armed_ || !(lastBall_.x > position_.x && ball_.x < position_.x)) return 0;
  // Crossing the ring's plane towards negative x uses up the arming even on a miss, so each arming
  // gives one try.
  armed_ = 0;
  // The fraction of the step at which the ball met the plane: from x -150 to -250 with the ring at
  // -200, t is 0.5. Testing the position there keeps fast balls from skipping the ring.
  const float t = (lastBall_.x - position_.x) / (lastBall_.x - ball_.x);
  const float y = lastBall_.y + t * (ball_.y - lastBall_.y), z = lastBall_.z + t * (ball_.z - lastBall_.z);
  // The ring's centre sits hitHeight above the raise: kind 0 raised by 20 has it at 146.
  const float dy = y - (position_.y + kind().hitHeight), dz = z - position_.z;
  if (std::sqrt(dy * dy + dz * dz) >= kind().hitRadius) return 0;
  flash_ = 255;
  lastSound_ = 152 + static_cast<int>(NextRandom() % 3);
  if (audio_ != nullptr) {
    const float at[3] = {position_.x, position_.y, position_.z};
    audio_->playSoundAt(static_cast<std::uint32_t>(lastSound_), at);
  }
  return 1;
}

void SliderTarget::render() {
  SetState(kRenderStateZTestEnable, 1);
  // The translucent flash must not write depth, or it would hide things drawn behind it later;
  // writing is restored afterwards.
  SetState(kRenderStateZWriteEnable, 0);
  flashPart_.model.render(false, false);
  SetState(kRenderStateZWriteEnable, 1);
}
