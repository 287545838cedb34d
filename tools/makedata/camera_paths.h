// The sample stadium camera paths: a pair of open splines ("stadium\cam*.spl")
// that sweep over the court, in centimetres.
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
