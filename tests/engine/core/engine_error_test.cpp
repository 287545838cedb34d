// The error slot, the device queries and the device dispatch.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/kernel/engine.h"
#include "tests/support/engine_fixture.h"

using test_support::EngineFixture;
using test_support::StartedEngine;

namespace {

// Reads the slot without risking a null dereference: with the error module closed the test is
// marked failed and an empty record is returned. That record is static because the function
// returns a reference.
const ErrorRecord& Slot() {
  const ErrorRecord* slot = GetEngineErrorSlot();
  EXPECT_NE(slot, nullptr);
  static const ErrorRecord none{0, ErrNone};
  return slot != nullptr ? *slot : none;
}

// An error from any source, as a module other than the core records one.
void Record(std::int32_t source, std::uint32_t code) {
  // This record is gone when the call returns, so the tests that look at the slot afterwards rely
  // on the engine having kept its own copy.
  const ErrorRecord record{source, code};
  SetEngineError(&record);
}

}  // namespace

// Drives the lifecycle by hand instead of through the fixture, since it must record errors before
// the start, between two starts and after a stop.
TEST(EngineError, FirstErrorAfterStartWinsAndTheNextStartResetsIt) {
  ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
  // OpenEngine needs a non-null argument, which the address of this array provides even though its
  // one element is null.
  void* window[1] = {nullptr};
  // Nothing is written while the error module is closed.
  Record(kErrorSourceCore, 99);
  EXPECT_EQ(GetEngineErrorSlot(), nullptr);
  {
    // Must exist before OpenEngine and outlive CloseEngine, hence the inner scope around both.
    test_support::FakeDevice device;
    ASSERT_TRUE(OpenEngine(window));
    ASSERT_TRUE(StartEngine());
    EXPECT_EQ(Slot().source, 0);
    EXPECT_EQ(Slot().code, ErrNone);

    const ErrorRecord first{kErrorSourceCore, ErrSystemRequest};
    // The caller's own pointer comes back. The two records that follow are dropped because the
    // slot is already taken.
    EXPECT_EQ(SetEngineError(&first), &first);
    Record(kErrorSourceWorld, 7);
    Record(0x116, ErrOutOfMemory);
    EXPECT_EQ(Slot().source, kErrorSourceCore);
    EXPECT_EQ(Slot().code, ErrSystemRequest);

    ASSERT_TRUE(StopEngine());
    Record(kErrorSourceCore, 98);  // closed again: dropped
    ASSERT_TRUE(StartEngine());
    EXPECT_EQ(Slot().code, ErrNone) << "reset when the module opens";

    // A shared code is stored with source 0 whatever source it came with.
    Record(0x19D, ErrShortRead);
    EXPECT_EQ(Slot().source, 0);
    EXPECT_EQ(Slot().code, ErrShortRead);
    ASSERT_TRUE(StopEngine());
    ASSERT_TRUE(CloseEngine());
  }
  ASSERT_TRUE(TermEngine());
}

// The result of SetError converts to whatever a failing function returns: null as a pointer, false
// as a bool, -1 as an integer. One statement can thus both record the error and return.
TEST_F(EngineFixture, SetErrorTakesItsSourceFromTheCodeAndAnswersAsAFailedCall) {
  struct Case {
    std::uint32_t code;
    std::int32_t source;
  };
  for (const Case c : {Case{ErrEndOfData, kErrorSourceCore}, Case{ErrNullArgument, 0}, Case{ErrSystemRequest, 1}}) {
    // Needed in every round, as the error of the previous case would otherwise keep the slot.
    ClearEngineError();
    EXPECT_EQ(Slot().code, ErrNone);
    const void* pointer = SetError(c.code);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(Slot().source, c.source) << c.code;
    EXPECT_EQ(Slot().code, c.code);
    // Only the first error stays until the slot is emptied.
    const bool flag = SetError(ErrBadMode);
    const std::int32_t count = SetError(ErrBadMode);
    EXPECT_FALSE(flag);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(Slot().code, c.code);
  }
}

TEST_F(EngineFixture, DeviceQueriesFallBackWhenTheDeviceCannotAnswer) {
  EXPECT_EQ(GetSubsystemCount(), 1);
  SubsystemInfo info{};
  ASSERT_EQ(GetSubsystemInfo(&info, 0), &info);
  EXPECT_STREQ(info.name, "Fake adapter");

  device().setResult(SysGetSubsystemCount, false);
  device().setResult(SysGetSubsystemInfo, false);
  device().setResult(SysUseSubsystem, false);
  // Three adapters are listed while the requests fail, so a count of 1 can only come from the
  // fallback.
  device().subsystems = {"a", "b", "c"};
  EXPECT_EQ(GetSubsystemCount(), 1);
  ASSERT_EQ(GetSubsystemInfo(&info, 0), &info);
  EXPECT_STREQ(info.name, "Only rendering sub system");
  EXPECT_EQ(Slot().code, ErrNone) << "the fallbacks record nothing";
  EXPECT_TRUE(UseSubsystem(0));
  // The fallback covers index 0 alone. Any index beyond it has nothing to stand on, so the failed
  // request is reported as an error.
  EXPECT_EQ(GetSubsystemInfo(&info, 1), nullptr);
  EXPECT_EQ(Slot().source, kErrorSourceCore);
  EXPECT_EQ(Slot().code, ErrSystemRequest);
  EXPECT_FALSE(UseSubsystem(1));
}

TEST_F(EngineFixture, VideoModesComeFromTheDevice) {
  EXPECT_EQ(GetVideoModeCount(), 2);
  VideoModeInfo mode{};
  ASSERT_EQ(GetVideoModeInfo(&mode, 1), &mode);
  EXPECT_EQ(mode.width, 800);
  EXPECT_EQ(mode.flags, kVideoModeFullScreen);
  // Two modes exist, so index 2 is the first one out of range.
  EXPECT_EQ(GetVideoModeInfo(&mode, 2), nullptr);
  EXPECT_FALSE(UseVideoMode(1)) << "the fake refuses while started, like the real layer";
  device().setResult(SysGetVideoModeCount, false);
  device().setResult(SysGetCurrentVideoMode, false);
  // Unlike the subsystem count, which falls back to 1, a failed mode query answers -1.
  EXPECT_EQ(GetVideoModeCount(), -1);
  EXPECT_EQ(GetCurrentVideoMode(), -1);
}

TEST(EngineDispatch, ScreenZAndRenderStatesGoToTheDevice) {
  test_support::FakeDevice* fake = nullptr;
  StartedEngine engine([&] {
    fake = test_support::FakeDevice::current();
    fake->setScreenZ(0.25f, 0.75f);
  });
  ASSERT_TRUE(engine.ok());
  EXPECT_FLOAT_EQ(GetNearScreenZ(), 0.25f);
  EXPECT_FLOAT_EQ(GetFarScreenZ(), 0.75f);

  // Outside a camera update the state is refused with error 16.
  EXPECT_FALSE(SetRenderState(8, reinterpret_cast<void*>(1)));
  // The refusal happens in the engine; the device never hears of the state.
  EXPECT_TRUE(fake->renderStateLog.empty());
  EXPECT_EQ(Slot().source, kErrorSourceCore);
  EXPECT_EQ(Slot().code, ErrNoCurrentCamera);

  // A made-up address is enough, because these calls need only a camera that is not null. It is
  // cleared at the end so that the engine does not shut down with it still set.
  GetEngineInstance()->currentCamera = reinterpret_cast<Camera*>(0x10);
  EXPECT_TRUE(SetRenderState(8, reinterpret_cast<void*>(1)));
  void* value = nullptr;
  EXPECT_TRUE(GetRenderState(8, &value));
  EXPECT_EQ(value, reinterpret_cast<void*>(1));
  const std::uint16_t indices[] = {0, 1, 2};
  EXPECT_TRUE(RenderImm2DPrimitive(3, nullptr, 3));
  EXPECT_TRUE(RenderImm2DIndexedPrimitive(3, nullptr, 3, indices, 3));
  ASSERT_EQ(fake->primitives2D.size(), 2u);
  // Compares addresses, not contents: the device gets the caller's index array itself.
  EXPECT_EQ(fake->primitives2D[1].indices, indices);
  GetEngineInstance()->currentCamera = nullptr;
}
