// Seeds of spline: the sample camera paths and closed paths of 1 to 12 points.
#include <cstdint>
#include <string>

#include "fuzz/support/seeds.h"
#include "tools/chunkwriter/spline_writer.h"
#include "tools/makedata/camera_paths.h"

namespace cw = chunkwriter;

// Writes each spline as a chunk and takes the bytes out of the one shared writer before the next
// is begun. The generated loops step through simple coordinates: with five points the last is
// (400, 1, -200).
void fuzz::WriteSeeds(Seeds& seeds) {
  cw::ChunkWriter w;
  for (const makedata::SampleCameraPath& path : makedata::SampleCameraPaths()) {
    cw::splineChunk(w, path.spline);
    seeds.add(path.spline.name, w.take());
  }
  for (int m : {1, 2, 5, 12}) {
    cw::SplineRecord closed{"loop", cw::kSplineClosed, {}};
    for (int i = 0; i < m; ++i) closed.points.push_back({float(i * 100), float(i % 3), float(-i * 50)});
    cw::splineChunk(w, closed);
    seeds.add("closed_" + std::to_string(m), w.take());
  }
}
