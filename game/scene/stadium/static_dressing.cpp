/*
 * Merges opaque, fixed atomics into a few world-space geometries and decides per pass whether
 * these or the original pieces draw. build() collects the pieces canMerge accepts, sorts them into
 * runs of one layout and has Merge() turn each run into one atomic. beginWorldPass() then marks
 * the pieces as already drawn and records the frame stamp, and renderMerged() draws the copy while
 * that stamp is current. The pieces are held by plain pointer and their places are baked in at
 * build time, so release() must come before they are destroyed, and a piece that moves needs a new
 * build.
 */
#include "game/scene/stadium/static_dressing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame/frame.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "engine/world/placement.h"
#include "game/scene/stadium/render_helpers.h"

namespace {

// What the device layer's vertex layout and lighting follow; pieces share a
// geometry only when these agree.
constexpr std::uint32_t kLayoutFlags = kGeometryPrelit | kGeometryNormals | kGeometryLighting | kGeometryModulate;

// The copies drawn now; the render callback finds its own among them.
std::vector<StaticDressing*>& Live() {
  // The render callback receives nothing but the atomic, so it finds its owner by group in this
  // list. An object is in it from a successful build() until release().
  static std::vector<StaticDressing*> live;
  return live;
}

// Textures and pipelines are compared by pointer, so two separately loaded copies of one picture
// keep their materials apart.
bool SameMaterial(const Material* a, const Material* b) {
  return a->texture == b->texture && a->color.red == b->color.red && a->color.green == b->color.green &&
         a->color.blue == b->color.blue && a->color.alpha == b->color.alpha &&
         a->surface.ambient == b->surface.ambient && a->surface.specular == b->surface.specular &&
         a->surface.diffuse == b->surface.diffuse && a->pipeline == b->pipeline &&
         (a->texture == nullptr || a->texture->filterAddressing == b->texture->filterAddressing);
}

Vec3 Transform(const Matrix& m, const Vec3& p) { return m.right * p.x + m.up * p.y + m.at * p.z + m.pos; }

// Lengths are compared squared, so 0.9 to 1.1 allows axes of about 0.95 to 1.05. A matrix with
// either of the two flag bits set passes unmeasured.
bool UnitAxes(const Matrix& m) {
  auto unit = [](const Vec3& v) {
    const float l = DotVec3(v, v);
    return l >= 0.9f && l <= 1.1f;
  };
  return (m.flags & 0x20001) != 0 || (unit(m.right) && unit(m.up) && unit(m.at));
}

// The key of a run: the pieces in it agree on these flags and on the number of texture coordinate
// sets.
struct Layout {
  std::uint32_t flags;
  std::int32_t sets;
  bool operator==(const Layout& o) const { return flags == o.flags && sets == o.sets; }
};

Layout LayoutOf(const Atomic* atomic) {
  return {atomic->geometry->flags & kLayoutFlags, atomic->geometry->texCoordSetCount};
}

// One merged geometry in world space of pieces with the same layout; null
// when the engine refused it (nothing is then kept).
Geometry* Merge(const std::vector<Atomic*>& pieces, const Layout& layout) {
  std::int32_t vertices = 0, triangles = 0;
  for (const Atomic* a : pieces) {
    vertices += a->geometry->vertexCount;
    triangles += a->geometry->triangleCount;
  }
  // The number of coordinate sets goes into the bits from 16 up: two sets add 0x20000.
  const std::uint32_t flags = layout.flags | (std::uint32_t(layout.sets) << 16);
  Geometry* g = CreateGeometry(vertices, triangles, flags);
  if (g == nullptr) return nullptr;
  MorphTarget& out = g->morphTargets[0];
  std::int32_t v = 0, t = 0;
  BoundingBox box{};
  bool first = true;
  for (Atomic* a : pieces) {
    const Geometry* src = a->geometry;
    const MorphTarget& in = src->morphTargets[0];
    const Matrix& m = *GetFrameWorldMatrix(GetAtomicFrame(a));
    Matrix inverse{};
    // A piece whose flags promise normals but whose array is missing gets zero normals.
    const bool normals = (layout.flags & kGeometryNormals) != 0 && in.normals != nullptr;
    if (normals) InvertMatrix(&inverse, &m);
    // The device renormalises a piece's normals when its matrix scales them.
    const bool renormalise = !UnitAxes(m);
    for (std::int32_t i = 0; i < src->vertexCount; ++i) {
      const Vec3 p = Transform(m, in.positions[i]);
      out.positions[v + i] = p;
      if (first) {
        InitBoundingBox(&box, &p);
        first = false;
      }
      AddPointToBoundingBox(&box, &p);
      if (out.normals != nullptr) {
        Vec3 n{0, 0, 0};
        if (normals) {
          const Vec3& s = in.normals[i];
          // Normals go through the transposed inverse, which keeps them at right angles to a
          // surface stretched unevenly. With a scale of 2 along x, (0.6, 0.8, 0) becomes (0.3,
          // 0.8, 0), and the step below brings it back to length 1.
          n = {DotVec3(s, inverse.right), DotVec3(s, inverse.up), DotVec3(s, inverse.at)};
          const float l = DotVec3(n, n);
          if (renormalise && l > 0) n = n * (1.0f / std::sqrt(l));
        }
        out.normals[v + i] = n;
      }
      // canMerge has made sure that a piece flagged as prelit has its colours.
      if (g->prelight != nullptr) g->prelight[v + i] = src->prelight[i];
      for (std::int32_t s = 0; s < layout.sets; ++s)
        g->texCoords[s][v + i] = src->texCoords[s] != nullptr ? src->texCoords[s][i] : TexCoord{0, 0};
    }
    for (std::int32_t i = 0; i < src->triangleCount; ++i, ++t) {
      const GeometryTriangle& tri = src->triangles[i];
      GeometryTriangle& to = g->triangles[t];
      // Indices count from the piece's first vertex in the merged array: after a piece of 100
      // vertices, index 5 becomes 105. The sum fits 16 bits because build() limits the vertices of
      // a run.
      for (int k = 0; k < 3; ++k) to.vertex[k] = std::uint16_t(v + tri.vertex[k]);
      Material* material = tri.material >= 0 ? GetMaterialFromList(&src->materials, tri.material) : nullptr;
      // Equal materials of different pieces become one, so that they draw once.
      for (std::int32_t k = 0; material != nullptr && k < g->materials.count; ++k)
        if (SameMaterial(g->materials.materials[k], material)) material = g->materials.materials[k];
      if (SetTriangleMaterial(g, &to, material) == nullptr) {
        DestroyGeometry(g);
        return nullptr;
      }
    }
    // Moved on after the triangles, which still need the piece's own base.
    v += src->vertexCount;
  }
  // The sphere is centred on the box, with its radius taken from the farthest vertex, which can be
  // tighter than the box's half diagonal. Distances stay squared until the end to spare a root per
  // vertex.
  const Vec3 centre = (box.max + box.min) * 0.5f;
  float radius = 0;
  for (std::int32_t i = 0; i < vertices; ++i) {
    const Vec3 d = out.positions[i] - centre;
    radius = std::max(radius, DotVec3(d, d));
  }
  out.sphere = BoundingSphere{centre, std::sqrt(radius)};
  // Unlocking finishes the filled geometry and can fail; the pieces then go on drawing themselves.
  if (UnlockGeometry(g) == nullptr) {
    DestroyGeometry(g);
    return nullptr;
  }
  return g;
}

}  // namespace

// Accepts what Merge() can copy without changing the picture or reading past an array. A piece
// with its own render callback or pipeline is left out, since the copy draws with the default
// ones.
bool StaticDressing::canMerge(const Atomic* atomic) {
  const Geometry* g = atomic != nullptr ? atomic->geometry : nullptr;
  if (g == nullptr || atomic->render != DefaultAtomicRender || atomic->pipeline != nullptr ||
      (atomic->header.flags & kAtomicRender) == 0 || IsDepthSortedAtomic(const_cast<Atomic*>(atomic)))
    return false;
  // Merge() reads the first morph target alone and needs the vertex data in plain arrays, so
  // native and morphing geometry is refused.
  if ((g->flags & kGeometryNative) != 0 || g->morphTargetCount != 1 || g->morphTargets == nullptr ||
      g->morphTargets[0].positions == nullptr || g->triangles == nullptr || g->triangleCount <= 0 ||
      g->vertexCount <= 0 || ((g->flags & kGeometryPrelit) != 0 && g->prelight == nullptr))
    return false;
  // Translucent pieces keep their own place in the drawing order.
  for (std::int32_t i = 0; i < g->materials.count; ++i) {
    const Material* m = g->materials.materials[i];
    if (m == nullptr || m->pipeline != nullptr || m->color.alpha != 255) return false;
  }
  if (g->prelight != nullptr)
    for (std::int32_t i = 0; i < g->vertexCount; ++i)
      if (g->prelight[i].alpha != 255) return false;
  // Once shifted, an index past the piece's own vertices would point into the next piece.
  for (std::int32_t i = 0; i < g->triangleCount; ++i)
    for (const std::uint16_t k : g->triangles[i].vertex)
      if (k >= g->vertexCount) return false;
  return true;
}

// Starts by dropping any earlier copy, so it can be called again for another set of groups.
int StaticDressing::build(World* world, const std::vector<AtomicGroup*>& groups) {
  release();
  if (world == nullptr) return 0;
  std::vector<Atomic*> found;
  for (AtomicGroup* group : groups) {
    if (group == nullptr) continue;
    ForEachAtomic(
        group,
        [](Atomic* atomic, void* data) {
          if (canMerge(atomic)) static_cast<std::vector<Atomic*>*>(data)->push_back(atomic);
          return atomic;
        },
        &found);
  }
  // Pieces of one layout, in the order given, split where the 16-bit
  // indices would run out.
  std::vector<std::vector<Atomic*>> runs;
  // Runs, layouts and counts are parallel: one index names the same run in all three.
  std::vector<Layout> layouts;
  std::vector<std::int32_t> counts;
  for (Atomic* a : found) {
    const Layout layout = LayoutOf(a);
    std::size_t r = 0;
    // Takes the first run with the same layout and enough room. A piece of 10000 vertices does not
    // fit a run of 60000 and opens a new one, yet a later small piece may still join the first.
    while (r < runs.size() &&
           !(layouts[r] == layout && counts[r] + a->geometry->vertexCount <= std::int32_t(kMaxGeometryVertices)))
      ++r;
    if (r == runs.size()) {
      runs.emplace_back();
      layouts.push_back(layout);
      counts.push_back(0);
    }
    runs[r].push_back(a);
    counts[r] += a->geometry->vertexCount;
  }
  AtomicGroup* group = CreateAtomicGroup();
  Frame* frame = group != nullptr ? CreateFrame() : nullptr;
  if (frame == nullptr) {
    if (group != nullptr) DestroyAtomicGroup(group);
    return 0;
  }
  // The frame stays as created, because the merged vertices are already in world space.
  SetGroupFrame(group, frame);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    // A run of one piece gains nothing; it keeps drawing itself.
    if (runs[r].size() < 2) continue;
    Geometry* g = Merge(runs[r], layouts[r]);
    Atomic* atomic = g != nullptr ? CreateAtomic() : nullptr;
    if (atomic == nullptr) {
      if (g != nullptr) DestroyGeometry(g);
      continue;
    }
    SetAtomicFrame(atomic, frame);
    SetAtomicGeometry(atomic, g, 0);
    DestroyGeometry(g);  // the atomic holds it
    // Only the pieces meet the ball.
    atomic->header.flags = kAtomicRender;
    atomic->render = renderMerged;
    AddAtomicToGroup(group, atomic);
    // Added once the copy exists, so pieces of a failed or single run are not listed and keep
    // drawing themselves.
    pieces_.insert(pieces_.end(), runs[r].begin(), runs[r].end());
  }
  if (pieces_.empty()) {
    DestroyAtomicGroup(group);
    return 0;
  }
  group_ = group;
  AddGroupToWorld(world, group);
  Live().push_back(this);
  return pieceCount();
}

// Leaves the list first, so the callback no longer finds this object, and takes the group out of
// its world before destroying it. The pieces are forgotten, not destroyed.
void StaticDressing::release() {
  auto& live = Live();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (group_ != nullptr) {
    if (GetGroupWorld(group_) != nullptr) RemoveGroupFromWorld(GetGroupWorld(group_), group_);
    DestroyAtomicGroup(group_);
  }
  group_ = nullptr;
  pieces_.clear();
  merged_ = false;
}

void StaticDressing::beginWorldPass() {
  // Cleared first, so that each early return below leaves the drawing to the pieces.
  merged_ = false;
  if (group_ == nullptr) return;
  bool shown = true;
  ForEachAtomic(
      group_,
      [](Atomic* atomic, void* data) {
        if ((atomic->header.flags & kAtomicRender) == 0) *static_cast<bool*>(data) = false;
        return atomic;
      },
      &shown);
  // One hidden piece switches off the copies of all layouts, since merged_ stands for the whole
  // set.
  for (const Atomic* a : pieces_) shown = shown && (a->header.flags & kAtomicRender) != 0;
  if (!shown) return;
  // Holds for this stamp alone: pieces marked 41 draw themselves again under stamp 42 unless this
  // is called anew.
  stamp_ = GetEngineInstance()->renderFrameStamp;
  merged_ = true;
  // Marked as drawn in this pass: the world walk goes past them.
  for (Atomic* a : pieces_) a->lastRenderStamp = stamp_;
}

// Returns the atomic whether or not it drew; a copy whose owner is not in the list draws nothing.
Atomic* StaticDressing::renderMerged(Atomic* atomic) {
  for (const StaticDressing* d : Live()) {
    if (d->group_ != atomic->group) continue;
    // Outside the pass it was readied for, the pieces draw themselves.
    if (!d->merged_ || d->stamp_ != GetEngineInstance()->renderFrameStamp) return atomic;
    return DefaultAtomicRender(atomic);
  }
  return atomic;
}
