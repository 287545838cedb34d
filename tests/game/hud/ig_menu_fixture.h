// The in-game menu over the sample court: loaded and initialised on the view
// camera of the heads-up fixture, with hand-filled records, painted portraits
// and a scripted score behind the global pointer; the engine's cameras and
// frames are counted through a plug-in, so that a test can see none is left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/frame/raster.h"
#include "engine/core/kernel/plugin.h"
#include "game/hud/ig_menu.h"
#include "tests/game/hud/hud_fixture.h"
#include "tests/support/hud/scripted_match.h"

namespace igtest {

// Live engine cameras and frames, counted by their constructors and destructors.
inline int liveCameras = 0;
inline int liveFrames = 0;

class MenuTest : public hudtest::HudTest {
 protected:
  static constexpr std::uint32_t kCountingPlugin = 0x7E5701;

  void beforeOpen() override {
    ASSERT_GE(RegisterCameraPlugin(
                  4, kCountingPlugin, [](void* o, std::int32_t, std::int32_t) -> void* { return ++liveCameras, o; },
                  [](void* o, std::int32_t, std::int32_t) -> void* { return --liveCameras, o; }, nullptr),
              0);
    ASSERT_GE(RegisterFramePlugin(
                  4, kCountingPlugin, [](void* o, std::int32_t, std::int32_t) -> void* { return ++liveFrames, o; },
                  [](void* o, std::int32_t, std::int32_t) -> void* { return --liveFrames, o; }, nullptr),
              0);
  }

  void SetUp() override {
    liveCameras = liveFrames = 0;
    HudTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    camerasBefore_ = liveCameras;
    framesBefore_ = liveFrames;
    ui::gameMode = 1;
    for (int i = 0; i < 4; ++i) {
      portraits_[i] = Portrait(i);
      ASSERT_NE(portraits_[i], nullptr);
      records_.portraits[i] = portraits_[i];
    }
    menu_.setRecords(&records_);
    ASSERT_EQ(menu_.load(&pack_), 0);
    ASSERT_EQ(menu_.init(view_.camera()), 0);
  }

  void TearDown() override {
    menu_.unload();
    menu_.releaseCamera();
    for (Raster*& r : portraits_) {
      if (r != nullptr) DestroyRaster(r);
      r = nullptr;
    }
    ui::gameMode = 0;
    ui::hudAttractDemo = 0;
    HudTest::TearDown();
  }

  // One frame of play without the court: the clock, then the display.
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      menu_.advanceClock(0.02f);
      menu_.drawTree();
    }
  }

  // The court through the view camera, then the in-game menu on the same
  // rasters; the pixels read back.
  // Without the menu the bare court is kept too, to compare with.
  void drawScene(bool withMenu = true) {
    const RGBA sky{140, 180, 224, 255};
    ASSERT_TRUE(view_.handle().clear(&sky, 3));
    ASSERT_TRUE(view_.handle().beginUpdate());
    EXPECT_TRUE(court_.render());
    ASSERT_TRUE(view_.handle().endUpdate());
    if (withMenu) {
      EXPECT_EQ(menu_.drawTree(), 0);
    }
    UINT w = 0, h = 0;
    pixels_.clear();
    ASSERT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels_, w, h));
    for (std::uint32_t& p : pixels_) p &= 0xFFFFFF;
    if (!withMenu) bare_ = pixels_;
  }
  // Pixels of [x0, x1) x [y0, y1) as the bare court drew them.
  int unchanged(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += pixels_[std::size_t(y) * hudtest::kW + x] == bare_[std::size_t(y) * hudtest::kW + x];
    return n;
  }

  // A painted head and shoulders on a coloured ground, as the player
  // preview's portrait rasters hold them.
  static Raster* Portrait(int i) {
    Raster* r = CreateRaster(128, 128, 32, kRasterTypeTexture | kRasterFormat8888);
    if (r == nullptr) return nullptr;
    std::uint8_t* p = LockRaster(r, 0, kRasterLockWrite);
    if (p == nullptr) return r;
    static const std::uint32_t kGrounds[4] = {0x3060A0, 0x306040, 0x803040, 0x705020};
    static const std::uint32_t kShirts[4] = {0xF0F0F0, 0xE0C020, 0x20A0E0, 0xD04080};
    const int stride = GetRasterStride(r);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        std::uint32_t c = kGrounds[i];
        const float dx = float(x) - 54.0f, dy = float(y) - 52.0f;
        if (dx * dx / 400.0f + dy * dy / 576.0f < 1.0f) c = 0xE8B890;                            // face
        if (dx * dx / 484.0f + (dy + 14) * (dy + 14) / 200.0f < 1.0f && dy < -10) c = 0x4A3020;  // hair
        if (y > 82 && std::abs(x - 54) < 40 - (y > 100 ? 0 : (100 - y))) c = kShirts[i];         // shoulders
        std::uint8_t* px = p + y * stride + x * 4;
        px[0] = std::uint8_t(c & 255);
        px[1] = std::uint8_t(c >> 8 & 255);
        px[2] = std::uint8_t(c >> 16 & 255);
        px[3] = 255;
      }
    UnlockRaster(r);
    return r;
  }

  ui::IGMenu menu_;
  test_support::ScriptedRecords records_;
  Raster* portraits_[4] = {};
  std::vector<std::uint32_t> bare_;
  int camerasBefore_ = 0;
  int framesBefore_ = 0;
};

}  // namespace igtest
