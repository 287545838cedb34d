#include "game/scene/shadow/stadium_shadow_projectors.h"

#include <algorithm>
#include <iterator>

#include "engine/core/pipeline/imm_vertex.h"

int StadiumShadowProjector::setSource(int n, float x, float y, float z) {
  if (n < 0 || n >= shadow::kMaxSources) return -1;
  if (!shadow::SourceOrientation(&sources_[n], x, y, z)) return -1;
  intensities_[n] = 255;
  sourceSet_[n] = 1;
  return 0;
}

void StadiumShadowProjector::setIntensity(std::int32_t v) {
  const std::int32_t clamped = std::clamp<std::int32_t>(v, 0, 255);
  std::fill(std::begin(intensities_), std::end(intensities_), clamped);
}

int StadiumShadowProjector::activeSourceCount() const {
  return int(std::count_if(std::begin(sourceSet_), std::end(sourceSet_), [](std::int32_t s) { return s != 0; }));
}

int StadiumShadowProjector::renderedCount() const {
  return int(std::count_if(rendered_, rendered_ + quadCount_, [](std::uint8_t r) { return r != 0; }));
}

const Imm3DVertex* StadiumShadowProjector::quad(int i) const {
  return quads_ != nullptr && i >= 0 && i < quadCount_ ? quads_ + std::size_t(i) * shadow::kQuadVertices : nullptr;
}

int StadiumShadowProjector::createCamera(int width, int height, int blurPasses) {
  if (camera_.create(width, height, true, blurPasses > 0) != 0) return -1;
  blurPasses_ = blurPasses;
  return 0;
}

int StadiumShadowProjector::createRasters(int quadCount) {
  destroyRasters();
  for (int i = 0; i < quadCount; ++i) {
    rasters_[i] = camera_.createRaster();
    rendered_[i] = 0;
    if (rasters_[i] == nullptr) {
      quadCount_ = i;
      destroyRasters();
      return -1;
    }
  }
  quadCount_ = quadCount;
  return 0;
}

void StadiumShadowProjector::destroyRasters() {
  for (int i = 0; i < maxQuads_; ++i) {
    camera_.destroyRaster(rasters_[i]);
    rasters_[i] = nullptr;
    rendered_[i] = 0;
  }
  quadCount_ = 0;
}

int StadiumShadowProjector::renderCaster(AtomicGroup* group, const BoundingSphere& sphere, int first) {
  int q = first;
  for (int s = 0; s < shadow::kMaxSources && q < quadCount_; ++s) {
    if (sourceSet_[s] == 0) continue;
    rendered_[q] = 0;
    if (group != nullptr && sphere.radius > 0) {
      shadow::AimCamera(camera_, sources_[s], sphere);
      camera_.setTarget(rasters_[q]);
      if (camera_.clear() != 0) {
        camera_.drawCaster(group);
        rendered_[q] = camera_.render(blurPasses_) != 0 ? 1 : 0;
      } else {
        camera_.setTarget(nullptr);
      }
      shadow::Footprint footprint;
      const float w = sphere.radius * 1.01f;
      shadow::GroundFootprint(*GetFrameModelMatrix(camera_.frame()), w, w, float(intensities_[s]), &footprint);
      shadow::BuildQuad(footprint, quads_ + std::size_t(q) * shadow::kQuadVertices);
    }
    ++q;
  }
  return q;
}

void StadiumShadowProjector::drawQuads(const Matrix* matrix) const {
  if (quads_ == nullptr) return;
  for (int i = 0; i < quadCount_; ++i) {
    if (rendered_[i] == 0) continue;
    const shadow::QuadDraw quad{rasters_[i], quads_ + std::size_t(i) * shadow::kQuadVertices};
    shadow::DrawQuads(&quad, 1, matrix);
  }
}

void StadiumShadowProjector::clearSources() { std::fill(std::begin(sourceSet_), std::end(sourceSet_), 0); }

// ---- ObjectShadowProjector ------------------------------------------------------------------

int ObjectShadowProjector::create(int width, int height, int blurPasses) {
  if (prepared_ != 0 || camera_.isCreated()) return -1;
  if (createCamera(width, height, blurPasses) != 0) return -1;
  quads_ = shadow::AllocateQuads(kMaxQuads);
  if (quads_ == nullptr) {
    camera_.release();
    return -1;
  }
  return 0;
}

void ObjectShadowProjector::destroy() {
  releaseBuffers();
  shadow::FreeQuads(quads_);
  quads_ = nullptr;
  camera_.release();
}

int ObjectShadowProjector::addCaster(AtomicGroup* group) {
  if (group == nullptr || casterCount_ >= kMaxCasters) return -1;
  casters_[casterCount_++] = group;
  return 0;
}

int ObjectShadowProjector::prepare() {
  const int sources = activeSourceCount();
  const int quads = casterCount_ * sources;
  if (!camera_.isCreated() || quads_ == nullptr || sources == 0 || quads >= kMaxQuads) return -1;
  if (createRasters(quads) != 0) {
    prepared_ = 0;
    return -1;
  }
  prepared_ = 1;
  return 0;
}

int ObjectShadowProjector::renderTextures() {
  if (prepared_ == 0) return -1;
  int q = 0;
  for (int c = 0; c < casterCount_; ++c) {
    BoundingSphere sphere{};
    if (!shadow::GroupSphere(casters_[c], &sphere)) sphere.radius = 0;
    q = renderCaster(casters_[c], sphere, q);
  }
  return 0;
}

void ObjectShadowProjector::draw() const {
  if (prepared_ == 0) return;
  Matrix identity;
  SetMatrixIdentity(&identity);
  drawQuads(&identity);
}

void ObjectShadowProjector::releaseBuffers() {
  // Sources and casters go even when preparing failed or never ran: the
  // casters are the venue's models, gone once it is unloaded, and the next
  // venue's script sets its own sources.
  destroyRasters();
  clearSources();
  prepared_ = 0;
  std::fill(std::begin(casters_), std::end(casters_), nullptr);
  casterCount_ = 0;
}

// ---- WorldShadowProjector -------------------------------------------------------------------

int WorldShadowProjector::create(int width, int height, int blurPasses) {
  if (camera_.isCreated()) return -1;
  return createCamera(width, height, blurPasses);
}

void WorldShadowProjector::destroy() {
  releaseBuffers();
  camera_.release();
}

int WorldShadowProjector::prepare() {
  if (!camera_.isCreated()) return -1;
  // Prepared again (the venue's shadows rendered a second time): the same
  // sources, fresh rasters.
  destroyRasters();
  shadow::FreeQuads(quads_);
  prepared_ = 0;
  quads_ = shadow::AllocateQuads(kMaxQuads);
  if (quads_ == nullptr) return -1;
  if (createRasters(activeSourceCount()) != 0) {
    shadow::FreeQuads(quads_);
    quads_ = nullptr;
    return -1;
  }
  prepared_ = 1;
  return 0;
}

int WorldShadowProjector::renderTextures(AtomicGroup* caster) {
  if (prepared_ == 0) return -1;
  if (caster == nullptr) return 0;
  const BoundingSphere sphere{{0, 0, 0}, kCasterRadius};
  renderCaster(caster, sphere, 0);
  return 0;
}

void WorldShadowProjector::draw() const {
  if (prepared_ != 0) drawQuads(nullptr);
}

void WorldShadowProjector::releaseBuffers() {
  destroyRasters();
  clearSources();
  prepared_ = 0;
  shadow::FreeQuads(quads_);
  quads_ = nullptr;
}
