/*
 * Turns the engine's collision queries into one stream of stadium triangles for a callback. Each
 * query puts a sphere or an atomic into a primitive and a Visit on the stack, and the engine's
 * callbacks convert each hit and pass it to Report(). World triangles go straight through, while
 * atomics need a second, nested query over their geometry and a change of space. A callback that
 * returns false ends the search at both levels.
 */
#include "game/sim/physics/engine_stadium_collision.h"

#include "engine/core/frame/frame.h"
#include "engine/core/maths/vector.h"
#include "engine/plugins/collision.h"
#include "engine/world/atomic.h"
#include "engine/world/placement.h"

namespace {

// The state of one query. stopped exists because ending the nested triangle query doesn't by
// itself end the walk over the atomics; OnAtomic() reads it to pass the stop outwards.
struct Visit {
  StadiumTriangleCallback callback;
  void* data;
  bool stopped = false;
  // while an atomic's own triangles are visited
  Atomic* atomic = nullptr;
  std::uint32_t userId = kDefaultAtomicUserId;
  const Matrix* matrix = nullptr;
  AtomicUserIdReader readUserId = nullptr;
};

// Translates the callback's bool into the engine's convention, where the primitive means go on and
// null means stop.
CollisionPrimitive* Report(CollisionPrimitive* primitive, Visit* v, StadiumTriangle& t) {
  if (v->callback(t, v->data)) return primitive;
  v->stopped = true;
  return nullptr;
}

// The vertices are used untransformed and the normal keeps the length the engine gave it. The
// atomic and user id stay at the triangle's own defaults.
CollisionPrimitive* OnWorldTriangle(CollisionPrimitive* primitive, WorldSector*, TriangleIntersection* hit, float,
                                    void* data) {
  auto* v = static_cast<Visit*>(data);
  StadiumTriangle t;
  for (int k = 0; k < 3; ++k) t.vertex[k] = Vec3dFromVec3(*hit->vertex[k]);
  t.normal = Vec3dFromVec3(hit->normal);
  return Report(primitive, v, t);
}

// The atomic's triangles come in its geometry's space: into the stadium's.
CollisionPrimitive* OnAtomicTriangle(CollisionPrimitive* primitive, TriangleIntersection* hit, float, void* data) {
  auto* v = static_cast<Visit*>(data);
  StadiumTriangle t;
  for (int k = 0; k < 3; ++k) {
    Vec3 p;
    TransformPoints(&p, hit->vertex[k], 1, v->matrix);
    t.vertex[k] = Vec3dFromVec3(p);
  }
  Vec3 n;
  // A direction must not pick up the matrix's translation, hence the vector transform. Scale still
  // stretches it, by 2 in a frame scaled by 2, so it is brought back to unit length below;
  // BallTriangle()'s edge test depends on that length.
  TransformVectors(&n, &hit->normal, 1, v->matrix);
  t.normal = Vec3dFromVec3(n);
  // A zero normal stays zero, for the callers to skip.
  if (t.normal.lengthSquared() > 0) t.normal.normalize();
  t.atomic = v->atomic;
  t.userId = v->userId;
  return Report(primitive, v, t);
}

// Sets the atomic, id and matrix before the nested query, since OnAtomicTriangle() reads them. An
// atomic without geometry or frame is passed over and the walk goes on.
CollisionPrimitive* OnAtomic(CollisionPrimitive* primitive, WorldSector*, Atomic* atomic, float, void* data) {
  auto* v = static_cast<Visit*>(data);
  Frame* frame = GetAtomicFrame(atomic);
  if (!atomic->geometry || !frame) return primitive;
  v->atomic = atomic;
  v->userId = v->readUserId ? static_cast<std::uint32_t>(v->readUserId(atomic)) : kDefaultAtomicUserId;
  v->matrix = GetFrameWorldMatrix(frame);
  ForEachGeometryIntersection(atomic, primitive, OnAtomicTriangle, v);
  return v->stopped ? nullptr : primitive;
}

CollisionPrimitive SphereOf(const Vec3d& centre, double radius) {
  CollisionPrimitive p{};
  p.sphere = {Vec3FromVec3d(centre), static_cast<float>(radius)};
  p.type = kCollisionSphere;
  return p;
}

}  // namespace

// With no world at all the callback isn't called, which BallBody::query() sees as its starting
// result of 2.
void EngineStadiumCollision::forEachWorldTriangle(const Vec3d& centre, double radius, StadiumTriangleCallback callback,
                                                  void* data) {
  World* w = staticWorld();
  if (!w) return;
  CollisionPrimitive p = SphereOf(centre, radius);
  Visit v{callback, data};
  ForEachWorldIntersection(w, &p, OnWorldTriangle, &v);
}

// Searches the stadium world even when a collision world is set, because that is where the atomics
// stand.
void EngineStadiumCollision::forEachAtomicTriangle(const Vec3d& centre, double radius, StadiumTriangleCallback callback,
                                                   void* data) {
  if (!world_) return;
  CollisionPrimitive p = SphereOf(centre, radius);
  Visit v{callback, data};
  v.readUserId = userIdReader;
  ForEachWorldAtomicIntersection(world_, &p, OnAtomic, &v);
}

// When the atomic itself is the search shape, centre and radius go unused; they serve only the
// fallback to the sphere query.
void EngineStadiumCollision::forEachWorldTriangleNearAtomic(Atomic* atomic, const Vec3d& centre, double radius,
                                                            StadiumTriangleCallback callback, void* data) {
  World* w = staticWorld();
  if (!w) return;
  // By the atomic only where it stands in the queried world: it is found
  // through the sectors it is tied to, which follow its frame once synced.
  if (!atomic || GetAtomicWorld(atomic) != w) return forEachWorldTriangle(centre, radius, callback, data);
  SyncDirtyFrames();
  CollisionPrimitive p{};
  p.atomic = atomic;
  p.type = kCollisionAtomic;
  Visit v{callback, data};
  ForEachWorldIntersection(w, &p, OnWorldTriangle, &v);
}

Atomic* FirstAtomicOf(AtomicGroup* group) {
  Atomic* first = nullptr;
  if (group)
    ForEachAtomic(
        group,
        [](Atomic* atomic, void* data) -> Atomic* {
          *static_cast<Atomic**>(data) = atomic;
          // Null ends the walk, so the first atomic isn't overwritten by later ones.
          return nullptr;
        },
        &first);
  return first;
}

void ClearGroupAtomicFlags(AtomicGroup* group, std::uint8_t bits) {
  if (group)
    ForEachAtomic(
        group,
        [](Atomic* atomic, void* data) -> Atomic* {
          // The complement is an int after promotion, so it is cut back to a byte. Other flags
          // survive: 5 with bits 1 leaves 4.
          atomic->header.flags &= static_cast<std::uint8_t>(~*static_cast<std::uint8_t*>(data));
          return atomic;
        },
        &bits);
}
