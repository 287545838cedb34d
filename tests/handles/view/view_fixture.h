// A started engine on the real device layer with the world plug-in, the bmp
// reader and the build's sample pack mounted under "data\", and the
// application's view camera on the window.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/plugins/spline.h"
#include "engine/world/world_plugin.h"
#include "handles/view_camera.h"
#include "tests/engine/d3d8/d3d8_engine_fixture.h"

class ViewEngineTest : public D3D8EngineTest {
 protected:
  void SetUp() override {
    D3D8EngineTest::SetUp();
    ASSERT_TRUE(InitEngine(nullptr, 0, 0x100000));
    reached_ = 1;
    ASSERT_TRUE(AttachWorldPlugin());
    ASSERT_NE(AttachSplinePlugin(), 0);
    ASSERT_TRUE(OpenEngine(platform_));
    reached_ = 2;
    ASSERT_TRUE(StartEngine());
    reached_ = 3;
    ASSERT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    mounted_ = bin != nullptr && std::filesystem::exists(pack) && PackFileSystem::mount(pack.c_str(), "data\\") == 1;
  }

  void TearDown() override {
    view_.release();
    if (mounted_) {
      EXPECT_EQ(PackFileSystem::unmount(), 1);
    }
    D3D8EngineTest::TearDown();
  }

  std::vector<std::uint32_t> backBuffer(int* width = nullptr) {
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    if (width != nullptr) *width = int(w);
    return pixels;
  }

  bool mounted_ = false;
  ViewCamera view_;
};
