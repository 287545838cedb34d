// An engine brought up on the fake device (InitEngine, the caller's
// attachments, OpenEngine, StartEngine) and taken down again in reverse.
#pragma once

#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/kernel/engine.h"
#include "tests/support/fake_device.h"

namespace test_support {

// The arena size the started engine is given.
inline constexpr std::uint32_t kTestArenaSize = 0x10000;

class StartedEngine {
 public:
  // `attach` runs between InitEngine and OpenEngine (plug-in attachment).
  explicit StartedEngine(std::function<void()> attach = {}, std::uint32_t flags = 0,
                         const MemoryFunctions* memory = nullptr);
  ~StartedEngine();
  StartedEngine(const StartedEngine&) = delete;
  StartedEngine& operator=(const StartedEngine&) = delete;

  bool ok() const { return ok_; }
  FakeDevice& device() { return device_; }
  // Stops, closes and terminates now (the destructor then does nothing).
  void shutDown();

 private:
  FakeDevice device_;
  void* window_[1] = {reinterpret_cast<void*>(0x1234)};
  bool ok_ = false;
  int reached_ = 0;  // 1 initialised, 2 open, 3 started
};

// For TEST_F: engine started in SetUp, shut down in TearDown.
class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Override to attach plug-ins before the engine opens.
  virtual void attachPlugins() {}
  FakeDevice& device() { return engine_->device(); }

 private:
  StartedEngine* engine_ = nullptr;
};

// The code in the engine's error slot; 0 while the error module is closed.
inline std::uint32_t ErrorCode() {
  const ErrorRecord* slot = GetEngineErrorSlot();
  return slot ? slot->code : 0;
}

// Empties the error slot, so that one test can look at several errors in turn.
inline void ClearError() { ClearEngineError(); }

}  // namespace test_support
