#include "game/scene/shadow/blob_shadows.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "data_path_source.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/world/atomic.h"
#include "game/scene/shadow/shadow_quads.h"
#include "game/scene/stadium/render_helpers.h"

namespace {

void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

constexpr std::uint32_t kQuadTransformFlags = 25;
constexpr float kU[6] = {0, 1, 0, 0, 1, 1}, kV[6] = {0, 0, 1, 1, 0, 1};

Vec3 Normalised(const Vec3& v) {
  const float length = std::sqrt(DotVec3(v, v));
  return length > 0 ? v * (1.0f / length) : Vec3{0, 0, 0};
}

}  // namespace

int BlobShadows::load(DataPathSource& source) {
  unload();
  std::string folder;
  if (source.dataPath(folder, "effects\\textures\\") != 0) return -1;
  if (circle_.readFromPath(folder.c_str(), "circle", nullptr) != 0 ||
      square_.readFromPath(folder.c_str(), "square", nullptr) != 0) {
    unload();
    return -1;
  }
  quads_ = shadow::AllocateQuads(kMaxQuads);
  if (quads_ == nullptr) {
    unload();
    return -1;
  }
  clearCasters();
  ground_ = 0;
  resetSources();
  return 0;
}

void BlobShadows::unload() {
  circle_.release();
  square_.release();
  shadow::FreeQuads(quads_);
  quads_ = nullptr;
  regionA_ = regionB_ = 0;
  clearCasters();
}

int BlobShadows::addCaster(AtomicGroup* group, void* marker, float size) {
  if (group == nullptr) return -1;
  for (int i = 0; i < kMaxCasters; ++i) {
    Caster& c = casters_[i];
    if (c.group != nullptr) continue;
    c = Caster{group, marker, size, 255};
    ++casterCount_;
    ++(marker != nullptr ? markedCount_ : plainCount_);
    return i;
  }
  return -1;
}

void BlobShadows::clearCasters() {
  std::fill(std::begin(casters_), std::end(casters_), Caster{});
  casterCount_ = plainCount_ = markedCount_ = 0;
}

std::uint8_t BlobShadows::setCasterAlpha(int i, std::uint8_t alpha) {
  if (i < 0 || i >= casterCount_) return 255;
  casters_[i].alpha = alpha;
  return alpha;
}

void BlobShadows::resetSources() {
  std::fill(std::begin(sources_), std::end(sources_), Source{});
  intensity_ = 1.0f;
}

void BlobShadows::setSource(int i, float x, float y, float z) {
  if (i < 0 || i >= kMaxSources) return;
  sources_[i].active = 1;
  sources_[i].direction = Vec3{x, y, z};
}

void BlobShadows::setIntensity(std::int32_t v) {
  intensity_ = float(std::min<std::uint32_t>(std::uint32_t(v), 255u)) / 255.0f;
}

const Imm3DVertex* BlobShadows::quad(int i) const {
  if (quads_ == nullptr || i < 0 || i >= kMaxQuads) return nullptr;
  return quads_ + std::size_t(i) * shadow::kQuadVertices;
}

bool BlobShadows::streakDirection(const Vec3& centre, const Vec3& direction, Vec3* ground) {
  if (direction.y == 0 || !std::isfinite(direction.y)) return false;
  const float t = centre.y / direction.y;
  *ground = Vec3{centre.x - direction.x * t, 0, centre.z - direction.z * t};
  return std::isfinite(ground->x) && std::isfinite(ground->z);
}

bool BlobShadows::casterSphere(AtomicGroup* group, BoundingSphere* out) {
  if (group == nullptr) return false;
  struct Largest {
    Atomic* atomic;
  } largest{nullptr};
  ForEachAtomic(
      group,
      [](Atomic* atomic, void* data) -> Atomic* {
        auto* l = static_cast<Largest*>(data);
        if (GetAtomicFrame(atomic) != nullptr &&
            (l->atomic == nullptr || atomic->sphere.radius > l->atomic->sphere.radius))
          l->atomic = atomic;
        return atomic;
      },
      &largest);
  if (largest.atomic == nullptr) return false;
  const BoundingSphere* s = GetAtomicWorldBoundingSphere(largest.atomic);
  if (s == nullptr) return false;
  *out = *s;
  return true;
}

std::uint8_t BlobShadows::streakAlpha(float height, std::uint8_t alpha) {
  const float h = std::clamp(height, 2.0f, 170.0f);
  return static_cast<std::uint8_t>(std::trunc((1.0f - (h - 2.0f) / 168.0f) * float(alpha)));
}

void BlobShadows::blobQuad(Imm3DVertex* out, float x, float z, float d, std::uint8_t alpha) const {
  const float xs[6] = {x - d, x - d, x + d, x + d, x - d, x + d};
  const float zs[6] = {z + d, z - d, z + d, z + d, z - d, z - d};
  const std::uint32_t colour = std::uint32_t(alpha) << 24 | 0xFFFFFFu;
  for (int k = 0; k < 6; ++k) out[k] = Imm3DVertex{xs[k], ground_, zs[k], 0, 1, 0, colour, kU[k], kV[k]};
}

void BlobShadows::streakQuad(Imm3DVertex* out, const Vec3& ground, const Vec3& direction, float d,
                             std::uint8_t alpha) const {
  Vec3 n = Normalised(direction);
  if (n.y <= 0) n.y = 1;
  // A source straight overhead has no horizontal axis: its streak is the
  // square under the caster.
  Vec3 a = Normalised(Vec3{direction.x, 0, direction.z});
  if (DotVec3(a, a) == 0) a = Vec3{1, 0, 0};
  const Vec3 side{-a.z, 0, a.x};
  const Vec3 centre{ground.x, ground_, ground.z};
  const Vec3 along = a * (d / n.y), across = side * d;
  const Vec3 p[4] = {centre - along + across, centre - along - across, centre + along + across,
                     centre + along - across};
  static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
  const std::uint32_t colour = std::uint32_t(alpha) << 24 | 0xFFFFFFu;
  for (int k = 0; k < 6; ++k) {
    const Vec3& v = p[kOrder[k]];
    out[k] = Imm3DVertex{v.x, v.y, v.z, 0, 1, 0, colour, kU[k], kV[k]};
  }
}

int BlobShadows::render() {
  regionA_ = regionB_ = 0;
  if (quads_ == nullptr) return 0;
  const int bStart = plainCount_ * kQuadsPerCaster;
  for (const Caster& c : casters_) {
    if (c.group == nullptr) continue;
    BoundingSphere sphere{};
    if (!casterSphere(c.group, &sphere) || sphere.centre.y + sphere.radius < ground_) continue;
    const float d = sphere.radius * c.size;
    if (c.marker != nullptr) {
      if (bStart + regionB_ >= kMaxQuads) continue;
      Imm3DVertex* q = quads_ + std::size_t(bStart + regionB_) * shadow::kQuadVertices;
      blobQuad(q, sphere.centre.x, sphere.centre.z, d, c.alpha);
      ++regionB_;
      continue;
    }
    if (regionA_ + kQuadsPerCaster > bStart) continue;
    blobQuad(quads_ + std::size_t(regionA_) * shadow::kQuadVertices, sphere.centre.x, sphere.centre.z, d,
             static_cast<std::uint8_t>(std::trunc(float(c.alpha) * intensity_ * 0.8f)));
    ++regionA_;
    const auto streak = static_cast<std::uint8_t>(std::trunc(float(c.alpha) * intensity_));
    for (const Source& s : sources_) {
      Vec3 ground;
      if (s.active == 0 || !streakDirection(sphere.centre, s.direction, &ground)) continue;
      streakQuad(quads_ + std::size_t(regionA_) * shadow::kQuadVertices, ground, s.direction, d,
                 streakAlpha(sphere.centre.y, streak));
      ++regionA_;
    }
  }
  if (regionA_ + regionB_ == 0) return 0;
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 6);
  SetState(kRenderStateVertexAlphaEnable, 1);
  SetState(kRenderStateCullMode, 1);
  SetState(kRenderStateZWriteEnable, 0);
  SetZBias(15);
  drawRegion(circle_, quads_, regionA_);
  drawRegion(square_, quads_ + std::size_t(bStart) * shadow::kQuadVertices, regionB_);
  SetZBias(0);
  SetState(kRenderStateZWriteEnable, 1);
  SetState(kRenderStateCullMode, 2);
  SetState(kRenderStateVertexAlphaEnable, 0);
  SetRenderState(kRenderStateTextureRaster, nullptr);
  return regionA_ + regionB_;
}

void BlobShadows::drawRegion(const TextureHandle& texture, Imm3DVertex* first, int quads) const {
  if (quads <= 0) return;
  SetRenderState(kRenderStateTextureRaster, texture.raster());
  if (TransformImm3DVertices(first, std::uint32_t(quads * shadow::kQuadVertices), nullptr, kQuadTransformFlags) !=
      nullptr) {
    RenderImm3DPrimitive(kPrimitiveTriList);
    EndImm3D();
  }
}
