// Skinning: per-vertex bone numbers and weights with an inverse bind matrix
// per bone, hung on a geometry; the animation hierarchy that drives them hangs
// on each atomic. The processor blends the bind pose by a palette of bone
// matrices (skin_blend.cpp).
#pragma once

#include <cstdint>

#include "engine/core/maths/matrix.h"

struct AnimHierarchy;
struct Atomic;
struct BinaryStream;
struct Geometry;

inline constexpr std::uint32_t kSkinPluginId = 0x116;
// Bones that can take part in drawing: the palette's size, and the most a
// bone number (one byte) can name.
inline constexpr std::uint32_t kMaxSkinBones = 256;
inline constexpr std::uint32_t kSkinBoneMarker = 0xdeaddead;
inline constexpr std::uint32_t kNativeSkinPlatform = 8;

struct SkinData {
  std::uint32_t boneCount;
  Matrix* inverseMatrices;      // boneCount, 16-byte aligned
  std::uint8_t* boneIndices;    // 4 per vertex, weight 0's bone first
  float* weights;               // 4 per vertex
  std::int32_t maxWeightCount;  // 1..4
  std::int32_t singleBone;      // the one bone every vertex follows, or -1
  void* block;
  std::int32_t vertexCount;  // the arrays' length (0 for a native skin)
};

// One 16-byte aligned entry of the bone matrix palette.
struct alignas(16) SkinPaletteEntry {
  float m[16];
};

// The palette the blend routines read, and what it was last built for.
struct SkinPalette {
  SkinPaletteEntry* entries;  // kMaxSkinBones
  const AnimHierarchy* hierarchy;
  const SkinData* skin;
  std::uint32_t stamp;
  bool matrixForm;
  bool valid;
};

bool AttachSkinPlugin();
void* OpenSkinPlugin(void* instance, std::int32_t offset, std::int32_t size);
void* CloseSkinPlugin(void* instance, std::int32_t offset, std::int32_t size);

Atomic* SetSkinHierarchy(Atomic* atomic, AnimHierarchy* hierarchy);
AnimHierarchy* GetSkinHierarchy(const Atomic* atomic);
SkinData* GetGeometrySkin(const Geometry* geometry);
Geometry* SetGeometrySkin(Geometry* geometry, SkinData* skin);
SkinData* DestroySkin(SkinData* skin);
Matrix* GetSkinInverseMatrices(SkinData* skin);
// Null for more than 256 bones or a size that does not fit in memory.
SkinData* CreateSkin(std::int32_t vertexCount, std::uint32_t boneCount, const float* weights,
                     const std::uint8_t* boneIndices, const Matrix* matrices);
// Clamps near-whole weights and drops negligible ones, then finds the largest
// weight count and the single bone (skins of native geometries are left alone).
void PrepareSkin(Geometry* geometry);

BinaryStream* ReadGeometrySkin(BinaryStream* stream, std::int32_t length, void* geometry, std::int32_t offset,
                               std::int32_t size);
BinaryStream* WriteGeometrySkin(BinaryStream* stream, std::int32_t length, const void* geometry, std::int32_t offset,
                                std::int32_t size);
std::int32_t SizeGeometrySkin(const void* geometry, std::int32_t offset, std::int32_t size);
BinaryStream* ReadAtomicSkin(BinaryStream* stream, std::int32_t length, void* atomic, std::int32_t offset,
                             std::int32_t size);

// --- blending (skin_blend.cpp) ---

// The skinning matrix of bone i: inverse bind matrix i, then the bone's
// matrix (frame world matrix, hierarchy matrix times the atomic's frame, or
// hierarchy matrix, by the hierarchy's flags).
Matrix GetSkinBoneMatrix(Atomic* atomic, const SkinData* skin, AnimHierarchy* hierarchy, std::int32_t bone);
// Row form: three rows (right.r, up.r, at.r, pos.r) per entry.
void BuildSkinPalette(Atomic* atomic, const SkinData* skin, AnimHierarchy* hierarchy, SkinPaletteEntry* palette);
// Matrix form: the Matrix layout with the fourth word of each vector 0.
void BuildSkinPaletteMatrices(Atomic* atomic, const SkinData* skin, AnimHierarchy* hierarchy,
                              SkinPaletteEntry* palette);
// The plug-in's cached palette for this skin and hierarchy in this frame,
// rebuilt when the skin, the hierarchy, the frame stamp or the form differs.
SkinPaletteEntry* GetSkinPalette(Atomic* atomic, const SkinData* skin, AnimHierarchy* hierarchy, bool matrixForm);

// Entries a palette holds for this skin and hierarchy: no more than the
// hierarchy's nodes, the skin's bones, or 256.
std::int32_t GetSkinPaletteEntryCount(const SkinData* skin, const AnimHierarchy* hierarchy);

// Blends every vertex: positions at the start of each destination vertex,
// normals (when both normal pointers are given) at byte 12; blended normals
// are brought back to unit length. Routine by the skin's largest weight count.
struct SkinBlendTarget {
  const Vec3* positions;
  const Vec3* normals;  // null: no normals
  std::uint8_t* vertices;
  std::int32_t stride;
  std::int32_t count;
  std::int32_t first = 0;  // the geometry vertex that `positions` and `vertices` start at
};
void BlendSingleBone(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette, bool matrixForm,
                     std::int32_t bone);
void BlendOneWeight(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette, bool matrixForm);
void BlendTwoWeights(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette, bool matrixForm);
void BlendFourWeights(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette, bool matrixForm);
// The skin pipeline: a single node that instances the geometry like an
// ordinary atomic (bind pose in pooled buffers), then rewrites positions and
// normals blended in world space each time the atomic is drawn with a hierarchy.
bool CreateSkinPipeline();
void DestroySkinPipeline();
struct Pipeline;
Pipeline* GetSkinPipeline();
Atomic* UseSkinPipeline(Atomic* atomic);
// UseSkinPipeline when the atomic's geometry has a skin.
Atomic* SelectSkinPipeline(Atomic* atomic);
// Blends this frame's vertices into the atomic's instance data; false when
// nothing was blended (no skin, no hierarchy, or a bone past the palette).
bool UpdateSkinnedVertices(Atomic* atomic, void* instanceData);

// Picks the routine; false (nothing written) when a bone number reaches past
// the palette's built entries.
bool BlendSkin(const SkinBlendTarget& t, const SkinData* skin, const SkinPaletteEntry* palette, bool matrixForm,
               std::int32_t paletteEntries);
