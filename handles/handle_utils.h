// Free helpers that go with the engine handles: data paths, boxes and
// spheres around models, look-at matrices and the per-atomic callbacks the
// handles walk their models with.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/frame/raster.h"
#include "engine/core/image/texture.h"
#include "engine/core/maths/bbox.h"
#include "engine/core/maths/matrix.h"
#include "engine/world/atomic.h"

class DataPathSource;
struct Material;
struct Geometry;

// The data path of folder\name+extension; 0 or -1.
int BuildDataPath(std::string& out, DataPathSource& app, const char* folder, const char* name, const char* extension);
// As BuildDataPath, and the image search path becomes folder\textures\.
int SetTexturePath(std::string& out, DataPathSource& app, const char* folder, const char* name, const char* extension);

// The model-space box of the atomic's vertices, between its two morph
// targets where it has more than one.
BoundingBox* AtomicVertexBox(const Atomic* atomic, BoundingBox* box);
// The world-space box of every atomic of the group.
BoundingBox* AtomicGroupBox(AtomicGroup* group, BoundingBox* box);
// out may be a or b.
BoundingSphere* MergeSpheres(BoundingSphere* out, const BoundingSphere* a, const BoundingSphere* b);
// Orientation only: the eye gives the direction, the position stays 0.
Matrix* BuildLookAtMatrix(Matrix* matrix, const Vec3* eye, const Vec3* up, const Vec3* target);

struct FloatTriple {
  float value;
  std::int32_t first;
  std::int32_t second;
};
FloatTriple* InitFloatTriple(FloatTriple* record, float value, std::int32_t first, std::int32_t second);

// Per-atomic callbacks for ForEachAtomic; each gives its atomic back so the
// walk goes on. data points at the bits, texture, colour or counter named.
Atomic* SetAtomicFlagCallback(Atomic* atomic, void* bits);          // std::uint8_t
Atomic* ClearAtomicFlagCallback(Atomic* atomic, void* bits);        // std::uint8_t
Atomic* SetGeometryFlagCallback(Atomic* atomic, void* bits);        // std::uint32_t
Atomic* ClearGeometryFlagCallback(Atomic* atomic, void* bits);      // std::uint32_t
Atomic* SetGeometryTextureCallback(Atomic* atomic, void* texture);  // Texture
Material* SetMaterialTextureCallback(Material* material, void* texture);
Atomic* SetPrelitColourCallback(Atomic* atomic, void* colour);  // RGBA
Atomic* SetAtomicRenderCallbackCallback(Atomic* atomic, void* callback);
Atomic* SetAtomicMaterialColourCallback(Atomic* atomic, void* colour);  // RGBA

// The search of FindNthAtomic: counts down to the wanted atomic.
struct NthAtomicSearch {
  std::int32_t remaining;
  Atomic* found;
};
Atomic* FindNthAtomic(Atomic* atomic, void* search);

// The render of visible atomics: skipped without a current camera or outside
// its frustum. data points at a bool that turns false when a render fails.
Atomic* RenderAtomicIfVisible(Atomic* atomic, void* ok);
// The same for atomics with the render flag (0x4) only.
Atomic* RenderFlaggedAtomicIfVisible(Atomic* atomic, void* ok);

// Per-geometry: every material of the geometry's list gets the colour.
Geometry* SetMaterialValueCallback(Geometry* geometry, const RGBA& colour);

// The atomic's render callback; null stores the engine's default. Gives the atomic.
Atomic* SetAtomicRenderCallback(Atomic* atomic, AtomicRenderCallback callback);
