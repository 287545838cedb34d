// The Direct3D 8 layer's own calls over one frame, printed one figure a line,
// so that a change that adds draws, state changes or uploads shows in the output.
#pragma once

#include <cstdio>

#include "platform/d3d8/d3d8_testhooks.h"

namespace bench {

// The counts of what `frame` makes the layer do.
template <class Frame>
d3d8test::CallCounts CountFrame(Frame&& frame) {
  const d3d8test::CallCounts before = d3d8test::Counts();
  frame();
  return d3d8test::Counts() - before;
}

inline void PrintCounts(const char* name, const d3d8test::CallCounts& c) {
  auto line = [name](const char* what, unsigned long long n) {
    std::printf("%s: %s per frame: %llu\n", name, what, n);
  };
  line("draws", c.draws);
  line("state calls", c.stateCalls);
  line("state changes", c.stateChanges);
  line("program changes", c.programChanges);
  line("raster state changes", c.rasterChanges);
  line("uniform updates", c.uniformUpdates);
  line("texture binds", c.textureBinds);
  line("buffer uploads", c.bufferUploads);
  line("buffer upload bytes", c.bufferUploadBytes);
  line("texture uploads", c.textureUploads);
  line("flushes", c.flushes);
}

}  // namespace bench
