#include "game/scene/shadow/projected_shadows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "game/scene/player/player_model.h"
#include "handles/engine_handles.h"

namespace {

// The side a caster's texture needs for its shadow on the main camera's
// screen: at least one texel a pixel along each edge of its quad, a power of
// two between the least side and the cell's. Without a camera, or with a
// corner behind it, the whole cell.
int TextureSide(const Camera* camera, const shadow::Footprint& footprint, int cell) {
  if (camera == nullptr || camera->frameBuffer == nullptr) return cell;
  const Frame* frame = GetCameraFrame(const_cast<Camera*>(camera));
  if (frame == nullptr) return cell;
  const Matrix& m = *GetFrameWorldMatrix(const_cast<Frame*>(frame));
  const bool parallel = camera->projection == kCameraParallel;
  const float halfW = 0.5f * float(GetRasterWidth(camera->frameBuffer)) * camera->recipViewWindow.x;
  const float halfH = 0.5f * float(GetRasterHeight(camera->frameBuffer)) * camera->recipViewWindow.y;
  float sx[4], sy[4];
  for (int i = 0; i < 4; ++i) {
    const Vec3 d = footprint.corners[i] - m.pos;
    const float z = DotVec3(d, m.at);
    if (!parallel && !(z > camera->nearPlane)) return cell;
    const float scale = parallel ? 1.0f : 1.0f / z;
    sx[i] = DotVec3(d, m.right) * scale * halfW;
    sy[i] = DotVec3(d, m.up) * scale * halfH;
  }
  // u runs from corner 0 to 1 and 2 to 3, v from 0 to 2 and 1 to 3
  const int edges[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
  float longest = 0.0f;
  for (const auto& e : edges) longest = std::max(longest, std::hypot(sx[e[1]] - sx[e[0]], sy[e[1]] - sy[e[0]]));
  if (!(longest < float(cell))) return cell;
  const auto need = static_cast<unsigned>(std::ceil(longest));
  return std::clamp(int(std::bit_ceil(std::max(need, 1u))), std::min(TextureShadows::kMinTextureSize, cell), cell);
}

}  // namespace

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
  atlas_ = CreateRaster(width * kAtlasColumns, height * kAtlasRows, 0, kRasterTypeCameraTexture);
  // the device may give a smaller texture than asked
  const int columns = atlas_ != nullptr ? GetRasterWidth(atlas_) / width : 0;
  const int rows = atlas_ != nullptr ? GetRasterHeight(atlas_) / height : 0;
  atlasCells_ = std::min(columns * rows, capacity_);
  halves_ = atlasCells_ == columns * rows && rows % 2 == 0;
  band_ = CreateRaster(0, 0, 0, kRasterTypeCameraTexture | kRasterDontAllocate);
  if (quads_ == nullptr || atlas_ == nullptr || band_ == nullptr ||
      camera_.fitDepth(GetRasterWidth(atlas_), GetRasterHeight(atlas_)) != 0) {
    shadow::FreeQuads(quads_);
    quads_ = nullptr;
    if (atlas_ != nullptr) DestroyRaster(atlas_);
    atlas_ = nullptr;
    if (band_ != nullptr) DestroyRaster(band_);
    band_ = nullptr;
    camera_.release();
    return -1;
  }
  // Black all over, so that a cell's picture smaller than the cell has
  // black beside it for the filter to reach.
  camera_.setTarget(atlas_);
  camera_.clearSilhouette();
  camera_.setTarget(nullptr);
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
  if (band_ != nullptr) DestroyRaster(band_);
  band_ = nullptr;
  if (atlas_ != nullptr) DestroyRaster(atlas_);
  atlas_ = nullptr;
  atlasCells_ = 0;
  camera_.release();
}

int TextureShadows::takeSlot(int source) {
  if (!camera_.isCreated()) return -1;
  for (int i = 0; i < capacity_; ++i) {
    if (slots_[i].used) continue;
    Slot slot;
    slot.used = true;
    slot.source = source;
    if (i < atlasCells_) {
      const int columns = GetRasterWidth(atlas_) / camera_.width();
      // the even slots in the upper half, the odd ones in the lower, so that
      // the casters of one alternate frame lie in one band
      const int cell = halves_ ? (i & 1) * (atlasCells_ / 2) + i / 2 : i;
      slot.raster = atlas_;
      slot.x = cell % columns * camera_.width();
      slot.y = cell / columns * camera_.height();
    } else {
      slot.raster = camera_.createRaster();
    }
    slot.window = CreateRaster(0, 0, 0, kRasterTypeCameraTexture | kRasterDontAllocate);
    if (slot.raster == nullptr || slot.window == nullptr || !place(slot, std::max(camera_.width(), camera_.height()))) {
      if (slot.window != nullptr) DestroyRaster(slot.window);
      if (slot.raster != atlas_) camera_.destroyRaster(slot.raster);
      return -1;
    }
    slots_[i] = slot;
    ++casterCount_;
    return i;
  }
  return -1;
}

bool TextureShadows::place(Slot& slot, int side) const {
  const RasterRect rect{slot.x, slot.y, std::min(side, camera_.width()), std::min(side, camera_.height())};
  return MakeSubRaster(slot.window, slot.raster, &rect) != nullptr;
}

void TextureShadows::freeSlots() {
  for (int i = 0; i < capacity_; ++i) {
    if (slots_[i].window != nullptr) DestroyRaster(slots_[i].window);
    if (slots_[i].raster != atlas_) camera_.destroyRaster(slots_[i].raster);
    slots_[i] = Slot{};
  }
  casterCount_ = 0;
  quadCount_ = 0;
}

int TextureShadows::renderCasters(const Camera* mainCamera, bool force, bool alternate) {
  quadCount_ = 0;
  texturesRendered_ = 0;
  if (!camera_.isCreated() || quads_ == nullptr) return 0;
  // What each caster lays and whether it is drawn afresh, found first, so
  // that the clears are known before anything is drawn.
  struct Cast {
    BoundingSphere sphere{};
    shadow::Footprint footprint{};
    bool shown = false;
  };
  std::array<Cast, PropShadows::kMaxCasters> casts{};
  const int count = std::min(capacity_, int(casts.size()));
  const bool every = force || !alternate;
  auto rerender = [&](int i) { return every || (i & 1) == (frame_ & 1); };
  for (int i = 0; i < count; ++i) {
    const Slot& slot = slots_[i];
    Cast& c = casts[std::size_t(i)];
    if (!slot.used || !passesFilter(i)) continue;
    if (!caster(i, &c.sphere) || !(c.sphere.radius > 0)) continue;
    if (mainCamera != nullptr && TestSphereInFrustum(mainCamera, &c.sphere) == kSphereOutside) continue;
    shadow::AimCamera(camera_, sources_[slot.source], c.sphere);
    const float w = c.sphere.radius * 1.01f;
    const float s = float(intensities_[slot.source]) * strength(i);
    c.shown = shadow::GroundFootprint(*GetFrameModelMatrix(camera_.frame()), w, w, s, &c.footprint) == 0;
  }

  // The driver clears a whole target for next to nothing, a part of one
  // only by drawing a quad over it: the atlas's cells drawn this frame are
  // cleared at once where that loses no picture still shown, the whole
  // atlas when every caster is drawn afresh, else the band of this
  // frame's turn when each picture kept there is drawn again.
  bool drawnInAtlas = false;
  for (int i = 0; i < atlasCells_; ++i) drawnInAtlas |= casts[std::size_t(i)].shown && rerender(i);
  bool atlasCleared = false;
  int rowFrom = 0, rowTo = atlas_ != nullptr ? GetRasterHeight(atlas_) : 0;
  if (!drawnInAtlas) {
  } else if (every) {
    atlasCleared = true;
    camera_.setTarget(atlas_);
  } else if (halves_) {
    atlasCleared = true;
    for (int i = frame_ & 1; i < atlasCells_; i += 2)
      atlasCleared &= !slots_[i].rendered || casts[std::size_t(i)].shown;
    rowFrom = (frame_ & 1) * rowTo / 2;
    rowTo = rowFrom + rowTo / 2;
    const RasterRect rect{0, rowFrom, GetRasterWidth(atlas_), rowTo - rowFrom};
    atlasCleared = atlasCleared && MakeSubRaster(band_, atlas_, &rect) != nullptr;
    if (atlasCleared) camera_.setTarget(band_);
  }
  if (atlasCleared) {
    camera_.clearSilhouette();
    camera_.setTarget(nullptr);
    for (int i = 0; i < atlasCells_; ++i)
      if (slots_[i].y >= rowFrom && slots_[i].y < rowTo) slots_[i].rendered = false;
  }

  for (int i = 0; i < count; ++i) {
    Slot& slot = slots_[i];
    const Cast& c = casts[std::size_t(i)];
    if (!c.shown) continue;
    const shadow::Footprint& footprint = c.footprint;
    if (rerender(i)) {
      shadow::AimCamera(camera_, sources_[slot.source], c.sphere);
      const int cell = std::max(camera_.width(), camera_.height());
      const int side = TextureSide(mainCamera, footprint, cell);
      const bool cleared = atlasCleared && slot.raster == atlas_;
      // A smaller picture than the last leaves black around it.
      if (!cleared && side < slot.size && place(slot, cell)) {
        camera_.setTarget(slot.window);
        camera_.clearSilhouette();
      }
      camera_.setTarget(place(slot, side) ? slot.window : nullptr);
      if (camera_.beginSilhouette(!cleared) == 0) {
        camera_.setTarget(nullptr);
        continue;
      }
      drawCaster(i);
      camera_.endSilhouette();
      slot.size = side;
      slot.rendered = true;
      ++texturesRendered_;
    }
    // A texture never rendered holds no caster yet.
    if (!slot.rendered) continue;
    Imm3DVertex* quad = quads_ + std::size_t(quadCount_) * shadow::kQuadVertices;
    shadow::BuildQuad(footprint, quad);
    // the quad's texture coordinates frame the picture in its cell
    const float us = float(std::min(slot.size, camera_.width())) / float(GetRasterWidth(slot.raster));
    const float vs = float(std::min(slot.size, camera_.height())) / float(GetRasterHeight(slot.raster));
    const float u0 = float(slot.x) / float(GetRasterWidth(slot.raster));
    const float v0 = float(slot.y) / float(GetRasterHeight(slot.raster));
    for (int k = 0; k < shadow::kQuadVertices; ++k) {
      quad[k].u = u0 + quad[k].u * us;
      quad[k].v = v0 + quad[k].v * vs;
    }
    quadRasters_[quadCount_] = slot.raster;
    quadSlots_[quadCount_] = i;
    ++quadCount_;
  }
  ++frame_;
  return quadCount_;
}

void TextureShadows::render() const {
  // One list, so that the quads' common states are set once; the quads in
  // a row on one raster (the atlas) go in one draw.
  std::array<shadow::QuadDraw, PropShadows::kMaxCasters> quads{};
  int n = 0;
  for (int i = 0; i < quadCount_ && i < int(quads.size()); ++i) {
    if (n > 0 && quads[std::size_t(n - 1)].raster == quadRasters_[i]) {
      ++quads[std::size_t(n - 1)].quads;
      continue;
    }
    quads[std::size_t(n++)] = shadow::QuadDraw{quadRasters_[i], quads_ + std::size_t(i) * shadow::kQuadVertices, 1};
  }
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
  // The shadow body is closed; the racket's strings are not. The match hides
  // the rackets from the world's pass and draws them itself, so the racket
  // is drawn here whatever its render flags say.
  camera_.drawSilhouette(model->shadowBody()->group(), true);
  if (const ModelHolder* racket = model->currentRacketHolder(); racket != nullptr && racket->model.isValid())
    camera_.drawSilhouette(racket->model.group(), false, true);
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

void PropShadows::drawCaster(int slot) { camera_.drawSilhouette(models_[slot]->group()); }
