// An engine with the world and collision plug-ins, and geometries of seeded
// random triangles on atomics, for the collision tests and the fuzz target.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/frame/frame.h"
#include "engine/core/maths/matrix.h"
#include "engine/plugins/collision.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/world_plugin.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace collision_test {

class CollisionEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<test_support::StartedEngine>(
        [] {
          ASSERT_TRUE(AttachWorldPlugin());
          ASSERT_EQ(AttachCollisionPlugin(), 1);
        },
        kEngineDirectAllocation, test_support::TestMemory::table());
    ASSERT_TRUE(engine_->ok());
  }
  void TearDown() override {
    for (Atomic* a : atomics_) {
      Frame* f = GetAtomicFrame(a);
      DestroyAtomic(a);
      if (f) DestroyFrame(f);
    }
    atomics_.clear();
    engine_.reset();
  }

  // n triangles with random corners in a cube of side `size`, some thin and some large.
  static Geometry* RandomGeometry(std::uint32_t seed, std::int32_t n, float size = 100) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0, size), off(-size / 10, size / 10);
    Geometry* g = CreateGeometry(3 * n, n, 0);
    if (!g) return nullptr;
    Vec3* p = g->morphTargets[0].positions;
    for (std::int32_t i = 0; i < n; ++i) {
      const Vec3 c{pos(rng), pos(rng), pos(rng)};
      const float scale = i % 17 == 0 ? 5.0f : 1.0f;
      for (int k = 0; k < 3; ++k) p[3 * i + k] = c + Vec3{off(rng), off(rng), off(rng)} * scale;
      g->triangles[i] = {{std::uint16_t(3 * i), std::uint16_t(3 * i + 1), std::uint16_t(3 * i + 2)}, -1};
    }
    // A sphere around the box of the vertices.
    BoundingBox box{p[0], p[0]};
    for (std::int32_t v = 1; v < 3 * n; ++v) AddPointToBoundingBox(&box, &p[v]);
    const Vec3 centre = (box.max + box.min) * 0.5f, half = (box.max - box.min) * 0.5f;
    g->morphTargets[0].sphere = {centre, std::sqrt(DotVec3(half, half)) * 1.001f};
    return g;
  }

  // An atomic of the geometry on a frame (the atomic keeps the reference).
  Atomic* AtomicOf(Geometry* g, const Vec3& at = {0, 0, 0}) {
    Atomic* a = CreateAtomic();
    Frame* f = CreateFrame();
    TranslateFrame(f, &at, kCombineReplace);
    SetAtomicFrame(a, f);
    SetAtomicGeometry(a, g, 0);
    DestroyGeometry(g);
    atomics_.push_back(a);
    return a;
  }

  std::size_t live() const { return memory_.liveBlocks(); }

 private:
  test_support::TestMemory memory_;
  std::unique_ptr<test_support::StartedEngine> engine_;
  std::vector<Atomic*> atomics_;
};

// Triangles a geometry query reports, sorted.
inline std::vector<std::int32_t> Hits(Atomic* atomic, CollisionPrimitive primitive) {
  std::vector<std::int32_t> out;
  ForEachGeometryIntersection(
      atomic, &primitive,
      [](CollisionPrimitive* p, TriangleIntersection* hit, float, void* data) {
        static_cast<std::vector<std::int32_t>*>(data)->push_back(hit->index);
        return p;
      },
      &out);
  std::sort(out.begin(), out.end());
  return out;
}

inline CollisionPrimitive Line(Vec3 a, Vec3 b) {
  CollisionPrimitive p{};
  p.line = {a, b};
  p.type = kCollisionLine;
  return p;
}

inline CollisionPrimitive Sphere(Vec3 c, float r) {
  CollisionPrimitive p{};
  p.sphere = {c, r};
  p.type = kCollisionSphere;
  return p;
}

}  // namespace collision_test
