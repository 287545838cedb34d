/*
 * Poses, tints, loads and frees prop models, and runs two court displays: a pulsing arrow with
 * ground arrows below it, and a round target whose rings flash on a hit. Each display is loaded,
 * then bound or created, then updated every frame to work out what its render draws. Model poses
 * are built up in order: upright first, then turned, then moved. Positions and radii are in
 * centimetres, but the hit test takes its ball in metres.
 */
#include "game/sim/training/training_props.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Include/data_path_source.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/maths/matrix.h"
#include "engine/world/atomic.h"
#include "game/scene/drawing/decal_batches.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/shadow/projected_shadows.h"
#include "game/scene/shadow/shadow_loaders.h"
#include "game/scene/stadium/render_helpers.h"
#include "sound/audio_facade.h"

namespace {

constexpr std::uint32_t kModulated = 0x40;

Frame* FrameOf(const AtomicGroupHandle& model) { return model.isValid() ? GetGroupFrame(model.group()) : nullptr; }

void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

// 0 at the start, 1 at f = 2, smooth at both ends.
float Ease(float f) { return 0.75f * (f * f - f * f * f / 3); }

}  // namespace

// Replacing copies the current matrix and changes only its position, so the rotation is kept.
// Adding is combined after the rotation, so the offset runs along the parent's axes, not the
// turned model's own.
void TranslateModel(const AtomicGroupHandle& model, const Vec3& by, bool replace) {
  Frame* f = FrameOf(model);
  if (f == nullptr) return;
  if (replace) {
    Matrix m = *GetFrameModelMatrix(f);
    m.pos = by;
    TransformFrame(f, &m, kCombineReplace);
    return;
  }
  TranslateFrame(f, &by, kCombinePostConcat);
}

// Combined after what the frame already holds, so a position set earlier is swung about the axis
// too; turn first, then move.
void RotateModelAbout(const AtomicGroupHandle& model, const Vec3& axis, float degrees) {
  if (Frame* f = FrameOf(model)) RotateFrame(f, &axis, degrees, kCombinePostConcat);
}

void RotateModelY(const AtomicGroupHandle& model, float degrees) { RotateModelAbout(model, {0, 1, 0}, degrees); }
void RotateModelX(const AtomicGroupHandle& model, float degrees) { RotateModelAbout(model, {1, 0, 0}, degrees); }
void RotateModelZ(const AtomicGroupHandle& model, float degrees) { RotateModelAbout(model, {0, 0, 1}, degrees); }

void SetGroupMaterialColour(const AtomicGroupHandle& model, const RGBA& colour) {
  if (model.isValid()) model.setMaterialColour(colour);
}

// The holder takes the id even without a model, but the atomics take it only when the model is
// already loaded, so call this after loading.
void SetPropId(ModelHolder& holder, std::int32_t id) {
  holder.kind = id;
  if (holder.model.isValid()) SetGroupUserId(holder.model.group(), id);
}

int LoadPropModel(ModelHolder& holder, DataPathSource& source, const char* name) {
  return LoadAccessoryModel(holder, source, name, true) < 0 ? -1 : 0;
}

void ReleasePropModel(ModelHolder& holder) {
  if (!holder.model.isValid()) return;
  holder.model.removeFromWorld();
  holder.model.destroy();
}

void TrainingTextures::release() {
  for (AtomicGroupHandle& m : models_)
    if (m.isValid()) {
      m.removeFromWorld();
      m.destroy();
    }
}

// --- the direction arrows -------------------------------------------------------------------

int DirectionArrows::load(DataPathSource& source) {
  if (LoadPropModel(arrow_, source, "arrow01") != 0 || LoadPropModel(ground_, source, "arrows") != 0) return -1;
  for (ModelHolder* h : {&arrow_, &ground_}) {
    h->model.clearAtomicFlags(kAtomicCollisionTest | kAtomicRender);
    h->model.setGeometryFlags(kModulated);
  }
  return 0;
}

void DirectionArrows::unload() {
  ReleasePropModel(arrow_);
  ReleasePropModel(ground_);
  shadows_ = nullptr;
}

// The caster is registered by the address of arrow_.model, which update passes again to set its
// strength, so this object must not move while bound.
void DirectionArrows::bind(World* world, PropShadows* shadows) {
  shadows_ = shadows;
  if (world != nullptr && arrow_.model.isValid()) arrow_.model.addToWorld(world);
  if (shadows != nullptr && arrow_.model.isValid()) AddPropShadowCaster(*shadows, &arrow_.model);
  bob_ = 0;
}

// The rate stretches the duration over 0 to 2, the span of the pulse curve: 4 s gives 0.5, so the
// peak comes at 2 s. With a duration of 0 the time test in update fails at once and nothing shows.
void DirectionArrows::show(const Vec3& position, float duration) {
  time_ = 0;
  position_ = position;
  duration_ = duration;
  rate_ = duration > 0 ? 2 / duration : 0;
}

void DirectionArrows::update(float dt) {
  time_ += dt;
  if (time_ < duration_) {
    // The pulse is 0, 1 and 0 at x = 0, 1 and 2. The sine factor makes the alpha flicker between
    // 0.4 and 0.9 of it.
    const float x = time_ * rate_;
    pulse_ = 2 * x - x * x;
    alpha_ = pulse_ * ((std::sin(6 * time_) + 1) * 0.25f + 0.4f);
  } else {
    pulse_ = alpha_ = 0;
  }
  // Replacing drops last frame's pose; without it the turns and moves below would pile up from
  // frame to frame.
  arrow_.model.rotateUpright(kCombineReplace);
  ground_.model.rotateUpright(kCombineReplace);
  RotateModelY(arrow_.model, std::sin(4 * time_) * 30 + 90);
  bob_ += 3 * dt;
  if (bob_ > 1.5708f) bob_ -= 1.5708f;
  TranslateModel(arrow_.model, {position_.x, 80 - std::fabs(std::sin(bob_)) * 30, position_.z}, false);
  TranslateModel(ground_.model, {position_.x, 0, position_.z}, false);
  alphaByte_ = static_cast<std::uint8_t>(std::clamp(alpha_, 0.0f, 1.0f) * 255);
  shadowValue_ = std::min(2 * pulse_, 1.0f);
  if (shadows_ != nullptr && arrow_.model.isValid()) shadows_->setCasterValue(&arrow_.model, shadowValue_);
}

void DirectionArrows::render() {
  // The floating arrow glows additively; the ground arrows darken the court a little.
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 2);
  SetState(kRenderStateVertexAlphaEnable, 1);
  // Depth is tested but not written: nearer things hide the arrow, yet the see-through arrow does
  // not block what is drawn later.
  SetState(kRenderStateZWriteEnable, 0);
  SetState(kRenderStateZTestEnable, 1);
  SetGroupMaterialColour(arrow_.model, {255, 255, 255, alphaByte_});
  arrow_.model.render(false, false);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 6);
  SetState(kRenderStateVertexAlphaEnable, 0);
  SetState(kRenderStateZWriteEnable, 1);
  SetGroupMaterialColour(ground_.model, {255, 255, 255, static_cast<std::uint8_t>(shadowValue_ * 64)});
  SetZBias(15);
  ground_.model.render(false, false);
  SetZBias(0);
  SetGroupMaterialColour(arrow_.model, {255, 255, 255, 255});
}

// --- the target flash ---------------------------------------------------------------------------

int TargetFlash::load(DataPathSource& source) {
  std::string folder;
  if (source.dataPath(folder, "effects\\textures\\") != 0) return -1;
  // The order matters: 0 is the target and 1 to 3 are the rings from outside to centre, because
  // hitTest uses the ring number as the batch index.
  static constexpr const char* kNames[4] = {"target01", "tflash03", "tflash02", "tflash01"};
  for (int i = 0; i < 4; ++i)
    if (!textures_[i].isValid() && textures_[i].readFromPath(folder.c_str(), kNames[i], nullptr) != 0) return -1;
  enabled_ = false;
  return 0;
}

void TargetFlash::unload() {
  if (enabled_)
    for (std::int32_t& b : batches_) {
      DecalBatches::destroy(b);
      b = -1;
    }
  enabled_ = false;
  for (TextureHandle& t : textures_) t.release();
  audio_ = nullptr;
}

int TargetFlash::create(AudioFacade* audio) {
  if (enabled_) unload();
  audio_ = audio;
  batches_[0] = DecalBatches::create(1, textures_[0].texture(), 0.2f, 4.0f, nullptr);
  for (int i = 1; i < 4; ++i) batches_[i] = DecalBatches::create(1, textures_[i].texture(), 0, 1.2f, nullptr);
  for (std::int32_t b : batches_)
    if (b < 0) {
      for (std::int32_t& c : batches_) {
        if (c >= 0) DecalBatches::destroy(c);
        c = -1;
      }
      return -1;
    }
  // Slot 1 of these arrays is the radius, not a height; slots 0 and 2 are x and z.
  position_[1] = start_[1] = end_[1] = shownSize_ = 100;
  animating_ = false;
  effectTime_ = 0;
  enabled_ = true;
  return 0;
}

void TargetFlash::place(float x, float size, float z) {
  position_[0] = end_[0] = x;
  position_[1] = end_[1] = size;
  position_[2] = end_[2] = z;
  shownSize_ = size;
  animating_ = false;
}

// position_ keeps the old target for the first half of the duration, so hitTest still scores there
// until update switches it.
void TargetFlash::moveTo(float x, float size, float z, float duration) {
  const float to[3] = {x, size, z};
  for (int k = 0; k < 3; ++k) {
    start_[k] = position_[k];
    end_[k] = to[k];
    difference_[k] = to[k] - position_[k];
  }
  animationTime_ = 0;
  duration_ = duration;
  animating_ = true;
}

void TargetFlash::update(float dt) {
  if (!enabled_) return;
  effectTime_ += dt;
  if (animating_) {
    animationTime_ += dt;
    // Tested first, so a duration of 0 ends here without reaching the division below.
    if (animationTime_ >= duration_) {
      animating_ = false;
      for (int k = 0; k < 3; ++k) position_[k] = end_[k];
      shownSize_ = end_[1];
    } else if (animationTime_ >= duration_ / 2) {
      // The old target has faded through its batch: the new one grows in.
      for (int k = 0; k < 3; ++k) position_[k] = end_[k];
      // f runs from 0 to 2 over the second half. With a duration of 2 s, 1.5 s gives f = 1 and
      // Ease 0.5: half the radius is drawn, while hitTest already uses all of it.
      const float f = (animationTime_ - duration_ / 2) * 4 / duration_;
      shownSize_ = Ease(f) * end_[1];
    }
  }
  DecalBatches::clear(batches_[0]);
  DecalBatches::addQuad(batches_[0], effectTime_, position_[0], position_[2], -90, shownSize_, 1.0f);
}

// The ball's height is ignored. Each call inside the radius adds a flash and a sound, so call it
// once per landing.
int TargetFlash::hitTest(const Vec3& ball) {
  if (!enabled_) return 0;
  const float dx = ball.x * 100 - position_[0], dz = ball.z * 100 - position_[2];
  const float d = std::sqrt(dx * dx + dz * dz), size = position_[1];
  if (d > size) return 0;
  // With a radius of 90, a ball 20 cm out gives 3, 50 gives 2 and 80 gives 1. A distance exactly
  // on a bound counts for the inner ring.
  const int ring = d <= size / 3 ? 3 : d <= 2 * size / 3 ? 2 : 1;
  DecalBatches::addQuad(batches_[ring], effectTime_, position_[0], position_[2], -90, size, 1.0f);
  if (audio_ != nullptr) {
    const float at[3] = {position_[0], 0, position_[2]};
    audio_->playSoundAtScaled(156, at, 0.9f);
  }
  return ring;
}

void TargetFlash::render() {
  if (!enabled_) return;
  SetZBias(15);
  for (std::int32_t b : batches_) DecalBatches::render(b, effectTime_);
  SetZBias(0);
}
