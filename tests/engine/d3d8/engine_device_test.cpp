// The engine's lifecycle on the real device layer: the adapter and mode the
// display chooser stored, start, stop, and clean failures.
#include <string>
#include <vector>

#include "app/config/display_chooser.h"
#include "engine/core/frame/raster.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_state.h"
#include "tests/engine/d3d8/d3d8_engine_fixture.h"

class EngineDeviceTest : public D3D8EngineTest {};

TEST_F(EngineDeviceTest, StartsOnTheChosenAdapterAndModeAndReleasesEverything) {
  ASSERT_TRUE(openEngine());
  DisplayChooser chooser;
  std::int32_t count = GetVideoModeCount();
  ASSERT_GT(count, 1);
  // The last full-screen mode, as the start-up dialog would have stored it.
  DisplayChoice stored;
  stored.adapter = 0;
  stored.mode = count - 1;
  ASSERT_EQ(chooser.restoreChoice(stored), 0);
  ASSERT_EQ(chooser.applyAdapter(), 0);
  ASSERT_EQ(chooser.applyMode(), 0);
  VideoModeInfo mode{};
  ASSERT_NE(GetVideoModeInfo(&mode, stored.mode), nullptr);
  ASSERT_EQ(mode.flags & kVideoModeFullScreen, kVideoModeFullScreen);

  ASSERT_TRUE(startEngine());
  const D3D8DeviceState& s = D3D8();
  ASSERT_NE(s.device, nullptr);
  EXPECT_EQ(s.adapter, 0u);
  EXPECT_EQ(GetCurrentVideoMode(), stored.mode);
  EXPECT_FALSE(s.present.Windowed);
  EXPECT_EQ(static_cast<std::int32_t>(s.present.BackBufferWidth), mode.width);
  EXPECT_EQ(static_cast<std::int32_t>(s.present.BackBufferHeight), mode.height);
  EXPECT_EQ(s.present.FullScreen_PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
  EXPECT_TRUE(s.present.EnableAutoDepthStencil);
  EXPECT_TRUE(s.depthStencilBits == 16 || s.depthStencilBits == 32);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(static_cast<LONG>(s.currentMode.width), client.right);
  EXPECT_EQ(static_cast<LONG>(s.currentMode.height), client.bottom);
  EXPECT_NE(s.defaultRenderTarget, nullptr);
  EXPECT_NE(s.defaultDepthStencil, nullptr);
  EXPECT_NE(D3D8ImmIndices().buffer2D, nullptr);
  for (const D3D8DynamicVertexBuffer& d : D3D8Cache().dynamic) EXPECT_NE(d.buffer, nullptr);
  EXPECT_TRUE(s.fpuModeSaved);

  stopEngine();
  EXPECT_EQ(D3D8().device, nullptr);
  EXPECT_FALSE(D3D8().fpuModeSaved);
  shutDown();
  EXPECT_EQ(d3d8test::LiveObjectCount(), 0u);
}

TEST_F(EngineDeviceTest, WindowedStartTakesTheClientSizeAndSoftwareProcessingWithoutHardwareTnl) {
  d3d8test::ForceNoHardwareTnl(true);
  d3d8test::EnableCallLog(true);
  ASSERT_TRUE(startEngine());
  const D3D8DeviceState& s = D3D8();
  EXPECT_TRUE(s.present.Windowed);
  EXPECT_EQ(s.present.SwapEffect, D3DSWAPEFFECT_COPY);
  EXPECT_EQ(s.currentMode.width, static_cast<std::uint32_t>(kWindowWidth));
  EXPECT_EQ(s.currentMode.height, static_cast<std::uint32_t>(kWindowHeight));
  bool software = false;
  for (const std::string& call : d3d8test::CallLog()) {
    if (call.rfind("CreateDevice(", 0) == 0) {
      std::string flag = ",";
      flag += std::to_string(D3DCREATE_SOFTWARE_VERTEXPROCESSING);
      flag += ')';
      software = call.ends_with(flag);
    }
  }
  EXPECT_TRUE(software);
  // Without hardware transform only the first dynamic buffer exists.
  EXPECT_NE(D3D8Cache().dynamic[0].buffer, nullptr);
  EXPECT_EQ(D3D8Cache().dynamic[1].buffer, nullptr);
}

TEST_F(EngineDeviceTest, TheDepthBuffersHoldTwentyFourBits) {
  // The court, its lines and the decals on it are told apart by a few depth
  // steps across a whole venue: OpenGL must really hold what was asked for,
  // for the device's own buffer and for a z-buffer raster of another size.
  ASSERT_TRUE(startEngine());
  EXPECT_GE(d3d8test::DepthBits(D3D8().defaultDepthStencil), 24);
  Raster* z = CreateRaster(128, 64, 0, kRasterTypeZBuffer);
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(GetD3D8RasterExtension(z)->deviceDepth, 0);
  EXPECT_GE(d3d8test::DepthBits(GetD3D8RasterExtension(z)->surface), 24);
  DestroyRaster(z);
}

TEST_F(EngineDeviceTest, AFailedStartUndoesWhatItMade) {
  struct FailureCase {
    const char* call;
    int count;
    int skip;
  };
  const std::vector<FailureCase> cases = {
      {"CreateDevice", 2, 0},
      {"CreateIndexBuffer", 1, 0},
      {"CreateVertexBuffer", 1, 0},
      {"CreateVertexBuffer", 1, 2},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " skip " + std::to_string(c.skip));
    ASSERT_TRUE(openEngine());
    d3d8test::InjectFailure(c.call, E_OUTOFMEMORY, c.count, c.skip);
    EXPECT_FALSE(StartEngine());
    d3d8test::ClearFailures();
    EXPECT_EQ(D3D8().device, nullptr);
    EXPECT_FALSE(D3D8().fpuModeSaved);
    EXPECT_EQ(D3D8ImmIndices().buffer2D, nullptr);
    EXPECT_EQ(D3D8Cache().pool, nullptr);
    // The engine can start after all.
    ASSERT_TRUE(startEngine());
    shutDown();
    EXPECT_EQ(d3d8test::LiveObjectCount(), 0u);
  }
}
