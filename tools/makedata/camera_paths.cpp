#include "tools/makedata/camera_paths.h"

namespace makedata {

std::vector<SampleCameraPath> SampleCameraPaths() {
  using chunkwriter::kSplineOpen;
  // The eye path and the path it looks at, run together from 0 to 1.
  return {
      {"stadium\\camintro.spl",
       {"camintro",
        kSplineOpen,
        {{-2400, 900, -1800}, {-1200, 700, -1500}, {0, 600, -1400}, {1200, 700, -1500}, {2400, 900, -1800}}}},
      {"stadium\\camintrot.spl",
       {"camintrot", kSplineOpen, {{-1176, 0, 0}, {-600, 50, 0}, {0, 100, 0}, {600, 50, 0}, {1176, 0, 0}}}},
  };
}

void AddCameraPaths(PackFiles& files) {
  for (const SampleCameraPath& path : SampleCameraPaths()) {
    chunkwriter::ChunkWriter w;
    chunkwriter::splineChunk(w, path.spline);
    files.push_back({path.path, w.take()});
  }
}

}  // namespace makedata
