// Opening Direct3D on the application's window, the video-mode list, starting
// the device in the chosen mode with a depth-stencil buffer, and stopping it.
#include <cstring>
#include <initializer_list>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define CM_HAVE_MXCSR 1
#endif

#include "engine/core/kernel/cpu.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"
#include "engine/d3d8/d3d8_camera.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_reset.h"
#include "engine/d3d8/d3d8_state.h"

namespace {

D3D8DeviceState s_state{};
#if CM_HAVE_MXCSR
unsigned int s_savedFlushToZero = 0;
#endif

struct DepthCandidate {
  D3DFORMAT format;
  std::int32_t bits;
  bool stencil;
};

constexpr DepthCandidate kDepthFormats[] = {
    {D3DFMT_D24S8, 32, true}, {D3DFMT_D24X4S4, 32, true}, {D3DFMT_D15S1, 16, true},
    {D3DFMT_D32, 32, false},  {D3DFMT_D24X8, 32, false},
};

bool DepthFormatFits(D3DFORMAT format, D3DFORMAT adapterFormat, D3DFORMAT renderTarget) {
  D3D8DeviceState& s = D3D8();
  return SUCCEEDED(s.d3d->CheckDeviceFormat(s.adapter, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                            D3DRTYPE_SURFACE, format)) &&
         SUCCEEDED(s.d3d->CheckDepthStencilMatch(s.adapter, D3DDEVTYPE_HAL, adapterFormat, renderTarget, format));
}

void TakeDepthFormat(D3DFORMAT format, std::int32_t bits, bool stencil) {
  D3D8DeviceState& s = D3D8();
  s.present.AutoDepthStencilFormat = format;
  s.depthStencilBits = bits;
  s.depthStencilHasStencil = stencil;
}

// The first format of the list that the adapter takes with the render
// target, D16 when none does.
void ChooseAnyDepthFormat(D3DFORMAT adapterFormat, D3DFORMAT renderTarget) {
  for (const DepthCandidate& c : kDepthFormats) {
    if (DepthFormatFits(c.format, adapterFormat, renderTarget)) return TakeDepthFormat(c.format, c.bits, c.stencil);
  }
  TakeDepthFormat(D3DFMT_D16, 16, false);
}

// Matching the back buffer's depth, for a second try at creating the device.
void ChooseDepthFormatByBits(std::int32_t bits, D3DFORMAT adapterFormat, D3DFORMAT renderTarget) {
  if (bits == 16) {
    if (DepthFormatFits(D3DFMT_D15S1, adapterFormat, renderTarget)) return TakeDepthFormat(D3DFMT_D15S1, 16, true);
    return TakeDepthFormat(D3DFMT_D16, 16, false);
  }
  for (const DepthCandidate& c : kDepthFormats) {
    if (c.bits != 32) continue;
    if (DepthFormatFits(c.format, adapterFormat, renderTarget)) return TakeDepthFormat(c.format, c.bits, c.stencil);
  }
  TakeDepthFormat(D3DFMT_D24X8, 32, false);
}

DWORD BehaviourFlags() {
  const DWORD devCaps = D3D8().caps.DevCaps;
  if ((devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0) return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  if (devCaps & D3DDEVCAPS_PUREDEVICE) return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
  return D3DCREATE_HARDWARE_VERTEXPROCESSING;
}

void ForgetDeviceSurfaces() {
  D3D8DeviceState& s = D3D8();
  s.defaultRenderTarget = nullptr;
  s.defaultDepthStencil = nullptr;
}

// What start made after the device exists, undone in reverse; also stop's
// teardown. Each step copes with having never run.
void TearDownDeviceResources() {
  ReturnDynamicVertexBuffers();
  ReleaseImm2DIndexBuffer();
  ReleaseImm3DIndexBuffer();
  DestroyVideoRasterList();
  DestroyVertexBufferPool();
  FreeDeviceStateCache();
}

}  // namespace

D3D8DeviceState& D3D8() { return s_state; }

const D3DCAPS8* GetDeviceCaps() { return &D3D8().caps; }
IDirect3DDevice8* GetD3D8Device() { return D3D8().device; }
bool IsSseAvailable() { return D3D8().sse; }

std::int32_t GetFormatBitDepth(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5: return 16;
    default: return 0;
  }
}

D3DFORMAT ChooseDepthStencilFormat(std::int32_t bits) {
  if (bits == 16) return CheckDepthStencilFormat(D3DFMT_D15S1) ? D3DFMT_D15S1 : D3DFMT_D16;
  for (D3DFORMAT f : {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}) {
    if (CheckDepthStencilFormat(f)) return f;
  }
  return D3DFMT_D24X8;
}

bool OpenD3D8Device(HWND* window) {
  D3D8DeviceState& s = D3D8();
  s.window = window != nullptr ? *window : nullptr;
  s.d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (s.d3d == nullptr) return false;
  std::strncpy(s.name, "d3d", sizeof s.name);
  TakeAdapterDisplayMode();
  return true;
}

void TakeAdapterDisplayMode() {
  D3D8DeviceState& s = D3D8();
  s.d3d->GetDeviceCaps(s.adapter, D3DDEVTYPE_HAL, &s.caps);
  s.adapterModeCount = s.d3d->GetAdapterModeCount(s.adapter);
  s.d3d->GetAdapterDisplayMode(s.adapter, &s.adapterMode);
  const D3DDISPLAYMODE& m = s.adapterMode;
  s.currentMode = {m.Width, m.Height, m.RefreshRate, m.Format, 0};
  s.currentModeDepth = GetFormatBitDepth(m.Format);
  s.currentModeIndex = 0;
}

bool CloseD3D8Device() {
  D3D8DeviceState& s = D3D8();
  // The list lives in the engine's memory, which does not outlive the close.
  FreeVideoModeList();
  if (s.d3d != nullptr) s.d3d->Release();
  s.d3d = nullptr;
  return true;
}

void FreeVideoModeList() {
  D3D8DeviceState& s = D3D8();
  EngineFree(s.modes);
  s.modes = nullptr;
  s.modeCount = 0;
}

bool BuildVideoModeList() {
  D3D8DeviceState& s = D3D8();
  if (s.d3d == nullptr) return false;
  const std::size_t capacity = std::size_t{s.adapterModeCount} + 1;
  auto* modes = static_cast<D3D8VideoMode*>(EngineRealloc(s.modes, capacity * sizeof(D3D8VideoMode)));
  if (modes == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  s.modes = modes;

  // entry 0: the desktop mode, kept as the windowed mode when the device can
  // render to a window
  D3DDISPLAYMODE desktop{};
  s.d3d->GetAdapterDisplayMode(s.adapter, &desktop);
  modes[0] = {desktop.Width, desktop.Height, desktop.RefreshRate, desktop.Format, 0};
  std::int32_t count = 0;
  if (GetFormatBitDepth(desktop.Format) != 0 && (s.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) count = 1;
  const std::int32_t firstFullScreen = count;

  // full-screen modes, one entry per size and format with the highest refresh
  // rate
  for (UINT i = 0; i < s.adapterModeCount; ++i) {
    D3DDISPLAYMODE mode{};
    if (FAILED(s.d3d->EnumAdapterModes(s.adapter, i, &mode))) continue;
    // The search starts at the first full-screen entry, so the desktop mode
    // is listed beside its windowed twin and no full-screen mode twice.
    bool merged = false;
    for (std::int32_t k = firstFullScreen; k < count; ++k) {
      D3D8VideoMode& e = modes[k];
      if (e.width == mode.Width && e.height == mode.Height && e.format == mode.Format) {
        if (mode.RefreshRate > e.refreshRate) e.refreshRate = mode.RefreshRate;
        merged = true;
        break;
      }
    }
    if (merged) continue;
    modes[count++] = {mode.Width, mode.Height, mode.RefreshRate, mode.Format, 1};
  }

  if (count > 0) {
    if (auto* shrunk = static_cast<D3D8VideoMode*>(EngineRealloc(modes, count * sizeof(D3D8VideoMode)))) {
      s.modes = shrunk;
    }
  }
  s.modeCount = count;
  return true;
}

bool StartD3D8Device() {
  D3D8DeviceState& s = D3D8();
  if (s.d3d == nullptr || s.device != nullptr) return false;

  // present parameters of the chosen mode
  D3DDISPLAYMODE desktop{};
  s.d3d->GetAdapterDisplayMode(s.adapter, &desktop);
  std::memset(&s.present, 0, sizeof s.present);
  D3DPRESENT_PARAMETERS& p = s.present;
  if (s.currentMode.flags & 1) {
    p.BackBufferFormat = s.currentMode.format;
    p.Windowed = FALSE;
    p.BackBufferCount = 1;
    p.BackBufferWidth = s.currentMode.width;
    p.BackBufferHeight = s.currentMode.height;
    p.FullScreen_RefreshRateInHz = s.currentMode.refreshRate;
    p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
  } else {
    p.BackBufferCount = 1;
    p.Windowed = TRUE;
    p.BackBufferFormat = desktop.Format;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    RECT outer{};
    if (s.window != nullptr && GetWindowRect(s.window, &outer)) {
      if (outer.right - outer.left == 0) p.BackBufferWidth = 1;
      if (outer.bottom - outer.top == 0) p.BackBufferHeight = 1;
    }
  }

  // depth-stencil buffer
  p.EnableAutoDepthStencil = TRUE;
  ChooseAnyDepthFormat(desktop.Format, p.BackBufferFormat);
  p.hDeviceWindow = s.window;
  p.MultiSampleType = D3DMULTISAMPLE_NONE;
  p.Flags = 0;
  s.d3d->GetDeviceCaps(s.adapter, D3DDEVTYPE_HAL, &s.caps);

  // the device, with a second depth format matching the back buffer's depth
  const DWORD behaviour = BehaviourFlags();
  IDirect3DDevice8* device = nullptr;
  if (FAILED(s.d3d->CreateDevice(s.adapter, D3DDEVTYPE_HAL, s.window, behaviour, &p, &device))) {
    const std::int32_t backBits = GetFormatBitDepth(p.BackBufferFormat);
    if (s.depthStencilBits == backBits) return false;
    ChooseDepthFormatByBits(backBits, desktop.Format, p.BackBufferFormat);
    device = nullptr;
    if (FAILED(s.d3d->CreateDevice(s.adapter, D3DDEVTYPE_HAL, s.window, behaviour, &p, &device))) return false;
  }
  s.device = device;

  // sizes, default surfaces, caches and buffers
  RECT client{};
  if (s.window != nullptr && GetClientRect(s.window, &client)) {
    s.currentMode.width = static_cast<std::uint32_t>(client.right);
    s.currentMode.height = static_cast<std::uint32_t>(client.bottom);
  }
  IDirect3DSurface8* surface = nullptr;
  if (SUCCEEDED(device->GetRenderTarget(&surface))) {
    s.defaultRenderTarget = surface;
    surface->Release();
  }
  surface = nullptr;
  if (SUCCEEDED(device->GetDepthStencilSurface(&surface))) {
    s.defaultDepthStencil = surface;
    surface->Release();
  }
  // A start that cannot make its buffers would only fail at every draw:
  // it fails here instead and undoes what it made.
  ResetDeviceStateCache();
  bool ok = CreateImm2DIndexBuffer();
  if (ok) InitDeviceRenderStates();
  ok = ok && CreateVertexBufferPool() && CreateDynamicVertexBuffers();
  if (!ok) {
    TearDownDeviceResources();
    device->Release();
    s.device = nullptr;
    ForgetDeviceSurfaces();
    return false;
  }
  return true;
}

bool FinishD3D8Start() {
  D3D8DeviceState& s = D3D8();
  s.sse = DetectSse();
  s.mmx = DetectMmx();
  SetFpuSinglePrecision();
#if CM_HAVE_MXCSR
  if (s.sse) {
    const unsigned int csr = _mm_getcsr();
    s_savedFlushToZero = csr & 0x8000u;
    _mm_setcsr(csr | 0x8000u);
  }
#endif
  s.fpuModeSaved = true;
  SetMatrixMultiplyFunction(MultiplyMatrixX87);
  SetTransformFunctions(TransformPointsX87, TransformVectorsX87);
  return true;
}

bool StopD3D8Device() {
  D3D8DeviceState& s = D3D8();
  // Only a finished start changed the FPU and SSE modes.
  if (s.fpuModeSaved) {
    RestoreFpuControlWord();
#if CM_HAVE_MXCSR
    if (s.sse) _mm_setcsr((_mm_getcsr() & ~0x8000u) | s_savedFlushToZero);
#endif
    s.fpuModeSaved = false;
  }
  ForgetD3D8CameraUpdate();
  TearDownDeviceResources();
  if (s.device != nullptr) s.device->Release();
  s.device = nullptr;
  ForgetDeviceSurfaces();
  ForgetD3D8Scene();
  s.currentCamera = nullptr;
  return true;
}
