// What the physics asks of the stadium: the triangles of its static geometry and
// of the atomics standing in it near a sphere, in court centimetres. The engine's
// worlds answer it (EngineStadiumCollision); TriangleListCollision answers it from
// plain triangle lists (a court, a net) in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "game/sim/physics/vec3d.h"

struct Atomic;

struct StadiumTriangle {
  Vec3d vertex[3];
  Vec3d normal;                  // unit, outward
  const void* atomic = nullptr;  // the atomic the triangle belongs to (null for world geometry)
  std::uint32_t userId = 0;      // the atomic's user id
};

// Returns false to stop the whole query.
using StadiumTriangleCallback = bool (*)(const StadiumTriangle& triangle, void* data);

class StadiumCollision {
 public:
  virtual ~StadiumCollision() = default;
  virtual void forEachWorldTriangle(const Vec3d& centre, double radius, StadiumTriangleCallback callback,
                                    void* data) = 0;
  virtual void forEachAtomicTriangle(const Vec3d& centre, double radius, StadiumTriangleCallback callback,
                                     void* data) = 0;
  // The static triangles an atomic placed among them touches (a box's collision
  // model); centre and radius bound the atomic for stadiums that cannot ask by it.
  virtual void forEachWorldTriangleNearAtomic(Atomic* atomic, const Vec3d& centre, double radius,
                                              StadiumTriangleCallback callback, void* data) {
    (void)atomic;
    forEachWorldTriangle(centre, radius, callback, data);
  }
};

// A normal the response can use: finite and not zero.
bool IsUsableNormal(const Vec3d& n);

class TriangleListCollision : public StadiumCollision {
 public:
  std::vector<StadiumTriangle> world;
  std::vector<StadiumTriangle> atomics;

  // Two triangles a-b-c and a-c-d, normal from the winding (right-handed).
  static void AddQuad(std::vector<StadiumTriangle>& list, const Vec3d& a, const Vec3d& b, const Vec3d& c,
                      const Vec3d& d, const void* atomic = nullptr, std::uint32_t userId = 0);
  static StadiumTriangle MakeTriangle(const Vec3d& a, const Vec3d& b, const Vec3d& c, const void* atomic = nullptr,
                                      std::uint32_t userId = 0);

  void forEachWorldTriangle(const Vec3d& centre, double radius, StadiumTriangleCallback callback, void* data) override;
  void forEachAtomicTriangle(const Vec3d& centre, double radius, StadiumTriangleCallback callback, void* data) override;
};
