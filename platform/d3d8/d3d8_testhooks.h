// Test hooks of the Direct3D 8 layer: what the adapter reports, injected
// failures, a call log, lost devices, and reading back what was rendered.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/gl/call_counts.h"

struct SDL_Window;

namespace d3d8test {

// Replaces what every adapter reports; unset fields keep the real answer.
struct AdapterOverride {
  std::optional<std::vector<D3DDISPLAYMODE>> modes;
  std::optional<D3DDISPLAYMODE> desktopMode;
  std::optional<std::string> description;
  std::function<void(D3DCAPS8&)> editCaps;
  // Answers CheckDeviceFormat (and so resource creation); nullopt keeps the layer's answer.
  std::function<std::optional<bool>(D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type)> formatSupport;
};
void SetAdapterOverride(std::optional<AdapterOverride> adapter);

// The next `count` calls of `call` (after `skip` successful ones) answer `result`.
// Names are the method names: "CreateDevice", "CreateTexture", "Present", "Reset", ...
void InjectFailure(const std::string& call, HRESULT result, int count = 1, int skip = 0);
void ClearFailures();

// Without DXT: the DXT formats are refused. Without hardware T&L: the caps lose
// D3DDEVCAPS_HWTRANSFORMANDLIGHT and hardware vertex processing is refused.
// Without S3TC: DXT textures are decompressed before upload though GL has S3TC.
void ForceNoDxt(bool on);
void ForceNoHardwareTnl(bool on);
void ForceNoS3tc(bool on);

// Every call that reached a device or the Direct3D object, as "Name(args)".
void EnableCallLog(bool on);
const std::vector<std::string>& CallLog();
void ClearCallLog();

// TestCooperativeLevel answers DEVICELOST `lostAnswers` times, then DEVICENOTRESET
// until a successful Reset; Present answers DEVICELOST meanwhile.
void LoseDevice(IDirect3DDevice8* device, int lostAnswers = 1);

// The pixels of any render-target surface (or texture level) as 0xAARRGGBB, row 0
// the top row; X formats read with alpha 0xFF. False when it cannot be read.
bool ReadRenderTarget(IDirect3DSurface8* surface, std::vector<std::uint32_t>& pixels, UINT& width, UINT& height);
bool ReadBackBuffer(IDirect3DDevice8* device, std::vector<std::uint32_t>& pixels, UINT& width, UINT& height);

// The depth bits OpenGL really holds for a depth-stencil surface (0 for any other surface).
int DepthBits(IDirect3DSurface8* surface);

// Where the last Present put the back buffer in the window's pixels (a
// full-screen picture keeps its aspect, centred).
RECT LastPresentRect(IDirect3DDevice8* device);

// What OpenGL holds for a texture level: raw bytes in the level's own layout
// (plain formats) or decoded 0xAARRGGBB texels (any format).
bool ReadTextureLevelRaw(IDirect3DBaseTexture8* texture, UINT face, UINT level, std::vector<std::uint8_t>& bytes);
bool ReadTextureLevelTexels(IDirect3DBaseTexture8* texture, UINT face, UINT level, std::vector<std::uint32_t>& texels);
// True when the texture's GL storage is S3TC-compressed.
bool IsUploadedCompressed(IDirect3DBaseTexture8* texture);

// Generated fixed-function programs the device holds.
std::size_t ProgramCount(IDirect3DDevice8* device);

// Objects of the layer alive now (Direct3D objects, devices, resources, surfaces).
std::size_t LiveObjectCount();

// Bytes of vertex and index buffers sent to OpenGL so far (tests look at the difference).
std::uint64_t BufferUploadBytes();

// What the layer was asked to do and what it sent to OpenGL since the process
// started (draws, state calls, program changes, uploads): a frame's counts are
// the difference over it.
using CallCounts = d3d8::gl::CallCounts;
CallCounts Counts();

// Resolves a window handle to its SDL window in place of the Win32 layer (null restores it).
void SetWindowResolver(std::function<SDL_Window*(HWND)> resolver);

// Back to the real adapter, no failures, no log, nothing forced.
void ResetAll();

}  // namespace d3d8test
