// The stadium as the engine's worlds hold it: the static triangles of the
// collision world (or of the stadium world when there is none) and the
// triangles of the atomics standing in the stadium world, found through the
// collision plug-in's queries.
#pragma once

#include <cstdint>

#include "game/sim/physics/stadium_collision.h"

struct AtomicGroup;
struct World;

// Reads the marker id the game stores on an atomic.
using AtomicUserIdReader = std::int32_t (*)(const Atomic* atomic);

// The id of an atomic whose file carries none.
inline constexpr std::uint32_t kDefaultAtomicUserId = 0xFFFF;

class EngineStadiumCollision : public StadiumCollision {
 public:
  // Either may be null: without a collision world the stadium world's own
  // triangles are the static geometry; without any world nothing is found.
  void setup(World* world, World* collisionWorld) {
    world_ = world;
    collisionWorld_ = collisionWorld;
  }
  World* world() const { return world_; }
  World* staticWorld() const { return collisionWorld_ ? collisionWorld_ : world_; }

  void forEachWorldTriangle(const Vec3d& centre, double radius, StadiumTriangleCallback callback, void* data) override;
  void forEachAtomicTriangle(const Vec3d& centre, double radius, StadiumTriangleCallback callback, void* data) override;
  void forEachWorldTriangleNearAtomic(Atomic* atomic, const Vec3d& centre, double radius,
                                      StadiumTriangleCallback callback, void* data) override;

  // Null until the game's atomic extensions exist: every atomic then reads as
  // kDefaultAtomicUserId.
  AtomicUserIdReader userIdReader = nullptr;

 private:
  World* world_ = nullptr;
  World* collisionWorld_ = nullptr;
};

// The models the bodies stand for, as the model handles give them: the first
// atomic in the group's order (null for none), and a flag cleared on every atomic.
Atomic* FirstAtomicOf(AtomicGroup* group);
void ClearGroupAtomicFlags(AtomicGroup* group, std::uint8_t bits);
