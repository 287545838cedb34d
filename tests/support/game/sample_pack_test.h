// The base of the picture tests that draw the generated sample pack on the
// Direct3D 8 layer: a device session with the engine's plug-ins and the
// game's extensions attached, the pack mounted at "data\" and BMP readable.
// Header only, so that the tests using it link only what they already do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/d3d8/d3d8_api.h"
#include "game/scene/game_extensions.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/support/game/game_engine.h"
#include "tools/makedata/d3d8_session.h"

namespace test_support {

class SamplePackTest : public ::testing::Test {
 protected:
  // Skips the test when the build has generated no pack; the caller's SetUp
  // returns when IsSkipped() or HasFatalFailure().
  void startSamplePack(int width, int height) {
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    if (bin == nullptr || !std::filesystem::exists(pack)) GTEST_SKIP() << "no generated sample pack";
    makedata::D3D8SessionOptions options;
    options.width = width;
    options.height = height;
    options.attach = [this] { attached_ = AttachEngineAndGamePlugins(); };
    options.started = StartGameExtensions;
    session_.emplace(options);
    ASSERT_TRUE(session_->ok());
    ASSERT_TRUE(attached_);
    ASSERT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
    mounted_ = true;
    ASSERT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
  }

  // The back buffer, 0xAARRGGBB row by row from the top.
  static std::vector<std::uint32_t> ReadFrame() {
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    return pixels;
  }
  // An RGB PNG among the test artifacts; nothing when the run keeps none.
  static void SavePicture(const char* name, const std::vector<std::uint32_t>& pixels, int width) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr || width <= 0) return;
    win32test::Picture out;
    out.width = width;
    out.height = int(pixels.size()) / width;
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }

  // After the test has released what it made from the pack.
  void stopSamplePack() {
    if (mounted_) {
      EXPECT_EQ(PackFileSystem::unmount(), 1);
      mounted_ = false;
    }
    session_.reset();
  }

 private:
  bool attached_ = false;
  bool mounted_ = false;
  std::optional<makedata::D3D8Session> session_;
};

}  // namespace test_support
