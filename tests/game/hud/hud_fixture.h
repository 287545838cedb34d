// The heads-up display's tests: a 640 x 480 window on the real Direct3D 8
// layer with the generated pack mounted, its fonts and text table, the
// application's view camera looking at the sample court from behind a
// baseline, and the in-game display's own menu camera, which draws into the
// view camera's colour and depth rasters as the in-game menu's camera does.
// The elements load their pictures from the pack. Without a generated pack
// every test is skipped.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "engine/plugins/animation.h"
#include "engine/world/placement.h"
#include "engine/world/world_plugin.h"
#include "game/sim/wide_name.h"
#include "handles/handle_utils.h"
#include "handles/view_camera.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "platform/win32/windows.h"
#include "tests/support/menu/data_paths.h"
#include "tests/support/menu/menu_frame.h"
#include "ui/bitmap_font.h"
#include "ui/easing.h"
#include "ui/menu_camera.h"
#include "ui/menu_globals.h"
#include "ui/models/menu_model.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"
#include "ui/widgets/menu_widget.h"
#include "ui/widgets/text_label.h"

namespace hudtest {

inline constexpr int kW = 640;
inline constexpr int kH = 480;
using test_support::Blue;
using test_support::Green;
using test_support::Red;

class HudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    sdl_ = true;
    d3d8test::ResetAll();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "cmhud";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "cmhud", "hud", WS_POPUP, 0, 0, kW, kH, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    platform_[0] = window_;
    SetEngineDeviceSource(GetD3D8DeviceRecord);
    ASSERT_TRUE(InitEngine(nullptr, 0, 0x400000));
    reached_ = 1;
    ASSERT_TRUE(AttachWorldPlugin());
    ASSERT_TRUE(AttachAnimationPlugin());
    beforeOpen();
    ASSERT_TRUE(OpenEngine(platform_));
    reached_ = 2;
    ASSERT_TRUE(StartEngine());
    reached_ = 3;
    ASSERT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    mounted_ = bin != nullptr && std::filesystem::exists(pack) && PackFileSystem::mount(pack.c_str(), "data\\") == 1;
    if (!mounted_) GTEST_SKIP() << "no generated data";

    // the court through the view camera; its textures are BMP files
    ASSERT_EQ(view_.create(window_, kW, kH, true), 0);
    view_.setViewWindow(nullptr, TanHalfAngle(kViewFieldOfView), kViewAspect);
    view_.setClipPlanes(8000, 20);
    Matrix look{};
    const Vec3 eye{-2500, 950, 0}, up{0, 1, 0}, target{300, -150, 0};
    BuildLookAtMatrix(&look, &eye, &up, &target);
    look.pos = eye;
    TransformFrame(view_.handle().frame(), &look, kCombineReplace);
    ASSERT_EQ(court_.readFile("data\\stadium\\stad01.bsp"), 0);
    ASSERT_EQ(view_.handle().addToWorld(court_.world()), court_.world());
    ASSERT_EQ(ambient_.create(kLightAmbient), 0);
    ASSERT_EQ(sun_.create(kLightDirectional), 0);
    ambient_.setColourRgb(0.5f, 0.5f, 0.5f);
    sun_.setColourRgb(0.8f, 0.8f, 0.7f);
    ambient_.addToWorld(court_.world());
    sun_.addToWorld(court_.world());

    // the menu pictures are DDS files
    SetTextureReadCallback(ReadDdsTexture);
    ASSERT_EQ(table_.load(pack_, "res"), 0);
    for (int n = 1; n <= table_.largestFont(); ++n)
      ASSERT_EQ(regular_[n - 1].load(pack_, ("FONT" + std::to_string(n)).c_str(), false), 0) << n;
    ASSERT_EQ(coded_[0].load(pack_, "FONT50", true), 0);
    renderer_.setFonts(regular_, coded_, table_.largestFont());
    ui::sharedTextRenderer = &renderer_;
    ui::sharedTextTable = &table_;
    ui::sharedDataPath = &pack_;
    ui::uiClock = 0.0f;
    ui::uiFrameTime = 0.0f;

    // the display's camera on the view camera's rasters, in the menu scene
    hud_ = CreateCamera();
    ASSERT_NE(hud_, nullptr);
    Frame* frame = CreateFrame();
    ASSERT_NE(frame, nullptr);
    SetCameraFrame(hud_, frame);
    ui::SetupMenuCamera(hud_);
    SetCameraFrameBuffer(hud_, view_.camera()->frameBuffer);
    SetCameraZBuffer(hud_, view_.camera()->zBuffer);
    ASSERT_EQ(scene_.create(), 0);
    AddCameraToWorld(scene_.world(), hud_);

    root_.setRect(0, 0, kW, kH);
  }

  void TearDown() override {
    for (ui::BitmapFont& f : regular_) f.release();
    for (ui::BitmapFont& f : coded_) f.release();
    table_.release();
    ui::sharedTextRenderer = nullptr;
    ui::sharedTextTable = nullptr;
    ui::sharedDataPath = nullptr;
    ui::uiClock = 0.0f;
    if (hud_ != nullptr) {
      if (scene_.isValid()) RemoveCameraFromWorld(scene_.world(), hud_);
      SetCameraFrameBuffer(hud_, nullptr);
      SetCameraZBuffer(hud_, nullptr);
      Frame* frame = GetCameraFrame(hud_);
      SetCameraFrame(hud_, nullptr);
      DestroyCamera(hud_);
      if (frame != nullptr) DestroyFrame(frame);
    }
    scene_.release();
    if (court_.isValid() && view_.isValid()) view_.handle().removeFromWorld(court_.world());
    sun_.release();
    ambient_.release();
    court_.release();
    view_.release();
    if (mounted_) PackFileSystem::unmount();
    if (reached_ >= 3) StopEngine();
    if (reached_ >= 2) CloseEngine();
    if (reached_ >= 1) TermEngine();
    EXPECT_EQ(d3d8test::LiveObjectCount(), 0u) << "Direct3D objects left alive";
    SetEngineDeviceSource(nullptr);
    d3d8test::ResetAll();
    if (window_ != nullptr) DestroyWindow(window_);
    UnregisterClassA("cmhud", nullptr);
    if (sdl_) SDL_Quit();
  }

  // The court, then the root's widgets in the display's camera, as the match
  // state renders a frame and the in-game menu draws over it; the pixels read
  // back.
  void drawFrame() {
    const RGBA sky{140, 180, 224, 255};
    ASSERT_TRUE(view_.handle().clear(&sky, 3));
    ASSERT_TRUE(view_.handle().beginUpdate());
    EXPECT_TRUE(court_.render());
    ASSERT_TRUE(view_.handle().endUpdate());
    ASSERT_NE(BeginCameraUpdate(hud_), nullptr);
    EXPECT_EQ(root_.drawTree(), 0);
    SetRenderState(kRenderStateSrcBlend, RenderStateValue(5));
    SetRenderState(kRenderStateDestBlend, RenderStateValue(6));
    EndCameraUpdate(hud_);
    UINT w = 0, h = 0;
    pixels_.clear();
    ASSERT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels_, w, h));
    ASSERT_EQ(int(w), kW);
    ASSERT_EQ(int(h), kH);
    for (std::uint32_t& p : pixels_) p &= 0xFFFFFF;
  }
  void save(const char* file) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr) return;
    win32test::Picture picture;
    picture.width = kW;
    picture.height = kH;
    picture.pixels = pixels_;
    EXPECT_TRUE(win32test::SavePng((std::filesystem::path(dir) / file).string(), picture));
  }
  // Where a court point shows on the 640 x 480 screen (after a frame).
  Vec3 onScreen(const Vec3& point) const {
    Vec3 s{};
    view_.projectToScreen(point, &s);
    return s;
  }

  std::uint32_t at(int x, int y) const { return pixels_[std::size_t(y) * kW + x]; }
  // Pixels in [x0, x1) x [y0, y1) for which the test holds.
  template <typename Test>
  int count(int x0, int y0, int x1, int y1, Test test) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) n += test(at(x, y)) ? 1 : 0;
    return n;
  }
  static bool White(std::uint32_t c) { return Red(c) > 215 && Green(c) > 215 && Blue(c) > 215; }
  static bool Reddish(std::uint32_t c) { return Red(c) > Green(c) + 50 && Red(c) > Blue(c) + 40; }
  static bool Bluish(std::uint32_t c) { return Blue(c) > Red(c) + 40; }

  void add(ui::MenuWidget& w) { ASSERT_EQ(root_.addChild(&w), 0); }
  // Between attaching the plug-ins and opening the engine.
  virtual void beforeOpen() {}

  HWND window_ = nullptr;
  void* platform_[1] = {nullptr};
  int reached_ = 0;
  bool sdl_ = false;
  bool mounted_ = false;
  ViewCamera view_;
  WorldHandle court_;
  LightHandle ambient_, sun_;
  Camera* hud_ = nullptr;
  ui::MenuScene scene_;
  test_support::PackDataPath pack_;
  ui::TextTable table_;
  ui::BitmapFont regular_[4];
  ui::BitmapFont coded_[3];
  ui::TextRenderer renderer_;
  ui::MenuPanel root_;
  std::vector<std::uint32_t> pixels_;
};

// A display name as the match records hold it.
inline WideName Name(const char16_t* text) {
  WideName n;
  int count = 0;
  while (text[count] != 0) ++count;
  n.set(text, count);
  return n;
}

inline std::u16string Text(const ui::OwnedTextLabel& l) {
  return std::u16string(l.characters(), std::size_t(l.count()));
}

}  // namespace hudtest
