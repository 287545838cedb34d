// An engine started on the real Direct3D 8 layer for as long as the object
// lives, on a hidden window under SDL's offscreen driver: the writers of
// native texture data need the device that holds the textures.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <functional>

#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_device.h"
#include "platform/win32/windows.h"

namespace makedata {

// What a session attaches before the engine opens, and its window's size.
struct D3D8SessionOptions {
  std::function<void()> attach;
  // Run once the engine has started.
  std::function<void()> started;
  int width = 160;
  int height = 120;
  std::uint32_t arenaSize = 0x100000;
};

class D3D8Session {
 public:
  explicit D3D8Session(const MemoryFunctions* memory = nullptr, std::uint32_t flags = 0)
      : D3D8Session(D3D8SessionOptions{}, memory, flags) {}
  explicit D3D8Session(const D3D8SessionOptions& options, const MemoryFunctions* memory = nullptr,
                       std::uint32_t flags = 0) {
    // Headless whatever the caller's environment says.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "cmsession";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "cmsession", "session", WS_POPUP, 0, 0, options.width, options.height, nullptr,
                              nullptr, nullptr, nullptr);
    if (window_ == nullptr) return;
    platform_[0] = window_;
    SetEngineDeviceSource(GetD3D8DeviceRecord);
    if (!InitEngine(memory, flags, options.arenaSize)) return;
    reached_ = 1;
    if (options.attach) options.attach();
    if (!OpenEngine(platform_)) return;
    reached_ = 2;
    if (!StartEngine()) return;
    reached_ = 3;
    if (options.started) options.started();
  }
  ~D3D8Session() {
    if (reached_ >= 3) StopEngine();
    if (reached_ >= 2) CloseEngine();
    if (reached_ >= 1) TermEngine();
    SetEngineDeviceSource(nullptr);
    if (window_ != nullptr) DestroyWindow(window_);
    UnregisterClassA("cmsession", nullptr);
    SDL_Quit();
  }
  D3D8Session(const D3D8Session&) = delete;
  D3D8Session& operator=(const D3D8Session&) = delete;

  bool ok() const { return reached_ == 3; }
  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
  void* platform_[1] = {nullptr};
  int reached_ = 0;
};

}  // namespace makedata
