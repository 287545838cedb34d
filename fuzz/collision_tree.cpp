// Random collision sub-chunk bodies (0x11D) read for an object of 64
// triangles; a tree that reads is written again and read back to the same
// bytes, then walked along lines and in boxes, testing the triangles its
// leaves name. Nothing may stay allocated.
#include <cstdint>
#include <vector>

#include "engine/core/kernel/stream.h"
#include "engine/plugins/collision.h"
#include "engine/world/world_plugin.h"
#include "fuzz/support/check.h"
#include "fuzz/support/memory_reader.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

using fuzz::Check;

constexpr std::int32_t kTriangles = 64;

// The memory is declared before the engine so that it is built first and outlives it.
struct Engine {
  test_support::TestMemory memory;
  test_support::StartedEngine engine{[] {
                                       AttachWorldPlugin();
                                       AttachCollisionPlugin();
                                     },
                                     kEngineDirectAllocation, test_support::TestMemory::table()};
  Vec3 vertices[3 * kTriangles];
  Engine() {
    // The periods 7, 5 and 11 share no factor and repeat together only after 385 steps, so no two
    // of the 192 vertices coincide. Vertex 12, for example, is (15, 4, 1).
    for (int i = 0; i < 3 * kTriangles; ++i) vertices[i] = {float(i % 7) * 3, float(i % 5) * 2, float(i % 11)};
  }
};

// The stream's block comes from the engine's memory, so it has to be released here or the count of
// live blocks at the end of the run would not match.
std::vector<std::uint8_t> Written(const CollisionData* data) {
  BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  Check(WriteCollisionData(s, data) != nullptr, "write");
  StreamMemory out{};
  CloseStream(s, &out);
  std::vector<std::uint8_t> bytes(out.start, out.start + out.length);
  EngineFree(out.start);
  return bytes;
}

struct Walk {
  const CollisionData* data;
  const Vec3* vertices;
  int leaves = 0;
};

// Called for each leaf a query reaches. The range is checked before any index is read, and each
// index before it picks vertices: triangle 63 uses vertices 189 to 191, the last ones. An empty
// leaf passes.
int Leaf(std::int32_t count, std::int32_t first, void* user) {
  auto* w = static_cast<Walk*>(user);
  Check(count >= 0 && first >= 0 && std::uint32_t(first + count) <= w->data->indexCount, "leaf range");
  for (std::int32_t i = first; i < first + count; ++i) {
    const std::uint16_t t = w->data->indices[i];
    Check(t < kTriangles, "index entry");
    float d;
    LineTriangleTest({0, 0, 0}, {10, 10, 10}, w->vertices[3 * t], w->vertices[3 * t + 1], w->vertices[3 * t + 2], &d);
  }
  ++w->leaves;
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine engine;
  if (!engine.engine.ok()) return 0;
  // Counted once the static engine is up, so its own blocks are not taken for leftovers.
  const std::size_t before = engine.memory.liveBlocks();
  CollisionData* read = nullptr;
  {
    // The reader ends with this scope, so the tree is used without its stream.
    fuzz::MemoryReader reader(data, size);
    read = ReadCollisionData(&reader.stream, static_cast<std::uint32_t>(size), kTriangles);
  }
  if (read) {
    const std::vector<std::uint8_t> once = Written(read);
    Check(once.size() == GetCollisionDataSize(read), "size");
    CollisionData* back = nullptr;
    {
      fuzz::MemoryReader reader(once.data(), once.size());
      back = ReadCollisionData(&reader.stream, static_cast<std::uint32_t>(once.size()), kTriangles);
    }
    Check(back != nullptr, "read back");
    // Compared with the first writing, not with the input, so the input itself need not be in the
    // form the writer gives.
    Check(Written(back) == once, "round trip");
    DestroyCollisionData(back);

    // The upper corner comes first. The boxes are an ordinary one, one around every vertex and a
    // single point.
    const BoundingBox boxes[] = {
        {{5, 5, 5}, {0, 0, 0}}, {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}}, {{2, 2, 2}, {2, 2, 2}}};
    for (const BoundingBox& box : boxes) {
      Walk w{read, engine.vertices};
      ForEachCollisionTreeLeafInBox(read->tree, &box, Leaf, &w);
    }
    // A slanted line, one along y alone and one of no length; the last two give ComputeLineSlopes
    // differences of zero.
    const CollisionLine lines[] = {{{-1, -1, -1}, {30, 12, 12}}, {{3, 20, 3}, {3, -20, 3}}, {{4, 4, 4}, {4, 4, 4}}};
    for (const CollisionLine& line : lines) {
      float slopes[6];
      ComputeLineSlopes(&line, slopes);
      Walk w{read, engine.vertices};
      ForEachCollisionTreeLeafOnLine(read->tree, &line, slopes, Leaf, &w);
    }
    DestroyCollisionData(read);
  }
  // Also reached when the input was refused, so a failed read must release whatever it had
  // allocated.
  Check(engine.memory.liveBlocks() == before, "blocks left");
  return 0;
}
