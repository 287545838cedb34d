// World queries against the sample court: the BSP walks and the sectors'
// trees report what testing every triangle of every sector reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "collision_fixture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "tools/makedata/court_collision.h"
#include "tools/makedata/sample_world.h"

namespace {

using collision_test::CollisionEngineTest;
using Hit = std::pair<const WorldSector*, std::int32_t>;

// Checks that world collision queries report what exhaustive triangle testing reports. Worlds come
// from bytes in memory or from the mounted pack, go through the chunk reader, and are then asked
// the same question twice: Query goes through the world's BSP and sector trees, Brute tests each
// triangle of each sector. Both return sorted (sector, triangle index) pairs, so visiting order
// does not matter but a missed or doubled hit does. Further tests cover atomic queries, hand-made
// stored blocks, BSPs too deep for the walks, damaged streams and native worlds. A test destroys
// the world it read, after putting back any pointer it swapped in.
World* ReadCourt() {
  chunkwriter::ChunkWriter w;
  chunkwriter::worldChunk(w, makedata::CourtWorld());
  std::vector<std::uint8_t> bytes = w.take();
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
  std::uint32_t length = 0, version = 0;
  World* world = FindChunk(s, kChunkWorld, &length, &version) ? ReadWorld(s, &length) : nullptr;
  CloseStream(s, nullptr);
  return world;
}

// The primitive is taken by value because the query wants a non-const pointer while callers go on
// to pass the same primitive to Brute. Duplicates are kept on purpose: a triangle reported twice
// makes the list longer than Brute's and fails the comparison.
std::vector<Hit> Query(World* world, CollisionPrimitive p) {
  std::vector<Hit> out;
  EXPECT_EQ(ForEachWorldIntersection(
                world, &p,
                [](CollisionPrimitive* prim, WorldSector* sector, TriangleIntersection* hit, float, void* data) {
                  // The callback has no captures, so it converts to a plain function pointer and
                  // reaches the result vector through the data argument. Returning the primitive
                  // lets the walk go on to the next hit.
                  static_cast<std::vector<Hit>*>(data)->push_back({sector, hit->index});
                  return prim;
                },
                &out),
            world);
  std::sort(out.begin(), out.end());
  return out;
}

// Every triangle of every sector, by the primitive's own test.
std::vector<Hit> Brute(World* world, const CollisionPrimitive& p) {
  // Carries the primitive and the hits through the walk's single void pointer, since a capturing
  // lambda could not be passed as the callback.
  struct Ctx {
    const CollisionPrimitive* p;
    std::vector<Hit> hits;
  } ctx{&p, {}};
  ForEachWorldSector(
      world,
      [](WorldSector* sector, void* data) -> WorldSector* {
        auto* c = static_cast<Ctx*>(data);
        for (std::int32_t i = 0; i < sector->triangleCount; ++i) {
          const SectorTriangle& t = sector->triangles[i];
          const Vec3& a = sector->positions[t.vertex[0]];
          const Vec3& b = sector->positions[t.vertex[1]];
          const Vec3& d = sector->positions[t.vertex[2]];
          float dist;
          Vec3 n;
          bool hit = false;
          // The line test takes a start and a direction vector, hence end - start and not the end
          // point. Whatever is neither line nor sphere is tested as a box, so callers must not
          // pass a point or an atomic here; an atomic is first turned into its world sphere.
          if (c->p->type == kCollisionLine)
            hit = LineTriangleTest(c->p->line.start, c->p->line.end - c->p->line.start, a, b, d, &dist);
          else if (c->p->type == kCollisionSphere)
            hit = SphereTriangleTest(c->p->sphere.centre, c->p->sphere.radius, a, b, d, &n, &dist);
          else
            hit = BoxTriangleTest(c->p->box, a, b, d);
          // The pair uses the position in the sector's own triangle array, the same numbering that
          // Query gets from hit->index.
          if (hit) c->hits.push_back({sector, i});
        }
        return sector;
      },
      &ctx);
  std::sort(ctx.hits.begin(), ctx.hits.end());
  return ctx.hits;
}

// Seeded random lines (from above, as a ball's ray to the ground, and any way
// at all), spheres and boxes in and around the world, each answered by the
// world's trees as by every triangle.
void ExpectQueriesMatchEveryTriangle(World* world, std::uint32_t seed, float scale) {
  const BoundingBox& box = world->box;
  // A fixed seed repeats the same queries on each run with a given standard library, so the query
  // number in a failure message is enough to find the case again.
  std::mt19937 rng(seed);
  // Ranges reach past the world box so that some queries miss or graze it. With scale 1 the radii
  // and half extents go up to 3, with scale 100 up to 300, so scale has to suit the world's units.
  std::uniform_real_distribution<float> x(box.min.x - scale, box.max.x + scale),
      y(box.min.y - scale, box.max.y + 3 * scale), z(box.min.z - scale, box.max.z + scale), r(0, 3 * scale);
  std::size_t hits = 0;
  for (int q = 0; q < 400; ++q) {
    // Braced initialisers are evaluated left to right, so the draws are taken in x, y, z order.
    // Adding or moving a draw shifts each later query.
    const Vec3 a{x(rng), y(rng), z(rng)}, b{x(rng), y(rng), z(rng)};
    // Odd rounds use the free segment from a to b. Even rounds drop a vertical line at a's x and
    // z, from 2 * scale above the box to scale below it, so it spans the world's full height.
    const Vec3 start = q % 2 ? a : Vec3{a.x, box.max.y + 2 * scale, a.z};
    const Vec3 end = q % 2 ? b : Vec3{a.x, box.min.y - scale, a.z};
    CollisionPrimitive line = collision_test::Line(start, end);
    const std::vector<Hit> lt = Query(world, line);
    EXPECT_EQ(lt, Brute(world, line)) << "line " << q;
    hits += lt.size();
    CollisionPrimitive sphere = collision_test::Sphere(a, r(rng));
    const std::vector<Hit> st = Query(world, sphere);
    EXPECT_EQ(st, Brute(world, sphere)) << "sphere " << q;
    hits += st.size();
    CollisionPrimitive cube{};
    const Vec3 h{r(rng), r(rng), r(rng)};
    // The box takes its maximum corner first, then its minimum. The half extents are drawn from 0
    // upwards, so a + h is never below a - h on any axis.
    cube.box = {a + h, a - h};
    cube.type = kCollisionBox;
    const std::vector<Hit> bt = Query(world, cube);
    EXPECT_EQ(bt, Brute(world, cube)) << "box " << q;
    hits += bt.size();
  }
  // Two empty lists compare equal, so a world that answered nothing to both sides would pass every
  // check above. This floor, over 1200 queries, shows that real hits were compared.
  EXPECT_GT(hits, 100u);
}

TEST_F(CollisionEngineTest, CourtQueriesMatchTestingEveryTriangle) {
  World* world = ReadCourt();
  ASSERT_NE(world, nullptr);
  // The court as written here carries no trees, so the world first reports no collision;
  // BuildWorldCollision then adds them. Querying for triangles before that step would compare
  // against sectors that have nothing to walk.
  EXPECT_EQ(WorldHasCollision(world), 0);
  ASSERT_EQ(BuildWorldCollision(world, nullptr), world);
  EXPECT_EQ(WorldHasCollision(world), 1);
  ExpectQueriesMatchEveryTriangle(world, 9, 1);
  CollisionPrimitive point{};
  point.type = kCollisionPoint;
  test_support::ClearError();
  // A point is not a shape that triangles can be tested with, so the query returns null instead of
  // the world. The atomic query does accept points, as a later test shows.
  EXPECT_EQ(ForEachWorldIntersection(world, &point, nullptr, nullptr), nullptr);
  DestroyWorld(world);
}

World* ReadWorldFile(const char* name) {
  BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, name);
  // A name that cannot be opened gives null here, before there is any stream to close.
  if (!s) return nullptr;
  std::uint32_t length = 0, version = 0;
  World* world = FindChunk(s, kChunkWorld, &length, &version) ? ReadWorld(s, &length) : nullptr;
  CloseStream(s, nullptr);
  return world;
}

// The court and its collision world as the game reads them: every sector
// with triangles carries the tree stored with it, and queries through those
// trees report what testing every triangle reports.
TEST_F(CollisionEngineTest, SampleCourtAndCollisionWorldAnswerThroughTheirStoredTrees) {
  const char* bin = std::getenv("CM_BIN_DIR");
  // Building a path from a null pointer is undefined, so an unset variable becomes an empty string
  // first. The next line then skips the test for that case before anything is mounted.
  const std::filesystem::path pack = std::filesystem::path(bin ? bin : "") / "Data" / "drix.pak";
  if (!bin || !std::filesystem::exists(pack)) GTEST_SKIP() << "no generated data";
  // The names read below begin with this same "data\\" prefix, so they resolve inside the mounted
  // pack.
  ASSERT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
  for (const char* name : {"data\\stadium\\stad01.bsp", "data\\stadium\\stad01.col"}) {
    SCOPED_TRACE(name);
    World* world = ReadWorldFile(name);
    ASSERT_NE(world, nullptr);
    struct Count {
      int sectors = 0, stored = 0;
    } count;
    ForEachWorldSector(
        world,
        [](WorldSector* sector, void* data) -> WorldSector* {
          auto* c = static_cast<Count*>(data);
          // Empty sectors need no tree, so they stay out of both counts; otherwise the equality of
          // stored and sectors would fail on a sound world.
          if (sector->triangleCount == 0) return sector;
          ++c->sectors;
          const CollisionData* d = GetSectorCollision(sector);
          // Data merely being there is not enough. It must be flagged as lying in its block, and
          // its index must have as many entries as the sector has triangles, since a shorter one
          // would leave some triangles unreachable.
          if (d && (d->flags & kCollisionDataInBlock) && d->indexCount == sector->triangleCount) ++c->stored;
          return sector;
        },
        &count);
    EXPECT_GT(count.sectors, 1);
    EXPECT_EQ(count.stored, count.sectors);
    EXPECT_EQ(WorldHasCollision(world), 1);
    // Centimetres: balls and boxes of up to 3 m, a metre around the world.
    ExpectQueriesMatchEveryTriangle(world, 21, 100);
    // An atomic placed in the world queries the sectors it is tied to with
    // its world sphere: what that sphere touches anywhere.
    std::mt19937 rng(33);
    const BoundingBox& box = world->box;
    std::uniform_real_distribution<float> x(box.min.x, box.max.x), y(box.min.y, box.max.y + 200),
        z(box.min.z, box.max.z);
    std::size_t atomicHits = 0;
    for (int q = 0; q < 60; ++q) {
      Atomic* a = AtomicOf(RandomGeometry(100 + q, 4, 150), {x(rng), y(rng), z(rng)});
      AtomicGroup* group = CreateAtomicGroup();
      // The group gets the atomic's frame, then the atomic, then joins the world. SyncDirtyFrames
      // comes after all three and before the query, so that the placement has been applied when
      // the query uses the atomic's sectors and world sphere.
      SetGroupFrame(group, GetAtomicFrame(a));
      AddAtomicToGroup(group, a);
      AddGroupToWorld(world, group);
      SyncDirtyFrames();
      CollisionPrimitive byAtomic{};
      byAtomic.type = kCollisionAtomic;
      byAtomic.atomic = a;
      // The sphere is copied out of the atomic, so Brute works on a plain value and needs no
      // knowledge of atomics.
      const BoundingSphere sphere = *GetAtomicWorldBoundingSphere(a);
      const std::vector<Hit> got = Query(world, byAtomic);
      const std::vector<Hit> want = Brute(world, collision_test::Sphere(sphere.centre, sphere.radius));
      EXPECT_EQ(got, want) << "atomic " << q;
      atomicHits += want.size();
      // Undoes the set-up in reverse order, so the group holds neither atomic nor frame when it is
      // destroyed and the next round starts with the world as it was.
      RemoveGroupFromWorld(world, group);
      RemoveAtomicFromGroup(group, a);
      SetGroupFrame(group, nullptr);
      DestroyAtomicGroup(group);
    }
    // Keeps the 60 comparisons from passing on empty lists alone.
    EXPECT_GT(atomicHits, 20u);
    DestroyWorld(world);
  }
  PackFileSystem::unmount();
}

TEST_F(CollisionEngineTest, AtomicQueriesReportEachAtomicOnceAndNeverTheQueryItself) {
  World* world = ReadCourt();
  ASSERT_NE(world, nullptr);
  // Atomics tied into the world through their groups, one across the whole court.
  const BoundingBox& box = world->box;
  const Vec3 middle = (box.max + box.min) * 0.5f;
  std::vector<Atomic*> atomics;
  std::vector<AtomicGroup*> groups;
  for (int i = 0; i < 3; ++i) {
    // Atomic 0 uses size 40 and is shifted by 20, half of that, on each axis to straddle the
    // middle of the court. Atomics 1 and 2 use size 1 and sit 3 and 6 units along x from the
    // middle.
    Geometry* g = RandomGeometry(i + 1, 4, i == 0 ? 40.0f : 1.0f);
    Atomic* a = AtomicOf(g, i == 0 ? middle - Vec3{20, 20, 20} : middle + Vec3{float(3 * i), 0, 0});
    // World atomic queries report atomics that carry this flag; the test clears it on atomic 2
    // further down to see it drop out.
    a->header.flags |= kAtomicCollisionTest;
    AtomicGroup* group = CreateAtomicGroup();
    SetGroupFrame(group, GetAtomicFrame(a));
    AddAtomicToGroup(group, a);
    AddGroupToWorld(world, group);
    atomics.push_back(a);
    groups.push_back(group);
  }
  SyncDirtyFrames();
  // The results are left in callback order and unsorted, so the exact comparisons below also fix
  // the order in which atomics are reported.
  auto reported = [&](CollisionPrimitive p) {
    std::vector<Atomic*> out;
    ForEachWorldAtomicIntersection(
        world, &p,
        [](CollisionPrimitive* prim, WorldSector*, Atomic* atomic, float, void* data) {
          static_cast<std::vector<Atomic*>*>(data)->push_back(atomic);
          return prim;
        },
        &out);
    return out;
  };
  CollisionPrimitive everything = collision_test::Sphere(middle, 100);
  std::vector<Atomic*> all = reported(everything);
  EXPECT_EQ(all.size(), 3u) << "each atomic once, however many sectors it is in";
  CollisionPrimitive byAtomic{};
  byAtomic.type = kCollisionAtomic;
  byAtomic.atomic = atomics[1];
  const std::vector<Atomic*> others = reported(byAtomic);
  // An atomic used as the query overlaps its own sphere, yet must not be reported. The large
  // atomic must still appear exactly once, which shows that the query did run.
  EXPECT_EQ(std::count(others.begin(), others.end(), atomics[1]), 0);
  EXPECT_EQ(std::count(others.begin(), others.end(), atomics[0]), 1);
  // The complement is computed as an int, so it is cast back to eight bits before masking the
  // flags; the other bits are unchanged.
  atomics[2]->header.flags &= static_cast<std::uint8_t>(~kAtomicCollisionTest);
  all = reported(everything);
  EXPECT_EQ(std::count(all.begin(), all.end(), atomics[2]), 0) << "collision flag clear";
  // A vertical line at x + 3, through atomic 1's position and the large atomic. Atomic 2 lost its
  // flag above, so it cannot appear even if its sphere reaches the line.
  CollisionPrimitive line = collision_test::Line(middle + Vec3{3, 50, 0}, middle + Vec3{3, -50, 0});
  EXPECT_EQ(reported(line), std::vector<Atomic*>({atomics[0], atomics[1]}));
  // A point inside only the large atomic's sphere, halfway out: that atomic,
  // at the distance from its centre over its radius.
  const BoundingSphere big = *GetAtomicWorldBoundingSphere(atomics[0]);
  CollisionPrimitive point{};
  point.type = kCollisionPoint;
  point.point = big.centre + Vec3{0, big.radius / 2, 0};
  struct PointHit {
    std::vector<Atomic*> atomics;
    // Starts at a value no real distance can take, so a callback that never ran cannot look like a
    // hit at the centre.
    float distance = -1;
  } pointHit;
  EXPECT_EQ(ForEachWorldAtomicIntersection(
                world, &point,
                [](CollisionPrimitive* prim, WorldSector*, Atomic* atomic, float distance, void* data) {
                  auto* h = static_cast<PointHit*>(data);
                  h->atomics.push_back(atomic);
                  h->distance = distance;
                  return prim;
                },
                &pointHit),
            world);
  EXPECT_EQ(pointHit.atomics, std::vector<Atomic*>({atomics[0]}));
  // The point lies radius / 2 above the centre, so the reported value is (radius / 2) / radius =
  // 0.5: a fraction of the radius, not a length.
  EXPECT_NEAR(pointHit.distance, 0.5f, 0.01f);
  // At 1.01 radii the fraction would be above 1, which counts as outside.
  point.point = big.centre + Vec3{0, big.radius * 1.01f, 0};
  EXPECT_TRUE(reported(point).empty()) << "just outside the sphere";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    RemoveGroupFromWorld(world, groups[i]);
    RemoveAtomicFromGroup(groups[i], atomics[i]);
    SetGroupFrame(groups[i], nullptr);
    DestroyAtomicGroup(groups[i]);
  }
  DestroyWorld(world);
}

}  // namespace

namespace {

// A sector's triangles reordered below / crossing / at-or-above a plane
// through one of its vertices, with the stored block that describes that.
struct StoredSector {
  // The block is zeroed, so entries that MakeStored does not write stay zero. A sector pointed at
  // this block depends on the struct staying alive.
  WorldSector* sector = nullptr;
  std::uint8_t block[kCollisionNodeBytes] = {};
};

// Compares by triangle count and keeps the first sector on a tie. A world without sectors gives
// null.
WorldSector* LargestSector(World* world) {
  WorldSector* best = nullptr;
  ForEachWorldSector(
      world,
      [](WorldSector* s, void* data) -> WorldSector* {
        auto** b = static_cast<WorldSector**>(data);
        if (!*b || s->triangleCount > (*b)->triangleCount) *b = s;
        return s;
      },
      &best);
  return best;
}

// Reorders the sector's triangles in place, so indices collected before the call no longer name
// the same triangles. The result comes back through a parameter because ASSERT_LE needs a function
// returning void.
void MakeStored(StoredSector* out, WorldSector* sector, std::uint8_t planeVertex) {
  out->sector = sector;
  const float p = sector->positions[planeVertex].x;
  std::vector<SectorTriangle> below, crossing, above;
  for (std::int32_t i = 0; i < sector->triangleCount; ++i) {
    const SectorTriangle& t = sector->triangles[i];
    int lo = 0, hi = 0;
    // A vertex exactly on the plane counts as above. With p = 5, x values 1, 5, 7 give lo 1 and hi
    // 2, so the triangle crosses; 5, 6, 7 give lo 0 and go above; 1, 2, 3 give hi 0 and go below.
    for (std::uint16_t v : t.vertex) (sector->positions[v].x < p ? lo : hi)++;
    (hi == 0 ? below : lo == 0 ? above : crossing).push_back(t);
  }
  // The count shares a byte with the 0x80 bit that is or-ed in below, so it has to stay small
  // enough not to run into it.
  ASSERT_LE(crossing.size(), 31u);
  std::size_t at = 0;
  for (auto* part : {&below, &crossing, &above})
    for (const SectorTriangle& t : *part) sector->triangles[at++] = t;
  // Entries are three bytes each and entry 0 is left zero. With 10 triangles below, 4 crossing and
  // 6 above: e[3] is 0x84 and e[5] is 10, where the crossing run starts; e[6] is 10 with start
  // e[8] = 0; e[9] is 6 with start e[11] = 14. The starts must match the order in which the three
  // runs were written back.
  std::uint8_t* e = out->block;
  e[3] = static_cast<std::uint8_t>(0x80 | crossing.size());  // entry 1: x plane
  e[4] = planeVertex;
  e[5] = static_cast<std::uint8_t>(below.size());
  e[6] = static_cast<std::uint8_t>(below.size());  // entry 2: leaf below
  e[8] = 0;
  e[9] = static_cast<std::uint8_t>(above.size());  // entry 3: leaf at or above
  e[11] = static_cast<std::uint8_t>(below.size() + crossing.size());
}

TEST_F(CollisionEngineTest, StoredBlocksAnswerLikeEveryTriangleAndBadEntriesAreSkipped) {
  World* world = ReadCourt();
  ASSERT_NE(world, nullptr);
  WorldSector* sector = LargestSector(world);
  ASSERT_GT(sector->triangleCount, 8);
  StoredSector stored;
  MakeStored(&stored, sector, static_cast<std::uint8_t>(sector->vertexCount / 2));
  // The block lives on this test's stack, so the sector's own pointer is kept and put back before
  // the world is destroyed.
  std::uint8_t* saved = sector->collision;
  sector->collision = stored.block;
  EXPECT_EQ(SectorHasCollision(sector), 1);
  // BuildWorldCollision is not called in this test, so just the one sector with the borrowed block
  // can answer. Brute still tests them all, and its hits elsewhere are dropped; removing them
  // keeps the rest sorted.
  auto only = [&](std::vector<Hit> hits) {
    hits.erase(std::remove_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.first != sector; }), hits.end());
    return hits;
  };
  const BoundingBox& box = sector->tightBox;
  std::mt19937 rng(4);
  // Centimetres: a metre around the sector, balls of up to 2 m.
  std::uniform_real_distribution<float> x(box.min.x - 100, box.max.x + 100), y(box.min.y - 100, box.max.y + 200),
      z(box.min.z - 100, box.max.z + 100), r(10, 200);
  std::size_t hits = 0;
  for (int q = 0; q < 300; ++q) {
    const Vec3 a{x(rng), y(rng), z(rng)}, b{x(rng), y(rng), z(rng)};
    CollisionPrimitive line = collision_test::Line(a, b);
    const std::vector<Hit> lt = Query(world, line);
    EXPECT_EQ(lt, only(Brute(world, line))) << "line " << q;
    CollisionPrimitive sphere = collision_test::Sphere(a, r(rng));
    const std::vector<Hit> st = Query(world, sphere);
    EXPECT_EQ(st, only(Brute(world, sphere))) << "sphere " << q;
    hits += lt.size() + st.size();
  }
  EXPECT_GT(hits, 20u);
  // An entry naming a vertex or triangles the sector does not have is not followed.
  for (auto brk : {+[](std::uint8_t* e) { e[4] = 255; }, +[](std::uint8_t* e) { e[11] = 250; }}) {
    // Each round breaks a fresh copy, so the two faults never combine. The first names vertex 255
    // for the plane, the second starts the upper leaf at triangle 250.
    StoredSector broken = stored;
    brk(broken.block);
    sector->collision = broken.block;
    // A sphere this large reaches both sides of the plane, so the broken entry is met for certain.
    // The hits are ignored; Query itself still expects the walk to finish and return the world.
    CollisionPrimitive everything = collision_test::Sphere((box.max + box.min) * 0.5f, 100000);
    Query(world, everything);
    CollisionPrimitive line = collision_test::Line(box.max + Vec3{100, 100, 100}, box.min - Vec3{100, 100, 100});
    Query(world, line);
  }
  sector->collision = saved;
  DestroyWorld(world);
}

}  // namespace

namespace {

// A chain of planes in front of one sector, each pushing its (empty) right
// child: as deep as the walks' stacks the queries answer, deeper they fail.
TEST_F(CollisionEngineTest, ABspDeeperThanTheWalksStacksFailsTheQuery) {
  World* world = ReadCourt();
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(BuildWorldCollision(world, nullptr), world);
  // The real BSP root is set aside because the world is about to point into local vectors. It must
  // be back before DestroyWorld, which would otherwise work on the chain.
  void* root = world->root;
  WorldSector* sector = LargestSector(world);
  const BoundingBox& box = sector->tightBox;
  const Vec3 middle = (box.max + box.min) * 0.5f;
  CollisionPrimitive cube{};
  cube.type = kCollisionBox;
  cube.box = {box.max, box.min};
  CollisionPrimitive point{};
  point.type = kCollisionPoint;
  point.point = middle;
  // Down through the sector with x rising, so that every plane leaves its right child pending.
  const CollisionPrimitive shapes[] = {
      collision_test::Line({box.min.x - 1, box.max.y + 500, middle.z}, {box.max.x + 1, box.min.y - 500, middle.z}),
      collision_test::Sphere(middle, 1000), cube, point};
  // The first depth is the deepest that must still work, the second is past the limit and must
  // fail.
  for (std::int32_t depth : {kMaxWorldDepth, kMaxWorldDepth + 6}) {
    SCOPED_TRACE(depth);
    // Sized once and never grown, so the addresses stored as child links stay valid.
    std::vector<PlaneSector> chain(static_cast<std::size_t>(depth));
    // Each plane's left child is the next plane and the last one leads to the sector: at depth 2,
    // chain[0] to chain[1] to sector. The FLT_MAX and -FLT_MAX bounds make both sides cover all of
    // space, so no shape can rule out a side and the pending entries pile up.
    for (std::size_t i = 0; i < chain.size(); ++i)
      chain[i] = {0, 0, i + 1 < chain.size() ? static_cast<void*>(&chain[i + 1]) : sector, nullptr, FLT_MAX, -FLT_MAX};
    world->root = chain.data();
    World* const want = depth <= kMaxWorldDepth ? world : nullptr;
    for (CollisionPrimitive shape : shapes) {
      SCOPED_TRACE(shape.type);
      // Points are refused by the triangle query at any depth, so they go through the atomic query
      // alone.
      if (shape.type != kCollisionPoint) {
        std::size_t hits = 0;
        EXPECT_EQ(ForEachWorldIntersection(
                      world, &shape,
                      [](CollisionPrimitive* p, WorldSector*, TriangleIntersection*, float, void* d) {
                        ++*static_cast<std::size_t*>(d);
                        return p;
                      },
                      &hits),
                  want);
        if (want) {
          EXPECT_GT(hits, 0u);
        }
      }
      // Clears what the triangle query may have left, so the code checked below comes from the
      // atomic query.
      test_support::ClearError();
      EXPECT_EQ(
          ForEachWorldAtomicIntersection(
              world, &shape, [](CollisionPrimitive* p, WorldSector*, Atomic*, float, void*) { return p; }, nullptr),
          want);
      if (!want) {
        EXPECT_EQ(test_support::ErrorCode(), ErrCollisionUnsupported);
      }
    }
  }
  world->root = root;
  DestroyWorld(world);
}

}  // namespace

namespace {

// Taking the bytes by value gives the stream its own buffer, alive until the stream is closed, and
// leaves the caller's vector as it was.
World* ReadWorldBytes(std::vector<std::uint8_t> bytes) {
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
  std::uint32_t length = 0, version = 0;
  World* world = FindChunk(s, kChunkWorld, &length, &version) ? ReadWorld(s, &length) : nullptr;
  CloseStream(s, nullptr);
  return world;
}

// Offset of the body of the last tree sub-chunk in a world file.
std::size_t LastTreeBody(const std::vector<std::uint8_t>& bytes) {
  // Zero can safely mean "none found", since a real body starts at offset 12 or later.
  std::size_t found = 0;
  // Tries every byte offset instead of following chunk sizes. The type is at byte 0 of the 12-byte
  // header and the stamp at byte 8; asking for both makes a chance match in other data unlikely.
  // memcpy is used because the offset need not be aligned.
  for (std::size_t i = 0; i + 12 <= bytes.size(); ++i) {
    std::uint32_t type, stamp;
    std::memcpy(&type, &bytes[i], 4);
    std::memcpy(&stamp, &bytes[i + 8], 4);
    if (type == kCollisionPluginId && stamp == chunkwriter::kDefaultStamp) found = i + 12;
  }
  return found;
}

// A world whose trees were stored with it reads back with them; one broken
// tree (in its last sector, after the others were read) or a file cut short
// refuses the world and leaves nothing allocated.
TEST_F(CollisionEngineTest, AWorldWithABrokenTreeIsRefusedWithNothingLeftBehind) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(makedata::WorldWithTrees(makedata::CourtWorld(), &bytes));
  // The baseline for the balance checks: after a good world is destroyed and after each refused
  // one, the count must be back at this value.
  const std::size_t before = live();
  World* world = ReadWorldBytes(bytes);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(WorldHasCollision(world), 1);
  DestroyWorld(world);
  EXPECT_EQ(live(), before);
  const std::size_t tree = LastTreeBody(bytes);
  ASSERT_GT(tree, 0u);
  std::vector<std::uint8_t> badIndex = bytes;
  std::uint32_t leaves;
  std::memcpy(&leaves, &badIndex[tree], 4);
  // The first index entry names a triangle far beyond the sector's.
  const std::size_t entry = tree + 8 + 20 * std::size_t{leaves} - 16;
  badIndex[entry] = 0xFF;
  badIndex[entry + 1] = 0xFF;
  // Ends eight bytes into the last tree's body, so the reader runs out of data after the earlier
  // sectors have been read and must release them.
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(tree + 8));
  for (auto* broken : {&badIndex, &cut}) {
    EXPECT_EQ(ReadWorldBytes(*broken), nullptr);
    EXPECT_EQ(live(), before);
  }
}

}  // namespace

namespace {

// A native world keeps its sectors' counts but not their vertices and
// triangles (its device data holds them): a tree or stored block read with
// such a sector has nothing to test, and the queries find nothing there.
TEST_F(CollisionEngineTest, ANativeWorldsSectorsHaveNoTrianglesForTheQueries) {
  chunkwriter::SectorRecord sector;
  // A tetrahedron. Its extents, -50 to 50 in x and y and 0 to 60 in z, are the box written with
  // the sector below.
  sector.positions = {{-50, -50, 0}, {50, -50, 0}, {0, 50, 0}, {0, 0, 60}};
  sector.triangles = {{0, 0, 1, 2}, {0, 0, 1, 3}, {0, 1, 2, 3}, {0, 2, 0, 3}};
  bool failed = false;
  const std::vector<std::uint8_t> tree = makedata::SectorTreeBytes(sector, &failed);
  ASSERT_FALSE(failed);
  // Entry 1 an x plane at vertex 0 keeping all four triangles.
  std::uint8_t block[kCollisionNodeBytes] = {};
  // The same encoding as in MakeStored: 0x80 marks the x plane and the low bits hold the number of
  // triangles kept at it.
  block[3] = 0x80 | 4;
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored block" : "tree");
    chunkwriter::ChunkWriter w;
    w.chunk(kChunkWorld, [&](chunkwriter::ChunkWriter& c) {
      chunkwriter::WorldStruct s;
      s.triangles = 4;
      s.vertices = 4;
      s.flags = kWorldNative;
      // The world announces the size of the per-sector block, which must agree with the bytes the
      // sector writes after its fields.
      s.collision = stored ? kCollisionNodeBytes : 0;
      chunkwriter::worldStruct(c, s);
      chunkwriter::materialListChunk(c, std::vector<chunkwriter::MaterialRecord>(1));
      c.chunk(kChunkAtomicSector, [&](chunkwriter::ChunkWriter& a) {
        a.structChunk([&](chunkwriter::ChunkWriter& b) {
          // The sector claims four triangles and four vertices, but neither array is written: with
          // the native flag set, the counts are all there is.
          b.u32(0).u32(4).u32(4).f32(-50).f32(-50).f32(0).f32(50).f32(50).f32(60).u32(stored ? 1 : 0).u32(0);
          if (stored) b.bytes(block, sizeof block);
        });
        a.extensionChunk([&](chunkwriter::ChunkWriter& e) {
          // A tree travels as a plugin sub-chunk in the sector's extension, while the stored block
          // sits inside the sector's struct, so each round takes a different reading path.
          if (!stored) e.subChunk(kCollisionPluginId, tree);
        });
      });
      c.emptyExtension();
    });
    World* world = ReadWorldBytes(w.take());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(WorldHasCollision(world), 1);
    // The line at x = -10, y = -10 would pierce the tetrahedron's base and the sphere would
    // enclose all of it, so an empty result comes from the absent triangles and not from a miss.
    EXPECT_TRUE(Query(world, collision_test::Line({-10, -10, 100}, {-10, -10, -100})).empty());
    EXPECT_TRUE(Query(world, collision_test::Sphere({0, 0, 0}, 500)).empty());
    DestroyWorld(world);
  }
}

}  // namespace
