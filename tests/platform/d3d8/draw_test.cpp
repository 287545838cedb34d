// Fixed-function drawing, checked by probing pixels of small render targets.
#include <cmath>
#include <cstring>

#include "d3d8_fixture.h"

namespace {

struct TLVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};
constexpr DWORD kTLFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ColourVertex {
  float x, y, z;
  D3DCOLOR colour;
};
constexpr DWORD kColourFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

D3DMATRIX Identity() { return {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}}; }

bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 2) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
  return true;
}

std::string Hex(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

}  // namespace

class D3D8DrawTest : public D3D8Test {
 protected:
  static constexpr UINT kSize = 32;
  void SetUp() override {
    D3D8Test::SetUp();
    ASSERT_NE(device(kSize, kSize), nullptr);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    clear(0xFF000000);
  }
  void clear(D3DCOLOR c, float z = 1.0f) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, c, z, 0), D3D_OK);
  }
  std::uint32_t pixel(int x, int y) {
    UINT w = 0, h = 0;
    pixels_ = backBuffer(&w, &h);
    return pixels_[std::size_t(y) * w + x];
  }
  int count(std::uint32_t colour) {
    UINT w = 0, h = 0;
    pixels_ = backBuffer(&w, &h);
    int n = 0;
    for (auto p : pixels_) n += Near(p, colour);
    return n;
  }
  void quad(float x0, float y0, float x1, float y1, D3DCOLOR c, float z = 0.5f, float u0 = 0, float v0 = 0,
            float u1 = 1, float v1 = 1) {
    const TLVertex v[4] = {{x0, y0, z, 1, c, u0, v0}, {x1, y0, z, 1, c, u1, v0}, {x0, y1, z, 1, c, u0, v1},
                           {x1, y1, z, 1, c, u1, v1}};
    ASSERT_EQ(device_->SetVertexShader(kTLFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), D3D_OK);
  }
  std::vector<std::uint32_t> pixels_;
};

TEST_F(D3D8DrawTest, PreTransformedOnePixelQuadCoversExactlyThatPixel) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  quad(5, 7, 6, 8, 0xFFFFFFFF);
  EXPECT_EQ(count(0xFFFFFFFF), 1);
  EXPECT_TRUE(Near(pixel(5, 7), 0xFFFFFFFF)) << Hex(pixel(5, 7));
}

TEST_F(D3D8DrawTest, PointFilteredQuadReproducesTheTextureTexelForTexel) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  std::uint32_t texels[16];
  for (int i = 0; i < 16; ++i) {
    texels[i] = 0xFF000000u | (std::uint32_t(i * 16) << 16) | (std::uint32_t(255 - i * 16) << 8) | std::uint32_t(i * 7);
    static_cast<std::uint32_t*>(lr.pBits)[(i / 4) * lr.Pitch / 4 + i % 4] = texels[i];
  }
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  device_->SetTexture(0, t);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  quad(0, 0, 4, 4, 0xFFFFFFFF);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(Near(pixel(x, y), texels[y * 4 + x])) << x << "," << y << " " << Hex(pixel(x, y));
  EXPECT_TRUE(Near(pixel(4, 0), 0xFF000000));
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(t->Release(), 0u);
}
