// 10,000 random line and sphere queries against a 10,000-triangle sector, once
// through its collision tree and once testing every triangle, in one run. The
// tree must answer at least 10 times faster and find the same hits.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bare_engine.h"
#include "bench/compare.h"
#include "engine/core/kernel/device.h"
#include "engine/core/kernel/engine.h"
#include "engine/plugins/collision.h"

namespace {

// An upper limit for MakeSector, which stops adding once it is reached.
constexpr int kTriangles = 10000;
constexpr int kQueries = 10000;
constexpr int kRepeats = 2;

struct Sector {
  std::vector<Vec3> vertices;
  std::vector<std::uint16_t> triangles;  // 8-byte records: three vertex indices and a pad
};

// A stadium-like sector: ground tiles in a grid with some tilted stand faces.
Sector MakeSector() {
  Sector s;
  // A fixed seed, so repeated runs of one build measure the same sector.
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
  // 71 quads a side make 5041 quads, or 10082 triangles, enough to reach the limit of 10000. The
  // 72 x 72 grid has 5184 vertices, which fit the 16-bit indices.
  const int side = 71;  // 70 x 70 quads + extras
  // Vertices go in row by row, so the one at column x of row z has index z * 72 + x. Columns past
  // 60 climb 5 units each, up to about 55 at column 71.
  for (int z = 0; z <= side; ++z)
    for (int x = 0; x <= side; ++x)
      s.vertices.push_back({x * 10.0f, jitter(rng) + (x > 60 ? (x - 60) * 5.0f : 0), z * 10.0f});
  for (int z = 0; z < side && s.triangles.size() / 4 < kTriangles; ++z)
    for (int x = 0; x < side && s.triangles.size() / 4 < kTriangles; ++x) {
      // The corners of one quad: a and b on row z, c and d on the next. For x = 2, z = 1 they are
      // 74, 75, 146 and 147.
      const std::uint16_t a = std::uint16_t(z * (side + 1) + x), b = std::uint16_t(a + 1),
                          c = std::uint16_t(a + side + 1), d = std::uint16_t(c + 1);
      // Both triangles share the edge from b to c and are wound the same way, so their normals
      // point up.
      s.triangles.insert(s.triangles.end(), {a, c, b, 0});
      if (s.triangles.size() / 4 < kTriangles) s.triangles.insert(s.triangles.end(), {b, c, d, 0});
    }
  return s;
}

// Serves both tests: the line runs from a to b, and the sphere is centred on a.
struct Query {
  Vec3 a, b;
  float radius;
};

// What a test needs, passed through the tree walk as its user pointer. One counter serves one
// query of one kind, chosen by line.
struct Counter {
  const Sector* sector;
  const CollisionData* data;
  const Query* query;
  bool line;
  long hits;
};

// Both ways of searching count through this function, so they differ only in which triangles they
// offer. The line test takes the start and the offset to the end, not the end point. Distance and
// normal are discarded.
void TestTriangle(Counter* c, int t) {
  const std::uint16_t* tri = &c->sector->triangles[4 * static_cast<std::size_t>(t)];
  const Vec3& p1 = c->sector->vertices[tri[0]];
  const Vec3& p2 = c->sector->vertices[tri[1]];
  const Vec3& p3 = c->sector->vertices[tri[2]];
  float d;
  Vec3 n;
  if (c->line ? LineTriangleTest(c->query->a, c->query->b - c->query->a, p1, p2, p3, &d)
              : SphereTriangleTest(c->query->a, c->query->radius, p1, p2, p3, &n, &d))
    ++c->hits;
}

int Leaf(std::int32_t count, std::int32_t first, void* user) {
  auto* c = static_cast<Counter*>(user);
  // A leaf covers a range of data->indices, and the entries there are the sector's triangle
  // numbers.
  for (std::int32_t i = first; i < first + count; ++i) TestTriangle(c, c->data->indices[i]);
  return 1;
}

}  // namespace

int main() {
  bench::BareEngine engine;
  if (!engine.ok()) return 1;
  const Sector sector = MakeSector();
  const int triangles = static_cast<int>(sector.triangles.size() / 4);
  CollisionData* data = CreateCollisionData(static_cast<std::int32_t>(sector.vertices.size()), sector.vertices.data(),
                                            triangles, sector.triangles.data());
  if (!data) {
    std::printf("tree not built\n");
    return 1;
  }
  std::mt19937 rng(2);
  // Positions span the whole grid, 71 tiles of 10 units. Lines start 5 to 60 high and drop 80, so
  // even the highest ends at -20, below the flat ground.
  std::uniform_real_distribution<float> pos(0, 710), up(5, 60), len(-30, 30), rad(0.5f, 8);
  std::vector<Query> queries(kQueries);
  for (Query& q : queries) {
    q.a = {pos(rng), up(rng), pos(rng)};
    q.b = q.a + Vec3{len(rng), -80, len(rng)};
    q.radius = rad(rng);
  }
  long treeHits = 0, bruteHits = 0;
  const bench::BestTimes best = bench::BestOfAlternating(
      kRepeats,
      [&] {
        // Each repeat starts again from zero; otherwise the totals would grow with the number of
        // repeats.
        treeHits = 0;
        for (const Query& q : queries) {
          Counter line{&sector, data, &q, true, 0};
          const CollisionLine l{q.a, q.b};
          float slopes[6];
          ComputeLineSlopes(&l, slopes);
          ForEachCollisionTreeLeafOnLine(data->tree, &l, slopes, Leaf, &line);
          Counter sphere{&sector, data, &q, false, 0};
          const Vec3 r{q.radius, q.radius, q.radius};
          // The box encloses the sphere, larger corner first. It can bring in leaves the sphere
          // misses, and the exact test in TestTriangle rejects their triangles.
          const BoundingBox box{q.a + r, q.a - r};
          ForEachCollisionTreeLeafInBox(data->tree, &box, Leaf, &sphere);
          treeHits += line.hits + sphere.hits;
        }
      },
      [&] {
        bruteHits = 0;
        for (const Query& q : queries) {
          Counter line{&sector, data, &q, true, 0}, sphere{&sector, data, &q, false, 0};
          // Every triangle is tested for each query, which gives the count the tree has to match.
          for (int t = 0; t < triangles; ++t) TestTriangle(&line, t);
          for (int t = 0; t < triangles; ++t) TestTriangle(&sphere, t);
          bruteHits += line.hits + sphere.hits;
        }
      });
  const double ratio = best.second / best.first;
  std::printf("triangles %d leaves %u queries %d (line and sphere each)\n", triangles, data->tree->leafCount, kQueries);
  std::printf("tree_seconds %.4f brute_seconds %.4f speedup %.1f hits %ld %ld\n", best.first, best.second, ratio,
              treeHits, bruteHits);
  // The data is released before the engine, whose destructor runs when main returns.
  DestroyCollisionData(data);
  // Compares the summed hits of lines and spheres, so a triangle the tree skipped or counted twice
  // would show as a difference.
  return bench::ReportTarget(ratio >= 10 && treeHits == bruteHits);
}
