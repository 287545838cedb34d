// The device record's system handler and standard functions on the real layer.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/d3d8/d3d8_engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

// Sends request codes to the device record's system handler and checks the answer and the outputs.
// In the table test each case gets an engine opened and shut down for it alone, so a chosen mode
// or adapter cannot reach the next; the output variables are shared by reference and keep old
// values, so cases that must show an unwritten output reset it first. The check runs after the
// call, while the engine is still open. The other two tests replace the adapter's mode list and
// make allocation fail. Steps taken by hand are noted in reached_ for shutDown.
struct HandlerCase {
  const char* name;
  bool started;  // the device is started before the call
  std::function<std::int32_t()> call;
  std::int32_t expected;
  std::function<void()> check;  // what must hold afterwards (may be empty)
};

}  // namespace

class SystemRequestTest : public D3D8EngineTest {};

TEST_F(SystemRequestTest, AnswersTheEdgeCases) {
  std::int32_t modeCount = 0;
  VideoModeInfo info{};
  // Negative sizes cannot come from a real mode, so a field still at -7 was not written.
  constexpr VideoModeInfo kUntouched = {-7, -7, -7, -7};
  StandardFunction slots[kStandardFunctionCount];
  SubsystemInfo adapterInfo{};
  // An address to compare with only; it is not called.
  auto sentinel = reinterpret_cast<StandardFunction>(0x1);

  const std::vector<HandlerCase> cases = {
      {"standard functions below 29 fill only the lower slots", false,
       [&] {
         for (auto& s : slots) s = sentinel;
         return request(SysGetStandardFunctions, slots, nullptr, 10);
       },
       1,
       [&] {
         for (int i = 0; i < 10; ++i) EXPECT_NE(slots[i], sentinel) << i;
         for (int i = 10; i < kStandardFunctionCount; ++i) EXPECT_EQ(slots[i], sentinel) << i;
       }},
      {"slots 0 and 22 hold the stub, which answers false", false,
       [&] { return request(SysGetStandardFunctions, slots, nullptr, kStandardFunctionCount); }, 1,
       [&] {
         EXPECT_EQ(slots[0], NoStandardFunction);
         EXPECT_EQ(slots[22], NoStandardFunction);
         int arg = 5;
         // The stub gets the same variable as output and input and must leave it at 5.
         EXPECT_EQ(slots[22](&arg, &arg, 1), 0);
         EXPECT_EQ(arg, 5);
       }},
      {"mode info at index -1 writes nothing", false,
       [&] {
         info = kUntouched;
         return request(SysGetVideoModeInfo, &info, nullptr, -1);
       },
       0, [&] { EXPECT_EQ(info.width, -7); }},
      {"mode info at index count writes nothing", false,
       [&] {
         // Valid indices run from 0 to the count less one, so the count itself is the first one
         // refused.
         request(SysGetVideoModeCount, &modeCount);
         info = kUntouched;
         return request(SysGetVideoModeInfo, &info, nullptr, modeCount);
       },
       0, [&] { EXPECT_EQ(info.width, -7); }},
      {"mode info of the last mode", false,
       [&] {
         request(SysGetVideoModeCount, &modeCount);
         return request(SysGetVideoModeInfo, &info, nullptr, modeCount - 1);
       },
       1, [&] { EXPECT_TRUE(info.depth == 16 || info.depth == 32); }},
      {"use-mode after start is refused and keeps the current mode", true,
       [&] {
         request(SysGetVideoModeCount, &modeCount);
         return request(SysUseVideoMode, nullptr, nullptr, modeCount - 1);
       },
       0,
       [&] {
         // Preset to -1, so the expected 0 can only have been written by the request.
         std::int32_t current = -1;
         EXPECT_EQ(request(SysGetCurrentVideoMode, &current), 1);
         EXPECT_EQ(current, 0);
       }},
      {"use-mode at index count is refused",
       false,
       [&] {
         // The engine is not started here, so the refusal comes from the index and not from a
         // running device.
         request(SysGetVideoModeCount, &modeCount);
         return request(SysUseVideoMode, nullptr, nullptr, modeCount);
       },
       0,
       {}},
      {"prepare-stop is not served", true, [] { return request(SysPrepareStop); }, 0, {}},
      {"reserved code 9", false, [] { return request(SysReserved9); }, 0, {}},
      {"reserved code 12", false, [] { return request(SysReserved12); }, 0, {}},
      {"reserved code 20", false, [] { return request(SysReserved20); }, 0, {}},
      {"code above 20", false, [] { return request(21); }, 0, {}},
      {"negative code", false, [] { return request(-1); }, 0, {}},
      {"stop then mode count rebuilds the list", true,
       [&] {
         EXPECT_EQ(request(SysStop), 1);
         // Cleared so that a count left by an earlier case cannot pass the check for more than 0.
         modeCount = 0;
         return request(SysGetVideoModeCount, &modeCount);
       },
       1, [&] { EXPECT_GT(modeCount, 0); }},
      {"focus in a window leaves the window alone", true, [&] { return request(SysFocus, nullptr, nullptr, 0); }, 1,
       [&] { EXPECT_NE(D3D8().device, nullptr); }},
      {"focus without a device", false, [&] { return request(SysFocus, nullptr, nullptr, 1); }, 0, {}},
      {"subsystem info at index -1",
       false,
       [&] { return request(SysGetSubsystemInfo, &adapterInfo, nullptr, -1); },
       0,
       {}},
      {"subsystem info at index count",
       false,
       [&] {
         std::int32_t count = 0;
         request(SysGetSubsystemCount, &count);
         return request(SysGetSubsystemInfo, &adapterInfo, nullptr, count);
       },
       0,
       {}},
      {"subsystem info is cut to 79 characters", false,
       [&] {
         // Fills the whole array and leaves no terminator, so the length check passes only if the
         // handler ended the name inside it.
         std::memset(adapterInfo.name, 'x', sizeof adapterInfo.name);
         return request(SysGetSubsystemInfo, &adapterInfo, nullptr, 0);
       },
       1, [&] { EXPECT_LT(std::strlen(adapterInfo.name), sizeof adapterInfo.name); }},
      {"use-subsystem at index -1", false, [] { return request(SysUseSubsystem, nullptr, nullptr, -1); }, 0, {}},
      {"use-subsystem at index count",
       false,
       [&] {
         std::int32_t count = 0;
         request(SysGetSubsystemCount, &count);
         return request(SysUseSubsystem, nullptr, nullptr, count);
       },
       0,
       {}},
      {"use-subsystem leaves no stale mode behind", false,
       [&] {
         request(SysGetVideoModeCount, &modeCount);
         // Choosing the last mode first gives the next request something to reset; afterwards the
         // index and the flags must be 0 and the depth must follow from the format.
         EXPECT_EQ(request(SysUseVideoMode, nullptr, nullptr, modeCount - 1), 1);
         return request(SysUseSubsystem, nullptr, nullptr, 0);
       },
       1,
       [&] {
         std::int32_t current = -1;
         request(SysGetCurrentVideoMode, &current);
         EXPECT_EQ(current, 0);
         EXPECT_EQ(D3D8().currentMode.flags, 0u);
         EXPECT_EQ(D3D8().currentModeDepth, GetFormatBitDepth(D3D8().currentMode.format));
       }},
      {"maximum texture size", false,
       [&] {
         modeCount = 0;
         return request(SysGetMaxTextureSize, &modeCount);
       },
       1, [&] { EXPECT_GE(modeCount, 256); }},
  };

  for (const HandlerCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(openEngine());
    if (c.started) {
      ASSERT_TRUE(StartEngine());
      // StartEngine is called directly, so the progress mark is moved by hand for shutDown to undo
      // the start as well.
      reached_ = 3;
    }
    EXPECT_EQ(c.call(), c.expected);
    // A case without a check holds an empty function, and calling that would throw.
    if (c.check) c.check();
    shutDown();
    // Counted after the shutdown, when the case must have given back its device objects.
    EXPECT_EQ(d3d8test::LiveObjectCount(), 0u);
  }
}

TEST_F(SystemRequestTest, VideoModeListMergesRefreshRatesAndFollowsWindowedSupport) {
  struct ListCase {
    const char* name;
    bool canRenderWindowed;
    std::vector<VideoModeInfo> expected;  // width, height, depth, flags
  };
  const std::vector<ListCase> cases = {
      {"windowed entry first, desktop size listed again in full screen",
       true,
       {{1024, 768, 32, 0}, {640, 480, 32, 1}, {640, 480, 16, 1}, {1024, 768, 32, 1}}},
      {"no windowed rendering: full-screen modes from index 0",
       false,
       {{640, 480, 32, 1}, {640, 480, 16, 1}, {1024, 768, 32, 1}}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    d3d8test::AdapterOverride adapter;
    // Three 32-bit entries of 640 x 480 differ only in refresh rate and become one; the 16-bit
    // entry stays apart. Five modes thus give three full-screen entries, plus the windowed one
    // when allowed. 85 stands between 60 and 75, so keeping the first or the last rate would fail.
    adapter.modes = std::vector<D3DDISPLAYMODE>{{640, 480, 60, D3DFMT_X8R8G8B8},
                                                {640, 480, 85, D3DFMT_X8R8G8B8},
                                                {640, 480, 75, D3DFMT_X8R8G8B8},
                                                {640, 480, 60, D3DFMT_R5G6B5},
                                                {1024, 768, 60, D3DFMT_X8R8G8B8}};
    adapter.desktopMode = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    const bool windowed = c.canRenderWindowed;
    // Called later, once the override is in use, so it holds its own copy of the flag.
    adapter.editCaps = [windowed](D3DCAPS8& caps) {
      if (!windowed) caps.Caps2 &= ~static_cast<DWORD>(D3DCAPS2_CANRENDERWINDOWED);
    };
    d3d8test::SetAdapterOverride(adapter);
    ASSERT_TRUE(openEngine());
    std::int32_t count = 0;
    ASSERT_EQ(request(SysGetVideoModeCount, &count), 1);
    ASSERT_EQ(count, static_cast<std::int32_t>(c.expected.size()));
    for (std::int32_t i = 0; i < count; ++i) {
      VideoModeInfo m{};
      ASSERT_EQ(request(SysGetVideoModeInfo, &m, nullptr, i), 1);
      EXPECT_EQ(m.width, c.expected[i].width) << i;
      EXPECT_EQ(m.height, c.expected[i].height) << i;
      EXPECT_EQ(m.depth, c.expected[i].depth) << i;
      EXPECT_EQ(m.flags, c.expected[i].flags) << i;
    }
    // The merged 640 x 480 entry keeps the highest refresh rate.
    const std::int32_t merged = c.canRenderWindowed ? 1 : 0;
    // The windowed entry takes index 0 and moves the merged mode to 1.
    EXPECT_EQ(D3D8().modes[merged].refreshRate, 85u);
    shutDown();
    // The override outlasts the engine, so it is taken away before the next case or test.
    d3d8test::SetAdapterOverride(std::nullopt);
  }
}

TEST_F(SystemRequestTest, AModeListThatCannotBeAllocatedIsRefused) {
  test_support::TestMemory memory;
  // The steps are taken one by one because the engine must be given the test's own memory table.
  ASSERT_TRUE(InitEngine(test_support::TestMemory::table(), 0, 0x1000));
  reached_ = 1;
  ASSERT_TRUE(OpenEngine(platform_));
  reached_ = 2;
  // Lets no further allocation succeed, so building the list fails.
  memory.failAfter(0);
  std::int32_t count = -5;
  EXPECT_EQ(request(SysGetVideoModeCount, &count), 0);
  EXPECT_EQ(count, -5);
  memory.failNone();
  // The same request works once memory is back, so the failure left no half-built list to answer
  // for it.
  EXPECT_EQ(request(SysGetVideoModeCount, &count), 1);
  EXPECT_GT(count, 0);
  shutDown();  // the engine goes before its memory functions
}
