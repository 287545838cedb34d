// What the camera pictures share: the back buffer read back, saved as a PNG
// in the artifacts folder, and flat quads drawn through immediate-mode 3D.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/frame/render_state.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/d3d8/d3d8_device.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"

namespace camera_test {

// Lets a test draw flat colours and check the result by pixel. Quad draws between a camera's
// beginUpdate and endUpdate, ReadBack then copies the back buffer into a Pixels, and Save can
// write that copy out as a PNG.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  // Rows lie one after another from y = 0; x and y must be inside the picture. The mask drops the
  // top byte, so results compare directly with 0xRRGGBB.
  std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)] & 0xFFFFFF; }
};

inline Pixels ReadBack() {
  Pixels p;
  UINT w = 0, h = 0;
  // A failure is recorded but does not stop the caller, which should check the size itself.
  EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, p.rgb, w, h));
  p.width = int(w);
  p.height = int(h);
  return p;
}

inline void Save(const std::string& name, const Pixels& p) {
  const char* dir = std::getenv("CM_TEST_ARTIFACTS");
  // Without the variable no picture is written and the test goes on.
  if (dir == nullptr) return;
  win32test::Picture out;
  out.width = p.width;
  out.height = p.height;
  for (std::uint32_t c : p.rgb) out.pixels.push_back(c & 0xFFFFFF);
  EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
}

// A flat untextured quad (corners in order), no depth test, both faces.
inline bool Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, std::uint32_t argb) {
  // Two triangles, a b c and c d a, sharing the diagonal.
  Imm3DVertex v[6] = {
      {a.x, a.y, a.z, 0, 0, 0, argb, 0, 0}, {b.x, b.y, b.z, 0, 0, 0, argb, 0, 0}, {c.x, c.y, c.z, 0, 0, 0, argb, 0, 0},
      {c.x, c.y, c.z, 0, 0, 0, argb, 0, 0}, {d.x, d.y, d.z, 0, 0, 0, argb, 0, 0}, {a.x, a.y, a.z, 0, 0, 0, argb, 0, 0},
  };
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(0));
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(0));
  SetRenderState(kRenderStateCullMode, RenderStateValue(1));
  bool ok = false;
  if (TransformImm3DVertices(v, 6, nullptr, kImm3DAlwaysSet) != nullptr) {
    ok = RenderImm3DPrimitive(kPrimitiveTriList);
    EndImm3D();
  }
  // Fixed values, not the ones found on entry; the texture stays unset.
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(1));
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(1));
  SetRenderState(kRenderStateCullMode, RenderStateValue(2));
  return ok;
}

}  // namespace camera_test
