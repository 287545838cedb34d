// An engine started once on the real Direct3D 8 layer, on a hidden window
// under SDL's offscreen driver, for the targets and seed writers whose
// readers need the device (native textures, DDS files). It counts the
// engine's blocks so that a target can check that an input left nothing.
#pragma once

#include <SDL.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/d3d8/d3d8_device.h"
#include "platform/win32/windows.h"
#include "tests/support/test_memory.h"

namespace fuzz {

class D3D8Engine {
 public:
  D3D8Engine() {
    // Headless whatever the caller's environment says.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "fuzzengine";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "fuzzengine", "fuzz", WS_POPUP, 0, 0, 160, 120, nullptr, nullptr, nullptr, nullptr);
    if (window_ == nullptr) return;
    platform_[0] = window_;
    SetEngineDeviceSource(GetD3D8DeviceRecord);
    ok_ = InitEngine(test_support::TestMemory::table(), kEngineDirectAllocation, 0x100000) && OpenEngine(platform_) &&
          StartEngine();
  }
  ~D3D8Engine() {
    if (ok_) {
      StopEngine();
      CloseEngine();
      TermEngine();
    }
    if (window_ != nullptr) DestroyWindow(window_);
    SDL_Quit();
  }
  D3D8Engine(const D3D8Engine&) = delete;
  D3D8Engine& operator=(const D3D8Engine&) = delete;

  bool ok() const { return ok_; }
  test_support::TestMemory& memory() { return memory_; }

 private:
  test_support::TestMemory memory_;
  HWND window_ = nullptr;
  void* platform_[1] = {nullptr};
  bool ok_ = false;
};

}  // namespace fuzz
