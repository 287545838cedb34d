/*
 * Passes a play mode's effect calls on to the scene's effect objects. Shared effects arrive
 * through bind and a call to a missing one does nothing; ball trails are held here and picked by
 * slot, with a slot out of range ignored in the same way. Most effects follow one pattern: bind to
 * a ball or court, feed positions, advance by the time step, render. Positions taken from a ball
 * body are converted to scene units here, while raw position arrays pass through unchanged.
 */
#include "game/sim/scene_play_effects.h"

#include <cmath>

#include "engine/world/atomic.h"
#include "game/scene/effects/ball_mark_effect.h"
#include "game/scene/effects/dust_effect.h"
#include "game/scene/effects/footprint_effect.h"
#include "game/scene/effects/screen_fade.h"
#include "game/scene/effects/sprite_batch_3d.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/match_event_listener.h"
#include "game/sim/physics/ball_body.h"
#include "game/sim/player/player_model_interface.h"

namespace {

// The physics runs in metres, the scene in centimetres.
Vec3 Centimetres(const BallBody& ball) {
  // A ball at (1.5, 0.3, -2) metres becomes (150, 30, -200). The scaling is done in double and
  // only the result is narrowed to float.
  const Vec3d p = ball.position();
  return Vec3{float(p.x * 100.0), float(p.y * 100.0), float(p.z * 100.0)};
}

// Lets callers test one pointer for both cases, no model interface and no scene model behind it.
const PlayerModel* SceneModel(PlayerModelInterface* model) { return model != nullptr ? model->sceneModel() : nullptr; }

}  // namespace

// Only the pointers are stored, so the effects must outlive this object's use of them or be
// replaced by another bind. The trails are not affected.
void ScenePlayEffects::bind(FootprintEffect* footprints, DustEffect* dust, BallMarkEffect* marks,
                            SpriteBatch3D* sprites, ScreenFade* fade) {
  footprints_ = footprints;
  dust_ = dust;
  marks_ = marks;
  sprites_ = sprites;
  fade_ = fade;
}

// A null ball, or one without a model atomic, still initialises the trail, with a null group; the
// scale falls back to 1 only when there is no ball.
void ScenePlayEffects::bindTrail(int slot, BallBody* ball) {
  if (BallTrail* t = trail(slot)) {
    AtomicGroup* group = ball != nullptr && ball->modelAtomic != nullptr ? ball->modelAtomic->group : nullptr;
    t->init(group, ball != nullptr ? ball->scale : 1.0f);
  }
}

void ScenePlayEffects::setTrailEnabled(int slot, bool on) {
  if (BallTrail* t = trail(slot)) t->setEnabled(on);
}

void ScenePlayEffects::resetTrail(int slot) {
  if (BallTrail* t = trail(slot)) t->reset();
}

// The strength is set first so that this step's update already uses it.
void ScenePlayEffects::advanceTrail(int slot, float strength, float dt) {
  if (BallTrail* t = trail(slot)) {
    t->setStrength(strength);
    t->update(dt);
  }
}

void ScenePlayEffects::renderTrail(int slot) {
  if (BallTrail* t = trail(slot)) t->render();
}

void ScenePlayEffects::resetBallMarks() {
  if (marks_ != nullptr) marks_->reset(true);
}

// The position is handed on as it comes, so the caller must supply it in the units the marks use;
// no metre conversion happens as it does in dustBall.
void ScenePlayEffects::trackBallMark(int slot, const float* position) {
  if (marks_ != nullptr && position != nullptr) marks_->trackBall(slot, Vec3{position[0], position[1], position[2]});
}

void ScenePlayEffects::advanceBallMarks(float dt) {
  if (marks_ != nullptr) marks_->update(dt);
}

void ScenePlayEffects::renderBallMarks() {
  if (marks_ != nullptr) marks_->render();
}

// Without a stadium the effect is bound to a null surface, which replaces the earlier court
// instead of leaving its pointer in place.
void ScenePlayEffects::bindDust(Stadium* stadium) {
  if (dust_ != nullptr) dust_->bind(stadium != nullptr ? &stadium->courtSurface() : nullptr);
}

void ScenePlayEffects::dustPlayer(int player, PlayerModelInterface* model) {
  if (const PlayerModel* m = SceneModel(model); dust_ != nullptr && m != nullptr) dust_->updatePlayer(player, *m);
}

void ScenePlayEffects::dustBall(BallBody* ball) {
  if (dust_ != nullptr && ball != nullptr) dust_->updateBall(Centimetres(*ball), *ball);
}

void ScenePlayEffects::advanceDust(float dt) {
  if (dust_ != nullptr) dust_->update(dt);
}

void ScenePlayEffects::dustPuff(const float* position, const double* direction) {
  if (dust_ == nullptr || position == nullptr || direction == nullptr) return;
  // A puff drifts along a unit direction: a launch of 30 m/s would carry it
  // metres away in its second.
  const double n = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
  // A direction of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero direction gives a zero
  // vector, which avoids dividing by zero.
  const Vec3 along =
      n > 0.0 ? Vec3{float(direction[0] / n), float(direction[1] / n), float(direction[2] / n)} : Vec3{0, 0, 0};
  dust_->emit(Vec3{position[0], position[1], position[2]}, along);
}

void ScenePlayEffects::renderDust() {
  if (dust_ != nullptr) dust_->render();
}

// The listener is passed on even when there is no stadium.
void ScenePlayEffects::bindFootprints(Stadium* stadium, MatchEventListener* listener) {
  if (footprints_ != nullptr) footprints_->bind(stadium != nullptr ? &stadium->courtSurface() : nullptr, listener);
}

void ScenePlayEffects::footprintsPlayer(int player, PlayerModelInterface* model) {
  if (const PlayerModel* m = SceneModel(model); footprints_ != nullptr && m != nullptr)
    footprints_->updatePlayer(player, *m);
}

void ScenePlayEffects::footprintsBall(BallBody* ball) {
  if (footprints_ != nullptr && ball != nullptr) footprints_->trackBall(Centimetres(*ball));
}

void ScenePlayEffects::advanceFootprints(float dt) {
  if (footprints_ != nullptr) footprints_->advance(dt);
}

void ScenePlayEffects::setFootprintsDisabled(int player, bool off) {
  if (footprints_ != nullptr) footprints_->setPlayerDisabled(player, off);
}

void ScenePlayEffects::renderFootprints() {
  if (footprints_ != nullptr) footprints_->render();
}

void ScenePlayEffects::hideSprites() {
  if (sprites_ != nullptr) sprites_->hideAll();
}

void ScenePlayEffects::renderSprites() {
  if (sprites_ != nullptr) sprites_->render();
}

void ScenePlayEffects::crossFade(float speed) {
  if (fade_ == nullptr) return;
  // The camera raster still holds the last picture drawn, before the cut.
  fade_->start(speed);
  fade_->capture();
}
