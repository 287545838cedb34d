/*
 * Keeps ground quads as ready-made world-space triangles in ring buffers and fades them by
 * rewriting vertex colours at draw time. The engine's open and close callbacks reset and free the
 * slot table, so registration has to succeed before create() hands out an index. The index-based
 * calls look their batch up through get() and pass the work on to it. Adding a quad fixes its
 * shape and start time; render() later derives its opacity from the clock it is given, which must
 * be the one used for adding.
 */
#include "game/scene/drawing/decal_batches.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/frame/render_state.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"
#include "engine/core/pipeline/imm3d.h"
#include "game/scene/extensions/extension_ids.h"

namespace {

// Textured, with the flags every transform sets.
constexpr std::uint32_t kDecalTransformFlags = kImm3DTextured | kImm3DAlwaysSet;
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};

// Moves R, G, B, A bytes into one word with alpha on top; the fourth byte of rgba is not read, as
// alpha comes separately.
std::uint32_t Argb(std::uint32_t a, const std::uint8_t* rgba) {
  return a << 24 | std::uint32_t(rgba[0]) << 16 | std::uint32_t(rgba[1]) << 8 | rgba[2];
}

void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

}  // namespace

void DecalBatch::setColour(const std::uint8_t* rgba) { std::memcpy(colour, rgba != nullptr ? rgba : kWhite, 4); }

void DecalBatch::addQuad(float time, float x, float z, float angle, float size, float alpha) {
  Matrix m;
  SetMatrixIdentity(&m);
  const Vec3 scale{size, size, size}, axis{0, 1, 0}, at{x, 0, z};
  // Scale, turn, then move: the quad turns about its own centre only because the translation comes
  // last. The corners lie at 1 and -1, so size 20 gives a quad 40 wide.
  ScaleMatrix(&m, &scale, kCombineReplace);
  RotateMatrix(&m, &axis, angle, kCombinePostConcat);
  TranslateMatrix(&m, &at, kCombinePostConcat);
  const Vec3 corners[4] = {{1, 0, 1}, {-1, 0, 1}, {-1, 0, -1}, {1, 0, -1}};
  Vec3 c[4];
  TransformPoints(c, corners, 4, &m);
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Two triangles that share corners 0 and 2, written out because the list is drawn without
  // indices.
  const int order[6] = {0, 1, 2, 2, 3, 0};
  // Quad 2, for example, owns vertices 12 to 17.
  Imm3DVertex* v = vertices + 6 * next;
  for (int i = 0; i < 6; ++i) {
    const int k = order[i];
    v[i] = Imm3DVertex{c[k].x, c[k].y, c[k].z, 0, 1, 0, Argb(255, colour), uv[k][0], uv[k][1]};
  }
  times[next] = time;
  alphas[next] = alpha;
  // used stops at the capacity while next wraps: with room for three, the fourth quad goes into
  // place 0 and used stays 3.
  if (used < capacity) ++used;
  if (++next >= capacity) next = 0;
}

void DecalBatch::render(float now) {
  if (used == 0) return;
  const std::int32_t n = std::min(used, capacity);
  // fade the quads in use
  for (std::int32_t i = 0; i < n; ++i) {
    const float e = now - times[i] - fadeDelay;
    // A quad still within its delay keeps the full alpha it was written with.
    if (!(e > 0.0f)) continue;
    const float f = std::min(e * fadeRate, 1.0f);
    // Worked out from the stored factor, not from the last vertex colour, so repeated draws do not
    // compound the fade. With time 10, delay 2, rate 0.5 and now 13, e is 1 and f is 0.5, so a
    // factor of 1 on alpha 255 gives 127. The factor times colour[3] must stay within 255, as the
    // mask wraps larger values.
    const auto a = static_cast<std::uint32_t>(static_cast<std::int64_t>((1.0f - f) * alphas[i] * colour[3]) & 0xFF);
    const std::uint32_t argb = Argb(a, colour);
    for (int k = 0; k < 6; ++k) vertices[6 * i + k].colour = argb;
  }
  // blend over the ground, both faces, without writing depth
  SetRenderState(kRenderStateTextureRaster, texture != nullptr ? texture->raster : nullptr);
  SetState(kRenderStateTextureAddress, 3);
  SetState(kRenderStateZWriteEnable, 0);
  SetState(kRenderStateZTestEnable, 1);
  SetState(kRenderStateCullMode, 1);
  SetState(kRenderStateVertexAlphaEnable, 1);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 6);
  // No matrix is passed because addQuad has already put the vertices in world space. When the
  // transform fails, the draws and the matching EndImm3D are skipped.
  if (TransformImm3DVertices(vertices, static_cast<std::uint32_t>(6 * n), nullptr, kDecalTransformFlags) != nullptr) {
    // Twice, so that every quad blends twice.
    RenderImm3DPrimitive(kPrimitiveTriList);
    RenderImm3DPrimitive(kPrimitiveTriList);
    EndImm3D();
  }
  // restore
  SetState(kRenderStateVertexAlphaEnable, 0);
  SetState(kRenderStateCullMode, 2);
  SetState(kRenderStateZTestEnable, 1);
  SetState(kRenderStateZWriteEnable, 1);
  SetRenderState(kRenderStateTextureRaster, nullptr);
}

std::int32_t DecalBatches::registerModule() {
  // Cleared first, so that a failed registration leaves registered() false.
  offset_ = -1;
  const std::int32_t offset = RegisterEnginePlugin(0, kDecalBatchesPluginId, open, close);
  if (offset < 0) return -1;
  offset_ = offset;
  return offset;
}

void* DecalBatches::open(void* instance, std::int32_t, std::int32_t) {
  // Only forgets the pointers; freeing them is the job of close().
  std::fill(std::begin(slots_), std::end(slots_), nullptr);
  count_ = 0;
  return instance;
}

void* DecalBatches::close(void* instance, std::int32_t, std::int32_t) {
  for (DecalBatch*& b : slots_) {
    EngineFree(b);
    b = nullptr;
  }
  count_ = 0;
  return instance;
}

std::int32_t DecalBatches::create(std::int32_t quadCount, Texture* texture, float fadeDelay, float fadeRate,
                                  const std::uint8_t* colour) {
  if (!registered() || count_ >= kSlots || quadCount < 1 || quadCount > kMaxQuads) return -1;
  // Takes the lowest free slot, so the index of a destroyed batch can be handed out again and old
  // copies of it must be dropped.
  std::int32_t index = 0;
  while (index < kSlots && slots_[index] != nullptr) ++index;
  if (index == kSlots) return -1;
  const auto n = static_cast<std::size_t>(quadCount);
  // One block holds the head, 6 * n vertices, n times and n alphas, so a single free releases the
  // batch. Two quads need 12 vertices and 4 floats. The zero fill also starts used and next at 0.
  void* block = EngineCalloc(1, sizeof(DecalBatch) + sizeof(Imm3DVertex) * 6 * n + 2 * sizeof(float) * n);
  if (block == nullptr) return -1;
  auto* b = static_cast<DecalBatch*>(block);
  b->texture = texture;
  b->fadeDelay = fadeDelay;
  b->fadeRate = fadeRate;
  b->setColour(colour);
  b->vertices = reinterpret_cast<Imm3DVertex*>(b + 1);
  b->times = reinterpret_cast<float*>(b->vertices + 6 * n);
  b->alphas = b->times + n;
  b->capacity = quadCount;
  slots_[index] = b;
  ++count_;
  return index;
}

DecalBatch* DecalBatches::get(std::int32_t index) { return index >= 0 && index < kSlots ? slots_[index] : nullptr; }

int DecalBatches::destroy(std::int32_t index) {
  DecalBatch* b = get(index);
  if (b == nullptr) return -1;
  EngineFree(b);
  slots_[index] = nullptr;
  --count_;
  return 0;
}

int DecalBatches::clear(std::int32_t index) {
  DecalBatch* b = get(index);
  if (b == nullptr) return -1;
  // The old vertices stay in memory; with used at 0, render() returns before reading them.
  b->used = 0;
  b->next = 0;
  return 0;
}

int DecalBatches::addQuad(std::int32_t index, float time, float x, float z, float angle, float size, float alpha) {
  DecalBatch* b = get(index);
  if (b == nullptr) return -1;
  b->addQuad(time, x, z, angle, size, alpha);
  return 0;
}

int DecalBatches::render(std::int32_t index, float now) {
  DecalBatch* b = get(index);
  if (b == nullptr) return -1;
  b->render(now);
  return 0;
}
