// Random spline files from a memory stream: a spline that reads is evaluated
// in both modes with tangents, written again with the project's chunk writer
// and read back to the same path; nothing may stay allocated.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/spline.h"
#include "fuzz/support/check.h"
#include "fuzz/support/memory_reader.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"
#include "tools/chunkwriter/spline_writer.h"

namespace {

using fuzz::Check;

// Reads a spline, evaluates it, rebuilds it from its control points and compares the two stored
// paths. Read serves both the input and the rewritten bytes, and the caller destroys what it
// returns. The memory member comes before the engine, which allocates through its table, and so
// outlives it. The static engine exists before the first block count, so its own blocks do not
// upset the comparison at the end of a run.
struct Engine {
  test_support::TestMemory memory;
  test_support::StartedEngine engine{[] { AttachSplinePlugin(); }, kEngineDirectAllocation,
                                     test_support::TestMemory::table()};
};

Spline* Read(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryReader reader(data, size);
  std::uint32_t length = 0, version = 0;
  if (!FindChunk(&reader.stream, kChunkSpline, &length, &version)) return nullptr;
  return ReadSplineStream(&reader.stream, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine engine;
  if (!engine.engine.ok()) return 0;
  const std::size_t before = engine.memory.liveBlocks();
  if (Spline* spline = Read(data, size)) {
    const std::int32_t count = GetSplineControlPointCount(spline);
    Check(count >= 1, "count");
    // Parameters outside 0 to 1, and even NaN and infinity, must still return the caller's point.
    // The eased call also leaves out the tangent.
    for (float t : {0.0f, 0.3f, 1.0f, -2.5f, 7.75f, NAN, INFINITY}) {
      Vec3 p, tangent;
      Check(EvaluateSpline(spline, kSplineUniform, t, &p, &tangent) == &p, "uniform");
      Check(EvaluateSpline(spline, kSplineEased, t, &p, nullptr) == &p, "eased");
    }
    chunkwriter::SplineRecord record;
    // The length is bounded by the array, so a name filling it without a terminator is not read
    // past its end.
    record.name.assign(spline->name, strnlen(spline->name, sizeof spline->name));
    record.type = spline->type;
    for (std::int32_t i = 0; i < count; ++i) {
      Vec3 c;
      Check(GetSplineControlPoint(spline, i, &c) == &c, "control point");
      record.points.push_back({c.x, c.y, c.z});
    }
    chunkwriter::ChunkWriter w;
    chunkwriter::splineChunk(w, record);
    Spline* back = Read(w.data().data(), w.size());
    Check(back != nullptr, "read back");
    Check(back->pathCount == spline->pathCount && back->type == spline->type, "same kind");
    // A comparison of bytes lets NaN coordinates match themselves, which a comparison of floats
    // would not.
    Check(std::memcmp(back->path, spline->path, sizeof(Vec3) * spline->pathCount) == 0, "same path");
    Check(std::strncmp(back->name, spline->name, sizeof spline->name) == 0, "same name");
    DestroySpline(back);
    DestroySpline(spline);
  }
  Check(engine.memory.liveBlocks() == before, "blocks left");
  return 0;
}
