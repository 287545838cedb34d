// The engine's Direct3D 8 device layer: one Direct3D object and one device per
// process, kept in the module record below, reached by the engine core
// through the device record, its system requests and the standard functions.
#pragma once

#include <cstdint>

#include "engine/core/kernel/device.h"
#include "engine/d3d8/d3d8_api.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/windows.h"

// One entry of the video-mode list. Flags bit 0: full screen; the windowed
// entry (the desktop mode) has 0.
struct D3D8VideoMode {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t refreshRate;
  D3DFORMAT format;
  std::uint32_t flags;
};

struct D3D8DeviceState {
  IDirect3D8* d3d;
  IDirect3DDevice8* device;
  HWND window;
  UINT adapter;
  UINT adapterModeCount;
  D3DDISPLAYMODE adapterMode;  // the adapter's current display mode
  std::int32_t currentModeIndex;
  D3D8VideoMode currentMode;
  std::int32_t currentModeDepth;
  D3D8VideoMode* modes;  // from the engine's memory functions
  std::int32_t modeCount;
  bool started;
  D3DPRESENT_PARAMETERS present;
  std::int32_t depthStencilBits;  // 16 or 32
  bool depthStencilHasStencil;
  D3DCAPS8 caps;
  // Kept without a reference: the device owns them.
  IDirect3DSurface8* defaultRenderTarget;
  IDirect3DSurface8* defaultDepthStencil;
  // The camera between its begin and end update, else null.
  struct Camera* currentCamera;
  bool sse;
  bool mmx;
  // Set once the finishing step changed the FPU and SSE modes, so that stop
  // restores only what was changed.
  bool fpuModeSaved;
  char name[16];
};

// The layer's module record; all zero while nothing is open.
D3D8DeviceState& D3D8();

DeviceRecord* GetD3D8DeviceRecord();
std::int32_t HandleD3D8SystemRequest(std::int32_t request, void* first, void* second, std::int32_t third);
// Fills slots 0..count-1 (SysGetStandardFunctions).
bool GetD3D8StandardFunctions(StandardFunction* slots, std::int32_t count);

// The system requests' Direct3D 8 halves.
bool OpenD3D8Device(HWND* window);
bool CloseD3D8Device();
bool StartD3D8Device();
bool FinishD3D8Start();
bool StopD3D8Device();
bool BuildVideoModeList();
// Capabilities, mode count and desktop mode of the selected adapter; the
// desktop mode becomes the current (windowed) mode 0.
void TakeAdapterDisplayMode();
void FreeVideoModeList();
std::int32_t GetFormatBitDepth(D3DFORMAT format);

// The depth-stencil format chosen for a depth in bits (16 or 32), as start
// and the z-buffer rasters choose it.
D3DFORMAT ChooseDepthStencilFormat(std::int32_t bits);
