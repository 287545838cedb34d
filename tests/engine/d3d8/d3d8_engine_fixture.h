// An engine on the real Direct3D 8 device layer, on a hidden window of the
// Win32 layer under SDL's offscreen driver. Every Direct3D object must be gone
// when the test ends.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/d3d8/d3d8_device.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/windows.h"

class D3D8EngineTest : public ::testing::Test {
 protected:
  static constexpr int kWindowWidth = 160;
  static constexpr int kWindowHeight = 120;

  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    d3d8test::ResetAll();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "d3d8engine";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "d3d8engine", "engine", WS_POPUP, 0, 0, kWindowWidth, kWindowHeight, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    platform_[0] = window_;
    SetEngineDeviceSource(GetD3D8DeviceRecord);
  }

  void TearDown() override {
    shutDown();
    EXPECT_EQ(d3d8test::LiveObjectCount(), 0u) << "Direct3D objects left alive";
    SetEngineDeviceSource(nullptr);
    d3d8test::ResetAll();
    if (window_ != nullptr) DestroyWindow(window_);
    UnregisterClassA("d3d8engine", nullptr);
    SDL_Quit();
  }

  // InitEngine and OpenEngine on the window.
  bool openEngine() {
    if (!InitEngine(memoryFunctions(), 0, arenaSize())) return false;
    reached_ = 1;
    attachPlugins();
    if (!OpenEngine(platform_)) return false;
    reached_ = 2;
    return true;
  }

  bool startEngine() {
    if (reached_ < 2 && !openEngine()) return false;
    if (!StartEngine()) return false;
    reached_ = 3;
    return true;
  }

  void stopEngine() {
    if (reached_ >= 3) {
      EXPECT_TRUE(StopEngine());
      reached_ = 2;
    }
  }

  void shutDown() {
    stopEngine();
    if (reached_ >= 2) {
      EXPECT_TRUE(CloseEngine());
    }
    if (reached_ >= 1) {
      EXPECT_TRUE(TermEngine());
    }
    reached_ = 0;
  }

  // Plug-ins attached between InitEngine and OpenEngine, and the arena size.
  virtual void attachPlugins() {}
  virtual std::uint32_t arenaSize() const { return 0x10000; }
  // The engine's memory functions; null for its own.
  virtual const MemoryFunctions* memoryFunctions() const { return nullptr; }

  static std::int32_t request(std::int32_t code, void* first = nullptr, void* second = nullptr,
                              std::int32_t third = 0) {
    return HandleD3D8SystemRequest(code, first, second, third);
  }

  HWND window_ = nullptr;
  void* platform_[1] = {nullptr};
  int reached_ = 0;
};
