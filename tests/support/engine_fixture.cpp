#include "tests/support/engine_fixture.h"

namespace test_support {

StartedEngine::StartedEngine(std::function<void()> attach, std::uint32_t flags, const MemoryFunctions* memory) {
  // A small resource arena: the arena's memory is allocated at start, and
  // tests that count the engine's allocations should not see the game's 8 MB.
  if (!InitEngine(memory, flags, kTestArenaSize)) return;
  reached_ = 1;
  if (attach) attach();
  if (!OpenEngine(window_)) return;
  reached_ = 2;
  if (!StartEngine()) return;
  reached_ = 3;
  ok_ = true;
}

StartedEngine::~StartedEngine() { shutDown(); }

void StartedEngine::shutDown() {
  if (reached_ >= 3) StopEngine();
  if (reached_ >= 2) CloseEngine();
  if (reached_ >= 1) TermEngine();
  reached_ = 0;
  ok_ = false;
}

void EngineFixture::SetUp() {
  engine_ = new StartedEngine([this] { attachPlugins(); });
  ASSERT_TRUE(engine_->ok()) << "engine did not start on the fake device";
}

void EngineFixture::TearDown() {
  delete engine_;
  engine_ = nullptr;
}

}  // namespace test_support
