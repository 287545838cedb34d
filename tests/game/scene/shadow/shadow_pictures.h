// The shadow pictures' frame over the sample pack: a view of the sample
// court (or a venue's world) at 640 x 480, frames read back, probes at court
// points, and the pictures saved into the test artifacts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/player_scene.h"

namespace shadow_test {

constexpr int kWidth = 640, kHeight = 480;
using Pixels = std::vector<std::uint32_t>;

class ShadowPicturesTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(view_.open(kWidth, kHeight));
  }
  void TearDown() override {
    view_.close();
    stopSamplePack();
  }

  // Clears the view, draws, reads the frame back.
  Pixels frame(const std::function<void()>& draw) {
    const RGBA clear{140, 180, 224, 255};
    EXPECT_NE(ClearCamera(view_.camera(), &clear, 3), nullptr);
    EXPECT_NE(BeginCameraUpdate(view_.camera()), nullptr);
    draw();
    EndCameraUpdate(view_.camera());
    Pixels pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    return pixels;
  }
  static void Save(const char* name, const Pixels& pixels) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr) return;
    win32test::Picture out;
    out.width = kWidth;
    out.height = int(pixels.size()) / kWidth;
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }
  // The pixel of a world point in the view camera; false off screen.
  bool project(const Vec3& p, int* x, int* y) const {
    const Matrix& m = view_.camera()->viewMatrix;
    const float vx = p.x * m.right.x + p.y * m.up.x + p.z * m.at.x + m.pos.x;
    const float vy = p.x * m.right.y + p.y * m.up.y + p.z * m.at.y + m.pos.y;
    const float vz = p.x * m.right.z + p.y * m.up.z + p.z * m.at.z + m.pos.z;
    if (!(vz > 0)) return false;
    *x = int(vx / vz * kWidth);
    *y = int(vy / vz * kHeight);
    return *x >= 0 && *x < kWidth && *y >= 0 && *y < kHeight;
  }
  // The brightness (sum of the channels) of the world point's pixel, -1 off screen.
  int brightness(const Pixels& pixels, const Vec3& p) const {
    int x = 0, y = 0;
    if (!project(p, &x, &y)) return -1;
    const std::uint32_t c = pixels[std::size_t(y) * kWidth + std::size_t(x)];
    return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
  }
  // Moves the view's camera into another world (and back with null).
  void useWorld(World* world) {
    Camera* camera = view_.camera();
    RemoveCameraFromWorld(current_ != nullptr ? current_ : view_.world(), camera);
    current_ = world;
    AddCameraToWorld(world != nullptr ? world : view_.world(), camera);
  }

  makedata::CourtView view_;
  World* current_ = nullptr;
};

}  // namespace shadow_test
