/*
 * Answers what a Direct3D 8 program asks before it draws, namely which displays, modes,
 * capabilities and formats exist, and then creates the device. Direct3DCreate8 starts SDL video
 * and probes GL, and the constructor reads each display once into adapters_. Later queries combine
 * that list and the GL probe with the overrides in Hooks(), which are looked up on each call.
 * CreateDevice relies on the same capability answer that programs see. The device_ pointer
 * remembers the live device, so a second one is refused until deviceDestroyed clears it.
 */
#include "platform/d3d8/internal/direct3d.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/d3d8/gl/gl_backend.h"
#include "platform/d3d8/internal/device.h"
#include "platform/d3d8/internal/formats.h"
#include "platform/win32/sdl_bridge.h"

namespace d3d8 {
namespace {

constexpr UINT kStandardSizes[][2] = {{640, 480},  {800, 600},   {1024, 768}, {1152, 864}, {1280, 720},
                                      {1280, 960}, {1280, 1024}, {1600, 900}, {1920, 1080}};

// Folds SDL formats into the two display formats that IsDisplayFormat accepts. Four-byte formats
// count as X8R8G8B8 whatever their channel order; packed 24-bit and 15-bit ones give
// D3DFMT_UNKNOWN.
D3DFORMAT FromSdlFormat(Uint32 format) {
  if (format == SDL_PIXELFORMAT_RGB565) return D3DFMT_R5G6B5;
  if (format != SDL_PIXELFORMAT_UNKNOWN && SDL_BYTESPERPIXEL(format) == 4) return D3DFMT_X8R8G8B8;
  return D3DFMT_UNKNOWN;
}

Adapter ReadAdapter(int display) {
  Adapter a;
  a.display = display;
  SDL_DisplayMode desk{};
  // The desktop mode must always be usable, so an unknown format is reported as X8R8G8B8 here,
  // while the mode list below skips such entries. If SDL gives no answer, 1024x768 stands in.
  if (SDL_GetDesktopDisplayMode(display, &desk) == 0 && desk.w > 0 && desk.h > 0) {
    D3DFORMAT f = FromSdlFormat(desk.format);
    a.desktop = {UINT(desk.w), UINT(desk.h), UINT(desk.refresh_rate), f == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : f};
  } else {
    a.desktop = {1024, 768, 0, D3DFMT_X8R8G8B8};
  }
  // SDL returns a negative count on failure. The loop then does not run and the standard sizes
  // fill the list.
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
    const D3DFORMAT f = FromSdlFormat(m.format);
    if (f == D3DFMT_UNKNOWN) continue;
    const D3DDISPLAYMODE mode{UINT(m.w), UINT(m.h), UINT(m.refresh_rate), f};
    // Different SDL formats can fold into the same D3DFORMAT, so separate SDL modes may become
    // equal here. The refresh rate is compared too, which keeps 60 Hz and 75 Hz entries apart.
    const bool seen = std::any_of(a.modes.begin(), a.modes.end(), [&](const D3DDISPLAYMODE& o) {
      return o.Width == mode.Width && o.Height == mode.Height && o.Format == mode.Format &&
             o.RefreshRate == mode.RefreshRate;
    });
    if (!seen) a.modes.push_back(mode);
  }
  // Headless drivers offer one mode or none: give the engine the usual choice.
  if (a.modes.size() < 2) {
    // A single real mode is dropped as well. The result is nine sizes in two formats, 18 modes at
    // 60 Hz, with all X8R8G8B8 entries first.
    a.modes.clear();
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
      for (const auto& s : kStandardSizes) a.modes.push_back({s[0], s[1], 60, f});
  }
  return a;
}

// Starts from a zeroed structure, so a capability not set here reads as unsupported. Anisotropy
// and texture size follow the GL probe, and caps applies the hooks afterwards.
D3DCAPS8 BuildCaps(UINT adapter) {
  const gl::Probe& probe = gl::ProbeGl();
  D3DCAPS8 c{};
  c.DeviceType = D3DDEVTYPE_HAL;
  c.AdapterOrdinal = adapter;
  c.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
              D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
              D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
              D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                        D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_BLENDOP;
  c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                 D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG |
                 D3DPRASTERCAPS_COLORPERSPECTIVE | D3DPRASTERCAPS_FOGRANGE;
  // The filter caps below use the same test. Both must agree, or a program would see anisotropy in
  // one field and not in the other.
  if (probe.maxAnisotropy > 1.0f) c.RasterCaps |= D3DPRASTERCAPS_ANISOTROPY;
  // Each of the eight comparison functions has one bit, so 0xFF offers all of them.
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
  c.SrcBlendCaps = c.DestBlendCaps = 0x1FFF;
  c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                D3DPSHADECAPS_FOGGOURAUD;
  c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                  D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
  c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                        D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  if (probe.maxAnisotropy > 1.0f)
    c.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
  c.CubeTextureFilterCaps = c.TextureFilterCaps;
  c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                         D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
  c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
  // The probed size is held between 1 and 4096: a driver that reports 16384 is shown as 4096.
  const DWORD maxSize = DWORD(std::clamp(probe.maxTextureSize, 1, 4096));
  c.MaxTextureWidth = c.MaxTextureHeight = maxSize;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = maxSize;
  // Held between 1 and 16, so a probe value below 1 still gives the valid minimum of 1.
  c.MaxAnisotropy = DWORD(std::max(1.0f, std::min(probe.maxAnisotropy, 16.0f)));
  c.MaxVertexW = 1e10f;
  c.GuardBandLeft = c.GuardBandTop = -32768.0f;
  c.GuardBandRight = c.GuardBandBottom = 32767.0f;
  c.StencilCaps = 0xFF;
  // The low bits of FVFCaps hold the number of texture coordinate sets, here 8.
  c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
  c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
                    D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
                    D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                    D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_DOTPRODUCT3 |
                    D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_ADDSMOOTH |
                    D3DTEXOPCAPS_BLENDTEXTUREALPHAPM | D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR |
                    D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA | D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR |
                    D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA | D3DTEXOPCAPS_LERP;
  c.MaxTextureBlendStages = 4;
  c.MaxSimultaneousTextures = 4;
  c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                           D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  c.MaxActiveLights = 8;
  c.MaxPointSize = 64.0f;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFFF;
  c.MaxStreams = 1;
  c.MaxStreamStride = 255;
  c.PixelShaderVersion = 0xFFFF0101;  // ps.1.1
  c.MaxPixelShaderValue = 1.0f;
  // Version 0 tells the program that no vertex shader support is offered.
  c.VertexShaderVersion = 0;
  return c;
}

SDL_Window* ResolveWindow(HWND hwnd) {
  HookState& h = Hooks();
  // A resolver in the hooks has the final say: if it returns null, PlatformSdlWindow is not tried.
  if (h.resolver) return h.resolver(hwnd);
  return PlatformSdlWindow(hwnd);
}

}  // namespace

Direct3D::Direct3D() {
  // SDL reports failure as a negative number. At least one adapter is still listed, and
  // ReadAdapter fills it with its fallback values.
  const int displays = std::max(1, SDL_GetNumVideoDisplays());
  for (int i = 0; i < displays; ++i) adapters_.push_back(ReadAdapter(i));
}

// Balances the SDL_InitSubSystem call in Direct3DCreate8. SDL counts these calls, so video stays
// up while another user holds it.
Direct3D::~Direct3D() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

UINT Direct3D::GetAdapterCount() {
  Enter("GetAdapterCount");
  return UINT(adapters_.size());
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) {
  D3D8_ENTER("GetAdapterIdentifier", adapter, flags);
  if (adapter >= adapters_.size() || !id) return D3DERR_INVALIDCALL;
  std::memset(id, 0, sizeof *id);
  const auto& over = Hooks().adapter;
  const std::string description = over && over->description ? *over->description : gl::ProbeGl().renderer;
  // snprintf cuts a long text to the field size and still ends it with a zero.
  std::snprintf(id->Driver, sizeof id->Driver, "%s", "opengl");
  std::snprintf(id->Description, sizeof id->Description, "%s", description.c_str());
  // Gives each adapter its own identifier; the plus one keeps adapter 0 from having an all-zero
  // one.
  id->DeviceIdentifier.Data1 = adapter + 1;
  id->WHQLLevel = 0;
  return D3D_OK;
}

// An override list replaces the modes of whatever adapter is asked for, even one out of range, so
// the public methods check the index first. The list is returned by value.
std::vector<D3DDISPLAYMODE> Direct3D::modes(UINT adapter) const {
  const auto& over = Hooks().adapter;
  if (over && over->modes) return *over->modes;
  return adapter < adapters_.size() ? adapters_[adapter].modes : std::vector<D3DDISPLAYMODE>{};
}

D3DDISPLAYMODE Direct3D::desktopMode(UINT adapter) const {
  const auto& over = Hooks().adapter;
  if (over && over->desktopMode) return *over->desktopMode;
  return adapter < adapters_.size() ? adapters_[adapter].desktop : D3DDISPLAYMODE{};
}

// Built anew on each call. The editCaps hook runs last, so it sees the effect of noHardwareTnl and
// can undo it.
D3DCAPS8 Direct3D::caps(UINT adapter) const {
  D3DCAPS8 c = BuildCaps(adapter);
  if (Hooks().noHardwareTnl) c.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  const auto& over = Hooks().adapter;
  if (over && over->editCaps) over->editCaps(c);
  return c;
}

// The order decides: the formatSupport hook comes first and can even allow a DXT format that noDxt
// would refuse. Usage flags are tested next, and the plain resource type last.
bool Direct3D::formatSupported(D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type) const {
  const auto& over = Hooks().adapter;
  // An empty optional means the hook has no opinion, and the normal rules apply.
  if (over && over->formatSupport)
    if (std::optional<bool> answer = over->formatSupport(format, usage, type)) return *answer;
  if (IsCompressed(format) && Hooks().noDxt) return false;
  // Depth formats are offered for plain surfaces only, and never together with render target
  // usage.
  if (usage & D3DUSAGE_DEPTHSTENCIL)
    return type == D3DRTYPE_SURFACE && IsDepthFormat(format) && !(usage & D3DUSAGE_RENDERTARGET);
  if (usage & D3DUSAGE_RENDERTARGET)
    return (type == D3DRTYPE_SURFACE || type == D3DRTYPE_TEXTURE || type == D3DRTYPE_CUBETEXTURE) &&
           IsRenderTargetFormat(format);
  switch (type) {
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE: return IsTextureFormat(format);
    case D3DRTYPE_VERTEXBUFFER: return format == D3DFMT_VERTEXDATA;
    case D3DRTYPE_INDEXBUFFER: return format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32;
    default: return false;
  }
}

UINT Direct3D::GetAdapterModeCount(UINT adapter) {
  Enter("GetAdapterModeCount", adapter);
  // This method returns a count and has no error code, so a bad adapter looks like one without
  // modes.
  if (adapter >= adapters_.size()) return 0;
  return UINT(modes(adapter).size());
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
  D3D8_ENTER("EnumAdapterModes", adapter, mode);
  if (adapter >= adapters_.size() || !out) return D3DERR_INVALIDCALL;
  const auto list = modes(adapter);
  if (mode >= list.size()) return D3DERR_INVALIDCALL;
  *out = list[mode];
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
  D3D8_ENTER("GetAdapterDisplayMode", adapter);
  if (adapter >= adapters_.size() || !out) return D3DERR_INVALIDCALL;
  *out = desktopMode(adapter);
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  D3D8_ENTER("CheckDeviceFormat", adapter, type, adapterFormat, usage, resourceType, checkFormat);
  if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
  // A bad adapter index is an invalid call, whereas a device type or display format that is not
  // offered is merely not available. Programs can probe combinations by that difference.
  if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  return formatSupported(checkFormat, usage, resourceType) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  D3D8_ENTER("CheckDepthStencilMatch", adapter, type, adapterFormat, renderTargetFormat, depthStencilFormat);
  if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  // Framebuffer objects take any of the depth formats beside any colour target.
  const bool ok = formatSupported(renderTargetFormat, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE) &&
                  formatSupported(depthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE);
  return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* out) {
  D3D8_ENTER("GetDeviceCaps", adapter, type);
  if (adapter >= adapters_.size() || !out) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  *out = caps(adapter);
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** out) {
  D3D8_ENTER("CreateDevice", adapter, type, behaviorFlags);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (adapter >= adapters_.size() || !params) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                            D3DCREATE_MIXED_VERTEXPROCESSING);
  // Exactly one processing mode must be given. Software and hardware together equal none of the
  // three values and are refused.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  // Uses the hooked caps, so when the hooks remove hardware transform, both hardware and mixed
  // processing are refused.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(caps(adapter).DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
    return D3DERR_INVALIDCALL;
  // One GL context per process: a second device is refused.
  if (device_) return D3DERR_NOTAVAILABLE;
  // The device window takes precedence, and the focus window serves only when it is null. SDL can
  // create a GL context only for a window made with SDL_WINDOW_OPENGL, hence the flag test.
  SDL_Window* window = ResolveWindow(params->hDeviceWindow ? params->hDeviceWindow : focusWindow);
  if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return D3DERR_INVALIDCALL;

  auto* device = new Device(this, adapter, type, focusWindow, behaviorFlags, window);
  device_ = device;
  // The device works on a copy that initialise may change. The caller's parameters are updated
  // only on success.
  D3DPRESENT_PARAMETERS actual = *params;
  const HRESULT hr = device->initialise(actual);
  if (FAILED(hr)) {
    // Gives up the reference from creation. Since device_ was set before initialise, a later
    // CreateDevice depends on deviceDestroyed having reset it.
    device->Release();
    return hr;
  }
  *params = actual;
  *out = device;
  return D3D_OK;
}

void Direct3D::deviceDestroyed(Device* device) {
  // The comparison keeps device_ intact when some other device reports its end.
  if (device_ == device) device_ = nullptr;
}

}  // namespace d3d8

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  // Video must be running before the GL probe. If the probe fails, the subsystem is released here
  // because no Direct3D object exists to do it in its destructor.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  if (!d3d8::gl::ProbeGl().ok) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return new d3d8::Direct3D();
}
