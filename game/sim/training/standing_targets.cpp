/*
 * Moves, draws and hit-tests the targets that a ball can knock over. A caller loads the models,
 * places them with init(), then feeds ball positions to setBallPosition(), steps update() and
 * reports contacts to hitTest(). StandingTarget holds the shared springs, timers and fold; the
 * letters and boards each supply a Shape of constants, placeFace() to pose the face and onStruck()
 * to turn a blow into velocity. Work is done in centimetres, so ball positions, which come in
 * metres, are multiplied by 100.
 */
#include "game/sim/training/standing_targets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/maths/matrix.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "game/scene/shadow/shadow_loaders.h"
#include "game/sim/physics/ball_body.h"
#include "game/sim/training/training_props.h"
#include "sound/audio_facade.h"

namespace {

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

// A sway past 20 cm would take asin out of its domain.
float SwayAngle(float v) { return std::asin(std::clamp(v, -1.0f, 1.0f)) * kDegrees; }

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

constexpr const char* kLetters[5] = {"bon_b", "bon_o", "bon_n", "bon_u", "bon_s"};

}  // namespace

int StandingTarget::loadModels(DataPathSource& source, const char* base, const char* face, const char* post,
                               std::int32_t id) {
  // The first model that fails ends the chain with -1 and leaves the id as it was; pieces loaded
  // before it stay held until unload().
  if (LoadPropModel(base_, source, base) != 0 || LoadPropModel(face_, source, face) != 0 ||
      LoadPropModel(post_, source, post) != 0)
    return -1;
  collisionId_ = id;
  SetPropId(post_, id);
  return 0;
}

void StandingTarget::unload() {
  ReleasePropModel(base_);
  ReleasePropModel(face_);
  ReleasePropModel(post_);
  audio_ = nullptr;
}

void StandingTarget::init(World* world, PropShadows* shadows, const Vec3& position, int, int up, AudioFacade* audio) {
  audio_ = audio;
  for (ModelHolder* h : {&base_, &face_, &post_})
    if (world != nullptr && h->model.isValid()) h->model.addToWorld(world);
  if (shadows != nullptr && face_.model.isValid()) AddPropShadowCaster(*shadows, &face_.model);
  for (ModelHolder* h : {&base_, &face_, &post_}) h->model.rotateUpright(kCombineReplace);
  // Base and face are drawn but not tested for collision, while the post is tested but not drawn.
  base_.model.clearAtomicFlags(kAtomicCollisionTest);
  face_.model.clearAtomicFlags(kAtomicCollisionTest);
  post_.model.clearAtomicFlags(kAtomicRender);
  RotateModelY(face_.model, 90);
  RotateModelY(post_.model, 90);
  for (ModelHolder* h : {&base_, &face_, &post_}) TranslateModel(h->model, position, false);
  position_ = position;
  swayOffset_[0] = swayOffset_[1] = swayVelocity_[0] = swayVelocity_[1] = 0;
  swayAngle_[0] = swayAngle_[1] = 0;
  spinVelocity_ = 0;
  // The start angle is random, from -64 to 63 degrees, so the spring in update() swings the target
  // into its rest position.
  spin_ = static_cast<float>(NextRandom() & 127) - 64;
  up_ = up != 0 ? 1 : 0;
  fold_ = up_ ? 0.0f : 180.0f;
  foldTimer_ = cooldown_ = respawn_ = 0;
  side_ = 0;
  // Nothing tracked lies near until the first positions come.
  balls_.fill({1.0e6f, 1.0e6f, 1.0e6f});
}

void StandingTarget::setUp(int up) {
  const int next = up != 0 ? 1 : 0;
  // Only a change from up to down starts the timers, so a repeated setUp(0) does not prolong them.
  // A knock in hitTest() clears up_ itself and does not pass through here.
  if (up_ && !next) {
    cooldown_ = 2.0f;
    respawn_ = 1.0f;
    post_.model.clearAtomicFlags(kAtomicCollisionTest);
  }
  up_ = next;
}

void StandingTarget::setBallPosition(float x, float y, float z, int ball) {
  if (ball < 0 || ball >= kBalls) return;
  balls_[std::size_t(ball)] = {x * 100, y * 100, z * 100};
}

bool StandingTarget::isSpotFree() const {
  for (const Vec3& b : balls_) {
    const Vec3 d{b.x - position_.x, b.y - position_.y, b.z - position_.z};
    if (Length(d) < 300) return false;
  }
  return true;
}

void StandingTarget::update(float dt, ControllerContext*, BallBody*) {
  // 1. cooldown and respawn
  cooldown_ -= dt;
  if (cooldown_ <= 0) {
    cooldown_ = 0;
    // respawn_ serves as a flag: its 1.0 is not counted down, only cleared once the cooldown is
    // over. Letters also wait until isSpotFree(), so that the post does not turn solid around a
    // ball; boards do not wait.
    if (respawn_ != 0 && (!shape_.waitForSpot || isSpotFree())) {
      respawn_ = 0;
      post_.model.setAtomicFlags(kAtomicCollisionTest);
    }
  }
  // 2. sway angles
  swayAngle_[0] = SwayAngle(0.05f * swayOffset_[0]);
  swayAngle_[1] = SwayAngle(-0.05f * swayOffset_[1]);
  // 3. springs
  spinVelocity_ -= shape_.spinDamping * spinVelocity_ * dt;
  // Velocities are stepped first and the offsets then use the new values, which keeps the springs
  // steady at ordinary frame times. A stiffness of 57.7 swings at about 7.6 radians per second,
  // one sway in roughly 0.8 s.
  for (int k = 0; k < 2; ++k)
    swayVelocity_[k] = swayVelocity_[k] - 1.3f * swayVelocity_[k] * dt - 57.7f * swayOffset_[k] * dt;
  float target = spin_;
  // target is the distance from rest, not an angle to reach: a fallen letter settles at 180
  // degrees with side_ set and at -180 without.
  if (shape_.springToFold && !up_) target = side_ ? spin_ - 180 : spin_ + 180;
  spinVelocity_ -= shape_.spinSpring * target * dt;
  for (int k = 0; k < 2; ++k) swayOffset_[k] += swayVelocity_[k] * dt;
  spin_ += spinVelocity_ * dt;
  // 4. placement
  placeFace();
  post_.model.rotateUpright(kCombineReplace);
  RotateModelY(post_.model, 90);
  TranslateModel(post_.model, position_, false);
  // 5. fold
  if (up_) {
    fold_ = std::max(fold_ - 180 * dt, 0.0f);
  } else {
    // hitTest() zeroes this timer, so a knocked target stays unfolded for 1 s and then folds at
    // 180 degrees per second, flat after about 2 s.
    foldTimer_ += dt;
    if (foldTimer_ > 1.0f) fold_ = std::min(fold_ + 180 * dt, 180.0f);
  }
}

int StandingTarget::hitTest(const BallBody* ball, const Vec3& velocity, std::int32_t collisionId) {
  if (ball == nullptr || cooldown_ > 0 || collisionId != collisionId_) return 0;
  const Vec3d p = ball->position();
  // The height is taken from the centre of the face, not from the foot at position_.y, so distance
  // is measured to the middle of the target.
  const Vec3 r{static_cast<float>(p.x * 100) - position_.x, static_cast<float>(p.y * 100) - shape_.centreHeight,
               static_cast<float>(p.z * 100) - position_.z};
  const float distance = Length(r);
  if (distance >= 95) return 0;
  onStruck(r, velocity, Length(velocity));
  lastSound_ = r.x < -0.5f ? 169 : 166 + static_cast<int>(NextRandom() % 3);
  if (audio_ != nullptr) {
    const float at[3] = {position_.x, position_.y, position_.z};
    audio_->playSoundAt(static_cast<std::uint32_t>(lastSound_), at);
  }
  // A blow within 95 cm shakes the target, but only a closer one fells it: a letter struck at 80
  // cm spins and stays up, since its knockRadius is 72.5. r.x must also reach backLimit, so a ball
  // from behind does not count.
  if (distance < shape_.knockRadius && up_ && r.x >= shape_.backLimit && (!shape_.needsFoldZero || fold_ == 0)) {
    foldTimer_ = 0;
    up_ = 0;
    side_ = r.z < 0 ? 1 : 0;
    return 1;
  }
  return 0;
}

// --- the letters ------------------------------------------------------------------------------

BonusLetter::BonusLetter() : StandingTarget({67.3f, 72.5f, 0.0f, false, 1.9f, 45.5f, true, true}) {}

int BonusLetter::load(DataPathSource& source, int kind) {
  kind_ = kind >= 1 && kind <= 4 ? kind : 0;
  // Each letter gets its own id, from 0x80000001 for B to 0x80000005 for S; as signed values they
  // are negative.
  return loadModels(source, "bon_bas", kLetters[kind_], "bon_col", static_cast<std::int32_t>(0x80000001u + kind_));
}

void BonusLetter::placeFace() {
  face_.model.rotateUpright(kCombineReplace);
  RotateModelY(face_.model, spin_ - 90);
  TranslateModel(face_.model, position_, false);
}

void BonusLetter::onStruck(const Vec3& r, const Vec3&, float speed) {
  // The further from the middle the ball lands, the more spin: 1000 cm/s at 10 cm to the side adds
  // 300 degrees per second, and a dead-centre hit adds none.
  const float change = speed * std::fabs(r.z) * 0.03f;
  spinVelocity_ += r.z * r.x < 0 ? change : -change;
}

// --- the dims boards ---------------------------------------------------------------------------

DimsTarget::DimsTarget() : StandingTarget({114.0f, 65.0f, -0.5f, true, 1.2f, 65.5f, false, false}) {}

int DimsTarget::load(DataPathSource& source, std::int32_t collisionId) {
  return loadModels(source, "dims02", "dims01", "dims_col", collisionId);
}

void DimsTarget::placeFace() {
  face_.model.rotateUpright(kCombineReplace);
  // Lowering the face by 27 and raising it again at the end makes the turns in between pivot about
  // a point 27 units up the model.
  TranslateModel(face_.model, {0, -27, 0}, false);
  // The board faces the trainee (+x) and folds back about its hinge, away
  // from the trainee: the whole fold lays it flat over its stand.
  RotateModelY(face_.model, 90);
  RotateModelZ(face_.model, 0.5f * fold_);
  RotateModelX(face_.model, swayAngle_[0]);
  RotateModelZ(face_.model, swayAngle_[1]);
  RotateModelY(face_.model, spin_);
  TranslateModel(face_.model, {0, 27, 0}, false);
  TranslateModel(face_.model, position_, false);
}

void DimsTarget::onStruck(const Vec3& r, const Vec3& velocity, float) {
  // hitTest() ignores the board during these 0.2 s, so one contact is not counted again on the
  // next steps.
  cooldown_ = 0.2f;
  respawn_ = 1.0f;
  // Adding back the centre height of 114 gives the ball's height above the ground, the lever arm:
  // 0.342 at the centre, 0 at the floor.
  const float h = 0.003f * (r.y + 114);
  swayVelocity_[0] -= h * velocity.x * 0.08f;
  swayVelocity_[1] -= h * velocity.z * 0.08f;
  const float sway = std::sqrt(swayVelocity_[0] * swayVelocity_[0] + swayVelocity_[1] * swayVelocity_[1]);
  const float change = sway * std::fabs(r.z) * 0.19f;
  spinVelocity_ += r.z * r.x < 0 ? change : -change;
}
