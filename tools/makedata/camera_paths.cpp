#include "tools/makedata/camera_paths.h"

namespace makedata {

std::vector<SampleCameraPath> SampleCameraPaths() {
  using chunkwriter::kSplineOpen;
  // Pairs of an eye path and the path it looks at, run together from 0 to 1.
  // They keep inside the halls (x within 3400, z within 2400, below 1450) and
  // above the tallest stands.
  return {
      {"stadium\\camintro.spl",
       {"camintro",
        kSplineOpen,
        {{-2400, 900, -1800}, {-1200, 700, -1500}, {0, 600, -1400}, {1200, 700, -1500}, {2400, 900, -1800}}}},
      {"stadium\\camintrot.spl",
       {"camintrot", kSplineOpen, {{-1176, 0, 0}, {-600, 50, 0}, {0, 100, 0}, {600, 50, 0}, {1176, 0, 0}}}},
      // Round the far end, high to low.
      {"stadium\\camsweep.spl",
       {"camsweep",
        kSplineOpen,
        {{-1500, 1300, 2200}, {-2900, 1100, 1200}, {-3200, 900, 0}, {-2900, 800, -1200}, {-1500, 700, -2200}}}},
      {"stadium\\camsweept.spl",
       {"camsweept", kSplineOpen, {{0, 0, 300}, {-300, 50, 150}, {-600, 80, 0}, {-300, 50, -150}, {0, 0, -300}}}},
      // Along the near side, over the stands.
      {"stadium\\camhigh.spl",
       {"camhigh",
        kSplineOpen,
        {{2800, 1350, 2300}, {1400, 1300, 2300}, {0, 1250, 2300}, {-1400, 1300, 2300}, {-2800, 1350, 2300}}}},
      {"stadium\\camhight.spl",
       {"camhight", kSplineOpen, {{1200, 0, 0}, {600, 0, 100}, {0, 0, 150}, {-600, 0, 100}, {-1200, 0, 0}}}},
      // Down towards a baseline; flown straight between its first two points.
      {"stadium\\camlow.spl",
       {"camlow",
        kSplineOpen,
        {{3300, 1200, 600}, {2100, 400, 300}, {1900, 300, 200}, {1800, 250, 100}, {1700, 200, 0}}}},
      {"stadium\\camlowt.spl",
       {"camlowt", kSplineOpen, {{0, 100, 0}, {-1188, 0, 0}, {-1188, 0, 100}, {-1188, 0, 200}, {-1188, 0, 300}}}},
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
