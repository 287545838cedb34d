// Input on the real window layer, headless: a game window and a second one
// that can take the focus away, SDL virtual joysticks and pushed key events.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/sdl_bridge.h"
#include "platform/win32/windows.h"

namespace test_support {

class InputWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL and its GL library stay loaded for the whole program: unloading
    // them with the last window of a test would hide the memory they hold
    // from the leak checker, which then reports it as lost.
    static const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    ASSERT_TRUE(started) << SDL_GetError();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Test.Input";
    RegisterClassA(&wc);  // once per process; later calls find it registered
    for (HWND* h : {&gameHwnd_, &otherHwnd_}) {
      *h = CreateWindowExA(0, "Test.Input", "input", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(*h, nullptr);
    }
    game_ = PlatformSdlWindow(gameHwnd_);
    other_ = PlatformSdlWindow(otherHwnd_);
    ASSERT_TRUE(game_ && other_);
  }

  void TearDown() override {
    DestroyWindow(gameHwnd_);
    DestroyWindow(otherHwnd_);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    DetachSticks();
  }

  HWND hwnd(SDL_Window* w) const { return w == game_ ? gameHwnd_ : otherHwnd_; }

  // Reads the waiting events into messages and dispatches them.
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }

  static void Key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
  }

  static int AttachStick(const char* name, int axes = 2, int buttons = 8, int hats = 1) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
  }

  // An SDL handle of a stick, closed again when the test ends.
  static SDL_Joystick* OpenStick(int index) {
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (j) opened_.push_back(j);
    return j;
  }

  // Every test starts without joysticks.
  static void DetachSticks() {
    for (SDL_Joystick* j : opened_) SDL_JoystickClose(j);
    opened_.clear();
    while (SDL_NumJoysticks() > 0 && SDL_JoystickDetachVirtual(0) == 0) {
    }
    SDL_JoystickUpdate();
  }

  HWND gameHwnd_ = nullptr;
  HWND otherHwnd_ = nullptr;
  SDL_Window* game_ = nullptr;
  SDL_Window* other_ = nullptr;
  static inline std::vector<SDL_Joystick*> opened_;  // by OpenStick
};

}  // namespace test_support
