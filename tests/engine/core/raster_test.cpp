/*
 * Checks how raster calls turn into device calls and what is left behind when one fails. The
 * fixture starts an engine on a fake device, attaches a plug-in block to rasters and installs a
 * creation handler; tests then compare the log of device calls with the state of the rasters.
 * Replaced handlers and forced results drive the refusals. Sub-rasters, the context stack, locks,
 * showing and scaled rendering are covered in turn, along with use after the engine has stopped.
 */
#include "engine/core/frame/raster.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

using test_support::FakeDevice;
using test_support::StandardCall;
using test_support::StartedEngine;
using test_support::TestMemory;

constexpr std::uint32_t kDeviceExtensionId = 0x40C;
constexpr std::int32_t kDeviceExtensionSize = 40;
// Filled in when the plug-in is registered. The context test needs it to find the extension inside
// a raster.
std::int32_t g_extensionOffset = -1;
int g_failConstructor = 0;

// A countdown: with 1 the next construction fails and the counter drops to 0, which lets the
// following ones through again. A test therefore arms one failure and has nothing to reset.
void* ExtensionConstruct(void* object, std::int32_t, std::int32_t) {
  if (g_failConstructor > 0 && --g_failConstructor == 0) return nullptr;
  return object;
}

// Rasters on the fake device: the device's createRaster fills in type, flags
// and format the way a device layer does.
class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_failConstructor = 0;
    // The registration is handed over as a callback because registries refuse attachments once an
    // instance is open, so it has to happen during the start.
    engine_ = std::make_unique<StartedEngine>(
        [] {
          g_extensionOffset =
              RegisterRasterPlugin(kDeviceExtensionSize, kDeviceExtensionId, ExtensionConstruct, nullptr, nullptr);
        },
        kEngineDirectAllocation, TestMemory::table());
    ASSERT_TRUE(engine_->ok());
    device().onStandard(StdCreateRaster, [](void*, void* second, std::int32_t flags) {
      auto* raster = static_cast<Raster*>(second);
      raster->type = static_cast<std::uint8_t>(flags & kRasterTypeMask);
      // Keeps just the don't-allocate bit; the other creation flags go into type and format.
      raster->flags = static_cast<std::uint8_t>(flags & kRasterDontAllocate);
      // Shifted down by 8 so that the format fits in a byte; GetRasterFormat gives back the value
      // in its flag position.
      raster->format = static_cast<std::uint8_t>((flags & kRasterFormatMask) >> 8);
      return true;
    });
    // Drops the calls logged while the engine started, so the tests can count from zero.
    device().clearLog();
  }
  void TearDown() override { engine_.reset(); }

  FakeDevice& device() { return engine_->device(); }
  // Picks out the calls to one slot in the order they were made, so an index means the nth call of
  // that kind even when others came between.
  std::vector<StandardCall> calls(std::int32_t slot) const {
    std::vector<StandardCall> result;
    for (const StandardCall& c : engine_->device().standardCalls()) {
      if (c.slot == slot) result.push_back(c);
    }
    return result;
  }

  TestMemory memory_;
  std::unique_ptr<StartedEngine> engine_;
};

TEST_F(RasterTest, CreateHandsTheFlagsToTheDeviceAndUndoesFailures) {
  Raster* raster = CreateRaster(64, 32, 16, kRasterTypeTexture | kRasterFormat565);
  ASSERT_NE(raster, nullptr);
  // A raster that is its own parent is a top-level one.
  EXPECT_EQ(raster->parent, raster);
  EXPECT_EQ(raster->width, 64);
  EXPECT_EQ(raster->height, 32);
  EXPECT_EQ(raster->depth, 16);
  EXPECT_EQ(GetRasterType(raster), kRasterTypeTexture);
  EXPECT_EQ(GetRasterFormat(raster), kRasterFormat565);
  ASSERT_EQ(calls(StdCreateRaster).size(), 1u);
  EXPECT_EQ(calls(StdCreateRaster)[0].third, static_cast<std::int32_t>(kRasterTypeTexture | kRasterFormat565));

  // Baseline for both failures below: after each, the count of live blocks has to be back at this
  // value.
  const std::size_t live = memory_.liveBlocks();
  device().setStandardResult(StdCreateRaster, false);
  // The device refused, so it has nothing to give back; the single destroy call counted further
  // down belongs to the plug-in failure.
  EXPECT_EQ(CreateRaster(8, 8, 32, 0), nullptr);
  device().setStandardResult(StdCreateRaster, true);
  EXPECT_EQ(memory_.liveBlocks(), live);

  // A refused plug-in constructor gives the device its raster back.
  g_failConstructor = 1;
  EXPECT_EQ(CreateRaster(8, 8, 32, 0), nullptr);
  EXPECT_EQ(memory_.liveBlocks(), live);
  EXPECT_EQ(calls(StdDestroyRaster).size(), 1u);

  EXPECT_TRUE(DestroyRaster(raster));
  EXPECT_EQ(calls(StdDestroyRaster).size(), 2u);
  // Index 1, because the rollback above already made the first destroy call.
  EXPECT_EQ(calls(StdDestroyRaster)[1].second, raster);
}

TEST_F(RasterTest, SubRastersNameTheTopLevelRasterAndAddOffsets) {
  Raster* top = CreateRaster(640, 480, 32, kRasterTypeCamera);
  // Created without size or pixels; MakeSubRaster supplies the rectangle later.
  Raster* a = CreateRaster(0, 0, 0, kRasterTypeCamera | kRasterDontAllocate);
  Raster* b = CreateRaster(0, 0, 0, kRasterTypeCamera | kRasterDontAllocate);
  const RasterRect ra{10, 20, 100, 100};
  ASSERT_EQ(MakeSubRaster(a, top, &ra), a);
  const RasterRect rb{5, 5, 50, 60};
  ASSERT_EQ(MakeSubRaster(b, a, &rb), b);
  EXPECT_EQ(a->parent, top);
  // b was cut from a, yet its parent is the top-level raster, so the nesting is flattened.
  EXPECT_EQ(b->parent, top);
  std::int16_t x = 0, y = 0;
  GetRasterOffset(b, &x, &y);
  // The offsets add up along the chain: 10 + 5 = 15 across and 20 + 5 = 25 down.
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 25);
  EXPECT_EQ(b->width, 50);
  EXPECT_EQ(b->height, 60);
  ASSERT_EQ(calls(StdMakeSubRaster).size(), 2u);
  EXPECT_EQ(calls(StdMakeSubRaster)[1].first, b);
  // The device is handed the direct parent a, although b->parent names the top-level raster.
  EXPECT_EQ(calls(StdMakeSubRaster)[1].second, a);

  // Rectangles that leave the parent are refused before the device sees them.
  const RasterRect outside[] = {{-1, 0, 10, 10}, {0, -1, 10, 10}, {95, 0, 10, 10},         {0, 0, 100, 101},
                                {0, 0, -5, 10},  {0, 0, 10, -5},  {0x7FFFFFF0, 0, 0x20, 1}};
  // a is 100 by 100, so x = 95 with width 10 ends at 105 and is out. In the last rectangle x + w
  // is 0x80000010, which a signed 32-bit sum would turn negative and let pass.
  for (const RasterRect& r : outside) {
    EXPECT_EQ(MakeSubRaster(b, a, &r), nullptr) << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
  // Still the two calls from the valid rectangles.
  EXPECT_EQ(calls(StdMakeSubRaster).size(), 2u);
  EXPECT_EQ(b->width, 50);

  // A rectangle the device refuses leaves the raster as it was.
  device().setStandardResult(StdMakeSubRaster, false);
  const RasterRect refused{1, 2, 30, 40};
  // This rectangle does fit into a, so the refusal comes from the device, and neither offset nor
  // size may keep the new values.
  EXPECT_EQ(MakeSubRaster(b, a, &refused), nullptr);
  device().setStandardResult(StdMakeSubRaster, true);
  GetRasterOffset(b, &x, &y);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 25);
  EXPECT_EQ(b->width, 50);
  EXPECT_EQ(b->height, 60);

  // A raster with pixels cannot become a window onto another one.
  Raster* texture = CreateRaster(16, 16, 32, kRasterTypeTexture);
  EXPECT_EQ(MakeSubRaster(texture, top, &ra), nullptr);

  // A camera raster re-made over itself (a window resize) may grow again.
  const RasterRect small{0, 0, 320, 240};
  const RasterRect large{0, 0, 800, 600};
  Raster* frameBuffer = CreateRaster(640, 480, 0, kRasterTypeCamera | kRasterDontAllocate);
  EXPECT_EQ(MakeSubRaster(frameBuffer, frameBuffer, &small), frameBuffer);
  // 800 by 600 is larger than both the current 320 by 240 and the first 640 by 480, so the bounds
  // check against the parent must not apply when a raster is its own parent.
  EXPECT_EQ(MakeSubRaster(frameBuffer, frameBuffer, &large), frameBuffer);
  EXPECT_EQ(frameBuffer->parent, frameBuffer);
  EXPECT_EQ(frameBuffer->width, 800);

  for (Raster* r : {b, a, top, texture, frameBuffer}) DestroyRaster(r);
}

TEST_F(RasterTest, ContextStackNestsAndIsBounded) {
  Raster* a = CreateRaster(4, 4, 32, 0);
  Raster* b = CreateRaster(4, 4, 32, 0);
  // The device looks at the extension of the rasters it is handed, the
  // empty one included (whose extension reads as zeros).
  std::vector<Raster*> targets;
  device().onStandard(StdSetRasterContext, [&](void*, void* second, std::int32_t) {
    auto* raster = static_cast<Raster*>(second);
    // Anything other than a and b has to be the empty raster at the bottom of the stack.
    if (raster != a && raster != b) {
      const auto* extension = reinterpret_cast<const std::uint8_t*>(raster) + g_extensionOffset;
      for (int i = 0; i < kDeviceExtensionSize; ++i) EXPECT_EQ(extension[i], 0) << i;
    }
    targets.push_back(raster);
    return true;
  });

  EXPECT_EQ(PushRasterContext(a), a);
  EXPECT_EQ(PushRasterContext(b), b);
  // A pop returns the raster it takes off, while the device is pointed at the one below. Two
  // pushes and two pops therefore give the targets a, b, a, empty.
  EXPECT_EQ(PopRasterContext(), b);
  EXPECT_EQ(PopRasterContext(), a);
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ(targets[0], a);
  EXPECT_EQ(targets[1], b);
  EXPECT_EQ(targets[2], a);
  Raster* empty = targets[3];
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->flags, kRasterFlagNoPixels);
  EXPECT_EQ(empty->width, 0);

  // A pop at depth 0 asks nothing of the device.
  EXPECT_EQ(PopRasterContext(), nullptr);
  EXPECT_EQ(targets.size(), 4u);

  // Nine rasters fit above the empty one; the tenth is refused.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(PushRasterContext(i % 2 ? a : b), i % 2 ? a : b) << i;
  EXPECT_EQ(PushRasterContext(a), nullptr);
  // Four earlier targets plus nine pushes. The refused tenth push never reached the device.
  EXPECT_EQ(targets.size(), 13u);
  for (int i = 0; i < 9; ++i) EXPECT_NE(PopRasterContext(), nullptr);
  EXPECT_EQ(targets.back(), empty);

  // A refused push leaves the stack as it was.
  device().setStandardResult(StdSetRasterContext, false);
  EXPECT_EQ(PushRasterContext(a), nullptr);
  device().setStandardResult(StdSetRasterContext, true);
  // Had the refused push been kept, this pop would return a.
  EXPECT_EQ(PopRasterContext(), nullptr);

  DestroyRaster(a);
  DestroyRaster(b);
}

TEST_F(RasterTest, DestroyedRasterLeavesTheContextStack) {
  Raster* a = CreateRaster(4, 4, 32, 0);
  Raster* b = CreateRaster(4, 4, 32, 0);
  std::vector<Raster*> targets;
  device().onStandard(StdSetRasterContext, [&](void*, void* second, std::int32_t) {
    targets.push_back(static_cast<Raster*>(second));
    return true;
  });
  ASSERT_EQ(PushRasterContext(a), a);
  ASSERT_EQ(PushRasterContext(b), b);
  // a lies underneath b here, so its entry in the stack has to be replaced, or the next pop would
  // hand the device a freed raster.
  DestroyRaster(a);
  EXPECT_EQ(PopRasterContext(), b);
  Raster* below = targets.back();
  EXPECT_NE(below, a);
  // The slot of a now holds the empty raster, recognised by its no-pixels flag.
  EXPECT_EQ(below->flags, kRasterFlagNoPixels);
  // The slot still counts as a level, so what this pop returns is left open except that it must
  // not be a.
  EXPECT_NE(PopRasterContext(), a);

  // The raster on top destroyed: the pop hands back no freed raster and
  // the device goes back to the one below.
  ASSERT_EQ(PushRasterContext(b), b);
  Raster* c = CreateRaster(4, 4, 32, 0);
  ASSERT_EQ(PushRasterContext(c), c);
  DestroyRaster(c);
  Raster* popped = PopRasterContext();
  EXPECT_NE(popped, c);
  // Destroying c replaced its own entry and left the one below alone, so the device goes back to
  // b.
  EXPECT_EQ(targets.back(), b);
  EXPECT_EQ(PopRasterContext(), b);
  DestroyRaster(b);
}

// Once the engine stopped, the raster module's data is gone (and the raster
// with it): every call is refused, as a creation is, and none touches either.
TEST_F(RasterTest, RasterCallsAfterStopEngineAreRefused) {
  Raster* raster = CreateRaster(4, 4, 32, 0);
  // Leaves something on the stack when the engine stops, so a later pop would have an entry to
  // return if the stack were still used.
  ASSERT_EQ(PushRasterContext(raster), raster);
  ASSERT_TRUE(StopEngine());
  EXPECT_EQ(CreateRaster(4, 4, 32, 0), nullptr);
  // The pointer is stale by now, so the refusal has to come before the raster is read.
  EXPECT_EQ(PushRasterContext(raster), nullptr);
  EXPECT_EQ(PopRasterContext(), nullptr);
  EXPECT_FALSE(DestroyRaster(raster));
}

TEST_F(RasterTest, LocksCarryModeAndLevel) {
  Raster* raster = CreateRaster(16, 16, 32, kRasterTypeTexture | kRasterFormat8888 | kRasterFormatMipmap);
  // Static, so that the handler below can use it without a capture.
  static std::uint8_t pixels[4];
  device().onStandard(StdLockRaster, [](void* first, void*, std::int32_t) {
    *static_cast<void**>(first) = pixels;
    return true;
  });
  EXPECT_EQ(LockRaster(raster, 2, kRasterLockWrite), pixels);
  EXPECT_EQ(LockRaster(raster, 0x1FF, kRasterLockRead), pixels);  // the level is a byte
  ASSERT_EQ(calls(StdLockRaster).size(), 2u);
  // The level goes in the second byte and the mode in the lowest: level 2 with write mode 1 gives
  // 0x201.
  EXPECT_EQ(calls(StdLockRaster)[0].third, 0x201);
  // 0x1FF is cut to 0xFF before it is shifted, which with read mode 2 gives 0xFF02 and no stray
  // bit above.
  EXPECT_EQ(calls(StdLockRaster)[1].third, 0xFF02);
  EXPECT_EQ(calls(StdLockRaster)[0].second, raster);
  EXPECT_EQ(UnlockRaster(raster), raster);
  device().setStandardResult(StdLockRaster, false);
  EXPECT_EQ(LockRaster(raster, 0, kRasterLockWrite), nullptr);

  raster->privateFlags = 0x1F;
  EXPECT_EQ(UnlockRasterPalette(raster), raster);
  // Unlocking the palette clears bits 0x18 and keeps the lower three: 0x1F becomes 0x07.
  EXPECT_EQ(raster->privateFlags, 0x07);

  device().onStandard(StdGetRasterMipLevelCount, [](void* first, void*, std::int32_t) {
    *static_cast<std::int32_t*>(first) = 5;
    return true;
  });
  EXPECT_EQ(GetRasterMipLevelCount(raster), 5);
  device().setStandardResult(StdGetRasterMipLevelCount, false);
  // A refusal by the device shows as -1, which cannot be mistaken for a level count.
  EXPECT_EQ(GetRasterMipLevelCount(raster), -1);
  Raster* plain = CreateRaster(16, 16, 32, kRasterTypeTexture | kRasterFormat8888);
  // Taken before the query, so the comparison below shows that a raster without the mipmap flag is
  // answered with 1 and no device call.
  const std::size_t asked = calls(StdGetRasterMipLevelCount).size();
  EXPECT_EQ(GetRasterMipLevelCount(plain), 1);
  EXPECT_EQ(calls(StdGetRasterMipLevelCount).size(), asked);
  DestroyRaster(plain);
  DestroyRaster(raster);
}

TEST_F(RasterTest, ShowAndScaledRenderGoThroughTheDevice) {
  Raster* raster = CreateRaster(64, 64, 32, kRasterTypeCamera);
  // Just an address to recognise in the log; its value is not used.
  int window = 0;
  EXPECT_EQ(ShowRaster(raster, &window, 1), raster);
  ASSERT_EQ(calls(StdShowRaster).size(), 1u);
  EXPECT_EQ(calls(StdShowRaster)[0].first, raster);
  EXPECT_EQ(calls(StdShowRaster)[0].second, &window);
  EXPECT_EQ(calls(StdShowRaster)[0].third, 1);
  const RasterRect rect{1, 2, 30, 40};
  EXPECT_EQ(RenderRasterScaled(raster, &rect), raster);
  ASSERT_EQ(calls(StdRenderRasterScaled).size(), 1u);
  // Compares addresses, so the caller's own rectangle has to reach the device and not a copy of
  // it.
  EXPECT_EQ(calls(StdRenderRasterScaled)[0].second, &rect);
  device().setStandardResult(StdShowRaster, false);
  device().setStandardResult(StdRenderRasterScaled, false);
  EXPECT_EQ(ShowRaster(raster, &window, 0), nullptr);
  EXPECT_EQ(RenderRasterScaled(raster, &rect), nullptr);
  DestroyRaster(raster);
}

}  // namespace
