/*
 * Tests how collision trees are built, queried, written, read and refused, together with the line,
 * sphere and box tests on single triangles. Trees built over seeded random triangles are walked
 * node by node, and their query results are compared with those of the same triangles tested
 * without a tree. Written and ReadBack pass tree data through memory streams, while chunkwriter
 * records supply hand-made trees, among them broken ones. Block counts taken around a read show
 * whether it left memory behind. The fixture starts the engine that the streams, geometries and
 * atomics depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "collision_fixture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/stream.h"
#include "tools/chunkwriter/collision_writer.h"
#include "tools/chunkwriter/model_writer.h"

namespace {

using chunkwriter::CollisionTreeRecord;
using collision_test::CollisionEngineTest;
using collision_test::Hits;
using collision_test::Line;
using collision_test::Sphere;

// The stream is opened without a buffer, so CloseStream hands over the block it wrote through out.
// That block belongs to the caller and is copied before EngineFree releases it.
std::vector<std::uint8_t> Written(const CollisionData* data) {
  BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  EXPECT_NE(WriteCollisionData(s, data), nullptr);
  StreamMemory out{};
  CloseStream(s, &out);
  std::vector<std::uint8_t> bytes(out.start, out.start + out.length);
  EngineFree(out.start);
  return bytes;
}

// The stream reads straight from the vector's storage, so bytes has to live until CloseStream. The
// triangle count is the limit for the indices in the data. The result is null when the data is
// refused; otherwise the caller frees it with DestroyCollisionData.
CollisionData* ReadBack(std::vector<std::uint8_t> bytes, std::int32_t triangles) {
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
  CollisionData* data = ReadCollisionData(s, memory.length, triangles);
  CloseStream(s, nullptr);
  return data;
}

// Depth in inner levels, and that every triangle under a child lies within its bound.
int CheckSubtree(const CollisionTree* t, const Geometry* g, const CollisionData* d, std::uint8_t kind,
                 std::uint16_t index, std::vector<int>& seen, float* lo, float* hi) {
  if (kind == kCollisionChildLeaf) {
    const CollisionTreeLeaf& leaf = t->leaves[index];
    // A leaf names a range of d->indices, not triangles: first 2 and count 2 mean the triangles
    // whose numbers are stored in indices[2] and indices[3].
    for (int i = leaf.first; i < leaf.first + leaf.count; ++i) {
      const std::uint16_t tri = d->indices[i];
      ++seen[tri];
      for (std::uint16_t v : g->triangles[tri].vertex) {
        const Vec3& p = g->morphTargets[0].positions[v];
        const float c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
          EXPECT_LE(c[a], hi[a]);
          EXPECT_GE(c[a], lo[a]);
        }
      }
    }
    return 0;
  }
  const CollisionTreeNode& n = t->nodes[index];
  // The axis is stored in steps of 4, so 0, 4 and 8 select x, y and z in lo and hi.
  const int a = n.axis / 4;
  const float savedHi = hi[a], savedLo = lo[a];
  // The left child is bounded above by leftValue and the right child below by rightValue. These
  // are separate values, so the two sides may overlap. Taking the min or max keeps an ancestor's
  // tighter limit, and each limit is restored because the whole recursion shares the two arrays.
  hi[a] = std::min(hi[a], n.leftValue);
  const int left = CheckSubtree(t, g, d, n.leftKind, n.leftIndex, seen, lo, hi);
  hi[a] = savedHi;
  lo[a] = std::max(lo[a], n.rightValue);
  const int right = CheckSubtree(t, g, d, n.rightKind, n.rightIndex, seen, lo, hi);
  lo[a] = savedLo;
  // A leaf counts 0, so a tree of one leaf has depth 0 and a chain of 32 nodes has depth 32.
  return 1 + std::max(left, right);
}

TEST_F(CollisionEngineTest, BuiltTreesHoldEveryTriangleOnceWithinTheirBoundsAndRoundTrip) {
  // The sizes lie around the point where a build starts to split: up to 3 triangles must give one
  // leaf, 50 and 3000 must give several, and for 4 neither is demanded.
  for (std::int32_t n : {1, 3, 4, 50, 3000}) {
    SCOPED_TRACE(n);
    Geometry* g = RandomGeometry(n, n);
    ASSERT_EQ(BuildGeometryCollision(g), g);
    const CollisionData* d = GetGeometryCollision(g);
    ASSERT_NE(d, nullptr);
    const CollisionTree* t = d->tree;
    if (n <= 3) {
      EXPECT_EQ(t->leafCount, 1u);
      EXPECT_EQ(t->nodes, nullptr);
      EXPECT_EQ(t->leaves[0].first, 0);
      EXPECT_EQ(t->leaves[0].count, n);
    } else if (n > 4) {
      EXPECT_GT(t->leafCount, 1u);
    }
    std::vector<int> seen(n);
    // The bounds start infinite, so whatever limits the walk checks come from the tree's own
    // nodes.
    float lo[3] = {-INFINITY, -INFINITY, -INFINITY}, hi[3] = {INFINITY, INFINITY, INFINITY};
    // The root is node 0, or leaf 0 when the tree has no nodes.
    const int depth = CheckSubtree(t, g, d, t->nodes ? kCollisionChildNode : kCollisionChildLeaf, 0, seen, lo, hi);
    EXPECT_LE(depth, kCollisionMaxDepth);
    // Counting the ones catches both errors: a lost triangle leaves a 0 and a repeated one leaves
    // a 2 or more, and either makes the count fall short of n.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n);

    const std::vector<std::uint8_t> bytes = Written(d);
    EXPECT_EQ(bytes.size(), GetCollisionDataSize(d));
    CollisionData* back = ReadBack(bytes, n);
    ASSERT_NE(back, nullptr);
    // The copies have different addresses, so they are compared by writing the second one out
    // again.
    EXPECT_EQ(Written(back), bytes);
    DestroyCollisionData(back);
    DestroyGeometry(g);
  }
}

// All twelve triangles lie in one point, so no plane can part them. The build has to settle for a
// single leaf although that is more triangles than it would otherwise be shown to keep together.
TEST_F(CollisionEngineTest, CoincidingVerticesMakeOneLeaf) {
  Geometry* g = CreateGeometry(3, 12, 0);
  for (int v = 0; v < 3; ++v) g->morphTargets[0].positions[v] = {5, 5, 5};
  for (int i = 0; i < 12; ++i) g->triangles[i] = {{0, 1, 2}, -1};
  ASSERT_EQ(BuildGeometryCollision(g), g);
  EXPECT_EQ(GetGeometryCollision(g)->tree->leafCount, 1u);
  DestroyGeometry(g);
}

// Every query through the tree reports what testing every triangle reports.
TEST_F(CollisionEngineTest, QueriesThroughTheTreeMatchTestingEveryTriangle) {
  // The same seed gives both geometries the same triangles under the same numbers, so the hit
  // lists can be compared directly.
  Geometry* withTree = RandomGeometry(11, 1500);
  Geometry* plain = RandomGeometry(11, 1500);
  ASSERT_EQ(BuildGeometryCollision(withTree), withTree);
  // Both frames are moved off the origin, and the query points are moved with them, so a query
  // that skipped the change to model space would look in the wrong place.
  const Vec3 at{30, -20, 7};
  Atomic* tree = AtomicOf(withTree, at);
  Atomic* brute = AtomicOf(plain, at);
  std::mt19937 rng(5);
  // The triangles' centres lie between 0 and 100, so these positions also put queries partly or
  // wholly outside the geometry.
  std::uniform_real_distribution<float> pos(-20, 120), rad(0, 15);
  int lineHits = 0, sphereHits = 0;
  for (int q = 0; q < 300; ++q) {
    const Vec3 a = Vec3{pos(rng), pos(rng), pos(rng)} + at, b = Vec3{pos(rng), pos(rng), pos(rng)} + at;
    const std::vector<std::int32_t> lt = Hits(tree, Line(a, b));
    EXPECT_EQ(lt, Hits(brute, Line(a, b))) << "line " << q;
    lineHits += static_cast<int>(lt.size());
    // Every tenth sphere is a bare point with radius 0.
    const float r = q % 10 == 0 ? 0.0f : rad(rng);
    const std::vector<std::int32_t> st = Hits(tree, Sphere(a, r));
    EXPECT_EQ(st, Hits(brute, Sphere(a, r))) << "sphere " << q;
    sphereHits += static_cast<int>(st.size());
  }
  // The queries are not all empty.
  EXPECT_GT(lineHits, 50);
  EXPECT_GT(sphereHits, 50);

  // Boxes through the tree walk against the box test on every triangle.
  const CollisionData* d = GetGeometryCollision(withTree);
  for (int q = 0; q < 200; ++q) {
    // No offset is added here: the tree walk takes no atomic, so the box is already in model
    // space.
    const Vec3 c{pos(rng), pos(rng), pos(rng)};
    const Vec3 h{rad(rng), rad(rng), rad(rng)};
    const BoundingBox box{c + h, c - h};
    // The callback captures nothing, so all it needs travels through the void pointer in this
    // struct.
    struct Walk {
      const Geometry* g;
      const CollisionData* d;
      const BoundingBox* box;
      std::vector<std::int32_t> hits;
    } walk{withTree, d, &box, {}};
    ForEachCollisionTreeLeafInBox(
        d->tree, &box,
        [](std::int32_t count, std::int32_t first, void* data) {
          auto* w = static_cast<Walk*>(data);
          // A leaf that meets the box can still hold triangles outside it, so each one gets the
          // exact test. The callback receives the count before the first index.
          for (std::int32_t i = first; i < first + count; ++i) {
            const GeometryTriangle& t = w->g->triangles[w->d->indices[i]];
            const Vec3* p = w->g->morphTargets[0].positions;
            if (BoxTriangleTest(*w->box, p[t.vertex[0]], p[t.vertex[1]], p[t.vertex[2]]))
              w->hits.push_back(w->d->indices[i]);
          }
          return 1;
        },
        &walk);
    // Leaves arrive in tree order, while the list from the plain loop is ascending.
    std::sort(walk.hits.begin(), walk.hits.end());
    std::vector<std::int32_t> all;
    for (std::int32_t i = 0; i < withTree->triangleCount; ++i) {
      const GeometryTriangle& t = withTree->triangles[i];
      const Vec3* p = withTree->morphTargets[0].positions;
      if (BoxTriangleTest(box, p[t.vertex[0]], p[t.vertex[1]], p[t.vertex[2]])) all.push_back(i);
    }
    EXPECT_EQ(walk.hits, all) << "box " << q;
  }

  // An atomic query is the query of the other atomic's world sphere.
  Geometry* probe = RandomGeometry(3, 4, 10);
  Atomic* other = AtomicOf(probe, Vec3{40, 40, 40} + at);
  CollisionPrimitive byAtomic{};
  byAtomic.atomic = other;
  byAtomic.type = kCollisionAtomic;
  const BoundingSphere s = *GetAtomicWorldBoundingSphere(other);
  // One side goes through the tree and the other does not, so this checks the conversion to a
  // sphere and the tree walk together.
  EXPECT_EQ(Hits(tree, byAtomic), Hits(brute, Sphere(s.centre, s.radius)));
}

// Stopping is not a failure: a callback that returns null ends the query, yet the query still
// returns its atomic. Null from the query itself means that it was refused.
TEST_F(CollisionEngineTest, AStoppedQueryEndsAtItsFirstHitAndUnsupportedTypesAreRefused) {
  Geometry* g = RandomGeometry(2, 400);
  ASSERT_EQ(BuildGeometryCollision(g), g);
  Atomic* a = AtomicOf(g);
  int calls = 0;
  // This sphere fills about a quarter of the cube's volume among 400 triangles, so a query that
  // ignored the stop would be expected to call back many times.
  CollisionPrimitive sphere = Sphere({50, 50, 50}, 40);
  EXPECT_EQ(ForEachGeometryIntersection(
                a, &sphere,
                [](CollisionPrimitive*, TriangleIntersection*, float, void* data) -> CollisionPrimitive* {
                  ++*static_cast<int*>(data);
                  return nullptr;
                },
                &calls),
            a);
  EXPECT_EQ(calls, 1);
  // A null callback will do here because these types are refused before there is any hit to
  // report.
  for (std::int32_t type : {std::int32_t{kCollisionPoint}, std::int32_t{kCollisionBox}, std::int32_t{9}}) {
    CollisionPrimitive p{};
    p.type = type;
    test_support::ClearError();
    EXPECT_EQ(ForEachGeometryIntersection(a, &p, nullptr, nullptr), nullptr);
  }
  // This type is supported, so what gets refused is the missing atomic.
  CollisionPrimitive none{};
  none.type = kCollisionAtomic;
  test_support::ClearError();
  EXPECT_EQ(ForEachGeometryIntersection(a, &none, nullptr, nullptr), nullptr);
  EXPECT_EQ(test_support::ErrorCode(), ErrNullArgument);
}

TEST_F(CollisionEngineTest, MorphTargetsBlendAndOutOfRangeTargetsUseTheFirst) {
  Geometry* g = CreateGeometry(3, 1, 0);
  ASSERT_GE(AddMorphTarget(g), 0);
  ASSERT_EQ(g->morphTargetCount, 2);
  // Target 1 is the same triangle raised by 100, so each of the two lines below can meet it in one
  // target alone.
  const Vec3 tri[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  for (int v = 0; v < 3; ++v) {
    g->morphTargets[0].positions[v] = tri[v];
    g->morphTargets[1].positions[v] = tri[v] + Vec3{0, 0, 100};
  }
  g->triangles[0] = {{0, 1, 2}, -1};  // faces +z: hit by lines running down
  Atomic* a = AtomicOf(g);
  const CollisionPrimitive down = Line({2, 2, 10}, {2, 2, -10});  // through target 0 only
  const CollisionPrimitive high = Line({2, 2, 110}, {2, 2, 90});  // through target 1 only
  // Targets 7 and 9 do not exist in a geometry with two, so both fall back to target 0 and the
  // triangle stays at z = 0.
  a->interpolator.startTarget = 7;
  a->interpolator.endTarget = 9;
  EXPECT_EQ(Hits(a, down).size(), 1u);
  a->interpolator.startTarget = 0;
  a->interpolator.endTarget = 1;
  // Position 1 with recipTime 1 is the whole way to the end target. The triangle then lies at z =
  // 100, out of reach of the line from 10 to -10 but inside the one from 110 to 90.
  a->interpolator.position = 1;
  a->interpolator.recipTime = 1;
  EXPECT_EQ(Hits(a, down).size(), 0u);
  EXPECT_EQ(Hits(a, high).size(), 1u);
}

// A frame scaled by 2 halves the query sphere in model space, radius and all.
TEST_F(CollisionEngineTest, ASphereQueryScalesItsRadiusIntoTheAtomicsModelSpace) {
  Geometry* g = CreateGeometry(3, 1, 0);
  const Vec3 tri[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  for (int v = 0; v < 3; ++v) g->morphTargets[0].positions[v] = tri[v];
  // Encloses the triangle: each corner is about 7.07 from the centre, within the radius of 8.
  g->morphTargets[0].sphere = {{5, 5, 0}, 8};
  g->triangles[0] = {{0, 1, 2}, -1};
  Atomic* a = AtomicOf(g);
  const Vec3 twice{2, 2, 2};
  ScaleFrame(GetAtomicFrame(a), &twice, kCombineReplace);
  // 3 above the scaled triangle: 1.5 above it in model space.
  EXPECT_EQ(Hits(a, Sphere({4, 4, 3}, 3.1f)).size(), 1u) << "just inside";
  // In model space the radii become 1.55 and 1.45, on either side of the height of 1.5. A radius
  // left unscaled would make this second sphere hit too.
  EXPECT_TRUE(Hits(a, Sphere({4, 4, 3}, 2.9f)).empty()) << "just outside";
}

// A native geometry keeps its counts but no triangle or vertex arrays (its
// device data holds them): the queries find nothing in it to test.
TEST_F(CollisionEngineTest, ANativeGeometryHasNoTrianglesForTheQueries) {
  // Both counts are tried because blending would read the positions of two targets, and neither
  // has any.
  for (int targets : {1, 2}) {
    SCOPED_TRACE(targets);
    Geometry* g = CreateGeometry(3, 1, kGeometryNative);
    ASSERT_NE(g, nullptr);
    if (targets == 2) {
      ASSERT_EQ(AddMorphTarget(g), 1);
    }
    ASSERT_EQ(g->triangles, nullptr);
    ASSERT_EQ(g->morphTargets[0].positions, nullptr);
    Atomic* a = AtomicOf(g);
    EXPECT_TRUE(Hits(a, Line({2, 2, 10}, {2, 2, -10})).empty());
    EXPECT_TRUE(Hits(a, Sphere({0, 0, 0}, 50)).empty());
  }
}

// The distance is a fraction of delta, not a length: from z = -5 with a delta of 10, the plane z =
// 0 is met at 0.5. The fraction may overrun either end by a tolerance of about 1e-5, so 1 + 0.9e-5
// still hits, while a delta of 4.99 needs about 1.002 and misses.
TEST(TriangleTests, LinesHitFromTheFrontWithinTheirTolerance) {
  const Vec3 p1{0, 0, 0}, p2{0, 10, 0}, p3{10, 0, 0};  // normal -z: hit by lines running +z
  struct Case {
    const char* what;
    Vec3 start, delta;
    bool hit;
    float distance;
  };
  const Case cases[] = {
      {"through the middle", {2, 2, -5}, {0, 0, 10}, true, 0.5f},
      {"at vertex P1", {0, 0, -5}, {0, 0, 10}, true, 0.5f},
      {"end on the triangle", {2, 2, -5}, {0, 0, 5}, true, 1.0f},
      {"crossing just beyond the end", {2, 2, -5}, {0, 0, 5 / (1 + 0.9e-5f)}, true, 1 + 0.9e-5f},
      {"crossing just before the start", {2, 2, 0.9e-5f * 10}, {0, 0, 10}, true, -0.9e-5f},
      {"crossing beyond the tolerance", {2, 2, -5}, {0, 0, 4.99f}, false, 0},
      {"from the back", {2, 2, 5}, {0, 0, -10}, false, 0},
      {"parallel", {2, 2, 0}, {1, 1, 0}, false, 0},
      {"outside an edge", {11, 2, -5}, {0, 0, 10}, false, 0},
  };
  for (const Case& c : cases) {
    // No case expects a value near -99, so a hit that leaves the distance unwritten fails the
    // comparison.
    float d = -99;
    EXPECT_EQ(LineTriangleTest(c.start, c.delta, p1, p2, p3, &d), c.hit) << c.what;
    if (c.hit) {
      EXPECT_NEAR(d, c.distance, 1e-5f) << c.what;
    }
  }
  float d;
  EXPECT_FALSE(LineTriangleTest({2, 2, -5}, {0, 0, 10}, p1, p1, p3, &d)) << "degenerate";
}

TEST(TriangleTests, SpheresAndBoxes) {
  const Vec3 p1{0, 0, 0}, p2{10, 0, 0}, p3{0, 10, 0};  // normal +z
  Vec3 n{};
  float plane = 0;
  // A 3-4-5 triangle puts the centre exactly 5 from the corner, and touching counts as a hit. At
  // -4.01 the distance is about 5.008.
  EXPECT_TRUE(SphereTriangleTest({-3, -4, 0}, 5, p1, p2, p3, &n, &plane)) << "touching a vertex";
  EXPECT_FALSE(SphereTriangleTest({-3, -4.01f, 0}, 5, p1, p2, p3, &n, &plane)) << "just off a vertex";
  ASSERT_TRUE(SphereTriangleTest({2, 2, 3}, 3, p1, p2, p3, &n, &plane)) << "centre r above the plane";
  EXPECT_NEAR(plane, 3, 1e-5f);
  EXPECT_NEAR(n.z, 1, 1e-3f);
  // The far edge runs along x + y = 10, which is about 4.2 from (8, 8), so a radius of 2 cannot
  // reach it even though the centre is just 1 above the plane.
  EXPECT_FALSE(SphereTriangleTest({8, 8, 1}, 2, p1, p2, p3, &n, &plane)) << "beside the far edge";
  EXPECT_FALSE(SphereTriangleTest({0, 0, 0}, 5, p1, p1, p2, &n, &plane)) << "zero area";

  struct Case {
    const char* what;
    BoundingBox box;
    Vec3 a, b, c;
    bool hit;
  };
  // The first three hits need different evidence: a corner in the box, an edge crossing it, and a
  // triangle so large that neither its corners nor its edges come near. Contact along the box's
  // border is a miss here, unlike a sphere's touch, and a triangle without area misses even with a
  // corner inside.
  const Case cases[] = {
      {"a vertex inside", {{1, 1, 1}, {-1, -1, -1}}, {0, 0, 0}, {50, 0, 0}, {0, 50, 0}, true},
      {"an edge through a face", {{1, 1, 1}, {-1, -1, -1}}, {-5, 0, 0}, {5, 0, 0}, {0, 0, 50}, true},
      {"pierced by a large triangle", {{1, 1, 1}, {-1, -1, -1}}, {-50, -50, 0}, {50, -50, 0}, {0, 50, 0}, true},
      {"all on one side", {{1, 1, 1}, {-1, -1, -1}}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}, false},
      {"edge along a face's border", {{1, 1, 1}, {-1, -1, -1}}, {-5, 1, 1}, {5, 1, 1}, {0, 40, 40}, false},
      {"zero area with a vertex inside", {{1, 1, 1}, {-1, -1, -1}}, {0, 0, 0}, {0, 0, 0}, {4, 4, 4}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(BoxTriangleTest(c.box, c.a, c.b, c.c), c.hit) << c.what;
}

// Reading must either accept a tree or return null and keep no memory, whichever part of the
// record is wrong.
TEST_F(CollisionEngineTest, BrokenTreesAreRefusedWhole) {
  // A good tree of three leaves over 6 triangles, broken one way per case.
  auto good = [] {
    // Node 0 has leaf 0 on its left and node 1 on its right, and node 1 holds leaves 1 and 2.
    CollisionTreeRecord t;
    t.nodes = {{chunkwriter::kAxisX, chunkwriter::kChildLeaf, chunkwriter::kChildNode, 0, 1, 5, 4},
               {chunkwriter::kAxisY, chunkwriter::kChildLeaf, chunkwriter::kChildLeaf, 1, 2, 5, 4}};
    // The count comes before the first index, so {2, 4} covers entries 4 and 5.
    t.leaves = {{2, 0}, {2, 2}, {2, 4}};
    t.indices = {0, 1, 2, 3, 4, 5};
    return t;
  };
  // The unbroken tree has to be accepted first, or the refusals below would prove nothing about
  // the change each case makes.
  CollisionData* accepted = ReadBack(chunkwriter::CollisionTreeBytes(good()), 6);
  ASSERT_NE(accepted, nullptr) << "the good tree";
  DestroyCollisionData(accepted);
  struct Case {
    const char* what;
    void (*brk)(CollisionTreeRecord&);
  };
  // Each case spoils a fresh copy in one respect. Valid numbers run to 1 for nodes, 2 for leaves
  // and 5 for indices and triangles, so most bad references are just one too high. A node that is
  // its own child would otherwise send a walk round without end.
  const Case cases[] = {
      {"no leaves", [](CollisionTreeRecord& t) { t.leafCountOverride = 0; }},
      {"more leaves than the length", [](CollisionTreeRecord& t) { t.leafCountOverride = 4; }},
      {"a leaf count that wraps", [](CollisionTreeRecord& t) { t.leafCountOverride = 0xCCCCCCCDu; }},
      {"more indices than the length", [](CollisionTreeRecord& t) { t.indexCountOverride = 7; }},
      {"an unknown child kind", [](CollisionTreeRecord& t) { t.nodes[0].rightKind = 3; }},
      {"an unknown axis", [](CollisionTreeRecord& t) { t.nodes[1].axis = 12; }},
      {"a child past the nodes", [](CollisionTreeRecord& t) { t.nodes[0].rightIndex = 2; }},
      {"a child past the leaves", [](CollisionTreeRecord& t) { t.nodes[1].rightIndex = 3; }},
      {"a node that is its own child",
       [](CollisionTreeRecord& t) { t.nodes[1].rightKind = 2, t.nodes[1].rightIndex = 1; }},
      {"a leaf reached twice", [](CollisionTreeRecord& t) { t.nodes[1].rightIndex = 1; }},
      {"a leaf range past the indices",
       [](CollisionTreeRecord& t) {
         // Three entries from 4 would be 4, 5 and 6, and the last index is 5.
         t.leaves[2] = {3, 4};
       }},
      {"an index past the triangles", [](CollisionTreeRecord& t) { t.indices[3] = 6; }},
      {"a chain deeper than the stack",
       [](CollisionTreeRecord& t) {
         // Builds 33 nodes in a chain, each with leaf i on the left and the next node on the
         // right. The last one, node 32, takes leaves 32 and 33 instead, which makes 34 leaves and
         // one level more than the limit.
         t = {};
         for (std::uint16_t i = 0; i < 33; ++i)
           t.nodes.push_back({chunkwriter::kAxisX, chunkwriter::kChildLeaf,
                              std::uint8_t(i == 32 ? chunkwriter::kChildLeaf : chunkwriter::kChildNode), i,
                              std::uint16_t(i == 32 ? 33 : i + 1), 1, 0});
         for (std::uint16_t i = 0; i < 34; ++i) t.leaves.push_back({0, 0});
         t.indices = {0};
       }},
  };
  for (const Case& c : cases) {
    CollisionTreeRecord t = good();
    c.brk(t);
    // Counted anew for each case, so a block left behind is reported under the case that caused
    // it.
    const std::size_t before = live();
    EXPECT_EQ(ReadBack(chunkwriter::CollisionTreeBytes(t), 6), nullptr) << c.what;
    EXPECT_EQ(live(), before) << c.what;
  }
  // A chain of exactly 32 levels is as deep as a build makes.
  CollisionTreeRecord deep;
  // The same chain with one node fewer: node 31 ends it with leaves 31 and 32, so 33 leaves are
  // needed.
  for (std::uint16_t i = 0; i < 32; ++i)
    deep.nodes.push_back({chunkwriter::kAxisX, chunkwriter::kChildLeaf,
                          std::uint8_t(i == 31 ? chunkwriter::kChildLeaf : chunkwriter::kChildNode), i,
                          std::uint16_t(i == 31 ? 32 : i + 1), 1, 0});
  for (std::uint16_t i = 0; i < 33; ++i) deep.leaves.push_back({0, 0});
  deep.indices = {0};
  CollisionData* d = ReadBack(chunkwriter::CollisionTreeBytes(deep), 6);
  ASSERT_NE(d, nullptr);
  DestroyCollisionData(d);
}

}  // namespace

namespace {

// Returns null both when no geometry chunk is found and when ReadGeometry refuses its content. The
// caller destroys the result.
Geometry* ReadGeometryBytes(std::vector<std::uint8_t> bytes) {
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
  std::uint32_t length = 0, version = 0;
  Geometry* g = FindChunk(s, kChunkGeometry, &length, &version) ? ReadGeometry(s, &length) : nullptr;
  CloseStream(s, nullptr);
  return g;
}

// Triangle i has its own three vertices and spans x from 10i to 10i + 5, which leaves a gap of 5
// before the next one.
chunkwriter::GeometryRecord SixTriangles() {
  chunkwriter::GeometryRecord g;
  chunkwriter::MorphTargetRecord t;
  for (int i = 0; i < 6; ++i) {
    const float x = 10.0f * i;
    t.positions.insert(t.positions.end(), {{x, 0, 0}, {x + 5, 0, 0}, {x, 5, 0}});
    g.triangles.push_back({std::uint16_t(3 * i), std::uint16_t(3 * i + 1), std::uint16_t(3 * i + 2), 0});
  }
  g.targets.push_back(t);
  g.materials.push_back({});
  return g;
}

TEST_F(CollisionEngineTest, GeometryFilesCarryTheirTreeAndALaterSubChunkReplacesTheFirst) {
  CollisionTreeRecord one;
  // Without nodes the single leaf is the root and holds all six triangles.
  one.leaves = {{6, 0}};
  one.indices = {5, 4, 3, 2, 1, 0};
  CollisionTreeRecord two;
  // The split falls in a gap: triangles 0 to 2 end at x = 25 and triangles 3 to 5 begin at x = 30.
  two.nodes = {{chunkwriter::kAxisX, chunkwriter::kChildLeaf, chunkwriter::kChildLeaf, 0, 1, 25, 30}};
  two.leaves = {{3, 0}, {3, 3}};
  two.indices = {0, 1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    std::vector<const CollisionTreeRecord*> trees;
    bool empty;  // a zero-length sub-chunk after them
    // Leaves expected in the geometry's tree, with 0 standing for no collision data at all. The
    // two trees differ in this number, so it tells which one was kept.
    std::uint32_t leaves;
  };
  const Case cases[] = {
      {"one tree", {&one}, false, 1},
      {"the second tree replaces the first", {&one, &two}, false, 2},
      {"an empty sub-chunk leaves none", {&one}, true, 0},
  };
  for (const Case& c : cases) {
    chunkwriter::ChunkWriter w;
    chunkwriter::geometryChunk(w, SixTriangles(), [&](chunkwriter::ChunkWriter& e) {
      e.extensionChunk([&](chunkwriter::ChunkWriter& x) {
        for (const CollisionTreeRecord* t : c.trees) chunkwriter::collisionExtension(x, *t);
        if (c.empty) x.subChunk(chunkwriter::kCollisionExtensionId, {});
      });
    });
    const std::size_t before = live();
    Geometry* g = ReadGeometryBytes(w.take());
    ASSERT_NE(g, nullptr) << c.what;
    const CollisionData* d = GetGeometryCollision(g);
    EXPECT_EQ(d ? d->tree->leafCount : 0u, c.leaves) << c.what;
    DestroyGeometry(g);
    // For the cases with a second sub-chunk this also shows that the replaced tree was freed.
    EXPECT_EQ(live(), before) << c.what;
  }
  // A broken tree fails the geometry.
  two.indices[0] = 6;
  chunkwriter::ChunkWriter w;
  chunkwriter::geometryChunk(w, SixTriangles(), [&](chunkwriter::ChunkWriter& e) {
    e.extensionChunk([&](chunkwriter::ChunkWriter& x) { chunkwriter::collisionExtension(x, two); });
  });
  const std::size_t before = live();
  // The geometry has triangles 0 to 5, so an index of 6 is out of range. The read then gives up
  // the otherwise good geometry and frees what it had allocated.
  EXPECT_EQ(ReadGeometryBytes(w.take()), nullptr);
  EXPECT_EQ(live(), before);
}

}  // namespace
