/*
 * Writes a spline chunk with its fields directly in the body, no struct chunk around them: name,
 * point count, type, then three floats per point.
 */
#include "tools/chunkwriter/spline_writer.h"

namespace chunkwriter {

ChunkWriter& splineChunk(ChunkWriter& w, const SplineRecord& spline, std::uint32_t stamp) {
  return w.chunk(
      kChunkSpline,
      [&](ChunkWriter& c) {
        c.fixedString(spline.name, 32);
        // An override of 0 counts as set; it changes the count alone, not the points written.
        c.i32(spline.countOverride >= 0 ? spline.countOverride : static_cast<std::int32_t>(spline.points.size()));
        c.i32(spline.type);
        for (const Vec3f& p : spline.points) c.f32(p[0]).f32(p[1]).f32(p[2]);
      },
      stamp);
}

}  // namespace chunkwriter
