/*
 * Wraps device states for the scene's drawing code and draws a model's triangle edges as lines.
 * RenderWithEdgeLines is the path through most of it: it sets the states, looks for an EdgeOutline
 * holding the atomic and draws from that outline's vertex buffer, or falls back to
 * DrawTriangleEdges and its immediate batches. Both ways take their line ends from DistinctEdges,
 * which is why they show the same lines. The line colour and the list of bound outlines are shared
 * by the whole program, so the colour has to be set before the render callback runs.
 */
#include "game/scene/stadium/render_helpers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/d3d8/d3d8_imm.h"
#include "engine/d3d8/d3d8_state.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "handles/handle_utils.h"

namespace {

RGBA g_edgeLineColour{255, 255, 255, 255};

// The value starts at 0, which is what the caller gets if the device layer writes nothing.
std::uint32_t ReadState(std::uint32_t state) {
  DWORD value = 0;
  GetDeviceRenderState(state, &value);
  return value;
}

void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

// Immediate-mode flags of the edge batches: untextured, no vertex alpha.
constexpr std::uint32_t kEdgeTransformFlags = 10;

// The ends of the triangles' edges in the first morph target, each edge once
// in the order the triangles give them: an edge two triangles share, the
// other way round in the second, is the same line, and a line costs the
// rasteriser as much as its length. Triangles naming a vertex the geometry
// lacks give none.
void DistinctEdges(const Geometry* g, std::vector<Vec3>* ends) {
  ends->clear();
  const Vec3* positions = g->morphTargets[0].positions;
  // By the floats' bits: a total order whatever the file's positions hold
  // (a NaN as well), at the cost of -0 and 0 counting as two points.
  using Key = std::array<std::uint32_t, 6>;
  // The key identifies the line whichever way it runs; from and to keep the direction its triangle
  // gave, and order keeps its place in the triangle list.
  struct Edge {
    Key key;
    std::uint32_t order;
    std::uint16_t from, to;
  };
  std::vector<Edge> edges;
  edges.reserve(std::size_t(std::max(g->triangleCount, 0)) * 3);
  for (std::int32_t t = 0; t < g->triangleCount; ++t) {
    const std::uint16_t* v = g->triangles[t].vertex;
    if (v[0] >= g->vertexCount || v[1] >= g->vertexCount || v[2] >= g->vertexCount) continue;
    for (int e = 0; e < 3; ++e) {
      const std::uint16_t from = v[e], to = v[(e + 1) % 3];
      const Vec3 &a = positions[from], &b = positions[to];
      const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
      const Key forward{bits(a.x), bits(a.y), bits(a.z), bits(b.x), bits(b.y), bits(b.z)};
      const Key back{bits(b.x), bits(b.y), bits(b.z), bits(a.x), bits(a.y), bits(a.z)};
      // Taking the smaller of the two keys gives A to B and B to A the same one. Triangles 0 1 2
      // and 2 1 3 push six edges, but 1 to 2 and 2 to 1 share a key, so five lines remain. Points
      // are matched by position, so edges also merge across vertices duplicated for other reasons.
      edges.push_back({std::min(forward, back), std::uint32_t(edges.size()), from, to});
    }
  }
  // Stability matters: among equal keys the edge pushed first stays first, and that is the one
  // kept below.
  std::stable_sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.key < y.key; });
  std::vector<std::uint32_t> kept;
  for (std::size_t i = 0; i < edges.size(); ++i)
    if (i == 0 || edges[i - 1].key < edges[i].key) kept.push_back(std::uint32_t(i));
  // Sorting by key has scattered the edges, so the kept ones go back to the order in which the
  // triangles gave them.
  std::sort(kept.begin(), kept.end(),
            [&](std::uint32_t x, std::uint32_t y) { return edges[x].order < edges[y].order; });
  ends->reserve(kept.size() * 2);
  for (const std::uint32_t i : kept) {
    ends->push_back(positions[edges[i].from]);
    ends->push_back(positions[edges[i].to]);
  }
}

}  // namespace

int SetZBias(std::uint32_t value) { return SetDeviceRenderState(D3DRS_ZBIAS, value) ? 1 : 0; }
int SetLastPixel(bool on) { return SetDeviceRenderState(D3DRS_LASTPIXEL, on ? 1 : 0) ? 1 : 0; }
std::uint32_t GetAlphaTestEnable() { return ReadState(D3DRS_ALPHATESTENABLE); }
int SetAlphaTestEnable(std::uint32_t value) { return SetDeviceRenderState(D3DRS_ALPHATESTENABLE, value) ? 1 : 0; }
std::uint32_t GetAlphaRef() { return ReadState(D3DRS_ALPHAREF); }
int SetAlphaRef(std::uint32_t value) { return SetDeviceRenderState(D3DRS_ALPHAREF, value) ? 1 : 0; }
std::uint32_t GetAlphaFunc() { return ReadState(D3DRS_ALPHAFUNC); }
int SetAlphaFunc(std::uint32_t value) { return SetDeviceRenderState(D3DRS_ALPHAFUNC, value) ? 1 : 0; }
int SetAlphaFuncGreaterEqual() { return SetAlphaFunc(D3DCMP_GREATEREQUAL); }

D3DMATRIX* GetProjectionTransform(D3DMATRIX* out) {
  GetDeviceTransform(D3DTS_PROJECTION, out);
  return out;
}
int SetProjectionTransform(const D3DMATRIX* matrix) { return SetDeviceTransform(D3DTS_PROJECTION, matrix) ? 1 : 0; }

D3DMATRIX* SetProjectionDepthRange(D3DMATRIX* matrix, float nearZ, float farZ) {
  if (matrix == nullptr || !(farZ != nearZ)) return nullptr;
  // For near 1 and far 101, c is 1.01 and m[3][2] is -1.01. A point at depth 1 then gets 1.01 -
  // 1.01 = 0, and one at depth 101 gets 101, which the divide by its depth turns into 1.
  const float c = farZ / (farZ - nearZ);
  matrix->m[2][2] = c;
  matrix->m[3][2] = -nearZ * c;
  return matrix;
}

AtomicGroup* SetGroupRenderCallback(AtomicGroup* group, AtomicRenderCallback callback) {
  if (group == nullptr) return nullptr;
  ForEachAtomic(group, SetAtomicRenderCallbackCallback, reinterpret_cast<void*>(callback));
  return group;
}

bool IsDepthSortedAtomic(Atomic* atomic) {
  // A user id of 0x00020005 gives kind 2 and is sorted; 0x00030005 gives 3 and is not.
  const std::uint32_t kind = (static_cast<std::uint32_t>(AtomicUserId::get(atomic)) >> 16) & 0xF;
  return kind == 1 || kind == 2;
}

Light* FindDirectionalLight(World* world) {
  if (world == nullptr) return nullptr;
  Light* found = nullptr;
  // Each match overwrites the one before, and the callback hands back its light so that the walk
  // goes on to the end of the list.
  ForEachWorldLight(
      world,
      [](Light* light, void* data) {
        if (light->header.subType == kLightDirectional) *static_cast<Light**>(data) = light;
        return light;
      },
      &found);
  return found;
}

void SetEdgeLineColour(const RGBA& colour) { g_edgeLineColour = colour; }
RGBA EdgeLineColour() { return g_edgeLineColour; }

// An atomic without geometry, positions or triangles has nothing to draw, which counts as success.
// A failed batch does not stop the later ones, but the result stays false.
bool DrawTriangleEdges(Atomic* atomic, const RGBA& colour) {
  const Geometry* g = atomic != nullptr ? atomic->geometry : nullptr;
  if (g == nullptr || g->morphTargets == nullptr || g->morphTargets[0].positions == nullptr || g->triangles == nullptr)
    return true;
  // Packed with alpha in the top byte: alpha 255, red 16, green 32, blue 48 become 0xFF102030.
  const std::uint32_t argb = std::uint32_t(colour.alpha) << 24 | std::uint32_t(colour.red) << 16 |
                             std::uint32_t(colour.green) << 8 | colour.blue;
  Matrix* world = GetFrameWorldMatrix(GetAtomicFrame(atomic));
  // As many lines as one immediate batch holds go to the device together:
  // one upload and one draw for a whole lines model. Kept between calls so
  // that a frame allocates little.
  static std::vector<Vec3> ends;
  static std::vector<Imm3DVertex> lines;
  DistinctEdges(g, &ends);
  // Rounded down to an even number so that the two ends of a line never fall into different
  // batches.
  constexpr std::size_t kPerBatch = kImm3DMaxVertices / 2 * 2;
  // The scratch array grows to the largest batch needed so far and never shrinks; n, not its size,
  // says how many vertices are current.
  lines.resize(std::max(lines.size(), std::min(ends.size(), kPerBatch)));
  bool ok = true;
  for (std::size_t first = 0; first < ends.size(); first += kPerBatch) {
    const auto n = std::uint32_t(std::min(kPerBatch, ends.size() - first));
    for (std::uint32_t k = 0; k < n; ++k) {
      const Vec3& p = ends[first + k];
      lines[k] = Imm3DVertex{p.x, p.y, p.z, 0, 0, 0, argb, 0, 0};
    }
    // A batch that could not be transformed was not opened, so both the draw and EndImm3D are
    // skipped for it.
    if (TransformImm3DVertices(lines.data(), n, world, kEdgeTransformFlags) == nullptr) {
      ok = false;
      continue;
    }
    // The draw stands on the left of && so that it still runs after an earlier batch has failed.
    ok = RenderImm3DPrimitive(kPrimitiveLineList) && ok;
    EndImm3D();
  }
  return ok;
}

namespace {

// Outlines that currently hold entries, in the order they were bound. The pointers are not owned;
// release takes an outline out, and the destructor calls it, so none outlives its object here.
std::vector<EdgeOutline*>& Outlines() {
  static std::vector<EdgeOutline*> outlines;
  return outlines;
}

// Applies the same index test as DistinctEdges, so true means at least one line and hence a buffer
// size above zero.
bool HasEdges(const Geometry* g) {
  if (g == nullptr || g->morphTargets == nullptr || g->morphTargets[0].positions == nullptr || g->triangles == nullptr)
    return false;
  for (std::int32_t t = 0; t < g->triangleCount; ++t) {
    const std::uint16_t* v = g->triangles[t].vertex;
    if (v[0] < g->vertexCount && v[1] < g->vertexCount && v[2] < g->vertexCount) return true;
  }
  return false;
}

}  // namespace

// Drops whatever was bound before, then makes an entry for each atomic that has edges. No buffer
// is created here: the entry's null buffer makes the first draw fill it. The atomics are not owned
// and are dereferenced by later draws, so they must live until release or the next bind.
void EdgeOutline::bind(AtomicGroup* group) {
  release();
  if (group == nullptr) return;
  ForEachAtomic(
      group,
      [](Atomic* atomic, void* data) {
        auto& entries = *static_cast<std::vector<std::unique_ptr<Entry>>*>(data);
        if (HasEdges(atomic->geometry)) {
          // Entries are allocated one by one so that the address of the buffer pointer, which
          // AcquireVertexBuffer is given, stays put whatever the vector does.
          entries.push_back(std::make_unique<Entry>());
          entries.back()->atomic = atomic;
        }
        return atomic;
      },
      &entries_);
  if (!entries_.empty()) Outlines().push_back(this);
}

void EdgeOutline::release() {
  auto& all = Outlines();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  for (const auto& e : entries_)
    if (e->buffer != nullptr) ReturnVertexBuffer(e->buffer);
  entries_.clear();
}

EdgeOutline* EdgeOutline::find(const Atomic* atomic) {
  for (EdgeOutline* o : Outlines())
    for (const auto& e : o->entries_)
      if (e->atomic == atomic) return o;
  return nullptr;
}

// Writes the atomic's current edges into the entry's buffer, 16 bytes for each line end: 12 of
// position and 4 of packed colour. Ten lines thus take 20 * 16 = 320 bytes. A buffer of the right
// size is reused, and one of another size goes back to the pool first.
bool EdgeOutline::fill(Entry& e, const RGBA& colour) {
  const Geometry* g = e.atomic->geometry;
  if (!HasEdges(g)) return false;
  std::vector<Vec3> ends;
  DistinctEdges(g, &ends);
  const auto n = std::uint32_t(ends.size());
  const std::uint32_t bytes = n * 16;
  if (e.buffer != nullptr && e.bytes != bytes) {
    ReturnVertexBuffer(e.buffer);
    e.buffer = nullptr;
  }
  if (e.buffer == nullptr && !AcquireVertexBuffer(kImm3DVertexFormat, bytes, &e.buffer)) return false;
  BYTE* out = nullptr;
  if (FAILED(e.buffer->Lock(0, bytes, &out, 0))) return false;
  const std::uint32_t argb = std::uint32_t(colour.alpha) << 24 | std::uint32_t(colour.red) << 16 |
                             std::uint32_t(colour.green) << 8 | colour.blue;
  for (std::uint32_t k = 0; k < n; ++k) {
    std::memcpy(out + 16 * k, &ends[k], 12);
    std::memcpy(out + 16 * k + 12, &argb, 4);
  }
  e.buffer->Unlock();
  e.geometry = g;
  e.vertexCount = n;
  e.bytes = bytes;
  e.colour = colour;
  return true;
}

bool EdgeOutline::draw(Atomic* atomic, const RGBA& colour) {
  Entry* entry = nullptr;
  for (const auto& e : entries_)
    if (e->atomic == atomic) entry = e.get();
  if (entry == nullptr) return false;
  // The buffer is good as long as it exists and was written for this geometry pointer and this
  // colour. The geometry is compared by address, not by its contents.
  const bool same = entry->buffer != nullptr && entry->geometry == atomic->geometry &&
                    entry->colour.red == colour.red && entry->colour.green == colour.green &&
                    entry->colour.blue == colour.blue && entry->colour.alpha == colour.alpha;
  if (!same && !fill(*entry, colour)) return false;
  // The states the immediate batches set for untextured lines without
  // vertex alpha, so that both ways draw alike.
  RunDrawBarrier();
  // The buffer holds positions in the model's own space, so a moving atomic needs only a new world
  // matrix and no refill.
  SetDeviceWorldMatrix(GetFrameWorldMatrix(GetAtomicFrame(atomic)));
  SetDeviceTexture(nullptr, 0);
  if (GetDeviceVertexAlpha()) SetDeviceVertexAlpha(false);
  SetImm3DDeviceStates(kImm3DVertexFormat, true);
  SetDeviceStreamSource(0, entry->buffer, 16);
  return DrawDevicePrimitive(D3DPT_LINELIST, 0, entry->vertexCount);
}

Atomic* RenderWithEdgeLines(Atomic* atomic) {
  // With the callback cleared, atomic->render is the engine's default; left in place, the call
  // below would come back into this function without end.
  if (atomic == nullptr) return nullptr;
  // The model itself is drawn by the engine's own render below.
  SetAtomicRenderCallback(atomic, nullptr);
  // The bias and the last-pixel state hold for the lines and the model alike and are put back to 0
  // and off after both.
  SetZBias(7);
  SetLastPixel(true);
  SetState(kRenderStateZTestEnable, 1);
  // The lines are tested against the depth buffer but leave no depth of their own, so the model
  // drawn next is not tested against them.
  SetState(kRenderStateZWriteEnable, 0);
  SetRenderState(kRenderStateTextureRaster, nullptr);
  EdgeOutline* outline = EdgeOutline::find(atomic);
  if (outline == nullptr || !outline->draw(atomic, g_edgeLineColour)) DrawTriangleEdges(atomic, g_edgeLineColour);
  SetState(kRenderStateZTestEnable, 1);
  SetState(kRenderStateZWriteEnable, 1);
  Atomic* result = atomic->render != nullptr ? atomic->render(atomic) : atomic;
  SetZBias(0);
  SetLastPixel(false);
  // Put back for the next frame, since the callback was cleared at the start.
  SetAtomicRenderCallback(atomic, RenderWithEdgeLines);
  return result;
}
