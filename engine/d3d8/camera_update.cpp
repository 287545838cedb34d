// The per-frame operations: clearing a camera, beginning and ending its
// update, presenting, and following the window's size in windowed mode.
#include <algorithm>
#include <memory>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/maths/matrix.h"
#include "engine/d3d8/d3d8_camera.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_raster_internal.h"
#include "engine/d3d8/d3d8_reset.h"
#include "engine/d3d8/d3d8_state.h"

namespace {

// Set at begin update when a camera texture could not be the render target.
bool s_copyBack = false;
std::unique_ptr<CameraTextureTarget> s_updateTarget;
// The camera texture the update renders into, while it is the render target.
const Raster* s_updateRaster = nullptr;

D3D8DeviceState& S() { return D3D8(); }

D3DVIEWPORT8 RasterViewport(const Raster* raster) {
  return {DWORD(std::max<int>(raster->xOffset, 0)),
          DWORD(std::max<int>(raster->yOffset, 0)),
          DWORD(std::max(raster->width, 1)),
          DWORD(std::max(raster->height, 1)),
          0.0f,
          1.0f};
}

// Gives the window back its old client size after a reset to the new one failed.
void RestoreWindowSize(HWND window, std::uint32_t width, std::uint32_t height) {
  LONG style = GetWindowLongA(window, GWL_STYLE);
  if (style & WS_MAXIMIZE) {
    style &= ~LONG(WS_MAXIMIZE);
    SetWindowLongA(window, GWL_STYLE, style);
  }
  RECT outer{};
  GetWindowRect(window, &outer);
  RECT r{outer.left, outer.top, outer.left + LONG(width), outer.top + LONG(height)};
  AdjustWindowRectEx(&r, DWORD(style), GetMenu(window) != nullptr, DWORD(GetWindowLongA(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
}

bool RestoreOrRelease() {
  if (RestoreDefaultPoolResources()) return true;
  ReleaseDefaultPoolResources();
  return false;
}

}  // namespace

bool CheckD3D8Window() {
  D3D8DeviceState& s = S();
  if (s.device == nullptr) return false;
  RECT client{};
  if (s.window == nullptr || !GetClientRect(s.window, &client)) return true;
  const LONG width = client.right - client.left, height = client.bottom - client.top;
  if (width <= 0 || height <= 0 || IsIconic(s.window)) return false;
  // A lost device is recovered first; while it cannot be, nothing is drawn
  // and the window is left alone (the check runs again next frame).
  if (FAILED(MakeD3D8DeviceReady())) return false;
  if (std::uint32_t(width) == s.currentMode.width && std::uint32_t(height) == s.currentMode.height) return true;

  // reset to the new size
  ReleaseDefaultPoolResources();
  if (s.present.Windowed) {
    s.present.BackBufferWidth = UINT(width);
    s.present.BackBufferHeight = UINT(height);
  }
  if (SUCCEEDED(s.device->Reset(&s.present)) && RestoreOrRelease()) {
    s.currentMode.width = std::uint32_t(width);
    s.currentMode.height = std::uint32_t(height);
    return true;
  }
  if (!s.present.Windowed) return false;

  // back to the old size, window included
  s.present.BackBufferWidth = s.currentMode.width;
  s.present.BackBufferHeight = s.currentMode.height;
  if (FAILED(s.device->Reset(&s.present))) return false;
  RestoreWindowSize(s.window, s.currentMode.width, s.currentMode.height);
  // Drawing needs the buffers: without them the frame is skipped.
  return RestoreOrRelease();
}

std::int32_t ClearD3D8Camera(void* cameraObject, void* colourObject, std::int32_t flags) {
  auto* camera = static_cast<Camera*>(cameraObject);
  const auto* colour = static_cast<const RGBA*>(colourObject);
  D3D8DeviceState& s = S();
  if (camera == nullptr || camera->frameBuffer == nullptr || s.device == nullptr) return false;
  D3DCOLOR argb = 0;
  if ((flags & 1) && colour != nullptr) {
    argb = D3DCOLOR(colour->alpha) << 24 | D3DCOLOR(colour->red) << 16 | D3DCOLOR(colour->green) << 8 | colour->blue;
  }
  if (!CheckD3D8Window()) return false;
  Raster* raster = camera->frameBuffer;
  const D3DVIEWPORT8 viewport = RasterViewport(raster);
  DWORD d3dFlags = DWORD(flags) & 7;
  if (GetRasterType(raster) == kRasterTypeCameraTexture) {
    if (camera->zBuffer == nullptr) d3dFlags &= ~DWORD(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    // Inside the camera's own update its texture is the target already: no
    // switch away and back for the clear.
    if (s.currentCamera == camera && s_updateRaster != nullptr && s_updateRaster == raster) {
      s.device->SetViewport(&viewport);
      s.device->Clear(0, nullptr, d3dFlags, argb, 1.0f, 0);
      return true;
    }
    CameraTextureTarget target(raster, camera->zBuffer);
    s.device->SetViewport(&viewport);
    s.device->Clear(0, nullptr, d3dFlags, argb, 1.0f, 0);
    target.finish(RasterRectInTop(raster));
    return true;
  }
  d3dFlags = (flags & 1 ? D3DCLEAR_TARGET : 0);
  if (flags & 2) d3dFlags |= D3DCLEAR_ZBUFFER | (s.depthStencilHasStencil ? D3DCLEAR_STENCIL : 0);
  s.device->SetViewport(&viewport);
  s.device->Clear(0, nullptr, d3dFlags, argb, 1.0f, 0);
  return true;
}

std::int32_t BeginD3D8CameraUpdate(void*, void* cameraObject, std::int32_t) {
  auto* camera = static_cast<Camera*>(cameraObject);
  D3D8DeviceState& s = S();
  if (camera == nullptr || camera->frameBuffer == nullptr || s.device == nullptr) return false;
  Frame* frame = GetCameraFrame(camera);
  if (frame == nullptr) return false;
  ReapplyFpuSinglePrecision();
  s.currentCamera = camera;

  // view: the inverse of the camera's world matrix, x mirrored for Direct3D's left-handed view
  Matrix inverse{};
  if (InvertMatrix(&inverse, GetFrameWorldMatrix(frame)) == nullptr) {
    s.currentCamera = nullptr;
    return false;
  }
  const D3DMATRIX view = {
      {{-inverse.right.x, inverse.right.y, inverse.right.z, 0, -inverse.up.x, inverse.up.y, inverse.up.z, 0,
        -inverse.at.x, inverse.at.y, inverse.at.z, 0, -inverse.pos.x, inverse.pos.y, inverse.pos.z, 1}}};
  SetDeviceTransform(D3DTS_VIEW, &view);

  // projection
  const float rx = camera->recipViewWindow.x, ry = camera->recipViewWindow.y;
  const float ox = camera->viewOffset.x, oy = camera->viewOffset.y;
  const float n = camera->nearPlane, f = camera->farPlane;
  const bool parallel = camera->projection == kCameraParallel;
  const float a = parallel ? 1.0f / (f - n) : f / (f - n);
  const float b = parallel ? 0.0f : 1.0f;
  const float c = parallel ? 1.0f : 0.0f;
  const D3DMATRIX projection = {{{rx, 0, 0, 0, 0, ry, 0, 0, ox * rx, oy * ry, a, b, -rx * ox, -ry * oy, -a * n, c}}};
  SetDeviceTransform(D3DTS_PROJECTION, &projection);

  if (!CheckD3D8Window()) {
    s.currentCamera = nullptr;
    return false;
  }
  Raster* raster = camera->frameBuffer;
  s_copyBack = false;
  s_updateTarget.reset();
  s_updateRaster = nullptr;
  if (GetRasterType(raster) == kRasterTypeCameraTexture) {
    s_updateTarget = std::make_unique<CameraTextureTarget>(raster, camera->zBuffer);
    s_copyBack = s_updateTarget->copyBack();
    if (!s_copyBack) s_updateRaster = raster;
  }
  const D3DVIEWPORT8 viewport = RasterViewport(raster);
  s.device->SetViewport(&viewport);
  if (!BeginD3D8Scene()) {
    s_updateTarget.reset();
    s_updateRaster = nullptr;
    s.currentCamera = nullptr;
    return false;
  }
  return true;
}

std::int32_t EndD3D8CameraUpdate(void*, void* cameraObject, std::int32_t) {
  auto* camera = static_cast<Camera*>(cameraObject);
  EndD3D8Scene();
  if (s_updateTarget) {
    Raster* raster = camera != nullptr ? camera->frameBuffer : nullptr;
    if (raster != nullptr) s_updateTarget->finish(RasterRectInTop(raster));
    s_updateTarget.reset();
  }
  s_updateRaster = nullptr;
  s_copyBack = false;
  S().currentCamera = nullptr;
  return true;
}

std::int32_t ShowD3D8Raster(void*, void*, std::int32_t flags) {
  D3D8DeviceState& s = S();
  if (s.device == nullptr) return false;
  HRESULT result = s.device->Present(nullptr, nullptr, nullptr, nullptr);
  if (result == D3DERR_DEVICELOST) {
    if (s.device->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) result = ResetD3D8Device();
    if (SUCCEEDED(result)) result = D3DERR_DEVICELOST;  // this frame was not shown
  }
  // A new wish for the swap interval holds from the next show on: the reset
  // it needs discards the back buffer, and a frame drawn once and held (a
  // boot picture) would be lost if it came before this one is shown.
  const bool vsync = (flags & 1) != 0;
  D3DPRESENT_PARAMETERS& p = s.present;
  const bool windowedChange = p.Windowed && ((p.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC) != vsync);
  const bool fullChange = !p.Windowed && ((p.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_ONE) != vsync);
  if (SUCCEEDED(result) && (windowedChange || fullChange)) {
    const D3DPRESENT_PARAMETERS granted = p;
    if (p.Windowed)
      p.SwapEffect = vsync ? D3DSWAPEFFECT_COPY_VSYNC : D3DSWAPEFFECT_COPY;
    else
      p.FullScreen_PresentationInterval = vsync ? D3DPRESENT_INTERVAL_ONE : DWORD(D3DPRESENT_INTERVAL_IMMEDIATE);
    // A refused reset keeps what the device has, so the next show asks again.
    const HRESULT reset = ResetD3D8Device();
    if (FAILED(reset) && reset != D3DERR_DEVICENOTRESET) p = granted;
  }
  return SUCCEEDED(result);
}

bool IsD3D8CopyBackPending() { return s_copyBack; }

void ForgetD3D8CameraUpdate() {
  s_updateTarget.reset();
  s_updateRaster = nullptr;
  s_copyBack = false;
}
