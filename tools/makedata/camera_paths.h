// The stadium camera paths the venues' scripts name: pairs of open splines
// ("stadium\cam*.spl", an eye path and the path it looks at) that fly over
// the court, in centimetres.
#pragma once

#include <string>
#include <vector>

#include "tools/chunkwriter/spline_writer.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

struct SampleCameraPath {
  std::string path;  // in the pack
  chunkwriter::SplineRecord spline;
};

std::vector<SampleCameraPath> SampleCameraPaths();
void AddCameraPaths(PackFiles& files);

}  // namespace makedata
