/*
 * Hangs a skin pointer on each geometry and a hierarchy pointer on each atomic, and builds,
 * prepares, reads and writes the skins. A geometry owns its skin and destroys it with itself,
 * while an atomic merely refers to its hierarchy. Reading runs from the stream through CreateSkin
 * and the range checks to SetGeometrySkin, which calls PrepareSkin to settle the weight counts the
 * blend relies on. Skins come from the module's free list, so the plug-in must be open before one
 * can be made.
 */
#include "engine/plugins/skin.h"

#include <cmath>
#include <cstring>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/freelist.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/skin_internal.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"

namespace {

std::int32_t g_moduleOffset = -1;
std::int32_t g_atomicOffset = -1;
std::int32_t g_geometryOffset = -1;

// Returns a reference into the object's plug-in memory, so getters and setters share one lookup;
// the offset is meaningful only after a successful attach.
SkinData*& GeometrySkinSlot(const void* geometry) {
  return *reinterpret_cast<SkinData**>(const_cast<std::byte*>(static_cast<const std::byte*>(geometry)) +
                                       g_geometryOffset);
}
AnimHierarchy*& AtomicHierarchySlot(const void* atomic) {
  return *reinterpret_cast<AnimHierarchy**>(const_cast<std::byte*>(static_cast<const std::byte*>(atomic)) +
                                            g_atomicOffset);
}

bool IsNative(const Geometry* g) { return (g->flags & kGeometryNative) != 0; }

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Skins whose bone numbers reach past their bones would index past the
// inverse matrices when drawn.
bool BonesInRange(const SkinData* s) {
  // All four numbers of a vertex are tested, even those with zero weight, because the blend may
  // still fetch their matrices.
  for (std::int32_t i = 0; i < s->vertexCount * 4; ++i)
    if (s->boneIndices[i] >= s->boneCount) return false;
  return true;
}

}  // namespace

SkinModule* GetSkinModule() { return g_moduleOffset >= 0 ? GetEngineModuleData<SkinModule>(g_moduleOffset) : nullptr; }

// Stops at the first refusal and returns false; what was registered before that stays registered.
bool AttachSkinPlugin() {
  g_moduleOffset = RegisterEnginePlugin(sizeof(SkinModule), kSkinPluginId, OpenSkinPlugin, CloseSkinPlugin);
  if (g_moduleOffset < 0) return false;
  g_atomicOffset = RegisterAtomicPlugin(
      sizeof(AnimHierarchy*), kSkinPluginId,
      [](void* o, std::int32_t, std::int32_t) -> void* { return AtomicHierarchySlot(o) = nullptr, o; },
      [](void* o, std::int32_t, std::int32_t) -> void* { return AtomicHierarchySlot(o) = nullptr, o; },
      [](void* d, const void* s, std::int32_t, std::int32_t) -> void* {
        // The copied atomic shares the hierarchy, so both are posed by the same one.
        AtomicHierarchySlot(d) = AtomicHierarchySlot(s);
        return d;
      });
  if (g_atomicOffset < 0 || RegisterAtomicPluginStream(kSkinPluginId, ReadAtomicSkin, nullptr, nullptr) < 0)
    return false;
  // Every atomic read, and those whose render rights name this plug-in, draw
  // through the skin pipeline when their geometry has a skin.
  SetPluginStreamAlwaysCallback(
      &g_atomicPluginRegistry, kSkinPluginId,
      [](void* o, std::int32_t, std::int32_t) -> void* { return SelectSkinPipeline(static_cast<Atomic*>(o)); });
  SetPluginStreamRightsCallback(&g_atomicPluginRegistry, kSkinPluginId,
                                [](void* o, std::int32_t, std::int32_t, std::uint32_t) -> void* {
                                  return SelectSkinPipeline(static_cast<Atomic*>(o));
                                });
  // The destructor frees the skin, so the copy callback leaves the destination's slot alone: a
  // copied pointer would give one skin two owners and free it twice.
  g_geometryOffset = RegisterGeometryPlugin(
      sizeof(SkinData*), kSkinPluginId,
      [](void* o, std::int32_t, std::int32_t) -> void* { return GeometrySkinSlot(o) = nullptr, o; },
      [](void* o, std::int32_t, std::int32_t) -> void* {
        GeometrySkinSlot(o) = DestroySkin(GeometrySkinSlot(o));
        return o;
      },
      [](void* d, const void*, std::int32_t, std::int32_t) -> void* { return d; });
  if (g_geometryOffset < 0) return false;
  return RegisterGeometryPluginStream(kSkinPluginId, ReadGeometrySkin, WriteGeometrySkin, SizeGeometrySkin) >= 0;
}

// Only the first open builds anything; later ones just raise the count. If an allocation fails the
// whole module is reset, the count included, so a later open starts afresh.
void* OpenSkinPlugin(void* instance, std::int32_t offset, std::int32_t) {
  auto* m = GetEngineModuleData<SkinModule>(instance, offset);
  if (m->openCount++ > 0) return instance;
  m->skins = CreateFreeList(sizeof(SkinData), 20, 0);
  // The 15 spare bytes leave room to move the start up to a 16-byte boundary without losing the
  // last entry.
  m->cacheBlock = EngineCalloc(1, kMaxSkinBones * sizeof(SkinPaletteEntry) + 15);
  if (!m->skins || !m->cacheBlock) {
    if (m->skins) DestroyFreeList(m->skins);
    EngineFree(m->cacheBlock);
    *m = SkinModule{};
    return nullptr;
  }
  m->palette = SkinPalette{};
  // Without the pipeline module (a test engine) skins still read and blend.
  CreateSkinPipeline();
  // Rounds up to a multiple of 16: a block at 0x1008 gives entries at 0x1010. This has to follow
  // the palette reset above, which clears the pointer. The block's own address is kept for
  // freeing.
  m->palette.entries =
      reinterpret_cast<SkinPaletteEntry*>((reinterpret_cast<std::uintptr_t>(m->cacheBlock) + 15) & ~std::uintptr_t{15});
  return instance;
}

void* CloseSkinPlugin(void* instance, std::int32_t offset, std::int32_t) {
  auto* m = GetEngineModuleData<SkinModule>(instance, offset);
  // An extra close returns here before the count could drop below zero; only the close that
  // matches the first open tears the module down.
  if (m->openCount == 0 || --m->openCount > 0) return instance;
  DestroySkinPipeline();
  DestroyFreeList(m->skins);
  EngineFree(m->cacheBlock);
  *m = SkinModule{};
  return instance;
}

// Stores the pointer without taking ownership; a null hierarchy unlinks the atomic.
Atomic* SetSkinHierarchy(Atomic* atomic, AnimHierarchy* hierarchy) {
  if (!atomic) return SetError(ErrNullArgument);
  AtomicHierarchySlot(atomic) = hierarchy;
  return atomic;
}
AnimHierarchy* GetSkinHierarchy(const Atomic* atomic) { return atomic ? AtomicHierarchySlot(atomic) : nullptr; }
SkinData* GetGeometrySkin(const Geometry* geometry) { return geometry ? GeometrySkinSlot(geometry) : nullptr; }

// Does not free the skin it replaces: a caller that swaps skins fetches the old one first and
// destroys it afterwards. Setting the same skin again returns early and does not prepare it anew.
Geometry* SetGeometrySkin(Geometry* geometry, SkinData* skin) {
  if (!geometry) return SetError(ErrNullArgument);
  SkinData*& slot = GeometrySkinSlot(geometry);
  if (slot == skin) return geometry;
  slot = skin;
  if (skin) PrepareSkin(geometry);
  return geometry;
}

// Frees the one block that holds all three arrays, then returns the entry to the free list. The
// result is always null, so callers can assign or return it directly.
SkinData* DestroySkin(SkinData* skin) {
  if (!skin) return nullptr;
  EngineFree(skin->block);
  *skin = SkinData{};
  if (SkinModule* m = GetSkinModule(); m && m->skins) {
    // The free list can hand this address to the next skin, and the palette is matched by address,
    // so a palette left valid could be taken for the new skin's.
    if (m->palette.skin == skin) m->palette.valid = false;
    EngineFreeEntry(m->skins, skin);
  }
  return nullptr;
}

Matrix* GetSkinInverseMatrices(SkinData* skin) { return skin ? skin->inverseMatrices : nullptr; }

// Source arrays that are null leave zeros, which the stream readers then fill in place. Weights
// are not examined here; that happens in PrepareSkin once the skin is set on a geometry.
SkinData* CreateSkin(std::int32_t vertexCount, std::uint32_t boneCount, const float* weights,
                     const std::uint8_t* boneIndices, const Matrix* matrices) {
  SkinModule* m = GetSkinModule();
  if (!m || !m->skins) return SetError(ErrEngineNotStarted);
  // Bone numbers are one byte and the palette holds 256: no skin has more bones.
  if (vertexCount < 0 || vertexCount > kMaxGeometryVertices || boneCount > kMaxSkinBones) return SetError(ErrBadMode);
  // Each bone takes a 64-byte matrix, each vertex 4 index bytes and 16 weight bytes: 2 bones and
  // 10 vertices need 128 + 200 + 15 = 343 bytes.
  const std::size_t bytes = static_cast<std::size_t>(boneCount) * 64 + static_cast<std::size_t>(vertexCount) * 20 + 15;
  auto* s = static_cast<SkinData*>(EngineAllocEntry(m->skins));
  if (!s) return SetError(ErrOutOfMemory);
  *s = SkinData{};
  s->block = EngineCalloc(1, bytes);
  if (!s->block) {
    EngineFreeEntry(m->skins, s);
    return SetError(ErrOutOfMemory);
  }
  auto* base = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(s->block) + 15) & ~std::uintptr_t{15});
  s->boneCount = boneCount;
  s->vertexCount = vertexCount;
  s->inverseMatrices = reinterpret_cast<Matrix*>(base);
  // The matrices come first to get the 16-byte alignment. The indices fill a multiple of 4 bytes,
  // so the weights behind them are aligned for floats too.
  s->boneIndices = base + boneCount * 64;
  s->weights = reinterpret_cast<float*>(s->boneIndices + static_cast<std::size_t>(vertexCount) * 4);
  s->maxWeightCount = 1;
  s->singleBone = -1;
  if (matrices) std::memcpy(s->inverseMatrices, matrices, boneCount * 64u);
  if (boneIndices) std::memcpy(s->boneIndices, boneIndices, static_cast<std::size_t>(vertexCount) * 4);
  if (weights) std::memcpy(s->weights, weights, static_cast<std::size_t>(vertexCount) * 16);
  return s;
}

void PrepareSkin(Geometry* geometry) {
  SkinData* s = GetGeometrySkin(geometry);
  if (!s) return;
  s->maxWeightCount = 1;
  s->singleBone = -1;
  // Returning on zero vertices also keeps the single-bone search below from reading an index that
  // does not exist.
  if (IsNative(geometry) || s->vertexCount == 0) return;
  // Thresholds on the bit patterns as signed integers, so a negative weight
  // counts as below any of them.
  constexpr std::int32_t kWhole = 0x3F7FBE77;       // 0.999
  constexpr std::int32_t kNegligible = 0x3A83126F;  // 0.001
  // Positive floats sort like their bit patterns, and a set sign bit makes the integer negative:
  // -0.5 is 0xBF000000, which is below both limits.
  auto below = [](float w, std::int32_t limit) { return static_cast<std::int32_t>(Bits(w)) < limit; };
  // Weights are not rescaled after small ones are dropped: {0.7, 0.2995, 0.0005, 0} becomes {0.7,
  // 0.2995, 0, 0} and raises the count to 2.
  for (std::int32_t v = 0; v < s->vertexCount; ++v) {
    float* w = s->weights + v * 4;
    // A near-whole vertex becomes {1, 0, 0, 0} and leaves the count as it was, so a skin made only
    // of these ends with a count of 1.
    if (static_cast<std::int32_t>(Bits(w[0])) > kWhole) {
      w[0] = 1.0f;
      w[1] = w[2] = w[3] = 0.0f;
    } else if (!below(w[3], kNegligible)) {
      // A fourth weight that counts needs the full routine, whatever the third one is.
      s->maxWeightCount = 4;
    } else {
      w[3] = 0.0f;
      if (below(w[2], kNegligible)) {
        w[2] = 0.0f;
        // The count only ever rises, so a simple vertex cannot lower what an earlier one required.
        if (s->maxWeightCount < 2) s->maxWeightCount = 2;
      } else if (s->maxWeightCount < 3) {
        s->maxWeightCount = 3;
      }
    }
  }
  // With one weight everywhere, only the first index of each vertex matters. If they all agree,
  // the blend can use a single matrix and skip the per-vertex arrays.
  if (s->maxWeightCount == 1) {
    s->singleBone = s->boneIndices[0];
    for (std::int32_t v = 1; v < s->vertexCount; ++v)
      if (s->boneIndices[v * 4] != s->boneIndices[0]) {
        s->singleBone = -1;
        break;
      }
  }
}

// --- streams -------------------------------------------------------------------

namespace {

struct MatrixWords {
  float f[16];
};

void ToWords(const Matrix& m, float* f) { std::memcpy(f, &m, 64); }

// Reads the per-vertex arrays and bone matrices into a fresh skin; `skipped`
// are the bytes before each matrix (the marker, or 12 in the legacy form).
SkinData* ReadSkinBody(BinaryStream* stream, std::uint32_t length, std::int32_t vertexCount, std::uint32_t bones,
                       std::uint32_t headerBytes, std::uint32_t skipped) {
  if (bones > kMaxSkinBones || vertexCount < 0) return SetError(ErrBadMode);
  // Computed in 64 bits so large counts cannot wrap, and compared before anything is allocated.
  // With a 4-byte header, 4 skipped bytes, 100 vertices and 30 bones it is 4 + 2000 + 2040 = 4044.
  const std::uint64_t need = headerBytes + 20ull * vertexCount + (64ull + skipped) * bones;
  if (need > length) return SetError(ErrShortRead);
  SkinData* s = CreateSkin(vertexCount, bones, nullptr, nullptr, nullptr);
  if (!s) return nullptr;
  bool ok = ReadStream(stream, s->boneIndices, vertexCount * 4u) == vertexCount * 4u &&
            ReadStreamReals(stream, s->weights, vertexCount * 16u) != nullptr;
  for (std::uint32_t b = 0; ok && b < bones; ++b) {
    // The bytes before a matrix are stepped over without being compared with the marker.
    ok = SkipStream(stream, skipped) != nullptr;
    float f[16];
    ok = ok && ReadStreamReals(stream, f, sizeof f) != nullptr;
    if (ok) std::memcpy(&s->inverseMatrices[b], f, 64);
  }
  if (ok && !BonesInRange(s)) ok = false;
  // A weight scales a bone's matrix into the vertex: it is a finite share, never negative.
  for (std::int32_t i = 0; ok && i < 4 * vertexCount; ++i) ok = std::isfinite(s->weights[i]) && s->weights[i] >= 0.0f;
  // DestroySkin returns null, so a failed read frees the partial skin and reports failure in one
  // step.
  if (!ok) return DestroySkin(s);
  return s;
}

}  // namespace

// Builds and checks the new skin completely before touching the geometry, so a failed read leaves
// the old skin in place.
BinaryStream* ReadGeometrySkin(BinaryStream* stream, std::int32_t length, void* object, std::int32_t, std::int32_t) {
  auto* g = static_cast<Geometry*>(object);
  if (length < 4) return nullptr;
  if (IsNative(g)) {
    std::uint32_t chunkLength = 0, version = 0;
    std::uint32_t limit = static_cast<std::uint32_t>(length);
    if (!FindChunk(stream, 1, &chunkLength, &version, &limit)) {
      return nullptr;
    }
    if (chunkLength < 8) return nullptr;
    std::uint32_t words[2];
    if (!ReadStreamInts(stream, reinterpret_cast<std::int32_t*>(words), sizeof words)) return nullptr;
    if (words[0] != kNativeSkinPlatform || words[1] > kMaxSkinBones) return nullptr;
    // Created with no bones and no vertices, so no matrices stand behind its pointer. The count
    // set next exists to be written back, and must not be used to index inverseMatrices.
    SkinData* s = CreateSkin(0, 0, nullptr, nullptr, nullptr);
    if (!s) return nullptr;
    s->boneCount = words[1];  // a native skin keeps only its count
    SkinData* old = GetGeometrySkin(g);
    SetGeometrySkin(g, s);
    // The slot already points at the new skin here, so it never holds a freed one.
    DestroySkin(old);
    return stream;
  }
  std::uint32_t bones = 0;
  if (!ReadStreamInts(stream, reinterpret_cast<std::int32_t*>(&bones), 4)) return nullptr;
  SkinData* s = ReadSkinBody(stream, static_cast<std::uint32_t>(length), g->vertexCount, bones, 4, 4);
  if (!s) return nullptr;
  SkinData* old = GetGeometrySkin(g);
  SetGeometrySkin(g, s);
  DestroySkin(old);  // the geometry owns its skin: one read over another frees the first
  return stream;
}

// A geometry without a skin writes nothing and still succeeds, matching the size of 0 reported for
// it. The order of fields must stay the one ReadGeometrySkin expects.
BinaryStream* WriteGeometrySkin(BinaryStream* stream, std::int32_t, const void* object, std::int32_t, std::int32_t) {
  const auto* g = static_cast<const Geometry*>(object);
  const SkinData* s = GetGeometrySkin(g);
  if (!s) return stream;
  if (IsNative(g)) {
    if (!WriteChunkHeader(stream, 1, 8, kChunkWriteVersion, kChunkWriteBuild)) return nullptr;
    const std::int32_t words[2] = {static_cast<std::int32_t>(kNativeSkinPlatform),
                                   static_cast<std::int32_t>(s->boneCount)};
    return WriteStreamInts(stream, words, sizeof words);
  }
  const std::int32_t bones = static_cast<std::int32_t>(s->boneCount);
  if (!WriteStreamInts(stream, &bones, 4) || !WriteStream(stream, s->boneIndices, s->vertexCount * 4u) ||
      !WriteStreamReals(stream, s->weights, s->vertexCount * 16u))
    return nullptr;
  for (std::uint32_t b = 0; b < s->boneCount; ++b) {
    const std::int32_t marker = static_cast<std::int32_t>(kSkinBoneMarker);
    float f[16];
    ToWords(s->inverseMatrices[b], f);
    if (!WriteStreamInts(stream, &marker, 4) || !WriteStreamReals(stream, f, sizeof f)) return nullptr;
  }
  return stream;
}

// Must equal what WriteGeometrySkin emits. The native 20 is the 8 bytes of words plus their chunk
// header; otherwise each bone adds 68 for its marker and matrix.
std::int32_t SizeGeometrySkin(const void* object, std::int32_t, std::int32_t) {
  const auto* g = static_cast<const Geometry*>(object);
  const SkinData* s = GetGeometrySkin(g);
  if (!s) return 0;
  if (IsNative(g)) return 20;
  return 4 + 20 * s->vertexCount + 68 * static_cast<std::int32_t>(s->boneCount);
}

// Takes a skin stored with the atomic only when its geometry has none yet; otherwise the block is
// skipped whole, so the stream still ends up behind it.
BinaryStream* ReadAtomicSkin(BinaryStream* stream, std::int32_t length, void* object, std::int32_t, std::int32_t) {
  auto* a = static_cast<Atomic*>(object);
  if (length < 0) return nullptr;
  // Without a geometry the legacy block has no vertex count to read it by.
  if (!a->geometry || GetGeometrySkin(a->geometry)) return SkipStream(stream, static_cast<std::uint32_t>(length));
  // Only the first word, the bone count, is used; the second is read to get past it.
  std::uint32_t head[2];
  if (length < 8 || !ReadStreamInts(stream, reinterpret_cast<std::int32_t*>(head), sizeof head)) return nullptr;
  SkinData* s = ReadSkinBody(stream, static_cast<std::uint32_t>(length), a->geometry->vertexCount, head[0], 8, 12);
  if (!s) return nullptr;
  // The geometry had no skin on this path, so there is no old one to destroy.
  SetGeometrySkin(a->geometry, s);
  return stream;
}
