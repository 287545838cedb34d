/*
 * Adds the game's extensions to the engine's bring-up, and starts their settings only if the
 * engine started.
 */
#include "tests/support/game/game_engine.h"

#include "engine/plugins/attach.h"
#include "game/scene/game_extensions.h"

namespace test_support {

bool AttachEngineAndGamePlugins() { return AttachEnginePlugins() == 1 && AttachGameExtensions() == 0; }

// attached_ is declared before engine_, so it is already initialised when the lambda sets it.
StartedGameEngine::StartedGameEngine(const MemoryFunctions* memory, std::uint32_t flags)
    : engine_([this] { attached_ = AttachEngineAndGamePlugins(); }, flags, memory) {
  if (engine_.ok()) StartGameExtensions();
}

}  // namespace test_support
