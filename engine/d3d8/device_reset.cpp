// Releasing and re-creating every default-pool resource around a device
// reset, and the scene bracket that recovers a lost device.
#include "engine/core/kernel/freelist.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_reset.h"
#include "engine/d3d8/d3d8_state.h"

namespace {

bool s_inScene = false;
// The default-pool resources were released and not yet all made again
// (a failed reset or a failed restore): the next scene restores them first.
bool s_restorePending = false;

// Restores after a successful reset; on failure everything is released
// again and the restore waits for the next scene.
bool RestoreOrDefer() {
  if (RestoreDefaultPoolResources()) return true;
  ReleaseDefaultPoolResources();
  return false;
}

void RecordDeviceSurfaces() {
  D3D8DeviceState& s = D3D8();
  IDirect3DSurface8* surface = nullptr;
  s.defaultRenderTarget = nullptr;
  s.defaultDepthStencil = nullptr;
  if (SUCCEEDED(s.device->GetRenderTarget(&surface))) {
    s.defaultRenderTarget = surface;
    surface->Release();
  }
  surface = nullptr;
  if (SUCCEEDED(s.device->GetDepthStencilSurface(&surface))) {
    s.defaultDepthStencil = surface;
    surface->Release();
  }
}

}  // namespace

bool ReleaseDefaultPoolResources() {
  IDirect3DDevice8* device = D3D8().device;
  ResetDeviceStateCache(true);
  if (device != nullptr) {
    for (DWORD stage = 0; stage < kTextureStageCount; ++stage) device->SetTexture(stage, nullptr);
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
  }
  ReleaseImmIndexBuffersForReset();
  ReturnDynamicVertexBuffers();
  ReleasePoolBuffers();
  ReleaseVideoRasters();
  PurgeAllFreeLists();
  s_restorePending = true;
  return true;
}

bool RestoreDefaultPoolResources() {
  D3D8DeviceState& s = D3D8();
  if (s.device == nullptr) return false;
  RecordDeviceSurfaces();
  if (!RestoreVideoRasters()) return false;
  if (!RestorePoolBuffers()) return false;
  RestoreDeviceRenderStates();
  D3D8StateCache& cache = D3D8Cache();
  for (std::uint32_t i = 0; i < cache.lightCount; ++i) {
    D3D8CachedLight& light = cache.lights[i];
    if (light.light.Type != 0) s.device->SetLight(i, &light.light);
    s.device->LightEnable(i, light.enabled ? TRUE : FALSE);
  }
  if (!RestoreImmIndexBuffers() || !CreateDynamicVertexBuffers()) return false;
  s_restorePending = false;
  return true;
}

HRESULT ResetD3D8Device() {
  D3D8DeviceState& s = D3D8();
  ReleaseDefaultPoolResources();
  const HRESULT result = s.device->Reset(&s.present);
  if (FAILED(result)) return result;
  return RestoreOrDefer() ? D3D_OK : D3DERR_DEVICENOTRESET;
}

HRESULT MakeD3D8DeviceReady() {
  D3D8DeviceState& s = D3D8();
  if (s.device == nullptr) return D3DERR_INVALIDCALL;
  HRESULT result = s.device->TestCooperativeLevel();
  if (SUCCEEDED(result) && s_restorePending) {
    ReleaseDefaultPoolResources();
    if (!RestoreOrDefer()) result = D3DERR_DEVICENOTRESET;
  } else if (result == D3DERR_DEVICENOTRESET) {
    ReleaseDefaultPoolResources();
    result = s.device->Reset(&s.present);
    if (result == D3DERR_INVALIDCALL && s.present.Windowed) {
      // The desktop may have changed format while the device was lost.
      D3DDISPLAYMODE desktop{};
      s.d3d->GetAdapterDisplayMode(s.adapter, &desktop);
      s.currentMode.format = desktop.Format;
      s.currentModeDepth = GetFormatBitDepth(desktop.Format);
      s.present.BackBufferFormat = desktop.Format;
      result = s.device->Reset(&s.present);
    }
    // Drawing must never begin on released buffers: a failed restore counts
    // as a failed reset, and the next frame tries again.
    if (SUCCEEDED(result) && !RestoreOrDefer()) result = D3DERR_DEVICENOTRESET;
  }
  return result;
}

bool BeginD3D8Scene() {
  D3D8DeviceState& s = D3D8();
  HRESULT result = MakeD3D8DeviceReady();
  if (SUCCEEDED(result)) result = s.device->BeginScene();
  s_inScene = SUCCEEDED(result);
  return s_inScene;
}

bool EndD3D8Scene() {
  D3D8DeviceState& s = D3D8();
  if (s.device == nullptr || !s_inScene) return false;
  s_inScene = false;
  return SUCCEEDED(s.device->EndScene());
}

bool IsD3D8InScene() { return s_inScene; }

bool IsD3D8RestorePending() { return s_restorePending; }

void ForgetD3D8Scene() {
  s_inScene = false;
  s_restorePending = false;
}
