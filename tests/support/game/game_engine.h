// The engine as the shell brings it up for the game: the engine's plug-ins,
// then the game's extensions, attached before it opens, and the game's
// settings once it has started.
#pragma once

#include <cstdint>

#include "tests/support/engine_fixture.h"

namespace test_support {

// The shell's attach step: true when every plug-in and extension attached.
bool AttachEngineAndGamePlugins();

class StartedGameEngine {
 public:
  explicit StartedGameEngine(const MemoryFunctions* memory = nullptr, std::uint32_t flags = 0);
  bool ok() const { return engine_.ok() && attached_; }
  FakeDevice& device() { return engine_.device(); }
  void shutDown() { engine_.shutDown(); }

 private:
  bool attached_ = false;
  StartedEngine engine_;
};

}  // namespace test_support
