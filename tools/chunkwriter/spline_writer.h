// Spline chunks (12): a name, the control points and whether the path closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/chunkwriter/chunkwriter.h"
#include "tools/chunkwriter/model_writer.h"

namespace chunkwriter {

inline constexpr std::uint32_t kChunkSpline = 12;
inline constexpr std::int32_t kSplineOpen = 1;
inline constexpr std::int32_t kSplineClosed = 2;

struct SplineRecord {
  std::string name;  // at most 32 characters are kept
  std::int32_t type = kSplineOpen;
  std::vector<Vec3f> points;
  // Written as the count when set (for broken fixtures).
  std::int32_t countOverride = -1;
};

ChunkWriter& splineChunk(ChunkWriter& w, const SplineRecord& spline, std::uint32_t stamp = kDefaultStamp);

}  // namespace chunkwriter
