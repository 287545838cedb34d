// The engine lifecycle against the fake device: request order, status,
// module order, rollback, and calls refused in the wrong status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/kernel/engine.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/test_memory.h"

using test_support::FakeDevice;
using test_support::TestMemory;

namespace {

// Written by the test plug-ins in call order and compared as a whole, so an extra, missing or
// misplaced call fails the test.
std::vector<std::string> g_events;
int g_failingPlugin = 0;  // 1-based test plug-in whose open fails; 0 for none

// The number is a template argument because plug-in callbacks are plain function pointers and
// cannot carry their own state. The event is logged before the result is chosen, so a plug-in that
// fails still appears as opened.
template <int N>
void* OpenTestPlugin(void* instance, std::int32_t offset, std::int32_t size) {
  // The core modules, the error module among them, opened before any plug-in.
  if (GetEngineErrorSlot() == nullptr) g_events.push_back("error module not open");
  g_events.push_back("open" + std::to_string(N) + ":" + std::to_string(offset) + ":" + std::to_string(size));
  EXPECT_EQ(instance, GetEngineInstance());
  return N == g_failingPlugin ? nullptr : instance;
}

// Logs the number alone, without offset or size. Returning the instance means success.
template <int N>
void* CloseTestPlugin(void* instance, std::int32_t, std::int32_t) {
  g_events.push_back("close" + std::to_string(N));
  return instance;
}

// Set by AttachThreePlugins and read by Open, so expected events are right only after the plug-ins
// have been attached.
std::int32_t g_offsets[3];

// Call it after InitEngine and before OpenEngine, since registration is refused while the engine
// is open. The sizes must agree with the table in Open.
void AttachThreePlugins() {
  g_offsets[0] = RegisterEnginePlugin(4, 0x7001, OpenTestPlugin<1>, CloseTestPlugin<1>);
  g_offsets[1] = RegisterEnginePlugin(12, 0x7002, OpenTestPlugin<2>, CloseTestPlugin<2>);
  g_offsets[2] = RegisterEnginePlugin(8, 0x7003, OpenTestPlugin<3>, CloseTestPlugin<3>);
}

// Builds the event that OpenTestPlugin logs for plug-in n, such as "open2:" followed by its offset
// and ":12". The two formats have to change together.
std::string Open(int n) {
  static const int sizes[] = {4, 12, 8};
  return "open" + std::to_string(n) + ":" + std::to_string(g_offsets[n - 1]) + ":" + std::to_string(sizes[n - 1]);
}

class EngineLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_failingPlugin = 0;
  }
  // Each step goes down one status and the status is read afresh every time, so a started engine
  // passes through all three calls and one that is only initialised through the last.
  void TearDown() override {
    // Leave the engine uninitialised for the next test whatever happened.
    if (GetEngineStatus() == EngineStarted) StopEngine();
    if (GetEngineStatus() == EngineOpen) CloseEngine();
    if (GetEngineStatus() == EngineInitialised) TermEngine();
  }
  FakeDevice device;
  // An invented handle. The tests compare only the address of the array, which reaches the device
  // with the open request.
  void* window[1] = {reinterpret_cast<void*>(0x5678)};
};

}  // namespace

TEST_F(EngineLifecycle, FullCycleSendsRequestsInOrderAndOpensModulesInRegistrationOrder) {
  EXPECT_EQ(GetEngineStatus(), EngineUninitialised);
  ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
  EXPECT_EQ(GetEngineStatus(), EngineInitialised);
  // Readable before any open, because InitEngine already provides a current instance record.
  EXPECT_EQ(GetEngineInstance()->arenaSize, 0x800000u);
  AttachThreePlugins();
  EXPECT_TRUE(device.requests().empty());

  ASSERT_TRUE(OpenEngine(window));
  EXPECT_EQ(GetEngineStatus(), EngineOpen);
  EXPECT_EQ(GetEngineInstanceCount(), 1);
  ASSERT_EQ(device.requestCodes(), (std::vector<std::int32_t>{SysRegister, SysOpen, SysGetStandardFunctions}));
  // Fetched after the open on purpose: OpenEngine replaces the static record with an instance of
  // its own, and the pointers in the request log refer to that one.
  EngineInstance* instance = GetEngineInstance();
  EXPECT_EQ(device.requests()[0].first, &instance->device);
  EXPECT_EQ(device.requests()[0].second, &instance->memoryFunctions);
  EXPECT_EQ(device.requests()[1].second, window);
  EXPECT_EQ(device.requests()[2].first, instance->standardFunctions);
  EXPECT_EQ(device.requests()[2].third, 29);
  EXPECT_EQ(instance->device.systemHandler, device.record().systemHandler);
  EXPECT_TRUE(g_events.empty()) << "modules open only at StartEngine";

  device.clearLog();
  ASSERT_TRUE(StartEngine());
  EXPECT_EQ(GetEngineStatus(), EngineStarted);
  // The modules open between these two requests, which is why a plug-in failure elsewhere in this
  // file leaves SysStart without SysFinishStart.
  EXPECT_EQ(device.requestCodes(), (std::vector<std::int32_t>{SysStart, SysFinishStart}));
  EXPECT_EQ(g_events, (std::vector<std::string>{Open(1), Open(2), Open(3)}));

  device.clearLog();
  g_events.clear();
  ASSERT_TRUE(StopEngine());
  EXPECT_EQ(GetEngineStatus(), EngineOpen);
  EXPECT_EQ(device.requestCodes(), (std::vector<std::int32_t>{SysPrepareStop, SysStop}));
  // Strict reverse of the opening order, so a plug-in can still use those registered before it
  // while it closes.
  EXPECT_EQ(g_events, (std::vector<std::string>{"close3", "close2", "close1"}));
  EXPECT_EQ(GetEngineErrorSlot(), nullptr) << "the error module closed last";

  device.clearLog();
  ASSERT_TRUE(CloseEngine());
  EXPECT_EQ(device.requestCodes(), (std::vector<std::int32_t>{SysClose}));
  EXPECT_EQ(GetEngineStatus(), EngineInitialised);
  EXPECT_EQ(GetEngineInstanceCount(), 0);

  ASSERT_TRUE(TermEngine());
  EXPECT_EQ(GetEngineStatus(), EngineUninitialised);
  // Termination drops the registrations as well as the memory: the size is back at its base and
  // the identifiers are unknown again.
  EXPECT_EQ(g_enginePluginRegistry.size, g_enginePluginRegistry.baseSize);
  EXPECT_EQ(GetEnginePluginOffset(0x7001), -1);
}

TEST_F(EngineLifecycle, CoreModulesRegisteredInOrderBehindTheCore) {
  ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
  const std::uint32_t ids[] = {0x40F, 0x401, 0x40D, 0x402, 0x403, 0x404, 0x405,
                               0x406, 0x407, 0x408, 0x409, 0x40A, 0x40B};
  std::int32_t previous = -1;
  for (std::uint32_t id : ids) {
    const std::int32_t offset = GetEnginePluginOffset(id);
    EXPECT_GE(offset, g_enginePluginRegistry.baseSize) << std::hex << id;
    // Equal offsets are accepted, since a module that asks for no bytes does not move the next one
    // along.
    EXPECT_GE(offset, previous) << std::hex << id;
    EXPECT_EQ(offset % 8, 0);
    previous = offset;
  }
  // Module data starts behind the instance structure, so no offset can overlap its fields.
  EXPECT_GE(g_enginePluginRegistry.baseSize, static_cast<std::int32_t>(sizeof(EngineInstance)));
  EXPECT_EQ(GetEnginePluginOffset(0x40C), -1) << "the raster extension is the device's";
  EXPECT_EQ(GetEngineVersion(), 0x33002u);
}

TEST_F(EngineLifecycle, EnginePluginDataLivesInTheOpenInstance) {
  ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
  AttachThreePlugins();
  ASSERT_TRUE(OpenEngine(window));
  ASSERT_TRUE(StartEngine());
  auto* block = GetEngineModuleData<std::uint32_t>(g_offsets[1]);
  // A registered offset counts in bytes from the start of the open instance; the data is part of
  // that one block.
  EXPECT_EQ(reinterpret_cast<std::byte*>(block), reinterpret_cast<std::byte*>(GetEngineInstance()) + g_offsets[1]);
  block[0] = block[1] = block[2] = 0xDEADBEEF;  // the whole 12 bytes are ours (checked by the sanitizers)
  // The last plug-in asked for 8 bytes, and they must end within the registered size from which
  // the instance is allocated.
  EXPECT_LE(g_offsets[2] + 8, g_enginePluginRegistry.size);
}

TEST_F(EngineLifecycle, FailedSysOpenLeavesEngineInitialisedWithoutLeak) {
  TestMemory memory;
  ASSERT_TRUE(InitEngine(TestMemory::table(), 0, 0x800000));
  // Taken after InitEngine, whose own blocks stay live until TermEngine. Only what the failed open
  // leaves behind can change the count.
  const std::size_t before = memory.liveBlocks();
  device.failNext(SysOpen);
  EXPECT_FALSE(OpenEngine(window));
  // No SysClose follows, because a device that failed to open has nothing to close.
  EXPECT_EQ(device.requestCodes(), (std::vector<std::int32_t>{SysRegister, SysOpen}));
  EXPECT_EQ(GetEngineStatus(), EngineInitialised);
  EXPECT_EQ(GetEngineInstanceCount(), 0);
  EXPECT_EQ(memory.liveBlocks(), before);
  // The static record is current again: the engine can still open.
  EXPECT_TRUE(OpenEngine(window));
  EXPECT_TRUE(CloseEngine());
  EXPECT_TRUE(TermEngine());
  EXPECT_EQ(memory.liveBlocks(), 0u);
}

// A failed registration or standard-function request no longer lets the
// open go on with an engine that has no device record or no slots.
TEST_F(EngineLifecycle, FailedRegisterOrStandardFunctionsRefusesTheOpen) {
  // Pairs the request that fails with the exact log expected. A failed SysRegister ends the open
  // at once, while a failure after SysOpen must be undone with SysClose.
  struct Case {
    std::int32_t failing;
    std::vector<std::int32_t> log;
  };
  const Case cases[] = {
      {SysRegister, {SysRegister}},
      {SysGetStandardFunctions, {SysRegister, SysOpen, SysGetStandardFunctions, SysClose}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
    // The fake device is shared by both cases, so the first one's requests have to go before the
    // logs are compared.
    device.clearLog();
    device.failNext(c.failing);
    EXPECT_FALSE(OpenEngine(window));
    EXPECT_EQ(device.requestCodes(), c.log);
    EXPECT_EQ(GetEngineStatus(), EngineInitialised);
    EXPECT_EQ(GetEngineInstanceCount(), 0);
    EXPECT_TRUE(TermEngine());
  }
}

TEST_F(EngineLifecycle, SecondOfThreePluginsFailingClosesTheOpenedOnesInReverse) {
  ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
  AttachThreePlugins();
  ASSERT_TRUE(OpenEngine(window));
  device.clearLog();
  g_failingPlugin = 2;
  EXPECT_FALSE(StartEngine());
  // Plug-in 2 was called and failed, so it is not closed; plug-in 3 is never reached. Only plug-in
  // 1 has to be undone.
  EXPECT_EQ(g_events, (std::vector<std::string>{Open(1), Open(2), "close1"}));
  // The device had started before the modules opened, so it is stopped again. SysFinishStart is
  // never sent.
  EXPECT_EQ(device.requestCodes(), (std::vector<std::int32_t>{SysStart, SysStop}));
  EXPECT_EQ(GetEngineStatus(), EngineOpen);
  EXPECT_EQ(GetEngineErrorSlot(), nullptr) << "core modules closed too";

  // Once the plug-in can open, the engine starts.
  g_failingPlugin = 0;
  g_events.clear();
  EXPECT_TRUE(StartEngine());
  EXPECT_EQ(g_events, (std::vector<std::string>{Open(1), Open(2), Open(3)}));
}

// The device is asked first, so when it refuses there is no module to roll back.
TEST_F(EngineLifecycle, FailedSysStartOpensNoModule) {
  ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
  AttachThreePlugins();
  ASSERT_TRUE(OpenEngine(window));
  device.failNext(SysStart);
  EXPECT_FALSE(StartEngine());
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(GetEngineStatus(), EngineOpen);
}

// The modules are closed even when the device refuses to stop; the status
// says so, and the engine can still be closed and terminated.
TEST_F(EngineLifecycle, FailedSysStopStillLeavesTheEngineStopped) {
  ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
  AttachThreePlugins();
  ASSERT_TRUE(OpenEngine(window));
  ASSERT_TRUE(StartEngine());
  g_events.clear();
  device.failNext(SysStop);
  // The failure is only reported: the engine has still moved to the open status and need not be
  // stopped again.
  EXPECT_FALSE(StopEngine());
  EXPECT_EQ(g_events, (std::vector<std::string>{"close3", "close2", "close1"}));
  EXPECT_EQ(GetEngineStatus(), EngineOpen);
  EXPECT_TRUE(CloseEngine());
  EXPECT_TRUE(TermEngine());
}

// Walks the engine through its four statuses and tries the refused calls in each, comparing
// status, instance, count, allocation hook, arena size, device log and plug-in events with their
// values from before.
TEST_F(EngineLifecycle, CallsInTheWrongStatusAreRefusedAndChangeNothing) {
  // Inside this test Open names the enumerator and hides the helper of the same name that builds
  // event strings.
  enum Call { Init, Open, Start, Stop, Close, Term };
  const char* names[] = {"Init", "Open", "Start", "Stop", "Close", "Term"};
  auto call = [&](Call c) {
    switch (c) {
      // The flags and arena size differ from those of the real InitEngine call, so a refused call
      // that stored them would show in allocEntry or as an arenaSize of 1234.
      case Init: return InitEngine(nullptr, kEngineDirectAllocation, 1234);
      case Open: return OpenEngine(window);
      case Start: return StartEngine();
      case Stop: return StopEngine();
      case Close: return CloseEngine();
      case Term: return TermEngine();
    }
    return false;
  };
  struct Stage {
    EngineStatus status;
    std::vector<Call> refused;
  };
  const Stage stages[] = {
      {EngineUninitialised, {Open, Start, Stop, Close, Term}},
      {EngineInitialised, {Init, Start, Stop, Close}},
      {EngineOpen, {Init, Open, Stop, Term}},
      {EngineStarted, {Init, Open, Start, Close, Term}},
  };
  // One call for each move to the next status. The fourth stage has no successor, hence the s < 3
  // test below.
  const Call advance[] = {Init, Open, Start};
  for (int s = 0; s < 4; ++s) {
    const Stage& stage = stages[s];
    ASSERT_EQ(GetEngineStatus(), stage.status);
    EngineInstance* instance = GetEngineInstance();
    const AllocEntryHook hook = instance->allocEntry;
    const std::uint32_t arena = instance->arenaSize;
    const std::int32_t count = GetEngineInstanceCount();
    for (Call c : stage.refused) {
      SCOPED_TRACE(std::string(names[c]) + " in status " + std::to_string(stage.status));
      device.clearLog();
      g_events.clear();
      EXPECT_FALSE(call(c));
      EXPECT_EQ(GetEngineStatus(), stage.status);
      EXPECT_EQ(GetEngineInstance(), instance);
      EXPECT_EQ(GetEngineInstanceCount(), count);
      EXPECT_EQ(instance->allocEntry, hook);
      EXPECT_EQ(instance->arenaSize, arena);
      EXPECT_TRUE(device.requests().empty());
      EXPECT_TRUE(g_events.empty());
    }
    if (s < 3) {
      ASSERT_TRUE(call(advance[s]));
      // Right after InitEngine, the only stage here where registration is allowed. Without
      // plug-ins the checks for empty events would prove nothing.
      if (s == 0) AttachThreePlugins();
    }
  }
  // A refused call while started is recorded, the error module being open.
  ASSERT_NE(GetEngineErrorSlot(), nullptr);
  // The refusals in the earlier stages left no trace, as the error slot did not exist yet.
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrWrongStatus);
  EXPECT_EQ(GetEngineErrorSlot()->source, 0);
}

TEST_F(EngineLifecycle, AttachAfterOpenIsRefused) {
  ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
  ASSERT_TRUE(OpenEngine(window));
  const std::int32_t size = g_enginePluginRegistry.size;
  // Null callbacks will do, as no module is opened in this test. A refusal returns -1 and must
  // leave the registry's size alone.
  EXPECT_EQ(RegisterEnginePlugin(16, 0x7100, nullptr, nullptr), -1);
  EXPECT_EQ(g_enginePluginRegistry.size, size);
  EXPECT_EQ(GetEnginePluginOffset(0x7100), -1);
  ASSERT_TRUE(CloseEngine());
  EXPECT_GE(RegisterEnginePlugin(16, 0x7100, nullptr, nullptr), size) << "allowed again once closed";
}

// Both outcomes are accepted, because how many allocations InitEngine makes is not fixed here.
// What must hold either way is that no block stays live: after TermEngine on success, or straight
// after the failure.
TEST_F(EngineLifecycle, InitFailureFromMemoryUndoesEverything) {
  TestMemory memory;
  // Each of the registry's first allocations fails in turn.
  for (long successes = 0; successes < 4; ++successes) {
    SCOPED_TRACE(successes);
    // Lets that many allocations succeed and fails the next, so 0 hits the first one and 3 the
    // fourth.
    memory.failAfter(successes);
    const bool ok = InitEngine(TestMemory::table(), 0, 0x800000);
    memory.failNone();
    if (ok) {
      EXPECT_TRUE(TermEngine());
    } else {
      EXPECT_EQ(GetEngineStatus(), EngineUninitialised);
    }
    EXPECT_EQ(memory.liveBlocks(), 0u);
  }
}

TEST_F(EngineLifecycle, OpenWithoutMemoryForTheInstanceFails) {
  TestMemory memory;
  ASSERT_TRUE(InitEngine(TestMemory::table(), 0, 0x800000));
  // Set only after InitEngine has its memory, so the first allocation made by OpenEngine is the
  // one that fails. The empty request log shows that this happens before the device is contacted.
  memory.failAfter(0);
  EXPECT_FALSE(OpenEngine(window));
  EXPECT_TRUE(device.requests().empty());
  EXPECT_EQ(GetEngineStatus(), EngineInitialised);
}

TEST_F(EngineLifecycle, OpenNeedsARecordAndADevice) {
  ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
  EXPECT_FALSE(OpenEngine(nullptr));
  // The fake still exists and keeps its log, but the engine can no longer find it.
  SetEngineDeviceSource(nullptr);
  EXPECT_FALSE(OpenEngine(window));
  EXPECT_TRUE(device.requests().empty());
  EXPECT_EQ(GetEngineStatus(), EngineInitialised);
}

// Direct allocation must not hide the registry's entries from its close:
// every registry returns to its base size at TermEngine in both modes.
TEST_F(EngineLifecycle, TermEngineResetsRegistriesInBothAllocationModes) {
  for (std::uint32_t flags : {0u, kEngineDirectAllocation}) {
    SCOPED_TRACE(flags);
    TestMemory memory;
    ASSERT_TRUE(InitEngine(TestMemory::table(), flags, 0x800000));
    AttachThreePlugins();
    // Proves that there is something to reset, otherwise the comparison with the base size at the
    // end would pass trivially.
    EXPECT_GT(g_enginePluginRegistry.size, g_enginePluginRegistry.baseSize);
    ASSERT_TRUE(OpenEngine(window));
    ASSERT_TRUE(StartEngine());
    ASSERT_TRUE(StopEngine());
    ASSERT_TRUE(CloseEngine());
    ASSERT_TRUE(TermEngine());
    EXPECT_EQ(g_enginePluginRegistry.size, g_enginePluginRegistry.baseSize);
    EXPECT_EQ(g_enginePluginRegistry.firstEntry, nullptr);
    EXPECT_EQ(memory.liveBlocks(), 0u);
  }
}

TEST_F(EngineLifecycle, StandardFunctionsFilledBySysGetStandardFunctions) {
  ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
  ASSERT_TRUE(OpenEngine(window));
  StandardFunction* slots = GetEngineInstance()->standardFunctions;
  EXPECT_EQ(slots[0], NoStandardFunction);
  EXPECT_EQ(slots[22], NoStandardFunction);
  // An unfilled slot still holds a callable function that answers false, so callers need no null
  // check.
  EXPECT_FALSE(slots[22](nullptr, nullptr, 0));
  // Any address serves here, as the fake records the pointer and the test compares it.
  int stub = 0x42;
  EXPECT_TRUE(slots[StdClearCamera](&stub, nullptr, 3));
  ASSERT_EQ(device.standardCalls().size(), 1u);
  EXPECT_EQ(device.standardCalls()[0].slot, StdClearCamera);
  EXPECT_EQ(device.standardCalls()[0].first, &stub);
  EXPECT_EQ(device.standardCalls()[0].third, 3);
}
