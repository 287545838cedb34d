/*
 * Brings the engine up in fixed stages (init, open, start) with the game's virtual steps between
 * them, and takes it down in the reverse order. Each failure in startGraphics undoes just the
 * stages already reached, and started_ is set only once all have passed, so stopGraphics and the
 * destructor never meet a half-started engine.
 */
#include "app/framework/system_setup.h"

#include "engine/core/kernel/device.h"
#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_device.h"

namespace {
constexpr std::uint32_t kResourceArenaBytes = 8u << 20;
}

SystemSetup::~SystemSetup() {
  if (!started_) return;
  // closeGame is not called here: in a destructor the call would reach the base version, not the
  // game's override.
  StopEngine();
  CloseEngine();
  TermEngine();
  started_ = false;
}

int SystemSetup::startGraphics() {
  if (started_) return -1;
  SetEngineDeviceSource(GetD3D8DeviceRecord);
  if (!InitEngine(nullptr, 0, kResourceArenaBytes)) return -1;
  returnTrue();
  // The game's steps succeed with 1, so the base class's answer of 2 also counts as failure here.
  if (attachPlugins() != 1) {
    TermEngine();
    return -1;
  }
  platformRecord_[0] = window_;
  if (!OpenEngine(platformRecord_)) {
    TermEngine();
    return -1;
  }
  const int input = setupInput();
  if (input != 1) {
    CloseEngine();
    TermEngine();
    return input == 2 ? 1 : -1;
  }
  VideoModeInfo mode{};
  // Without mode information the size and the full-screen flag keep their former values.
  if (GetVideoModeInfo(&mode, GetCurrentVideoMode()) != nullptr) {
    if (mode.flags & kVideoModeFullScreen) {
      fullScreen_ = true;
      width_ = mode.width;
      height_ = mode.height;
    } else {
      fullScreen_ = false;
      RECT r{};
      if (window_ != nullptr && GetClientRect(window_, &r)) {
        width_ = r.right - r.left;
        height_ = r.bottom - r.top;
      } else {
        width_ = height_ = 0;
      }
    }
  }
  if (!StartEngine()) {
    CloseEngine();
    TermEngine();
    return -1;
  }
  if (registerImageFormats() != 1 || openGame() != 1) {
    StopEngine();
    CloseEngine();
    TermEngine();
    return -1;
  }
  started_ = true;
  return 0;
}

int SystemSetup::stopGraphics() {
  if (!started_) return -1;
  closeGame();
  StopEngine();
  CloseEngine();
  TermEngine();
  started_ = false;
  return 0;
}

int SystemSetup::setClientSize(int width, int height) {
  int oldW = width_, oldH = height_;
  width_ = width;
  height_ = height;
  // The new size is stored first so that the game's resize can read it through width() and
  // height().
  if (resize() != 1) {
    width_ = oldW;
    height_ = oldH;
    return -1;
  }
  return 0;
}
