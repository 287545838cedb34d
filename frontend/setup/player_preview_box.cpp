/*
 * Shows a player model that plays through a fixed cycle of strokes. The setters fetch a model from
 * the shared loader and flag a restart when the looks differ from those shown; startIfNeeded
 * consumes that flag. Drawing takes two steps: draw claims a viewport by writing the box's
 * selectors to the shared registrations, and drawModelTree later renders only if the claim still
 * stands. drawModel then advances the clock, places and fades the model, and draws it with its
 * racket.
 */
#include "frontend/setup/player_preview_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frame/render_state.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "frontend/setup/front_end_links.h"
#include "frontend/shared_records.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/player/accessory_model.h"
#include "game/scene/player/player_loader.h"
#include "game/scene/player/player_model.h"
#include "game/scene/player_appearance.h"
#include "ui/easing.h"

const std::array<const char*, kPreviewCycleLength> kPreviewCycle = {
    "idle",    "hardbhh",  "softbhh", "hardfhm", "softbhl",  "idle01",  "breachh", "softfhh",
    "freachl", "reversef", "frontrl", "idlea",   "hardbhm",  "softbhm", "hardfhl", "freachm",
    "idleb",   "breachm",  "softfhm", "frontrh", "reverseb", "idle03",  "smash2",  "hardbhl",
    "softbhh", "freachh",  "idle02",  "hardfhh", "breachl",  "freachh", "softfhl"};

// Looks the stem up by name in the animation table and returns the first match. An index outside
// the cycle and a stem the table lacks both give -1.
int PreviewAnimationId(int i) {
  if (i < 0 || i >= kPreviewCycleLength) return -1;
  for (int id = 0; id < kAnimationCount; ++id)
    if (std::strcmp(kAnimationStems[id], kPreviewCycle[std::size_t(i)]) == 0) return id;
  return -1;
}

namespace {

// Every material's alpha byte to the widget's alpha, with the colour modulating.
void FadeModel(PlayerModel& model, float alpha) {
  AtomicGroup* group = model.body();
  if (group == nullptr) return;
  // The clamp keeps the product within a byte, and the cast cuts off the fraction: an alpha of 0.5
  // becomes 127.
  auto a = static_cast<std::uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
  ForEachAtomic(
      group,
      [](Atomic* atomic, void* data) -> Atomic* {
        Geometry* g = atomic->geometry;
        if (g == nullptr) return atomic;
        g->flags |= 0x40;
        for (std::int32_t m = 0; m < g->materials.count; ++m)
          if (Material* mat = g->materials.materials[m]) mat->color.alpha = *static_cast<std::uint8_t*>(data);
        return atomic;
      },
      &a);
}

}  // namespace

void PlayerModelView::startIfNeeded() {
  if (model_ == nullptr) return;
  // A model already playing is left alone unless a restart is pending, which lets the setters call
  // this on every frame without disturbing the stroke.
  if (model_->isPlaying() && restart_ == 0) return;
  model_->playAnimation(PreviewAnimationId(animIndex_), 0.0f, 1.0f, false, false);
  model_->resetClock();
  clock_ = 0.0f;
  // Consumed: a restart still pending would start the stroke again every
  // frame, and the preview would never move.
  restart_ = 0;
}

int PlayerModelView::drawModel() {
  if (model_ == nullptr) return 0;
  // the stroke cycle
  model_->advanceClock(ui::uiFrameTime);
  clock_ += ui::uiFrameTime;
  const float length = model_->animationLength(-1);
  if (clock_ > length) {
    model_->resetClock();
    animIndex_ = animIndex_ >= kPreviewCycleLength - 1 ? 0 : animIndex_ + 1;
    // The time beyond the end is carried into the next stroke so the cycle keeps its pace: a clock
    // of 2.1 on a length of 2.0 starts the next one at 0.1.
    clock_ -= length;
    model_->advanceClock(clock_);
    model_->blendToAnimation(PreviewAnimationId(animIndex_), 0.0f, kBlendValue, 1.0f, false, false);
  }
  // placed at the rect, feet on its top edge
  const float x = absoluteRect_.x;
  model_->place(x, 0.0f, placement_[1], absoluteRect_.y);
  model_->update();
  SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(1));
  FadeModel(*model_, effectiveAlpha_);
  // kept in view: the ground position within reach of the anchor
  const Vec3 p = model_->position();
  Vec3 shift{0.0f, 0.0f, 0.0f};
  if (p.x > x + kKeepInView) shift.x = x + kKeepInView - p.x;
  if (p.x < x - kKeepInView) shift.x = x - kKeepInView - p.x;
  if (p.z > kKeepInView) shift.z = kKeepInView - p.z;
  if (p.z < -kKeepInView) shift.z = -kKeepInView - p.z;
  if (shift.x != 0.0f || shift.z != 0.0f) model_->shiftBy(shift);
  model_->render(true);
  // A racket set on the view wins over the model's current one, and either is drawn only while the
  // model reports having a racket.
  ModelHolder* racket = racket_ != nullptr ? racket_ : model_->currentRacketHolder();
  if (racket != nullptr && model_->hasRacket()) racket->model.render(true, false);
  return 0;
}

int PlayerModelView::draw() { return drawModel(); }

PlayerLoader* PlayerPreviewBox::loader() const { return sharedPlayerLoader; }

const PlayerPreviewBox::Registration* PlayerPreviewBox::forSelectorA(std::int32_t a) {
  for (const Registration& r : kRegistrations)
    if (a >= 1 && r.selectorA == a) return &r;
  return nullptr;
}

const PlayerPreviewBox::Registration* PlayerPreviewBox::forSelectorB(std::int32_t b) {
  for (const Registration& r : kRegistrations)
    if (b >= 1 && r.selectorB == b) return &r;
  return nullptr;
}

const PlayerPreviewBox::Registration* PlayerPreviewBox::registration() const {
  for (const Registration& r : kRegistrations)
    if (std::int32_t(absoluteRect_.x) == r.rectX) return &r;
  return nullptr;
}

void PlayerPreviewBox::setOutfitLooks(std::int32_t character, std::int32_t outfit) {
  if (character >= 20) return;
  if (character != character_ || outfit != outfit_) restart_ = 1;
  character_ = character;
  outfit_ = outfit;
  // A null appearance marks the looks as chosen by outfit; drawModelTree reads this to decide
  // which setter to repeat.
  appearance_ = nullptr;
  if (PlayerLoader* l = loader(); l != nullptr && character >= 0) {
    model_ = l->modelForOutfit(character, outfit, previewSlot_);
    racket_ = l->racket(character);
  }
  startIfNeeded();
}

void PlayerPreviewBox::setAppearanceLooks(std::int32_t character, const PlayerAppearance* appearance) {
  // setLooks runs with no racket and clears the old one; the character's own racket is then filled
  // in from the loader.
  setLooks(character, appearance, nullptr);
  if (PlayerLoader* l = loader(); l != nullptr && character >= 0 && character < 20) racket_ = l->racket(character);
}

void PlayerPreviewBox::setLooks(std::int32_t character, const PlayerAppearance* appearance, ModelHolder* racket) {
  if (character >= 20 || character < 0 || appearance == nullptr) return;
  PlayerLoader* l = loader();
  PlayerModel* m = l != nullptr ? l->modelForAppearance(appearance, character, previewSlot_) : nullptr;
  // Tested before any member is written, so when no model is available the box keeps its former
  // looks complete.
  if (m == nullptr) return;
  // The owner may keep one record and change it: the looks are compared.
  if (character != character_ || !(*appearance == shownLook_)) restart_ = 1;
  character_ = character;
  // The pointer is kept and read again by drawModelTree, so the caller's record must stay alive
  // while the box shows it; shownLook_ is a copy for comparison only.
  appearance_ = appearance;
  shownLook_ = *appearance;
  model_ = m;
  racket_ = racket;
  startIfNeeded();
}

void PlayerPreviewBox::show() {
  // Only a change from hidden to visible restarts the stroke. The join panel calls show on every
  // draw, and a restart each time would freeze the preview.
  if (!visible_) restart_ = 1;
  PlayerModelView::show();
}

int PlayerPreviewBox::draw() {
  // the main pass: claim the viewport
  if (const Registration* r = registration()) {
    // Boxes sharing a selector overwrite each other here, so the last one drawn holds the claim.
    if (r->selectorA >= 0) previewRegistrationA = r->selectorA;
    if (r->selectorB >= 0) previewRegistrationB = r->selectorB;
  }
  return 0;
}

int PlayerPreviewBox::drawModelTree() {
  if (!visible_) return 0;
  layout();
  if (const Registration* r = registration()) {
    const bool mine = (r->selectorA >= 0 && previewRegistrationA == r->selectorA) ||
                      (r->selectorB >= 0 && previewRegistrationB == r->selectorB);
    // A box with a registration draws only while one of its selectors is the current claim; a box
    // without one skips this test and draws regardless.
    if (!mine) return 0;
  }
  // The looks are requested again before each render, so a change made inside the caller's record
  // is picked up here; unchanged looks cause no restart.
  if (character_ >= 0) {
    if (appearance_ == nullptr) {
      setOutfitLooks(character_, outfit_);
    } else {
      setAppearanceLooks(character_, appearance_);
    }
  }
  return drawModel();
}
