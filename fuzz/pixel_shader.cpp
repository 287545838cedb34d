// Random bytes as ps.1.x byte code into CreatePixelShader. Like the real call it
// takes no length: the layer reads no further than the first end token, so the
// input sits in a buffer of end tokens and a comment or constant that swallows the
// first of them is refused, not read on. Code that is accepted must draw: its
// translation must compile. Refused code leaves no handle.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/d3d8/d3d8_device.h"
#include "fuzz/support/check.h"
#include "fuzz/support/d3d8_engine.h"

namespace {

struct Vertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u0, v0, u1, v1, u2, v2, u3, v3;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::D3D8Engine engine;
  if (!engine.ok() || size > (1u << 14)) return 0;
  IDirect3DDevice8* device = D3D8().device;
  if (device == nullptr) return 0;
  static std::vector<DWORD> code(std::size_t{1} << 16);
  std::fill(code.begin(), code.end(), DWORD{0x0000FFFF});
  if (size >= 4) std::memcpy(code.data(), data, size / 4 * 4);
  DWORD handle = 0xDEAD;
  if (device->CreatePixelShader(code.data(), &handle) != D3D_OK) {
    fuzz::Check(handle == 0, "refused code left a handle");
    return 0;
  }
  fuzz::Check(device->SetPixelShader(handle) == D3D_OK, "a new shader cannot be set");
  const Vertex v[3] = {{0, 0, 0.5f, 1, 0xFF808080, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                       {8, 0, 0.5f, 1, 0xFF808080, 0, 1, 0, 1, 0, 1, 0, 1, 0},
                       {0, 8, 0.5f, 1, 0xFF808080, 0, 0, 1, 0, 1, 0, 1, 0, 1}};
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX4);
  fuzz::Check(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex)) == D3D_OK,
              "accepted code does not draw");
  device->SetPixelShader(0);
  fuzz::Check(device->DeletePixelShader(handle) == D3D_OK, "a shader cannot be deleted");
  return 0;
}
