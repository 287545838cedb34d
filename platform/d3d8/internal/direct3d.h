// The Direct3D object: adapters (one per SDL display), their modes and caps,
// format answers, and device creation.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/internal/objects.h"

namespace d3d8 {

// Answers what the display adapters can do and creates the device. Each Adapter keeps its
// display's modes, and the public queries share the helper methods that apply the test hooks, so a
// forced limit shows up in the same way wherever it is asked for.
class Device;

struct Adapter {
  int display = 0;
  std::vector<D3DDISPLAYMODE> modes;
  D3DDISPLAYMODE desktop{};
};

class Direct3D final : public ComObject<IDirect3D8> {
 public:
  Direct3D();
  ~Direct3D() override;

  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                 D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

  // With the test hooks applied.
  std::vector<D3DDISPLAYMODE> modes(UINT adapter) const;
  // Returned by value, so an overridden mode can be answered without changing the stored Adapter.
  D3DDISPLAYMODE desktopMode(UINT adapter) const;
  D3DCAPS8 caps(UINT adapter) const;
  bool formatSupported(D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type) const;
  // Lets a device report its end, so that device_ does not go on pointing at a destroyed object.
  void deviceDestroyed(Device* device);

 private:
  std::vector<Adapter> adapters_;
  // A single pointer, so one device at a time is remembered; null means there is none.
  Device* device_ = nullptr;
};

}  // namespace d3d8
