/*
 * Supplies the helpers the handles build on: data paths, bounding volumes, a look-at matrix and
 * the callbacks sent over a group's atomics. A callback gets its value through a void pointer, so
 * the caller must pass exactly the type it casts to. Returning the atomic keeps the walk going,
 * and only FindNthAtomic ends it early by returning null. The render callbacks report through a
 * shared bool that they clear on failure and never set.
 */
#include "handles/handle_utils.h"

#include <cfloat>
#include <cmath>

#include "data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/image/image.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/maths/vector.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"

// Paths --------------------------------------------------------------------------------------

int BuildDataPath(std::string& out, DataPathSource& app, const char* folder, const char* name, const char* extension) {
  // The separator is added here but the dot is not: "court", "net" and ".dat" give
  // "court\net.dat". A null part counts as empty text, so a null folder still leaves the leading
  // backslash.
  std::string relative = std::string(folder != nullptr ? folder : "") + "\\" + (name != nullptr ? name : "") +
                         (extension != nullptr ? extension : "");
  return app.dataPath(out, relative);
}

int SetTexturePath(std::string& out, DataPathSource& app, const char* folder, const char* name, const char* extension) {
  if (BuildDataPath(out, app, folder, name, extension) != 0) return -1;
  std::string images;
  // Textures are looked for in a subfolder beside the named file. The engine's image path changes
  // only after both paths have been built.
  if (app.dataPath(images, std::string(folder != nullptr ? folder : "") + "\\textures\\") != 0) return -1;
  return SetImagePath(images.c_str()) != nullptr ? 0 : -1;
}

// Boxes and spheres --------------------------------------------------------------------------

BoundingBox* AtomicVertexBox(const Atomic* atomic, BoundingBox* box) {
  // The box starts inside out so that the first point added sets both corners. An atomic without
  // geometry or morph targets returns it in that state, with max below min.
  box->max = Vec3{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  box->min = Vec3{FLT_MAX, FLT_MAX, FLT_MAX};
  const Geometry* g = atomic->geometry;
  if (g == nullptr || g->morphTargets == nullptr) return box;
  if (g->morphTargetCount < 2) {
    for (std::int32_t v = 0; v < g->vertexCount; ++v) AddPointToBoundingBox(box, &g->morphTargets[0].positions[v]);
    return box;
  }
  const Interpolator& in = atomic->interpolator;
  const std::int32_t last = g->morphTargetCount - 1;
  // An index outside the targets falls back to 0, which keeps the array access below in range.
  const std::int32_t startIndex = in.startTarget < 0 || in.startTarget > last ? 0 : in.startTarget;
  const std::int32_t endIndex = in.endTarget < 0 || in.endTarget > last ? 0 : in.endTarget;
  // The blend runs from 0 at the start target to 1 at the end target: position 0.5 of time 2 gives
  // 0.25, three parts start to one part end. A zero time would divide by zero, so it shows the
  // start shape.
  const float t = in.time != 0.0f ? in.position / in.time : 0.0f;
  const Vec3* start = g->morphTargets[startIndex].positions;
  const Vec3* end = g->morphTargets[endIndex].positions;
  for (std::int32_t v = 0; v < g->vertexCount; ++v) {
    const Vec3 p{(1 - t) * start[v].x + t * end[v].x, (1 - t) * start[v].y + t * end[v].y,
                 (1 - t) * start[v].z + t * end[v].z};
    AddPointToBoundingBox(box, &p);
  }
  return box;
}

BoundingBox* AtomicGroupBox(AtomicGroup* group, BoundingBox* box) {
  struct Walk {
    BoundingBox* box;
    bool first;
  } walk{box, true};
  // A group without atomics returns the box in this inverted state.
  box->max = Vec3{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  box->min = Vec3{FLT_MAX, FLT_MAX, FLT_MAX};
  ForEachAtomic(
      group,
      [](Atomic* atomic, void* data) {
        auto* w = static_cast<Walk*>(data);
        BoundingBox own;
        AtomicVertexBox(atomic, &own);
        if (Frame* frame = GetAtomicFrame(atomic)) {
          Vec3 corners[2] = {own.max, own.min};
          TransformPoints(corners, corners, 2, GetFrameWorldMatrix(frame));
          own.max = corners[0];
          own.min = corners[1];
        }
        if (w->first) {
          *w->box = own;
          w->first = false;
        } else {
          AddPointToBoundingBox(w->box, &own.max);
          AddPointToBoundingBox(w->box, &own.min);
        }
        return atomic;
      },
      &walk);
  return box;
}

BoundingSphere* MergeSpheres(BoundingSphere* out, const BoundingSphere* a, const BoundingSphere* b) {
  // Working on copies lets out be the same sphere as a or b.
  const BoundingSphere sa = *a, sb = *b;
  const Vec3 between = sb.centre - sa.centre;
  const float d2 = DotVec3(between, between);
  const float grow = sb.radius - sa.radius;
  // One sphere contains the other when the centres are no further apart than the radii differ; the
  // larger is then the answer. Equal centres always end here, so d is above zero in the division
  // below.
  if (grow * grow >= d2) {
    *out = sb.radius >= sa.radius ? sb : sa;
    return out;
  }
  const float d = std::sqrt(d2);
  // The share of the way from a's centre to b's. Radii 1 and 3 at distance 10 give t = 0.6 and a
  // radius of 7, which spans -1 to 13 along the line and just touches both far sides.
  const float t = (sb.radius + d - sa.radius) / (2 * d);
  out->centre = Vec3{sa.centre.x + between.x * t, sa.centre.y + between.y * t, sa.centre.z + between.z * t};
  out->radius = (d + sa.radius + sb.radius) / 2;
  return out;
}

namespace {
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Unit(const Vec3& v) {
  const float length = std::sqrt(DotVec3(v, v));
  // A zero vector comes back unchanged instead of being divided by zero.
  return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}
}  // namespace

Matrix* BuildLookAtMatrix(Matrix* matrix, const Vec3* eye, const Vec3* up, const Vec3* target) {
  const Vec3 at = Unit(*target - *eye);
  // up must not be parallel to the view direction, nor eye equal to target, or this product is
  // zero and gives no usable axis.
  const Vec3 right = Unit(Cross(*up, at));
  matrix->at = at;
  matrix->right = right;
  // Worked out again from the other two axes, so the three are at right angles even when the given
  // up is tilted towards the target.
  matrix->up = Unit(Cross(at, right));
  // The matrix carries orientation only; eye serves just to find the direction.
  matrix->pos = Vec3{0, 0, 0};
  matrix->flags |= 0x20003;
  UpdateMatrix(matrix);
  return matrix;
}

FloatTriple* InitFloatTriple(FloatTriple* record, float value, std::int32_t first, std::int32_t second) {
  *record = FloatTriple{value, first, second};
  return record;
}

// Per-atomic callbacks -----------------------------------------------------------------------

Atomic* SetAtomicFlagCallback(Atomic* atomic, void* bits) {
  atomic->header.flags |= *static_cast<std::uint8_t*>(bits);
  return atomic;
}
Atomic* ClearAtomicFlagCallback(Atomic* atomic, void* bits) {
  // The complement is computed as an int, so the cast brings it back to the width of the flag
  // byte.
  atomic->header.flags &= static_cast<std::uint8_t>(~*static_cast<std::uint8_t*>(bits));
  return atomic;
}
Atomic* SetGeometryFlagCallback(Atomic* atomic, void* bits) {
  if (atomic->geometry != nullptr) atomic->geometry->flags |= *static_cast<std::uint32_t*>(bits);
  return atomic;
}
Atomic* ClearGeometryFlagCallback(Atomic* atomic, void* bits) {
  if (atomic->geometry != nullptr) atomic->geometry->flags &= ~*static_cast<std::uint32_t*>(bits);
  return atomic;
}
Material* SetMaterialTextureCallback(Material* material, void* texture) {
  SetMaterialTexture(material, static_cast<Texture*>(texture));
  return material;
}
Atomic* SetGeometryTextureCallback(Atomic* atomic, void* texture) {
  // The change lands in the geometry's materials, so another atomic using the same geometry shows
  // it too.
  if (atomic->geometry != nullptr) ForEachGeometryMaterial(atomic->geometry, SetMaterialTextureCallback, texture);
  return atomic;
}
Atomic* SetPrelitColourCallback(Atomic* atomic, void* colour) {
  Geometry* g = atomic->geometry;
  // A geometry that cannot be locked keeps its colours, and the walk goes on to the next atomic.
  if (g == nullptr || LockGeometry(g, 8) == nullptr) return atomic;
  if (g->prelight != nullptr) {
    for (std::int32_t v = 0; v < g->vertexCount; ++v) g->prelight[v] = *static_cast<RGBA*>(colour);
  }
  // Runs even when there were no colours to write, because the lock has been taken by then.
  UnlockGeometry(g);
  return atomic;
}
Atomic* SetAtomicRenderCallbackCallback(Atomic* atomic, void* callback) {
  return SetAtomicRenderCallback(atomic, reinterpret_cast<AtomicRenderCallback>(callback));
}
Atomic* SetAtomicMaterialColourCallback(Atomic* atomic, void* colour) {
  if (atomic->geometry != nullptr) SetMaterialValueCallback(atomic->geometry, *static_cast<RGBA*>(colour));
  return atomic;
}
// Called directly with a geometry, not sent over the atomics as a callback.
Geometry* SetMaterialValueCallback(Geometry* geometry, const RGBA& colour) {
  for (std::int32_t m = 0; m < geometry->materials.count; ++m) geometry->materials.materials[m]->color = colour;
  return geometry;
}

Atomic* FindNthAtomic(Atomic* atomic, void* search) {
  auto* s = static_cast<NthAtomicSearch*>(search);
  // Tested before it is lowered: starting from 1, the first atomic leaves 0 and the second
  // matches.
  if (s->remaining-- == 0) {
    s->found = atomic;
    return nullptr;  // found: the walk stops
  }
  return atomic;
}

Atomic* SetAtomicRenderCallback(Atomic* atomic, AtomicRenderCallback callback) {
  // Null selects the default, so render stays callable; RenderAtomicIfVisible calls it without a
  // check.
  atomic->render = callback != nullptr ? callback : DefaultAtomicRender;
  return atomic;
}

// Rendering ----------------------------------------------------------------------------------

Atomic* RenderAtomicIfVisible(Atomic* atomic, void* ok) {
  const Camera* camera = static_cast<const Camera*>(GetEngineInstance()->currentCamera);
  // With no current camera nothing is drawn and ok stays as it was, so the caller sees success.
  if (camera == nullptr) return atomic;
  // A stale sphere is refreshed before the test, or the atomic could be culled by an outdated
  // shape.
  if ((atomic->interpolator.flags & kInterpolatorSphereStale) != 0) UpdateAtomicBoundingSphere(atomic);
  // A copy, because the centre is moved to world space below while the atomic's own sphere must
  // stay in local space.
  BoundingSphere sphere = atomic->sphere;
  if (Frame* frame = GetAtomicFrame(atomic))
    TransformPoints(&sphere.centre, &sphere.centre, 1, GetFrameWorldMatrix(frame));
  // An atomic outside the view is skipped without counting as a failure. After a failed render the
  // walk still continues, so the remaining atomics are drawn.
  if (TestSphereInFrustum(camera, &sphere) != kSphereOutside && atomic->render(atomic) == nullptr) {
    *static_cast<bool*>(ok) = false;
  }
  return atomic;
}

Atomic* RenderFlaggedAtomicIfVisible(Atomic* atomic, void* ok) {
  if ((atomic->header.flags & kAtomicRender) == 0) return atomic;
  return RenderAtomicIfVisible(atomic, ok);
}
