/*
 * Runs collision queries against a whole world, reporting either the triangles a primitive touches
 * or the atomics whose bounding spheres it reaches. A query walks the BSP with a fixed stack to
 * the sectors in reach, or takes the sector list of a querying atomic, and visits the sectors with
 * one query object. Triangles come from the sector's collision tree, else from its stored block. A
 * false from the callback sets stopped and travels back through the visit and the walk; a false
 * without stopped means the stack ran out, and Finished tells the two apart.
 */
#include <cmath>
#include <initializer_list>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/error.h"
#include "engine/plugins/collision.h"
#include "engine/world/atomic.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"

namespace {

constexpr int kBspStack = kMaxWorldDepth;
// An entry takes three bytes. Numbering starts at 1 with children 2n and 2n + 1, so entry 0 is not
// walked.
constexpr std::uint32_t kStoredEntries = kCollisionNodeBytes / 3;

void RecordUnsupported() {
  const ErrorRecord record{static_cast<std::int32_t>(kCollisionPluginId), ErrCollisionUnsupported};
  SetEngineError(&record);
}

// A walk that ended without its callback stopping it ran out of stack: the
// BSP is deeper than the queries support, and the answer is incomplete.
template <typename Query>
World* Finished(World* world, bool walked, const Query& q) {
  if (walked || q.stopped) return world;
  RecordUnsupported();
  return nullptr;
}

// k holds two slopes for each axis code 0, 4 and 8: how far the other two coordinates move per
// unit along it. The split coordinate is set to v itself, so rounding cannot leave the point off
// the plane. From (0, 0, 0) with v = 2 and k[0] = 0.5, y becomes 1.
Vec3 CrossPlane(const Vec3& s, std::int32_t axis, float v, const float* k) {
  if (axis == 0) {
    const float t = v - s.x;
    return {v, s.y + t * k[0], s.z + t * k[1]};
  }
  if (axis == 4) {
    const float t = v - s.y;
    return {s.x + t * k[2], v, s.z + t * k[3]};
  }
  const float t = v - s.z;
  return {s.x + t * k[4], s.y + t * k[5], v};
}

Vec3 UnitNormal(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  const Vec3 n = CrossVec3(p2 - p1, p3 - p1);
  const float len2 = DotVec3(n, n);
  return len2 > 0 ? n * FastInverseSqrt(len2) : Vec3{0, 0, 0};
}

// State of one triangle query. The sector has to be set before test runs, as triangle and vertex
// numbers are relative to it.
struct TriangleQuery {
  CollisionPrimitive* primitive;
  WorldTriangleCallback callback;
  void* data;
  // Kept apart from primitive->type, because an atomic is tested as its bounding sphere.
  std::int32_t type;  // line, sphere or box
  Vec3 start, delta;
  float slopes[6];
  BoundingSphere sphere;
  float scale;
  BoundingBox box;
  WorldSector* sector = nullptr;
  bool stopped = false;

  // False just when the callback asked to stop; a miss gives true. A line's distance is a fraction
  // of the line, a sphere's is the plane distance over the radius, and a box's stays 0.
  bool test(std::int32_t index) {
    const SectorTriangle& t = sector->triangles[index];
    const Vec3& p1 = sector->positions[t.vertex[0]];
    const Vec3& p2 = sector->positions[t.vertex[1]];
    const Vec3& p3 = sector->positions[t.vertex[2]];
    TriangleIntersection hit{};
    float distance = 0;
    if (type == kCollisionLine) {
      if (!LineTriangleTest(start, delta, p1, p2, p3, &distance)) return true;
      hit.normal = UnitNormal(p1, p2, p3);
    } else if (type == kCollisionSphere) {
      float plane = 0;
      if (!SphereTriangleTest(sphere.centre, sphere.radius, p1, p2, p3, &hit.normal, &plane)) return true;
      distance = plane * scale;
    } else {
      if (!BoxTriangleTest(box, p1, p2, p3)) return true;
      hit.normal = UnitNormal(p1, p2, p3);
    }
    hit.point = p1;
    hit.index = index;
    hit.vertex[0] = &p1;
    hit.vertex[1] = &p2;
    hit.vertex[2] = &p3;
    if (!callback(primitive, sector, &hit, distance, data)) {
      stopped = true;
      return false;
    }
    return true;
  }

  bool testRange(std::uint32_t first, std::uint32_t count) {
    // Ranges of a stored block beyond the sector's triangles are refused.
    if (first + count > sector->triangleCount) return true;
    for (std::uint32_t i = first; i < first + count; ++i)
      if (!test(static_cast<std::int32_t>(i))) return false;
    return true;
  }
};

int TreeLeaf(std::int32_t count, std::int32_t first, void* data) {
  auto* q = static_cast<TriangleQuery*>(data);
  const CollisionData* d = GetSectorCollision(q->sector);
  for (std::int32_t i = first; i < first + count; ++i)
    if (!q->test(d->indices[i])) return 0;
  return 1;
}

// The plane of a stored entry, or false when its vertex is not the sector's.
bool StoredPlane(const WorldSector* sector, const std::uint8_t* e, std::int32_t* axis, float* value) {
  // Byte 0 holds the branch bit, two axis bits and a count, byte 1 the vertex whose coordinate
  // places the plane. 0xA3 is a branch on axis code 4 with 3 triangles of its own.
  if (e[1] >= sector->vertexCount) return false;
  *axis = 4 * ((e[0] >> 5) & 3);
  if (*axis > 8) return false;
  *value = AxisValue(sector->positions[e[1]], *axis);
  return true;
}

// Walks of a sector's stored block: false when the callback stopped.
bool StoredBoxWalk(TriangleQuery* q, const BoundingBox& box) {
  const std::uint8_t* block = q->sector->collision;
  std::uint32_t stack[kStoredEntries];
  // The walk starts at the root, entry 1. A branch tests its own triangles, from number e[2] on,
  // before its children; a leaf uses seven count bits instead of five.
  std::uint32_t top = 0, at = 1;
  for (;;) {
    // A child number past the block counts as empty.
    if (at < kStoredEntries) {
      const std::uint8_t* e = block + 3 * at;
      if (e[0] & 0x80) {
        std::int32_t axis;
        float p;
        if (!StoredPlane(q->sector, e, &axis, &p)) return true;
        if (!q->testRange(e[2], e[0] & 0x1F)) return false;
        // With p = 5, a box from 3 to 7 at entry 3 goes on to entry 6 and leaves 7 on the stack.
        if (AxisValue(box.min, axis) < p) {
          if (AxisValue(box.max, axis) > p) {
            if (top == kStoredEntries) return true;
            stack[top++] = 2 * at + 1;
          }
          at = 2 * at;
        } else {
          at = 2 * at + 1;
        }
        continue;
      }
      if (!q->testRange(e[2], e[0] & 0x7F)) return false;
    }
    if (top == 0) return true;
    at = stack[--top];
  }
}

bool StoredLineWalk(TriangleQuery* q, Vec3 s, Vec3 e) {
  const std::uint8_t* block = q->sector->collision;
  struct Pending {
    std::uint32_t entry;
    Vec3 s, e;
  } stack[kStoredEntries];
  std::uint32_t top = 0, at = 1;
  for (;;) {
    if (at < kStoredEntries) {
      const std::uint8_t* entry = block + 3 * at;
      if (entry[0] & 0x80) {
        std::int32_t axis;
        float p;
        if (!StoredPlane(q->sector, entry, &axis, &p)) return true;
        if (!q->testRange(entry[2], entry[0] & 0x1F)) return false;
        const float sv = AxisValue(s, axis) - p, ev = AxisValue(e, axis) - p;
        // The sign bit decides the side, so a start on the plane, where sv is +0, belongs to the
        // upper child. The start's side is walked first.
        const bool below = std::signbit(sv);
        const std::uint32_t near = below ? 2 * at : 2 * at + 1, far = below ? 2 * at + 1 : 2 * at;
        if (std::signbit(sv) != std::signbit(ev)) {
          const Vec3 x = CrossPlane(s, axis, p, q->slopes);
          if (top == kStoredEntries) return true;
          // The far piece needs the old end, so it is pushed before e is cut back to the crossing.
          // With p = 5, a piece from 2 to 8 leaves 5 to 8 waiting and goes on with 2 to 5.
          stack[top++] = {far, x, e};
          e = x;
        }
        at = near;
        continue;
      }
      if (!q->testRange(entry[2], entry[0] & 0x7F)) return false;
    }
    if (top == 0) return true;
    --top;
    at = stack[top].entry;
    s = stack[top].s;
    e = stack[top].e;
  }
}

// The triangles of one sector; false when the callback stopped.
bool SectorTriangles(TriangleQuery* q, WorldSector* sector, const Vec3* s, const Vec3* e) {
  // s and e are the line's piece inside this sector; sphere and box queries pass null for both.
  q->sector = sector;
  // A native world's sectors keep only their counts: no triangles or vertices to test.
  if (!sector->triangles || !sector->positions) return true;
  if (CollisionData* d = GetSectorCollision(sector)) {
    if (q->type == kCollisionLine) {
      const CollisionLine piece{*s, *e};
      // A null from the tree walk counts as a stop when the callback asked for it, and not
      // otherwise.
      return ForEachCollisionTreeLeafOnLine(d->tree, &piece, q->slopes, TreeLeaf, q) != nullptr || !q->stopped;
    }
    return ForEachCollisionTreeLeafInBox(d->tree, &q->box, TreeLeaf, q) != nullptr || !q->stopped;
  }
  if (!sector->collision || sector->triangleCount == 0) return true;
  return q->type == kCollisionLine ? StoredLineWalk(q, *s, *e) : StoredBoxWalk(q, q->box);
}

// Visits the world sectors a line reaches, start side first, with the piece
// inside each; false when the visit stopped. Deeper than the stack: false.
template <typename Visit>
bool BspLineWalk(World* world, const CollisionLine& line, const float* k, Visit visit) {
  struct Pending {
    void* node;
    Vec3 s, e;
  } stack[kBspStack];
  int top = 0;
  Pending at{world->root, line.start, line.end};
  for (;;) {
    if (!at.node) {
    } else if (IsAtomicSector(at.node)) {
      if (!visit(static_cast<WorldSector*>(at.node), at.s, at.e)) return false;
    } else {
      const auto* plane = static_cast<const PlaneSector*>(at.node);
      const float s = AxisValue(at.s, plane->type), e = AxisValue(at.e, plane->type);
      // The left side reaches up to leftValue and the right side starts at rightValue, so the two
      // overlap when u > w. Both values are checked against both ends of the piece.
      const float u = plane->leftValue, w = plane->rightValue;
      const bool crossU = (s < u) != (e < u), crossW = (s < w) != (e < w);
      auto push = [&](void* node, Vec3 ps, Vec3 pe) {
        // A full stack makes the walk return false with stopped unset, which Finished turns into
        // an error.
        if (top == kBspStack) return false;
        stack[top++] = {node, ps, pe};
        return true;
      };
      bool ok = true;
      if (!crossU && !crossW) {
        if (s < w && e < w) {
          at.node = plane->left;
        } else if (s >= u && e >= u) {
          at.node = plane->right;
        } else if (s < e) {
          // The whole piece lies in the overlap, so both sides get it; its direction decides which
          // is first.
          ok = push(plane->right, at.s, at.e);
          at.node = plane->left;
        } else {
          ok = push(plane->left, at.s, at.e);
          at.node = plane->right;
        }
      } else if (crossU && !crossW) {
        // The left side ends at u, so its piece is cut there and the right side gets the whole.
        // The next case mirrors this, with the right side cut at w.
        const Vec3 p = CrossPlane(at.s, plane->type, u, k);
        if (s < u) {
          ok = push(plane->right, at.s, at.e);
          at = {plane->left, at.s, p};
        } else {
          ok = push(plane->left, p, at.e);
          at.node = plane->right;
        }
      } else if (!crossU && crossW) {
        const Vec3 p = CrossPlane(at.s, plane->type, w, k);
        if (s < w) {
          ok = push(plane->right, p, at.e);
          at.node = plane->left;
        } else {
          ok = push(plane->left, at.s, at.e);
          at = {plane->right, at.s, p};
        }
      } else {
        // With u = 6 and w = 4, a line from 0 to 10 gives the left side 0 to 6 and the right side
        // 4 to 10, so the overlap is walked twice.
        const Vec3 pu = CrossPlane(at.s, plane->type, u, k), pw = CrossPlane(at.s, plane->type, w, k);
        if (s < u) {
          ok = push(plane->right, pw, at.e);
          at = {plane->left, at.s, pu};
        } else {
          ok = push(plane->left, pu, at.e);
          at = {plane->right, at.s, pw};
        }
      }
      if (!ok) return false;
      continue;
    }
    if (top == 0) return true;
    at = stack[--top];
  }
}

// A box that starts at or above leftValue takes the right side alone; otherwise left goes first
// and right waits if the box reaches rightValue. For left 6 and right 4, a box from 3 to 5 visits
// both.
template <typename Visit>
bool BspBoxWalk(World* world, const BoundingBox& box, Visit visit) {
  void* stack[kBspStack];
  int top = 0;
  void* at = world->root;
  for (;;) {
    if (!at) {
    } else if (IsAtomicSector(at)) {
      if (!visit(static_cast<WorldSector*>(at))) return false;
    } else {
      const auto* plane = static_cast<const PlaneSector*>(at);
      if (plane->leftValue <= AxisValue(box.min, plane->type)) {
        at = plane->right;
        continue;
      }
      if (AxisValue(box.max, plane->type) >= plane->rightValue) {
        if (top == kBspStack) return false;
        stack[top++] = plane->right;
      }
      at = plane->left;
      continue;
    }
    if (top == 0) return true;
    at = stack[--top];
  }
}

// Squared distance from c to the nearest point of the box, 0 inside it. On an axis with hi = 3, a
// coordinate of 5 adds 4.
float BoxDistance2(const Vec3& c, const BoundingBox& b) {
  float d2 = 0;
  for (std::int32_t axis : {0, 4, 8}) {
    const float v = AxisValue(c, axis), lo = AxisValue(b.min, axis), hi = AxisValue(b.max, axis);
    const float d = v < lo ? lo - v : v > hi ? v - hi : 0;
    d2 += d * d;
  }
  return d2;
}

// Carries the box of the current node and cuts it down at each split, so sectors near the corners
// of the sphere's own box, which a box walk would visit, are left out.
template <typename Visit>
bool BspSphereWalk(World* world, const BoundingSphere& sphere, Visit visit) {
  struct Pending {
    void* node;
    BoundingBox box;
  } stack[kBspStack];
  int top = 0;
  Pending at{world->root, world->box};
  const float rr = sphere.radius * sphere.radius;
  for (;;) {
    if (at.node && BoxDistance2(sphere.centre, at.box) <= rr) {
      if (IsAtomicSector(at.node)) {
        if (!visit(static_cast<WorldSector*>(at.node))) return false;
      } else {
        const auto* plane = static_cast<const PlaneSector*>(at.node);
        if (top == kBspStack) return false;
        // The right side copies the box before the left side's cut below, or it would lose what
        // lies above leftValue.
        stack[top] = {plane->right, at.box};
        AxisValue(stack[top].box.min, plane->type) = plane->rightValue;
        ++top;
        AxisValue(at.box.max, plane->type) = plane->leftValue;
        at.node = plane->left;
        continue;
      }
    }
    if (top == 0) return true;
    at = stack[--top];
  }
}

struct AtomicQuery {
  CollisionPrimitive* primitive;
  WorldAtomicCallback callback;
  void* data;
  std::uint32_t stamp;
  Atomic* excluded;
  // Line
  Vec3 start, unit;
  float length;
  // Sphere
  BoundingSphere sphere;
  BoundingBox box;
  WorldSector* sector = nullptr;
  bool stopped = false;

  bool hit(Atomic* atomic, float* distance) const {
    const BoundingSphere& s = *GetAtomicWorldBoundingSphere(atomic);
    const float rr = s.radius * s.radius;
    switch (primitive->type) {
      case kCollisionLine: {
        const Vec3 delta = s.centre - start;
        // p is how far along the line the centre projects. Over length it is the reported
        // distance, which can be below 0 or above 1 for a sphere around an end.
        const float p = DotVec3(delta, unit), dd = DotVec3(delta, delta);
        *distance = length > 0 ? p / length : 0;
        // The start is inside the sphere. A line of zero length can hit in this way alone, as its
        // p is 0.
        if (rr > dd) return true;
        // m is the square of half the chord the line cuts from the sphere. From the origin along x
        // with length 10, a sphere of radius 5 at (12, 3, 0) gives m = 25 - 9 = 16; the end is 2
        // short of p and 4 < 16, so it lies inside.
        const float m = rr - (dd - p * p);
        return p > 0 && m >= 0 && (p - length < 0 || (p - length) * (p - length) < m);
      }
      case kCollisionBox: *distance = 0; return rr > BoxDistance2(s.centre, box);
      // Serves points, spheres and atomics. The distance runs from 0 at equal centres to almost 1
      // at first contact. The strict test also turns away a radius sum of 0 before the division.
      default: {
        const Vec3 d = s.centre - sphere.centre;
        const float d2 = DotVec3(d, d), sum = s.radius + sphere.radius, sum2 = sum * sum;
        if (!(d2 < sum2)) return false;
        *distance = FastSqrt(d2 / sum2);
        return true;
      }
    }
  }
};

Atomic* AtomicInSector(Atomic* atomic, void* data) {
  auto* q = static_cast<AtomicQuery*>(data);
  std::uint32_t* stamp = AtomicCollisionStamp(atomic);
  // An atomic can lie in several sectors. It is stamped before the test, so a miss is not tried
  // again either.
  if (*stamp == q->stamp || !(atomic->header.flags & kAtomicCollisionTest) || atomic == q->excluded) return atomic;
  *stamp = q->stamp;
  float distance = 0;
  if (!q->hit(atomic, &distance)) return atomic;
  if (!q->callback(q->primitive, q->sector, atomic, distance, q->data)) {
    q->stopped = true;
    return nullptr;
  }
  return atomic;
}

bool AtomicsOfSector(AtomicQuery* q, WorldSector* sector) {
  q->sector = sector;
  ForEachAtomicInSector(sector, AtomicInSector, q);
  return !q->stopped;
}

}  // namespace

// Returns the world when the walk finished or the callback ended it, and null for an unsupported
// primitive, a missing atomic or a BSP deeper than the stack.
World* ForEachWorldIntersection(World* world, CollisionPrimitive* primitive, WorldTriangleCallback callback,
                                void* data) {
  TriangleQuery q{primitive, callback, data, primitive->type, {}, {}, {}, {}, 0, {}};
  switch (primitive->type) {
    case kCollisionLine: {
      q.start = primitive->line.start;
      q.delta = primitive->line.end - primitive->line.start;
      ComputeLineSlopes(&primitive->line, q.slopes);
      const bool walked = BspLineWalk(
          world, primitive->line, q.slopes,
          [&](WorldSector* sector, const Vec3& s, const Vec3& e) { return SectorTriangles(&q, sector, &s, &e); });
      return Finished(world, walked, q);
    }
    case kCollisionSphere:
    case kCollisionAtomic: {
      if (primitive->type == kCollisionAtomic) {
        if (!primitive->atomic) return SetError(ErrNullArgument);
        q.sphere = *GetAtomicWorldBoundingSphere(primitive->atomic);
      } else {
        q.sphere = primitive->sphere;
      }
      // From here on an atomic is its sphere; with its own type left in place, test would take the
      // box branch.
      q.type = kCollisionSphere;
      // A sphere of radius 0 touches only what passes through its centre: distance 0.
      q.scale = q.sphere.radius > 0 ? 1 / q.sphere.radius : 0;
      const Vec3 r{q.sphere.radius, q.sphere.radius, q.sphere.radius};
      // Max comes first. This box steers the walks; the sphere itself decides at the triangle.
      q.box = {q.sphere.centre + r, q.sphere.centre - r};
      if (primitive->type == kCollisionAtomic) {
        // The atomic's own sector list replaces the BSP walk. The callback is a plain function, so
        // the query reaches it through the data pointer.
        ForEachSectorOfAtomic(
            primitive->atomic,
            [](WorldSector* sector, void* d) -> WorldSector* {
              return SectorTriangles(static_cast<TriangleQuery*>(d), sector, nullptr, nullptr) ? sector : nullptr;
            },
            &q);
      } else {
        const bool walked = BspBoxWalk(
            world, q.box, [&](WorldSector* sector) { return SectorTriangles(&q, sector, nullptr, nullptr); });
        return Finished(world, walked, q);
      }
      return world;
    }
    case kCollisionBox: {
      q.box = primitive->box;
      const bool walked =
          BspBoxWalk(world, q.box, [&](WorldSector* sector) { return SectorTriangles(&q, sector, nullptr, nullptr); });
      return Finished(world, walked, q);
    }
    default: RecordUnsupported(); return nullptr;
  }
}

World* ForEachWorldAtomicIntersection(World* world, CollisionPrimitive* primitive, WorldAtomicCallback callback,
                                      void* data) {
  // Relies on the line being the lowest type value and the atomic the highest.
  if (primitive->type < kCollisionLine || primitive->type > kCollisionAtomic) {
    RecordUnsupported();
    return nullptr;
  }
  if (primitive->type == kCollisionAtomic && !primitive->atomic) return SetError(ErrNullArgument);
  // Comes first, since the spheres and sector lists read below depend on where the frames are.
  SyncDirtyFrames();
  std::uint32_t* stamp = CollisionQueryStamp();
  // Stamp 0 is every new atomic's: never use it for a query.
  if (++*stamp == 0) ++*stamp;
  AtomicQuery q{primitive, callback, data, *stamp, nullptr, {}, {}, 0, {}, {}};
  bool walked = true;
  switch (primitive->type) {
    case kCollisionLine: {
      const Vec3 d = primitive->line.end - primitive->line.start;
      const float len2 = DotVec3(d, d);
      q.start = primitive->line.start;
      // A line without length gets a zero direction, so hit is left with its test of the start
      // point.
      q.unit = len2 > 0 ? d * FastInverseSqrt(len2) : Vec3{0, 0, 0};
      q.length = len2 > 0 ? FastSqrt(len2) : 0;
      float slopes[6];
      ComputeLineSlopes(&primitive->line, slopes);
      walked = BspLineWalk(world, primitive->line, slopes,
                           [&](WorldSector* sector, const Vec3&, const Vec3&) { return AtomicsOfSector(&q, sector); });
      break;
    }
    case kCollisionPoint:
      q.sphere = {primitive->point, 0};
      q.box = {primitive->point, primitive->point};
      walked = BspBoxWalk(world, q.box, [&](WorldSector* sector) { return AtomicsOfSector(&q, sector); });
      break;
    case kCollisionSphere:
      q.sphere = primitive->sphere;
      walked = BspSphereWalk(world, q.sphere, [&](WorldSector* sector) { return AtomicsOfSector(&q, sector); });
      break;
    case kCollisionBox:
      q.box = primitive->box;
      walked = BspBoxWalk(world, q.box, [&](WorldSector* sector) { return AtomicsOfSector(&q, sector); });
      break;
    case kCollisionAtomic:
      q.sphere = *GetAtomicWorldBoundingSphere(primitive->atomic);
      // The atomic lies in the sectors it visits and would otherwise report itself.
      q.excluded = primitive->atomic;
      ForEachSectorOfAtomic(
          primitive->atomic,
          [](WorldSector* sector, void* d) -> WorldSector* {
            return AtomicsOfSector(static_cast<AtomicQuery*>(d), sector) ? sector : nullptr;
          },
          &q);
      break;
  }
  return Finished(world, walked, q);
}
