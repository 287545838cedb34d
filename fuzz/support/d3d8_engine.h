// An engine started once on the real Direct3D 8 layer, for the targets and
// seed writers whose readers need the device (native textures, DDS files).
// It counts the engine's blocks so that a target can check that an input
// left nothing behind.
#pragma once

#include "tests/support/test_memory.h"
#include "tools/makedata/d3d8_session.h"

namespace fuzz {

class D3D8Engine {
 public:
  bool ok() const { return session_.ok(); }
  test_support::TestMemory& memory() { return memory_; }

 private:
  test_support::TestMemory memory_;  // before the session, which allocates through it
  makedata::D3D8Session session_{test_support::TestMemory::table(), kEngineDirectAllocation};
};

}  // namespace fuzz
