// A started engine on the real layer with a camera on a frame, its camera
// raster of the window's size and a z-buffer raster, and helpers to make
// texture rasters and read the back buffer.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/d3d8/d3d8_raster.h"
#include "tests/engine/d3d8/d3d8_engine_fixture.h"

// Starts the engine for each test with a camera ready to draw, and takes everything down again
// afterwards. Textures made by filledTexture are remembered and destroyed here, so tests don't
// free them. A derived fixture with its own TearDown must release its objects first and then call
// this one, because the engine stops at its end.
class RasterTest : public D3D8EngineTest {
 protected:
  void SetUp() override {
    D3D8EngineTest::SetUp();
    ASSERT_TRUE(startEngine());
    // A failed ASSERT in makeCamera returns only from makeCamera; this wrapper makes SetUp stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(makeCamera());
  }

  // The camera on its frame with the window-sized camera and z-buffer rasters.
  void makeCamera() {
    frame_ = CreateFrame();
    camera_ = CreateCamera();
    ASSERT_NE(frame_, nullptr);
    ASSERT_NE(camera_, nullptr);
    SetCameraFrame(camera_, frame_);
    cameraRaster_ = CreateRaster(kWindowWidth, kWindowHeight, 0, kRasterTypeCamera);
    zRaster_ = CreateRaster(kWindowWidth, kWindowHeight, 0, kRasterTypeZBuffer);
    ASSERT_NE(cameraRaster_, nullptr);
    ASSERT_NE(zRaster_, nullptr);
    SetCameraFrameBuffer(camera_, cameraRaster_);
    SetCameraZBuffer(camera_, zRaster_);
  }

  void TearDown() override {
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) DestroyRaster(*it);
    created_.clear();
    // The null checks cover a SetUp that stopped half way. The camera leaves its frame and goes
    // first, then the frame and the rasters it used.
    if (camera_ != nullptr) {
      SetCameraFrame(camera_, nullptr);
      DestroyCamera(camera_);
    }
    if (frame_ != nullptr) DestroyFrame(frame_);
    if (cameraRaster_ != nullptr) DestroyRaster(cameraRaster_);
    if (zRaster_ != nullptr) DestroyRaster(zRaster_);
    D3D8EngineTest::TearDown();
  }

  static StandardFunction Slot(std::int32_t slot) { return GetEngineInstance()->standardFunctions[slot]; }

  static void clearError() { ClearEngineError(); }

  void clearCamera(std::uint32_t argb) {
    // RGBA takes red first and alpha last: 0xFF102040 becomes {0x10, 0x20, 0x40, 0xFF}.
    const RGBA colour{std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), std::uint8_t(argb >> 24)};
    ASSERT_NE(ClearCamera(camera_, &colour, 3), nullptr);
  }

  std::vector<std::uint32_t> backBuffer() {
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    // The vector carries no row length, so pixel() relies on the width kept here.
    width_ = int(w);
    return pixels;
  }

  std::uint32_t pixel(int x, int y) {
    // Copies the whole back buffer at each call; to check many pixels, call backBuffer once.
    const std::vector<std::uint32_t> pixels = backBuffer();
    const std::size_t at = std::size_t(y) * std::size_t(width_) + std::size_t(x);
    return at < pixels.size() ? pixels[at] : 0xDEADBEEFu;
  }

  // A texture raster of 32-bit or 16-bit pixels from fn(x, y).
  Raster* filledTexture(int w, int h, std::uint32_t format, const std::function<std::uint32_t(int, int)>& fn) {
    Raster* raster = CreateRaster(w, h, 0, kRasterTypeTexture | format);
    EXPECT_NE(raster, nullptr);
    if (raster == nullptr) return nullptr;
    // Recorded before the lock, so the raster is destroyed even if a later step fails.
    created_.push_back(raster);
    std::uint8_t* p = LockRaster(raster, 0, kRasterLockWrite);
    EXPECT_NE(p, nullptr);
    const int bytes = raster->depth / 8;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t v = fn(x, y);
        // Copies the low bytes of the value, two for a 16-bit raster, so fn must return pixels
        // already packed in the raster's format.
        std::memcpy(p + y * raster->stride + x * bytes, &v, std::size_t(bytes));
      }
    }
    UnlockRaster(raster);
    return raster;
  }

  // Colours equal within rounding, channel by channel.
  static bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 3) {
    // Compares all four bytes, alpha included, so mask both colours or neither.
    for (int shift = 0; shift < 32; shift += 8) {
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
  }

  Frame* frame_ = nullptr;
  Camera* camera_ = nullptr;
  Raster* cameraRaster_ = nullptr;
  Raster* zRaster_ = nullptr;
  std::vector<Raster*> created_;
  int width_ = 0;
};
