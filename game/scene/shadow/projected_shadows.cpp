#include "game/scene/shadow/projected_shadows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "game/scene/player/player_model.h"
#include "handles/engine_handles.h"

// ---- TextureShadows ---------------------------------------------------------------------------

int TextureShadows::setSource(int i, const Matrix& light, std::int32_t intensity) {
  if (i < 0 || i >= shadow::kMaxSources) return -1;
  sources_[i] = light;
  intensities_[i] = static_cast<std::uint8_t>(intensity & 0xFF);
  return 0;
}

int TextureShadows::casterSource(int slot) const {
  return slot >= 0 && slot < capacity_ && slots_[slot].used ? slots_[slot].source : -1;
}

const Imm3DVertex* TextureShadows::quad(int i) const {
  return quads_ != nullptr && i >= 0 && i < quadCount_ ? quads_ + std::size_t(i) * shadow::kQuadVertices : nullptr;
}

int TextureShadows::createCamera(int width, int height) {
  if (camera_.isCreated()) return -1;
  if (camera_.create(width, height, false, true) != 0) return -1;
  quads_ = shadow::AllocateQuads(capacity_);
  if (quads_ == nullptr) {
    camera_.release();
    return -1;
  }
  for (int i = 0; i < capacity_; ++i) slots_[i] = Slot{};
  casterCount_ = quadCount_ = texturesRendered_ = 0;
  for (int i = 0; i < shadow::kMaxSources; ++i) {
    SetMatrixIdentity(&sources_[i]);
    intensities_[i] = 255;
  }
  frame_ = 0;
  return 0;
}

void TextureShadows::destroyCamera() {
  freeSlots();
  shadow::FreeQuads(quads_);
  quads_ = nullptr;
  quadCount_ = 0;
  camera_.release();
}

int TextureShadows::takeSlot(int source) {
  if (!camera_.isCreated()) return -1;
  for (int i = 0; i < capacity_; ++i) {
    if (slots_[i].used) continue;
    Raster* raster = camera_.createRaster();
    if (raster == nullptr) return -1;
    slots_[i] = Slot{true, false, raster, source};
    ++casterCount_;
    return i;
  }
  return -1;
}

void TextureShadows::freeSlots() {
  for (int i = 0; i < capacity_; ++i) {
    camera_.destroyRaster(slots_[i].raster);
    slots_[i] = Slot{};
  }
  casterCount_ = 0;
  quadCount_ = 0;
}

int TextureShadows::renderCasters(const Camera* mainCamera, bool force, bool alternate) {
  quadCount_ = 0;
  texturesRendered_ = 0;
  if (!camera_.isCreated() || quads_ == nullptr) return 0;
  for (int i = 0; i < capacity_; ++i) {
    Slot& slot = slots_[i];
    if (!slot.used) continue;
    const bool rerender = force || !alternate || (i & 1) == (frame_ & 1);
    if (!passesFilter(i)) continue;
    BoundingSphere sphere{};
    if (!caster(i, &sphere) || !(sphere.radius > 0)) continue;
    if (mainCamera != nullptr && TestSphereInFrustum(mainCamera, &sphere) == kSphereOutside) continue;

    shadow::AimCamera(camera_, sources_[slot.source], sphere);
    shadow::Footprint footprint;
    const float w = sphere.radius * 1.01f;
    const float s = float(intensities_[slot.source]) * strength(i);
    if (shadow::GroundFootprint(*GetFrameModelMatrix(camera_.frame()), w, w, s, &footprint) != 0) continue;

    if (rerender) {
      camera_.setTarget(slot.raster);
      if (camera_.clear() == 0) {
        camera_.setTarget(nullptr);
        continue;
      }
      drawCaster(i);
      camera_.render(blurPasses_);
      slot.rendered = true;
      ++texturesRendered_;
    }
    // A texture never rendered holds no caster yet.
    if (!slot.rendered) continue;
    shadow::BuildQuad(footprint, quads_ + std::size_t(quadCount_) * shadow::kQuadVertices);
    quadRasters_[quadCount_] = slot.raster;
    quadSlots_[quadCount_] = i;
    ++quadCount_;
  }
  ++frame_;
  return quadCount_;
}

void TextureShadows::render() const {
  // One list, so that the quads' common states are set once.
  std::array<shadow::QuadDraw, PropShadows::kMaxCasters> quads{};
  const int n = std::min(quadCount_, int(quads.size()));
  for (int i = 0; i < n; ++i)
    quads[std::size_t(i)] = shadow::QuadDraw{quadRasters_[i], quads_ + std::size_t(i) * shadow::kQuadVertices};
  shadow::DrawQuads(quads.data(), n, nullptr);
}

// ---- ProjectedShadows -------------------------------------------------------------------------

int ProjectedShadows::create(int width, int height) {
  if (createCamera(width, height) != 0) return -1;
  std::fill(std::begin(models_), std::end(models_), nullptr);
  std::fill(std::begin(values_), std::end(values_), 0);
  return 0;
}

void ProjectedShadows::destroy() {
  clearCasters();
  destroyCamera();
}

int ProjectedShadows::addCaster(PlayerModel* model, std::int32_t value, int source) {
  if (source < 0 || source >= shadow::kMaxSources || model == nullptr || !model->shadowBody()->isValid()) return -1;
  const int slot = takeSlot(source);
  if (slot < 0) return -1;
  models_[slot] = model;
  values_[slot] = value;
  return 0;
}

void ProjectedShadows::clearCasters() {
  freeSlots();
  std::fill(std::begin(models_), std::end(models_), nullptr);
}

void ProjectedShadows::setAlternateFrames(bool on) {
  alternate_ = on;
  frame_ = 0;
}

void ProjectedShadows::setFilter(std::int32_t mask, std::int32_t match) {
  mask_ = mask;
  match_ = match;
}

int ProjectedShadows::renderTexture(const Camera* mainCamera, bool force) {
  return renderCasters(mainCamera, force, alternate_);
}

bool ProjectedShadows::caster(int slot, BoundingSphere* sphere) const {
  const PlayerModel* model = models_[slot];
  const AtomicGroupHandle* body = model != nullptr ? model->shadowBody() : nullptr;
  if (body == nullptr || !body->isValid()) return false;
  Frame* frame = static_cast<Frame*>(body->group()->header.frame);
  if (frame == nullptr) return false;
  sphere->centre = GetFrameWorldMatrix(frame)->pos;
  sphere->radius = model->sphereRadius();
  return true;
}

bool ProjectedShadows::passesFilter(int slot) const { return (values_[slot] & mask_) == match_; }

float ProjectedShadows::strength(int) const { return 1.0f; }

void ProjectedShadows::drawCaster(int slot) {
  PlayerModel* model = models_[slot];
  camera_.drawCaster(model->shadowBody()->group());
  if (const ModelHolder* racket = model->currentRacketHolder(); racket != nullptr && racket->model.isValid())
    camera_.drawCaster(racket->model.group());
}

// ---- PropShadows ------------------------------------------------------------------------------

int PropShadows::create(int width, int height) {
  if (createCamera(width, height) != 0) return -1;
  std::fill(std::begin(models_), std::end(models_), nullptr);
  std::fill(std::begin(fades_), std::end(fades_), 1.0f);
  copiedSources_ = 0;
  return 0;
}

void PropShadows::destroy() {
  clearCasters();
  destroyCamera();
}

int PropShadows::addCaster(const AtomicGroupHandle* model, int source) {
  if (source < 0 || source >= shadow::kMaxSources || model == nullptr || !model->isValid()) return -1;
  const int slot = takeSlot(source);
  if (slot < 0) return -1;
  models_[slot] = model;
  fades_[slot] = 1.0f;
  return 0;
}

void PropShadows::clearCasters() {
  freeSlots();
  std::fill(std::begin(models_), std::end(models_), nullptr);
}

void PropShadows::setCasterValue(const AtomicGroupHandle* model, float fade) {
  for (int i = 0; i < kMaxCasters; ++i)
    if (slots_[i].used && models_[i] == model) fades_[i] = fade;
}

int PropShadows::renderTexture(const Camera* mainCamera) { return renderCasters(mainCamera, true, false); }

bool PropShadows::caster(int slot, BoundingSphere* sphere) const {
  const AtomicGroupHandle* model = models_[slot];
  return model != nullptr && model->isValid() && shadow::GroupSphere(model->group(), sphere);
}

float PropShadows::strength(int slot) const { return std::clamp(fades_[slot], 0.0f, 1.0f); }

void PropShadows::drawCaster(int slot) { camera_.drawCaster(models_[slot]->group()); }
