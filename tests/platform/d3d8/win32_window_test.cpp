// A device on a window of the Win32 layer, as the engine creates it.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/windows.h"

// The window must exist before CreateDevice, which takes its handle and derives the back buffer
// size from it. The objects go in reverse order at the end: device, d3d, window, window class,
// SDL.
TEST(D3D8OnWin32Window, DeviceFollowsTheClientAreaAndPresents) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  d3d8test::ResetAll();
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "d3d8test";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND hwnd = CreateWindowExA(0, "d3d8test", "Direct3D", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);
  RECT client{};
  ASSERT_TRUE(GetClientRect(hwnd, &client));

  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.Windowed = TRUE;
  // Without a depth buffer the Clear below, which asks for D3DCLEAR_ZBUFFER too, would be refused.
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D16;
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
  // BackBufferWidth and BackBufferHeight went in as zero, so CreateDevice must have written them
  // back into p. They are compared with the client area, not with the 200 x 150 asked for the
  // whole window.
  EXPECT_EQ(LONG(p.BackBufferWidth), client.right - client.left);
  EXPECT_EQ(LONG(p.BackBufferHeight), client.bottom - client.top);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<std::uint32_t> pixels;
  UINT w = 0, h = 0;
  ASSERT_TRUE(d3d8test::ReadBackBuffer(device, pixels, w, h));
  EXPECT_EQ(pixels.front(), 0xFF336699u);
  // First and last pixel are opposite corners, so a clear of just part of the buffer shows.
  EXPECT_EQ(pixels.back(), 0xFF336699u);
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(d3d->Release(), 0u);
  EXPECT_EQ(d3d8test::LiveObjectCount(), 0u);
  EXPECT_TRUE(DestroyWindow(hwnd));
  UnregisterClassA("d3d8test", nullptr);
  SDL_Quit();
}
