// The processor blend: each vertex's bind pose moved by up to four weighted
// bone matrices of a palette, in a plain row form and an SSE matrix form.
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
// Left undefined on other targets, where #if reads it as 0 and the scalar branches are built
// instead.
#define SKIN_HAVE_SSE 1
#endif

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/engine.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/skin.h"
#include "engine/plugins/skin_internal.h"
#include "engine/world/atomic.h"

namespace {

constexpr std::uint32_t kWholeWeightBits = 0x3F7FBE77;  // 0.999

bool FollowsOneBone(float w0) {
  std::int32_t bits;
  std::memcpy(&bits, &w0, 4);
  return bits > static_cast<std::int32_t>(kWholeWeightBits);
}

// The smallest of the three limits wins: 60 nodes and 64 bones give 60 entries. A missing skin or
// hierarchy gives 0.
std::int32_t PaletteEntries(const SkinData* skin, const AnimHierarchy* h) {
  if (!skin || !h) return 0;
  return std::min<std::int32_t>(
      {h->nodeCount, static_cast<std::int32_t>(skin->boneCount), static_cast<std::int32_t>(kMaxSkinBones)});
}

// Point and vector through one entry, plain row form.
inline Vec3 RowPoint(const float* m, const Vec3& p) {
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
          m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}
inline Vec3 RowVector(const float* m, const Vec3& n) {
  return {m[0] * n.x + m[1] * n.y + m[2] * n.z, m[4] * n.x + m[5] * n.y + m[6] * n.z,
          m[8] * n.x + m[9] * n.y + m[10] * n.z};
}

// The position fills bytes 0 to 11 and the normal bytes 12 to 23, so a stride used with normals
// must be at least 24.
void StoreVertex(std::uint8_t* v, const Vec3& p, const Vec3* n) {
  std::memcpy(v, &p, 12);
  if (!n) return;
  // Weighted sums of rotated normals are shorter than unit length.
  Vec3 u = *n;
  const float len2 = DotVec3(u, u);
  // A normal whose weighted parts cancel out is stored as zero instead of being divided by zero.
  if (len2 > 0.0f) u = u * (1.0f / std::sqrt(len2));
  std::memcpy(v + 12, &u, 12);
}

// The plain form: K weights per vertex (1 = bone b0 alone).
template <int K>
void BlendRows(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette, std::int32_t single) {
  for (std::int32_t i = 0; i < t.count; ++i) {
    const Vec3& p = t.positions[i];
    // The skin's arrays cover the whole geometry while positions and vertices start at `first`:
    // with first 100 and i 2, this reads the skin at vertex 102 but positions[2].
    const std::uint8_t* b = skin ? skin->boneIndices + (t.first + i) * 4 : nullptr;
    const float* w = skin ? skin->weights + (t.first + i) * 4 : nullptr;
    Vec3 op{}, on{};
    // The order of these tests matters: the skin may be null when a single bone is given, and
    // testing that first keeps w[0] from being read.
    if (single >= 0 || K == 1 || FollowsOneBone(w[0])) {
      const float* m = palette[single >= 0 ? single : b[0]].m;
      op = RowPoint(m, p);
      if (t.normals) on = RowVector(m, t.normals[i]);
    } else {
      // Each bone moves the whole point and the results are then averaged: x values of 4 and 8
      // with weights 0.75 and 0.25 give 3 + 2 = 5. Weights are taken as they stand, without
      // dividing by their sum.
      for (int k = 0; k < K; ++k) {
        const float* m = palette[b[k]].m;
        op = op + RowPoint(m, p) * w[k];
        if (t.normals) on = on + RowVector(m, t.normals[i]) * w[k];
      }
    }
    StoreVertex(t.vertices + static_cast<std::size_t>(i) * t.stride, op, t.normals ? &on : nullptr);
  }
}

#if SKIN_HAVE_SSE
// The SSE form over matrix-form entries: right, up, at, pos as four lanes each.
inline __m128 MatPoint(const float* m, const Vec3& p) {
  // Scales each axis by one coordinate and adds the position row. The aligned loads need entries
  // on 16-byte boundaries, which the entry type asks for and OpenSkinPlugin's rounding provides.
  __m128 r = _mm_mul_ps(_mm_load_ps(m), _mm_set1_ps(p.x));
  r = _mm_add_ps(r, _mm_mul_ps(_mm_load_ps(m + 4), _mm_set1_ps(p.y)));
  r = _mm_add_ps(r, _mm_mul_ps(_mm_load_ps(m + 8), _mm_set1_ps(p.z)));
  return _mm_add_ps(r, _mm_load_ps(m + 12));
}
// Leaves out the position row, since a direction must not be translated.
inline __m128 MatVector(const float* m, const Vec3& n) {
  __m128 r = _mm_mul_ps(_mm_load_ps(m), _mm_set1_ps(n.x));
  r = _mm_add_ps(r, _mm_mul_ps(_mm_load_ps(m + 4), _mm_set1_ps(n.y)));
  return _mm_add_ps(r, _mm_mul_ps(_mm_load_ps(m + 8), _mm_set1_ps(n.z)));
}
inline Vec3 Lanes(__m128 v) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return {f[0], f[1], f[2]};
}
#else
// Reads the same layout as MatPoint, so a palette built in matrix form suits either branch.
inline Vec3 MatPointScalar(const float* m, const Vec3& p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
#endif

template <int K>
void BlendMatrices(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette,
                   std::int32_t single) {
  // Chooses bones and weights just as BlendRows does, but expects matrix-form entries. An entry
  // does not record its form, so the flag used to build the palette must be the one passed to the
  // blend.
  for (std::int32_t i = 0; i < t.count; ++i) {
    const Vec3& p = t.positions[i];
    const std::uint8_t* b = skin ? skin->boneIndices + (t.first + i) * 4 : nullptr;
    const float* w = skin ? skin->weights + (t.first + i) * 4 : nullptr;
    const bool one = single >= 0 || K == 1 || FollowsOneBone(w[0]);
    const int count = one ? 1 : K;
    const Vec3 zero{0, 0, 0};
    // The zero vector only gives the reference something to bind to; without normals the result is
    // not stored.
    const Vec3& n = t.normals ? t.normals[i] : zero;
#if SKIN_HAVE_SSE
    __m128 sp = _mm_setzero_ps(), sn = _mm_setzero_ps();
    for (int k = 0; k < count; ++k) {
      const float* m = palette[one ? (single >= 0 ? single : b[0]) : b[k]].m;
      const __m128 wk = _mm_set1_ps(one ? 1.0f : w[k]);
      sp = _mm_add_ps(sp, _mm_mul_ps(MatPoint(m, p), wk));
      if (t.normals) sn = _mm_add_ps(sn, _mm_mul_ps(MatVector(m, n), wk));
    }
    const Vec3 op = Lanes(sp), on = Lanes(sn);
#else
    Vec3 op{}, on{};
    for (int k = 0; k < count; ++k) {
      const float* m = palette[one ? (single >= 0 ? single : b[0]) : b[k]].m;
      const float wk = one ? 1.0f : w[k];
      op = op + MatPointScalar(m, p) * wk;
      // MatPointScalar adds the position row, so subtracting it again leaves the rotated normal
      // alone.
      Vec3 r = MatPointScalar(m, n) - Vec3{m[12], m[13], m[14]};
      on = on + r * wk;
    }
#endif
    StoreVertex(t.vertices + static_cast<std::size_t>(i) * t.stride, op, t.normals ? &on : nullptr);
  }
}

// The weight count is fixed at compile time and only the form is chosen at run time.
template <int K>
void Blend(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette, bool matrixForm,
           std::int32_t single) {
  if (matrixForm)
    BlendMatrices<K>(t, skin, palette, single);
  else
    BlendRows<K>(t, skin, palette, single);
}

void WritePalette(Atomic* atomic, const SkinData* skin, AnimHierarchy* hierarchy, SkinPaletteEntry* palette,
                  bool matrixForm) {
  // Entries from n onwards keep whatever they held before, which is why BlendSkin has to know the
  // built count.
  const std::int32_t n = PaletteEntries(skin, hierarchy);
  for (std::int32_t i = 0; i < n; ++i) {
    const Matrix s = GetSkinBoneMatrix(atomic, skin, hierarchy, i);
    float* m = palette[i].m;
    if (matrixForm) {
      const Vec3 axes[4] = {s.right, s.up, s.at, s.pos};
      for (int r = 0; r < 4; ++r) {
        m[r * 4 + 0] = axes[r].x;
        m[r * 4 + 1] = axes[r].y;
        m[r * 4 + 2] = axes[r].z;
        m[r * 4 + 3] = 0.0f;
      }
    } else {
      // The transpose of the matrix form: each row gathers one component of all three axes with
      // the translation last. It fills 48 of the entry's 64 bytes, and the row routines read no
      // further.
      const float c[3][4] = {{s.right.x, s.up.x, s.at.x, s.pos.x},
                             {s.right.y, s.up.y, s.at.y, s.pos.y},
                             {s.right.z, s.up.z, s.at.z, s.pos.z}};
      std::memcpy(m, c, sizeof c);
    }
  }
}

}  // namespace

// The bone number is not checked here; callers keep it below the palette's entry count. The
// inverse bind matrix is the first factor, so a vertex is taken into its bone's space and then out
// again by the bone's current pose.
Matrix GetSkinBoneMatrix(Atomic* atomic, const SkinData* skin, AnimHierarchy* h, std::int32_t bone) {
  Matrix b;
  SetMatrixIdentity(&b);
  if (h->flags & kHierarchyNoMatrices) {
    // A node without a frame keeps the identity, which leaves just the inverse bind matrix in the
    // result.
    if (Frame* f = h->nodes[bone].frame) b = *GetFrameWorldMatrix(f);
  } else if (h->flags & kHierarchyLocalSpace) {
    b = h->matrices[bone];
    // These matrices are relative to the atomic, so its frame brings them into world space; with
    // no atomic or no frame they stay local.
    if (Frame* f = atomic ? GetAtomicFrame(atomic) : nullptr) MultiplyMatrix(&b, &b, GetFrameWorldMatrix(f));
  } else {
    b = h->matrices[bone];
  }
  // The flag word of a matrix read from a file says nothing: multiply in full.
  Matrix inverse = skin->inverseMatrices[bone];
  inverse.flags = 0;
  b.flags &= ~kMatrixIdentity;
  Matrix s;
  MultiplyMatrix(&s, &inverse, &b);
  return s;
}

void BuildSkinPalette(Atomic* atomic, const SkinData* skin, AnimHierarchy* hierarchy, SkinPaletteEntry* palette) {
  WritePalette(atomic, skin, hierarchy, palette, false);
}

void BuildSkinPaletteMatrices(Atomic* atomic, const SkinData* skin, AnimHierarchy* hierarchy,
                              SkinPaletteEntry* palette) {
  WritePalette(atomic, skin, hierarchy, palette, true);
}

// There is a single cached palette, so a call with another key overwrites the entries an earlier
// call returned; use them before asking again. Bone matrices should be final before the first call
// of a frame, as the same key does not rebuild.
SkinPaletteEntry* GetSkinPalette(Atomic* atomic, const SkinData* skin, AnimHierarchy* hierarchy, bool matrixForm) {
  SkinModule* m = GetSkinModule();
  if (!m || !m->palette.entries || !skin || !hierarchy) return nullptr;
  SkinPalette& p = m->palette;
  const std::uint32_t stamp = GetEngineInstance()->renderFrameStamp;
  // Keyed by the skin too: two skins on one hierarchy (a body and a head)
  // have different inverse bone matrices.
  if (!p.valid || p.hierarchy != hierarchy || p.skin != skin || p.stamp != stamp || p.matrixForm != matrixForm) {
    WritePalette(atomic, skin, hierarchy, p.entries, matrixForm);
    p.hierarchy = hierarchy;
    p.skin = skin;
    p.stamp = stamp;
    p.matrixForm = matrixForm;
    p.valid = true;
    ++m->paletteBuilds;
  }
  return p.entries;
}

void BlendSingleBone(const SkinBlendTarget& t, const SkinData*, const SkinPaletteEntry* palette, bool matrixForm,
                     std::int32_t bone) {
  // Passing no skin works because the bone given here must not be negative, so indices and weights
  // are never read.
  Blend<1>(t, nullptr, palette, matrixForm, bone);
}
void BlendOneWeight(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette, bool matrixForm) {
  Blend<1>(t, skin, palette, matrixForm, -1);
}
void BlendTwoWeights(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette, bool matrixForm) {
  Blend<2>(t, skin, palette, matrixForm, -1);
}
void BlendFourWeights(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette,
                      bool matrixForm) {
  Blend<4>(t, skin, palette, matrixForm, -1);
}

// Makes every check before the first write, so false means the target is untouched.
bool BlendSkin(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette, bool matrixForm,
               std::int32_t paletteEntries) {
  if (!skin || !palette || t.first < 0 || t.count < 0 || t.first + t.count > skin->vertexCount) return false;
  // Three weights use the four-weight routine: PrepareSkin has zeroed the fourth one, so it adds
  // nothing.
  const int weights = skin->maxWeightCount >= 3 ? 4 : skin->maxWeightCount == 2 ? 2 : 1;
  // A bone past the built entries would read a stale or foreign matrix.
  if (weights == 1 && skin->singleBone >= 0) {
    // One test covers the whole skin, as every vertex uses this bone.
    if (skin->singleBone >= paletteEntries) return false;
    BlendSingleBone(t, skin, palette, matrixForm, skin->singleBone);
    return true;
  }
  // Checks each index the chosen routine could fetch, including those with zero weight, because
  // the blend still reads their matrices and zero times a stale infinity would not be zero.
  for (std::int32_t i = 0; i < t.count; ++i)
    for (int k = 0; k < weights; ++k)
      if (skin->boneIndices[(t.first + i) * 4 + k] >= paletteEntries) return false;
  if (weights == 4)
    BlendFourWeights(t, skin, palette, matrixForm);
  else if (weights == 2)
    BlendTwoWeights(t, skin, palette, matrixForm);
  else
    BlendOneWeight(t, skin, palette, matrixForm);
  return true;
}

// Gives the value that BlendSkin expects as `paletteEntries` for a palette built from the same
// skin and hierarchy.
std::int32_t GetSkinPaletteEntryCount(const SkinData* skin, const AnimHierarchy* hierarchy) {
  return PaletteEntries(skin, hierarchy);
}
