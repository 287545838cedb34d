// Clipping triangles and lines in camera space against the view volume, in
// the order near, far, y low, y high, x low, x high. New vertices go behind
// the packet's vertices; a clipped triangle comes back as a fan.
#include <cstring>

#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm_nodes.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/core/pipeline/render_state_vector.h"

namespace {

// Walks a packet's index list, lets primitives with no clip bits pass, discards those wholly
// outside one plane and cuts the rest. A cut primitive's indices sit in a small ring that takes
// one pass per named plane; the passes append camera and screen vertices in step, and Project then
// fills in the screen values. The node functions first copy the camera values that the
// interpolators and Project read through Cam(). A clip bit means outside the plane, but on a
// vertex made here it also marks the plane that cut it, so the planes must run in their fixed
// order.
constexpr std::uint32_t kRingSize = 16;
constexpr std::uint32_t kMaxIndexedVertex = 0xFFFF;

// Counts primitives lost because a new vertex would need an index above 0xFFFF. Primitives that
// are merely out of view are not counted, and nothing here sets the count back to 0.
std::uint32_t s_dropped = 0;

// Circular list of vertex indices: start is the first, end is one past the last, and both stay in
// 0..15. With start 14 and end 2, size() is (2 - 14) % 16 = 4; this works because the subtraction
// is unsigned and 16 divides 2^32. A full ring of 16 would read as empty. Triangles stay below
// that, since a plane adds at most one corner to a convex polygon: 3 + 6 = 9.
struct Ring {
  std::uint16_t v[kRingSize];
  std::uint32_t start;
  std::uint32_t end;
  std::uint32_t size() const { return (end - start) % kRingSize; }
  std::uint16_t at(std::uint32_t k) const { return v[(start + k) % kRingSize]; }
};

const NodeCameraValues& Cam() { return GetNodeCameraValues(); }

// The comparisons are strict, so a point exactly on 0 or on the limit counts as inside.
std::uint8_t YPart(float y, float limit) { return y < 0 ? kClipYLow : (y > limit ? kClipYHigh : 0); }
std::uint8_t XPart(float x, float limit) { return x < 0 ? kClipXLow : (x > limit ? kClipXHigh : 0); }

// t runs from 0 at a to 1 at b, and the interpolators pass the outside vertex as a. They set the
// clipped coordinate again afterwards, because rounding here could leave it slightly off the
// plane.
void Lerp(CameraVertex* n, const CameraVertex* a, const CameraVertex* b, float t) {
  n->x = a->x + t * (b->x - a->x);
  n->y = a->y + t * (b->y - a->y);
  n->z = a->z + t * (b->z - a->z);
  n->u = a->u + t * (b->u - a->u);
  n->v = a->v + t * (b->v - a->v);
}

// Upper bound for x and y. In perspective the volume is 0 <= x, y <= z, so the bound grows with
// depth; in parallel projection it is the fixed range 0..1.
template <bool Parallel>
float LimitOf(const CameraVertex* n) {
  return Parallel ? 1.0f : n->z;
}

template <bool Parallel>
float ClipNearFar(CameraVertex* n, const CameraVertex* a, const CameraVertex* b, Imm2DVertex* ns, const Imm2DVertex* as,
                  const Imm2DVertex* bs, float plane, std::uint8_t bit) {
  // For a plane at 1 with a->z = 0.5 and b->z = 2.5, t is 0.5 / 2 = 0.25. The divisor is nonzero
  // as long as a lies strictly outside and b does not.
  const float t = (plane - a->z) / (b->z - a->z);
  Lerp(n, a, b, t);
  // The exact depth must be in place before the next line, where LimitOf reads n->z in
  // perspective.
  n->z = plane;
  // The x and y bits of a need not hold for the new point, so they are worked out afresh for the
  // passes that follow.
  n->clipCode = static_cast<std::uint8_t>(bit | YPart(n->y, LimitOf<Parallel>(n)) | XPart(n->x, LimitOf<Parallel>(n)));
  ns->colour = InterpolateClipColour(as->colour, bs->colour, t);
  return t;
}

template <bool Parallel>
float ClipNear(CameraVertex* n, const CameraVertex* a, const CameraVertex* b, Imm2DVertex* ns, const Imm2DVertex* as,
               const Imm2DVertex* bs) {
  return ClipNearFar<Parallel>(n, a, b, ns, as, bs, Cam().nearPlane, kClipNear);
}

template <bool Parallel>
float ClipFar(CameraVertex* n, const CameraVertex* a, const CameraVertex* b, Imm2DVertex* ns, const Imm2DVertex* as,
              const Imm2DVertex* bs) {
  return ClipNearFar<Parallel>(n, a, b, ns, as, bs, Cam().farPlane, kClipFar);
}

template <bool Parallel>
float ClipYLow(CameraVertex* n, const CameraVertex* a, const CameraVertex* b, Imm2DVertex* ns, const Imm2DVertex* as,
               const Imm2DVertex* bs) {
  // Both terms share a sign, so t lands in 0..1: a->y = -1 and b->y = 3 give -1 / -4 = 0.25.
  const float t = a->y / (a->y - b->y);
  Lerp(n, a, b, t);
  n->y = 0;
  // Keeps the depth bits of a, replaces its y bits by this plane's and recomputes x, whose planes
  // are still to come.
  n->clipCode = static_cast<std::uint8_t>((a->clipCode & 0xF0) | kClipYLow | XPart(n->x, LimitOf<Parallel>(n)));
  ns->colour = InterpolateClipColour(as->colour, bs->colour, t);
  return t;
}

template <bool Parallel>
float ClipYHigh(CameraVertex* n, const CameraVertex* a, const CameraVertex* b, Imm2DVertex* ns, const Imm2DVertex* as,
                const Imm2DVertex* bs) {
  float t;
  if (Parallel) {
    t = (1.0f - a->y) / (b->y - a->y);
    Lerp(n, a, b, t);
    n->y = 1.0f;
  } else {
    // Uses y - z as the signed distance from the slanted plane y = z. With a at y 6, z 4 and b at
    // y 2, z 4, t is 2 / (2 + 2) = 0.5 and the new y is 4.
    t = (a->y - a->z) / ((a->y - a->z) - (b->y - b->z));
    Lerp(n, a, b, t);
    // The plane moves with depth, so the bound is the interpolated z of the new point, not that of
    // either end.
    n->y = n->z;
  }
  n->clipCode = static_cast<std::uint8_t>((a->clipCode & 0xF0) | kClipYHigh | XPart(n->x, LimitOf<Parallel>(n)));
  ns->colour = InterpolateClipColour(as->colour, bs->colour, t);
  return t;
}

template <bool Parallel>
float ClipXLow(CameraVertex* n, const CameraVertex* a, const CameraVertex* b, Imm2DVertex* ns, const Imm2DVertex* as,
               const Imm2DVertex* bs) {
  const float t = a->x / (a->x - b->x);
  Lerp(n, a, b, t);
  n->x = 0;
  // The x planes come last, so no later bits are needed: the depth and y bits of a stay and its x
  // bits give way to this plane's. Parallel changes nothing here, as the low plane is x = 0 in
  // both projections.
  n->clipCode = static_cast<std::uint8_t>((a->clipCode & 0xFC) | kClipXLow);
  ns->colour = InterpolateClipColour(as->colour, bs->colour, t);
  return t;
}

template <bool Parallel>
float ClipXHigh(CameraVertex* n, const CameraVertex* a, const CameraVertex* b, Imm2DVertex* ns, const Imm2DVertex* as,
                const Imm2DVertex* bs) {
  float t;
  if (Parallel) {
    t = (1.0f - a->x) / (b->x - a->x);
    Lerp(n, a, b, t);
    n->x = 1.0f;
  } else {
    // Same distance method as in ClipYHigh, with x - z in place of y - z.
    t = (a->x - a->z) / ((a->x - a->z) - (b->x - b->z));
    Lerp(n, a, b, t);
    n->x = n->z;
  }
  n->clipCode = static_cast<std::uint8_t>((a->clipCode & 0xFC) | kClipXHigh);
  ns->colour = InterpolateClipColour(as->colour, bs->colour, t);
  return t;
}

struct Plane {
  std::uint8_t bit;
  ClipInterpolator perspective;
  ClipInterpolator parallel;
};
// The order is part of the logic: entries 0-1, 2-3 and 4-5 form the depth, y and x pairs, and
// ClipAgainstPlanes finds the end of a pair by an odd index. New vertices get fresh bits just for
// the pairs that follow theirs.
const Plane kPlanes[6] = {
    {kClipNear, ClipNear<false>, ClipNear<true>}, {kClipFar, ClipFar<false>, ClipFar<true>},
    {kClipYLow, ClipYLow<false>, ClipYLow<true>}, {kClipYHigh, ClipYHigh<false>, ClipYHigh<true>},
    {kClipXLow, ClipXLow<false>, ClipXLow<true>}, {kClipXHigh, ClipXHigh<false>, ClipXHigh<true>},
};

// cam and scr are parallel arrays in which one index names the same vertex, so their used counts
// have to move together.
struct ClipTarget {
  Cluster* cam;
  Cluster* scr;
  Cluster* interpolants;  // null for lines or when nobody wants them
};

// A new vertex between outside o and inside i; false when its index would
// not fit 16 bits.
bool NewVertex(ClipTarget& target, std::uint16_t o, std::uint16_t i, ClipInterpolator f, std::uint16_t* index) {
  // There is no check against the allocated size; the caller must have reserved the room with
  // Reserve.
  const std::uint32_t k = target.cam->used;
  if (k > kMaxIndexedVertex) return false;
  auto* cv = static_cast<CameraVertex*>(target.cam->data);
  auto* sv = static_cast<Imm2DVertex*>(target.scr->data);
  ++target.cam->used;
  ++target.scr->used;
  std::memset(&cv[k], 0, sizeof cv[k]);
  std::memset(&sv[k], 0, sizeof sv[k]);
  // The outside vertex goes first, whichever way the edge is walked. Two triangles sharing an edge
  // therefore compute the same t and the same point, which keeps a crack from opening between
  // them.
  const float t = f(&cv[k], &cv[o], &cv[i], &sv[k], &sv[o], &sv[i]);
  if (target.interpolants != nullptr) {
    // Records the new index, its outside and inside parents and t. A parent may itself come from
    // an earlier plane, so the records make sense only when worked through in order.
    auto* cursor = static_cast<Interpolant*>(target.interpolants->current);
    *cursor = {static_cast<std::uint16_t>(k), o, i, t};
    target.interpolants->current = cursor + 1;
    ++target.interpolants->used;
  }
  *index = static_cast<std::uint16_t>(k);
  return true;
}

std::uint8_t CodeOf(const ClipTarget& target, std::uint16_t v) {
  return static_cast<const CameraVertex*>(target.cam->data)[v].clipCode;
}

// The polygon's vertex count after the plane, or -1 when a new vertex could
// not be indexed.
std::int32_t ClipPolygonRing(ClipTarget& target, Ring& ring, std::uint8_t p, ClipInterpolator f) {
  // The result is written behind the input, starting at its end. The walk begins with the closing
  // edge from the last vertex to the first, emits prev if it is inside and adds a cut point where
  // the edge crosses. For A, B, C with A outside this gives C, a point on CA, a point on AB, then
  // B, so the winding is kept.
  std::uint32_t o = ring.end;
  std::uint16_t prev = ring.v[(ring.end + kRingSize - 1) % kRingSize];
  for (std::uint32_t k = ring.start; k != ring.end; k = (k + 1) % kRingSize) {
    const std::uint16_t cur = ring.v[k];
    const bool prevOut = (CodeOf(target, prev) & p) != 0;
    const bool curOut = (CodeOf(target, cur) & p) != 0;
    if (!prevOut) ring.v[o++ % kRingSize] = prev, o %= kRingSize;
    if (prevOut != curOut) {
      std::uint16_t n;
      if (!NewVertex(target, prevOut ? prev : cur, prevOut ? cur : prev, f, &n)) return -1;
      ring.v[o] = n;
      o = (o + 1) % kRingSize;
    }
    prev = cur;
  }
  // The old end becomes the new start. Earlier slots are then free for the next pass to reuse.
  ring.start = ring.end;
  ring.end = o;
  return static_cast<std::int32_t>(ring.size());
}

std::int32_t ClipLineRing(ClipTarget& target, Ring& ring, std::uint8_t p, ClipInterpolator f) {
  const std::uint16_t a = ring.at(0), b = ring.at(1);
  const bool aOut = (CodeOf(target, a) & p) != 0;
  const bool bOut = (CodeOf(target, b) & p) != 0;
  // Writes b, then a cut point if there is one, then a, so a pass turns the line round. With a
  // outside the result is b, new; with b outside it is new, a; with both outside it is empty and
  // the caller drops the line.
  std::uint32_t o = ring.end;
  if (!bOut) ring.v[o] = b, o = (o + 1) % kRingSize;
  if (aOut != bOut) {
    std::uint16_t n;
    if (!NewVertex(target, aOut ? a : b, aOut ? b : a, f, &n)) return -1;
    ring.v[o] = n;
    o = (o + 1) % kRingSize;
  }
  if (!aOut) ring.v[o] = a, o = (o + 1) % kRingSize;
  ring.start = ring.end;
  ring.end = o;
  return static_cast<std::int32_t>(ring.size());
}

std::uint8_t RingOr(const ClipTarget& target, const Ring& ring) {
  std::uint8_t code = 0;
  for (std::uint32_t k = 0; k < ring.size(); ++k) code |= CodeOf(target, ring.at(k));
  return code;
}

using RingClipper = std::int32_t (*)(ClipTarget& target, Ring& ring, std::uint8_t p, ClipInterpolator f);

// Clips the ring against every plane its code names, in the fixed order,
// with the code taken again after the depth and the y planes. False when the
// primitive is gone (fewer than `keep` vertices left, or a new vertex that
// would not fit a 16-bit index, which is counted).
bool ClipAgainstPlanes(ClipTarget& target, Ring& ring, std::uint8_t code, bool parallel, RingClipper clip,
                       std::int32_t keep) {
  for (std::uint32_t k = 0; k < 6; ++k) {
    const Plane& plane = kPlanes[k];
    if ((code & plane.bit) != 0) {
      const std::int32_t n = clip(target, ring, plane.bit, parallel ? plane.parallel : plane.perspective);
      // A result of -1 is counted here and then also fails the next test, because keep is 2 or 3.
      if (n < 0) ++s_dropped;
      if (n < keep) return false;
    }
    // After a depth or y pass, outside vertices are gone and new ones carry fresh bits, so the old
    // code may name planes no longer crossed or miss ones that now are. Bits of planes already
    // done may reappear but do no harm, as the loop never goes back.
    if (k % 2 == 1 && k < 5 && (code & (kPlanes[k - 1].bit | plane.bit)) != 0) code = RingOr(target, ring);
  }
  return true;
}

void Project(const ClipTarget& target, const Ring& ring, bool parallel) {
  const NodeCameraValues& c = Cam();
  auto* cv = static_cast<CameraVertex*>(target.cam->data);
  auto* sv = static_cast<Imm2DVertex*>(target.scr->data);
  for (std::uint32_t k = 0; k < ring.size(); ++k) {
    const std::uint16_t i = ring.at(k);
    const CameraVertex& v = cv[i];
    Imm2DVertex& s = sv[i];
    const std::uint8_t code = v.clipCode;
    // Vertices without bits keep the screen values they came with. Those made here carry at least
    // the bit of the plane that cut them, so they go on to be projected.
    if ((code & 0x3F) == 0) continue;
    const float w = parallel ? 1.0f : 1.0f / v.z;
    s.rhw = w;
    // The masks widen so that a coordinate snaps to the view edge only if no later plane moved the
    // point. A vertex marked y high and x low gets exactly xOffset, but its y is computed, because
    // the x cut slid it along the edge. Likewise z takes the fixed near or far value only when no
    // x or y bit is set.
    const std::uint8_t xs = code & 0x03, ys = code & 0x0F, zs = code & 0x3F;
    s.x = xs == kClipXHigh ? c.xOffset + c.width : (xs == kClipXLow ? c.xOffset : c.xOffset + c.width * v.x * w);
    s.y = ys == kClipYHigh ? c.yOffset + c.height : (ys == kClipYLow ? c.yOffset : c.yOffset + c.height * v.y * w);
    if (zs == kClipFar) {
      s.z = c.farScreenZ;
    } else if (zs == kClipNear) {
      s.z = c.nearScreenZ;
    } else {
      s.z = (parallel ? v.z : w) * c.zScale + c.zShift;
    }
    s.u = v.u;
    s.v = v.v;
  }
}

// Rotates the ring until it starts at `keep` or at a new vertex (index m or
// above), which then takes keep's screen colour: the colour flat shading
// takes from the first vertex stays the original one.
void RotateForFlatShading(const ClipTarget& target, Ring& ring, std::uint16_t keep, std::uint32_t m) {
  // Moving the first index to the end changes the starting corner but not the winding. The guard
  // bounds the loop.
  for (std::uint32_t guard = 0; guard < kRingSize; ++guard) {
    const std::uint16_t first = ring.v[ring.start];
    if (first == keep || first >= m) break;
    ring.v[ring.end] = first;
    ring.start = (ring.start + 1) % kRingSize;
    ring.end = (ring.end + 1) % kRingSize;
  }
  const std::uint16_t first = ring.v[ring.start];
  if (first >= m) {
    auto* sv = static_cast<Imm2DVertex*>(target.scr->data);
    // Recolouring is limited to a new vertex, which belongs to this primitive alone, so neighbours
    // sharing the original vertices keep their colours.
    sv[first].colour = sv[keep].colour;
  }
}

bool FlatShaded(Cluster* state) {
  const RenderStateVector* v = state != nullptr && state->data != nullptr
                                   ? static_cast<const RenderStateVector*>(state->data)
                                   : GetDefaultRenderStateVector();
  return (v->shadeMode & 2) == 0;
}

// Room for one more primitive's new vertices: false when the heap has none.
bool Reserve(Cluster* c, std::uint32_t extra, std::uint32_t remaining) {
  if (c->allocated >= c->used + extra) return true;
  // Asks for more than the shortfall, so that a run of clipped primitives does not resize each
  // time. With 36 allocated, 30 used, 12 extra and 5 primitives remaining, 42 does not fit and the
  // request is 5 + 12 + 36 = 53.
  const std::uint32_t want = remaining + extra + c->allocated;
  ResizeCluster(c, want);
  return c->data != nullptr && c->allocated >= want;
}

std::int32_t ClipTriangles(PipelineNode* node, PipelineParams* params, bool parallel) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  Cluster* cam = LockCluster(packet, 0, node);
  Cluster* scr = LockCluster(packet, 1, node);
  Cluster* idxCluster = LockCluster(packet, 2, node);
  Cluster* meshCluster = LockCluster(packet, 3, node);
  Cluster* state = PeekCluster(packet, 4);
  Cluster* interp = LockCluster(packet, 5, node);
  if (cam == nullptr || scr == nullptr || idxCluster == nullptr || meshCluster == nullptr ||
      meshCluster->data == nullptr || cam->data == nullptr || scr->data == nullptr) {
    return 0;
  }
  if (interp != nullptr) {
    interp->used = 0;
    interp->stride = sizeof(Interpolant);
  }
  auto* m = static_cast<MeshState*>(meshCluster->data);
  const bool flat = FlatShaded(state);
  // With no bit set on the mesh as a whole, the loop is skipped and the packet goes on uncut.
  if (m->clipOr != 0) {
    std::uint32_t n = idxCluster->used / 3;
    if (m->primitiveCount < n) n = m->primitiveCount;
    ClipTarget target{cam, scr, interp};
    // t advances only when a triangle is kept. After a removal the slot holds a different
    // triangle, which has to be examined too.
    for (std::uint32_t t = 0; t < n;) {
      auto* idx = static_cast<std::uint16_t*>(idxCluster->data);
      const std::uint16_t i0 = idx[3 * t], i1 = idx[3 * t + 1], i2 = idx[3 * t + 2];
      const std::uint32_t before = cam->used;
      const std::uint32_t interpBefore = interp != nullptr ? interp->used : 0;
      bool remove = false;
      if (i0 >= before || i1 >= before || i2 >= before) {
        remove = true;  // an index past the vertices is never followed
      } else {
        const std::uint8_t c0 = CodeOf(target, i0), c1 = CodeOf(target, i1), c2 = CodeOf(target, i2);
        std::uint8_t code = c0 | c1 | c2;
        if (code == 0) {
          ++t;
          continue;
        }
        // A bit common to the three corners means they are all outside one plane, so nothing can
        // be visible.
        remove = (c0 & c1 & c2) != 0;
        if (!remove) {
          // A pass makes at most 2 new vertices, so six planes need 12. A fan of 9 corners has 7
          // triangles; the first reuses its old slot and the other 6 append 18 indices, within the
          // 24 reserved.
          bool room = Reserve(idxCluster, 24, n - t) && Reserve(cam, 12, n - t) && Reserve(scr, 12, n - t);
          if (room && interp != nullptr) {
            if (interp->data == nullptr) InitializeCluster(interp, (n - t) + 12, sizeof(Interpolant));
            room = interp->data != nullptr && Reserve(interp, 12, n - t);
            // Set again after Reserve, because resizing may have moved the array.
            if (room) interp->current = static_cast<Interpolant*>(interp->data) + interp->used;
          }
          if (!room) {
            DestroyPacket(packet);
            return 0;
          }
          Ring ring{{i0, i1, i2}, 0, 3};
          remove = !ClipAgainstPlanes(target, ring, code, parallel, ClipPolygonRing, 3);
          if (!remove) {
            Project(target, ring, parallel);
            if (flat) RotateForFlatShading(target, ring, i2, before);
            // The pointer read at the top of the loop may be stale after Reserve, so it is fetched
            // again.
            idx = static_cast<std::uint16_t*>(idxCluster->data);
            const std::uint32_t k = ring.size();
            // ring.at(0) is the fan's pivot and is written third in each triangle. That matches
            // i2, the third original index, which is the one passed to RotateForFlatShading.
            // Corners P, Q, R, S become Q R P and R S P.
            idx[3 * t] = ring.at(1), idx[3 * t + 1] = ring.at(2), idx[3 * t + 2] = ring.at(0);
            for (std::uint32_t j = 3; j < k; ++j) {
              std::uint16_t* out = idx + idxCluster->used;
              out[0] = ring.at(j - 1), out[1] = ring.at(j), out[2] = ring.at(0);
              idxCluster->used += 3;
            }
            ++t;
            continue;
          }
        }
      }
      // Removal: the last triangle not appended by clipping takes this one's
      // place, the last of the array takes that one's, and the vertices made
      // for this triangle are dropped.
      idx = static_cast<std::uint16_t*>(idxCluster->data);
      // With n = 4, six triangles stored and t = 1, triangle 3 moves to slot 1 and triangle 5 to
      // slot 3. Five remain and n becomes 3, so the already clipped one in slot 3 is not examined
      // again.
      const std::uint32_t last = idxCluster->used / 3 - 1;
      std::memcpy(idx + 3 * t, idx + 3 * (n - 1), 3 * sizeof *idx);
      std::memcpy(idx + 3 * (n - 1), idx + 3 * last, 3 * sizeof *idx);
      idxCluster->used -= 3;
      --n;
      cam->used = scr->used = before;
      if (interp != nullptr && interp->data != nullptr) {
        interp->used = interpBefore;
        interp->current = static_cast<Interpolant*>(interp->data) + interpBefore;
      }
    }
  }
  m->primitiveCount = idxCluster->used / 3;
  m->vertexCount = cam->used;
  return PassPacketOn(node, params, m->primitiveCount != 0 ? 0 : 1);
}

std::int32_t ClipLines(PipelineNode* node, PipelineParams* params, bool parallel) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  Cluster* cam = LockCluster(packet, 0, node);
  Cluster* scr = LockCluster(packet, 1, node);
  Cluster* idxCluster = LockCluster(packet, 2, node);
  Cluster* meshCluster = LockCluster(packet, 3, node);
  Cluster* state = PeekCluster(packet, 4);
  if (cam == nullptr || scr == nullptr || idxCluster == nullptr || meshCluster == nullptr ||
      meshCluster->data == nullptr || cam->data == nullptr || scr->data == nullptr) {
    return 0;
  }
  auto* m = static_cast<MeshState*>(meshCluster->data);
  const bool flat = FlatShaded(state);
  if (m->clipOr != 0) {
    std::uint32_t n = idxCluster->used / 2;
    if (m->primitiveCount < n) n = m->primitiveCount;
    ClipTarget target{cam, scr, nullptr};
    for (std::uint32_t t = 0; t < n;) {
      auto* idx = static_cast<std::uint16_t*>(idxCluster->data);
      const std::uint16_t i0 = idx[2 * t], i1 = idx[2 * t + 1];
      const std::uint32_t before = cam->used;
      bool remove = i0 >= before || i1 >= before;
      if (!remove) {
        const std::uint8_t c0 = CodeOf(target, i0), c1 = CodeOf(target, i1);
        std::uint8_t code = c0 | c1;
        if (code == 0) {
          ++t;
          continue;
        }
        remove = (c0 & c1) != 0;
        if (!remove) {
          // A line gains at most one vertex per plane, so 12 is ample. The index array needs no
          // room because a clipped line is written back into its own slot.
          if (!Reserve(cam, 12, n - t) || !Reserve(scr, 12, n - t)) {
            DestroyPacket(packet);
            return 0;
          }
          Ring ring{{i0, i1}, 0, 2};
          remove = !ClipAgainstPlanes(target, ring, code, parallel, ClipLineRing, 2);
          if (!remove) {
            Project(target, ring, parallel);
            if (flat) RotateForFlatShading(target, ring, i0, before);
            idx = static_cast<std::uint16_t*>(idxCluster->data);
            idx[2 * t] = ring.at(0), idx[2 * t + 1] = ring.at(1);
            ++t;
            continue;
          }
        }
      }
      idx = static_cast<std::uint16_t*>(idxCluster->data);
      // One move is enough here: lines are never appended, so there is no clipped tail to close up
      // as there is for triangles.
      std::memcpy(idx + 2 * t, idx + 2 * (n - 1), 2 * sizeof *idx);
      idxCluster->used -= 2;
      --n;
      cam->used = scr->used = before;
    }
  }
  m->primitiveCount = idxCluster->used / 2;
  m->vertexCount = cam->used;
  // Passes 0 while primitives remain and 1 when the packet has become empty, as ClipTriangles
  // does.
  return PassPacketOn(node, params, m->primitiveCount != 0 ? 0 : 1);
}

}  // namespace

std::uint32_t InterpolateClipColour(std::uint32_t outside, std::uint32_t inside, float t) {
  // A t in 0..1 becomes a weight of 0..255, but the shift below divides by 256, so the inside
  // colour is not quite reached: from 0 to 255 at t = 1 gives 65025 >> 8 = 254. Direction matters
  // as well: at t = 0.5, 0 to 255 gives 126 while 255 to 0 gives 128.
  const std::int32_t s = static_cast<std::int32_t>(t * 255.0f) & 0xFF;
  std::uint32_t out = 0;
  for (std::uint32_t shift = 0; shift < 32; shift += 8) {
    const std::int32_t a = static_cast<std::int32_t>((outside >> shift) & 0xFF);
    const std::int32_t b = static_cast<std::int32_t>((inside >> shift) & 0xFF);
    // An arithmetic shift rounds towards minus infinity.
    const std::int32_t c = a + (((b - a) * s) >> 8);
    out |= static_cast<std::uint32_t>(c & 0xFF) << shift;
  }
  return out;
}

std::uint32_t GetClipDroppedPrimitiveCount() { return s_dropped; }

std::int32_t ClipTriangleNode(PipelineNode* node, PipelineParams* params) {
  // Has to succeed before GetNodeCameraValues is read, here and in the interpolators.
  if (!CopyNodeCameraValues()) return 0;
  return ClipTriangles(node, params, GetNodeCameraValues().parallel);
}

std::int32_t ClipLineNode(PipelineNode* node, PipelineParams* params) {
  if (!CopyNodeCameraValues()) return 0;
  return ClipLines(node, params, GetNodeCameraValues().parallel);
}
