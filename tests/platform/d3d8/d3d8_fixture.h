// A hidden GL window, the Direct3D object and, on demand, a device on it; every
// object the test made must be gone when it ends.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8_testhooks.h"

// Gives each test SDL video, a hidden OpenGL window and the Direct3D object, then takes them down
// in reverse while checking reference counts. The window pointer doubles as the HWND, and the
// resolver set in SetUp turns it back. A device made through device() or createDevice() lands in
// device_, where TearDown releases it, so a test that releases it early must null the pointer.
class D3D8Test : public ::testing::Test {
 protected:
  static constexpr int kWindowWidth = 64;
  static constexpr int kWindowHeight = 48;

  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    d3d8test::ResetAll();
    window_ = SDL_CreateWindow("d3d8", 0, 0, kWindowWidth, kWindowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    d3d8test::SetWindowResolver([this](HWND h) { return h == hwnd() ? window_ : nullptr; });
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
  }

  void TearDown() override {
    // The device goes first because it holds a reference to d3d_, whose count could not reach zero
    // before.
    if (device_) {
      EXPECT_EQ(device_->Release(), 0u);
    }
    device_ = nullptr;
    if (d3d_) {
      EXPECT_EQ(d3d_->Release(), 0u);
    }
    d3d_ = nullptr;
    EXPECT_EQ(d3d8test::LiveObjectCount(), 0u);
    d3d8test::ResetAll();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  HWND hwnd() const { return reinterpret_cast<HWND>(window_); }

  D3DPRESENT_PARAMETERS windowedParams(UINT width = 0, UINT height = 0) const {
    D3DPRESENT_PARAMETERS p{};
    // A zero size makes device creation take the window's, 64x48.
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = hwnd();
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    return p;
  }

  HRESULT createDevice(D3DPRESENT_PARAMETERS& p, DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING) {
    return d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd(), flags, &p, &device_);
  }

  IDirect3DDevice8* device(UINT width = 0, UINT height = 0) {
    // Only the call that makes the device uses the size; later calls return the existing one.
    if (!device_) {
      D3DPRESENT_PARAMETERS p = windowedParams(width, height);
      EXPECT_EQ(createDevice(p), D3D_OK);
    }
    return device_;
  }

  std::vector<std::uint32_t> backBuffer(UINT* width = nullptr, UINT* height = nullptr) {
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(device_, pixels, w, h));
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
  }

  SDL_Window* window_ = nullptr;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
};
