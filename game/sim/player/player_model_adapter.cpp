/*
 * Passes the simulation's calls on to the bound scene model, turning integer flags into booleans
 * on the way in. Most calls are plain forwards that keep no state here, so what a query returns is
 * the model's current answer. The tag lookup, the two matrix queries and the posing call do more:
 * they walk through the model's animation set or frames, or run several model calls in a fixed
 * order.
 */
#include "game/sim/player/player_model_adapter.h"

#include "engine/core/frame/frame.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/extensions/tag_list.h"

// Without a model every call does nothing and every query answers the rest
// state: an unbound adapter never takes the simulation down.

void PlayerModelAdapter::advanceClock(float dt) {
  if (model_ != nullptr) model_->advanceClock(dt);
}
void PlayerModelAdapter::update() {
  if (model_ != nullptr) model_->update();
}

void PlayerModelAdapter::playAnimation(int id, float time, float speed, int loop, int hold) {
  if (model_ != nullptr) model_->playAnimation(id, time, speed, loop != 0, hold != 0);
}
void PlayerModelAdapter::blendToAnimation(int id, float time, float blendRate, float speed, int loop, int hold) {
  if (model_ != nullptr) model_->blendToAnimation(id, time, blendRate, speed, loop != 0, hold != 0);
}
void PlayerModelAdapter::setSpeed(float speed) {
  if (model_ != nullptr) model_->setSpeed(speed);
}
void PlayerModelAdapter::setLooping(int loop) {
  if (model_ != nullptr) model_->setLooping(loop != 0);
}
// -1 stands for no animation when nothing is bound, so a caller must not use the result as an id
// unchecked.
int PlayerModelAdapter::currentAnimation() const { return model_ != nullptr ? model_->currentAnimation() : -1; }
float PlayerModelAdapter::speed() const { return model_ != nullptr ? model_->speed() : 1; }
bool PlayerModelAdapter::isBlending() const { return model_ != nullptr && model_->isBlending(); }
float PlayerModelAdapter::animationTime() const { return model_ != nullptr ? model_->animationTime() : 0; }
float PlayerModelAdapter::timeSinceStart() const { return model_ != nullptr ? model_->timeSinceStart() : 0; }
bool PlayerModelAdapter::isPlaying() const { return model_ != nullptr && model_->isPlaying(); }
bool PlayerModelAdapter::isLooping() const { return model_ != nullptr && model_->isLooping(); }
bool PlayerModelAdapter::keepsRootMotion() const { return model_ != nullptr && model_->keepsRootMotion(); }
// Gives 0 without a model, so a caller that divides by the length has to test it first.
float PlayerModelAdapter::animationLength(int id) const { return model_ != nullptr ? model_->animationLength(id) : 0; }

// Looks up the tag with this key among the animation's tags. Returns 0 and writes the time when
// found; on -1 the caller's time is left untouched, so a default stored there beforehand survives.
int PlayerModelAdapter::tagTime(int id, int key, float* time) const {
  if (model_ == nullptr || model_->animationSet() == nullptr || time == nullptr) return -1;
  const TagEntry* tag = TagList::find(model_->animationSet()->tags(id), key);
  if (tag == nullptr) return -1;
  *time = tag->time;
  return 0;
}

void PlayerModelAdapter::place(float x, float z, float yaw, float height) {
  if (model_ != nullptr) model_->place(x, z, yaw, height);
}
Vec3 PlayerModelAdapter::position() const { return model_ != nullptr ? model_->position() : Vec3{0, 0, 0}; }
void PlayerModelAdapter::setPosition(const Vec3& position) {
  if (model_ != nullptr) model_->setPosition(position);
}
void PlayerModelAdapter::shiftBy(const Vec3& delta) {
  if (model_ != nullptr) model_->shiftBy(delta);
}
float PlayerModelAdapter::yaw() const { return model_ != nullptr ? model_->yaw() : 0; }
void PlayerModelAdapter::setYaw(float yaw) {
  if (model_ != nullptr) model_->setYaw(yaw);
}
// PlayerBody::position reads this one, not position(), so court zones and ball distances are
// measured from the root.
Vec3 PlayerModelAdapter::rootPosition() const { return model_ != nullptr ? model_->rootPosition() : Vec3{0, 0, 0}; }
void PlayerModelAdapter::setRootPosition(const Vec3& position) {
  if (model_ != nullptr) model_->setRootPosition(position);
}
void PlayerModelAdapter::requestForwardMove(float speed, float heading) {
  if (model_ != nullptr) model_->requestForwardMove(speed, heading);
}
void PlayerModelAdapter::requestMove(float xRate, float zRate) {
  if (model_ != nullptr) model_->requestMove(xRate, zRate);
}
void PlayerModelAdapter::setFacing(float yaw) {
  if (model_ != nullptr) model_->setFacing(yaw);
}
void PlayerModelAdapter::setTargetYaw(float yaw) {
  if (model_ != nullptr) model_->setTargetYaw(yaw);
}
void PlayerModelAdapter::setTurnRate(float rate) {
  if (model_ != nullptr) model_->setTurnRate(rate);
}
void PlayerModelAdapter::setTurnInPlace(int flag) {
  if (model_ != nullptr) model_->setTurnInPlace(flag != 0);
}
// The model's raw value; PlayerBody::facing adds 90 to it, so 0 here is reported there as 90.
float PlayerModelAdapter::facing() const { return model_ != nullptr ? model_->facing() : 0; }
float PlayerModelAdapter::targetYaw() const { return model_ != nullptr ? model_->targetYaw() : 0; }
float PlayerModelAdapter::turnRate() const { return model_ != nullptr ? model_->turnRate() : 0; }
int PlayerModelAdapter::turnsInPlace() const { return model_ != nullptr && model_->turnsInPlace() ? 1 : 0; }
int PlayerModelAdapter::setTorsoTwist(float angle) { return model_ != nullptr ? model_->setTorsoTwist(angle) : -1; }

void PlayerModelAdapter::enableLookAt(int flag) {
  if (model_ != nullptr) model_->enableLookAt(flag != 0);
}
void PlayerModelAdapter::setLookTarget(const Vec3& point) {
  if (model_ != nullptr) model_->setLookTarget(point);
}
void PlayerModelAdapter::showMorphTarget(int target) {
  if (model_ != nullptr) model_->showMorphTarget(target);
}
void PlayerModelAdapter::fadeToMorphTarget(int target, float speed) {
  if (model_ != nullptr) model_->fadeToMorphTarget(target, speed);
}
void PlayerModelAdapter::setMorphActive(int flag) {
  if (model_ != nullptr) model_->setMorphActive(flag != 0);
}

void PlayerModelAdapter::resetFootTracking() {
  if (model_ != nullptr) model_->resetFootTracking();
}
void PlayerModelAdapter::setFootThresholds(float speed, float height) {
  if (model_ != nullptr) model_->setFootThresholds(speed, height);
}

// Copies the hand frame's world matrix, so the result does not follow later movement. When it
// returns false, out has not been written.
bool PlayerModelAdapter::handMatrix(int rightHand, Matrix* out) const {
  Frame* frame = model_ != nullptr ? model_->handFrame(rightHand != 0) : nullptr;
  if (frame == nullptr || out == nullptr) return false;
  *out = *GetFrameWorldMatrix(frame);
  return true;
}
int PlayerModelAdapter::selectRacket(int slot, int rightHand) {
  return model_ != nullptr ? model_->selectRacket(slot, rightHand != 0) : -1;
}
bool PlayerModelAdapter::hasRacket() const { return model_ != nullptr && model_->hasRacket(); }
bool PlayerModelAdapter::racketMatrix(Matrix* out) const {
  // hasRacket is false without a model, which is what allows the next line to use model_
  // unchecked.
  if (!hasRacket() || out == nullptr) return false;
  *out = *GetFrameWorldMatrix(model_->racketFrame());
  return true;
}

// Puts the model at the origin with yaw 0 in the given animation at the given time, so the pose
// can be read free of any court placement. The previous animation and position are not put back; a
// caller that needs them must restore them itself.
int PlayerModelAdapter::poseAtOrigin(int id, float time) {
  if (model_ == nullptr) return -1;
  // The turn in place would turn the pose away from the model's yaw.
  const bool turning = model_->turnsInPlace();
  model_->setTurnInPlace(false);
  const bool started = model_->playAnimation(id, time, 1, false, false);
  // A failed start skips the placement, so the model stays where it stood.
  if (started) {
    model_->place(0, 0, 0, 0);
    model_->pose();
  }
  // Runs on both paths, so a failed start does not leave turning in place switched off.
  model_->setTurnInPlace(turning);
  return started ? 0 : -1;
}
