// Fixed-function drawing, checked by probing pixels of small render targets.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d8_fixture.h"
#include "platform/d3d8/gl/ff_renderer.h"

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
    const TLVertex v[4] = {
        {x0, y0, z, 1, c, u0, v0}, {x1, y0, z, 1, c, u1, v0}, {x0, y1, z, 1, c, u0, v1}, {x1, y1, z, 1, c, u1, v1}};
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
    for (int x = 0; x < 4; ++x)
      EXPECT_TRUE(Near(pixel(x, y), texels[y * 4 + x])) << x << "," << y << " " << Hex(pixel(x, y));
  EXPECT_TRUE(Near(pixel(4, 0), 0xFF000000));
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(t->Release(), 0u);
}

// ---- transforms, viewport, depth range, culling

TEST_F(D3D8DrawTest, TransformsAndViewportPlaceAVertexOnItsPixel) {
  const D3DMATRIX id = Identity();
  device_->SetTransform(D3DTS_PROJECTION, &id);
  device_->SetTransform(D3DTS_VIEW, &id);
  device_->SetVertexShader(kColourFvf);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  struct Case {
    D3DVIEWPORT8 viewport;
    float tx, ty;  // world translation
    int px, py;
  };
  const Case cases[] = {
      {{0, 0, 32, 32, 0, 1}, 0, 0, 16, 16},
      {{0, 0, 32, 32, 0, 1}, -0.5f, 0.5f, 8, 8},
      {{0, 0, 32, 32, 0, 1}, 0.25f, -0.75f, 20, 28},
      {{8, 4, 16, 16, 0, 1}, 0, 0, 16, 12},
  };
  for (const Case& c : cases) {
    clear(0xFF000000);
    ASSERT_EQ(device_->SetViewport(&c.viewport), D3D_OK);
    D3DMATRIX world = Identity();
    world._41 = c.tx;
    world._42 = c.ty;
    device_->SetTransform(D3DTS_WORLD, &world);
    const ColourVertex v{0, 0, 0.5f, 0xFFFFFFFF};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
    EXPECT_EQ(count(0xFFFFFFFF), 1) << c.px << "," << c.py;
    EXPECT_TRUE(Near(pixel(c.px, c.py), 0xFFFFFFFF)) << c.px << "," << c.py;
  }
}

TEST_F(D3D8DrawTest, PerspectiveProjectionPutsTheAxisInTheMiddle) {
  // Left-handed perspective, 90 degrees, near 1, far 100.
  D3DMATRIX proj{};
  const float n = 1, f = 100;
  proj._11 = 1, proj._22 = 1, proj._33 = f / (f - n), proj._34 = 1, proj._43 = -n * f / (f - n);
  device_->SetTransform(D3DTS_PROJECTION, &proj);
  device_->SetVertexShader(kColourFvf);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  const ColourVertex v[] = {{0, 0, 10, 0xFFFF0000}, {5, 5, 10, 0xFF00FF00}};  // x/z = 0.5: a quarter in
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 2, v, sizeof v[0]), D3D_OK);
  EXPECT_TRUE(Near(pixel(16, 16), 0xFFFF0000)) << Hex(pixel(16, 16));
  EXPECT_TRUE(Near(pixel(24, 8), 0xFF00FF00)) << Hex(pixel(24, 8));
}

TEST_F(D3D8DrawTest, TrianglesAtTheNearAndFarPlanesBothSurvive) {
  const D3DMATRIX id = Identity();
  device_->SetTransform(D3DTS_PROJECTION, &id);
  device_->SetVertexShader(kColourFvf);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  const ColourVertex nearTri[] = {{-1, 1, 0, 0xFFFF0000}, {0, 1, 0, 0xFFFF0000}, {-1, -1, 0, 0xFFFF0000}};
  const ColourVertex farTri[] = {{0.1f, 1, 1, 0xFF00FF00}, {1, 1, 1, 0xFF00FF00}, {1, -1, 1, 0xFF00FF00}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nearTri, sizeof(ColourVertex)), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, farTri, sizeof(ColourVertex)), D3D_OK);
  EXPECT_TRUE(Near(pixel(2, 4), 0xFFFF0000));
  EXPECT_TRUE(Near(pixel(30, 4), 0xFF00FF00));
}

TEST_F(D3D8DrawTest, CullModeFollowsTheScreenWinding) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetVertexShader(kTLFvf);
  // On screen: clockwise goes right along the top, then down to the left.
  const TLVertex cw[] = {
      {0, 0, 0.5f, 1, 0xFFFF0000, 0, 0}, {15, 0, 0.5f, 1, 0xFFFF0000, 0, 0}, {0, 15, 0.5f, 1, 0xFFFF0000, 0, 0}};
  const TLVertex ccw[] = {
      {16, 16, 0.5f, 1, 0xFF00FF00, 0, 0}, {16, 31, 0.5f, 1, 0xFF00FF00, 0, 0}, {31, 16, 0.5f, 1, 0xFF00FF00, 0, 0}};
  struct Case {
    DWORD cull;
    bool cwDrawn, ccwDrawn;
  };
  for (const Case& c :
       {Case{D3DCULL_NONE, true, true}, Case{D3DCULL_CW, false, true}, Case{D3DCULL_CCW, true, false}}) {
    clear(0xFF000000);
    device_->SetRenderState(D3DRS_CULLMODE, c.cull);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(TLVertex)), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(TLVertex)), D3D_OK);
    EXPECT_EQ(Near(pixel(2, 2), 0xFFFF0000), c.cwDrawn) << "cull " << c.cull;
    EXPECT_EQ(Near(pixel(18, 18), 0xFF00FF00), c.ccwDrawn) << "cull " << c.cull;
  }
}

TEST_F(D3D8DrawTest, FlatShadingTakesTheFirstVertexColour) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  device_->SetVertexShader(kTLFvf);
  const TLVertex tri[] = {
      {0, 0, 0.5f, 1, 0xFFFF0000, 0, 0}, {32, 0, 0.5f, 1, 0xFF00FF00, 0, 0}, {0, 32, 0.5f, 1, 0xFF0000FF, 0, 0}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TLVertex)), D3D_OK);
  EXPECT_TRUE(Near(pixel(1, 1), 0xFFFF0000));
  EXPECT_TRUE(Near(pixel(25, 2), 0xFFFF0000));
  EXPECT_TRUE(Near(pixel(2, 25), 0xFFFF0000));
  device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  clear(0xFF000000);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TLVertex)), D3D_OK);
  EXPECT_FALSE(Near(pixel(25, 2), 0xFFFF0000));
}

// ---- depth, bias, blending, alpha test, stencil

TEST_F(D3D8DrawTest, DepthCompareFunctionsAndDepthWrite) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  struct Case {
    DWORD func;
    float z;
    bool drawn;
  };
  const Case cases[] = {{D3DCMP_LESS, 0.25f, true},    {D3DCMP_LESS, 0.5f, false},       {D3DCMP_LESSEQUAL, 0.5f, true},
                        {D3DCMP_EQUAL, 0.5f, true},    {D3DCMP_EQUAL, 0.75f, false},     {D3DCMP_GREATER, 0.75f, true},
                        {D3DCMP_GREATER, 0.5f, false}, {D3DCMP_NOTEQUAL, 0.5f, false},   {D3DCMP_NEVER, 0.25f, false},
                        {D3DCMP_ALWAYS, 0.9f, true},   {D3DCMP_GREATEREQUAL, 0.5f, true}};
  for (const Case& c : cases) {
    clear(0xFF000000, 0.5f);
    device_->SetRenderState(D3DRS_ZFUNC, c.func);
    quad(0, 0, 8, 8, 0xFFFFFFFF, c.z);
    EXPECT_EQ(Near(pixel(4, 4), 0xFFFFFFFF), c.drawn) << "func " << c.func << " z " << c.z;
  }
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  for (BOOL write : {TRUE, FALSE}) {
    clear(0xFF000000);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, write);
    quad(0, 0, 8, 8, 0xFFFF0000, 0.25f);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    quad(0, 0, 8, 8, 0xFF00FF00, 0.5f);
    EXPECT_TRUE(Near(pixel(4, 4), write ? 0xFFFF0000 : 0xFF00FF00)) << "write " << write;
  }
  clear(0xFF000000);
  device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  quad(0, 0, 8, 8, 0xFFFF0000, 0.25f);
  quad(0, 0, 8, 8, 0xFF00FF00, 0.5f);
  EXPECT_TRUE(Near(pixel(4, 4), 0xFF00FF00));
}

TEST_F(D3D8DrawTest, ZBiasSeparatesCoplanarTriangles) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  quad(0, 0, 8, 8, 0xFFFF0000, 0.5f);
  quad(0, 0, 8, 8, 0xFF00FF00, 0.5f);
  EXPECT_TRUE(Near(pixel(4, 4), 0xFFFF0000));
  device_->SetRenderState(D3DRS_ZBIAS, 1);
  quad(0, 0, 8, 8, 0xFF00FF00, 0.5f);
  EXPECT_TRUE(Near(pixel(4, 4), 0xFF00FF00));
}

TEST_F(D3D8DrawTest, ZBiasLiftsLinesAndPointsAsItLiftsTriangles) {
  // A wall facing the eye far off under a perspective with a close near
  // plane, and marks drawn in that same plane: only the bias can put them in
  // front, and it must do so for every kind of primitive.
  D3DMATRIX proj{};
  const float n = 1, f = 1000;
  proj._11 = 1, proj._22 = 1, proj._33 = f / (f - n), proj._34 = 1, proj._43 = -n * f / (f - n);
  device_->SetTransform(D3DTS_PROJECTION, &proj);
  device_->SetVertexShader(kColourFvf);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  constexpr float kZ = 400;
  const ColourVertex wall[] = {
      {-kZ, kZ, kZ, 0xFFFF0000}, {kZ, kZ, kZ, 0xFFFF0000}, {-kZ, -kZ, kZ, 0xFFFF0000}, {kZ, -kZ, kZ, 0xFFFF0000}};
  constexpr D3DCOLOR kMark = 0xFF00FF00;
  const ColourVertex strip[] = {
      {-100, 60, kZ, kMark}, {100, 60, kZ, kMark}, {-100, -60, kZ, kMark}, {100, -60, kZ, kMark}};
  const ColourVertex lines[] = {
      {-300, -250, kZ, kMark}, {300, 250, kZ, kMark}, {-300, 250, kZ, kMark}, {300, -250, kZ, kMark}};
  std::vector<ColourVertex> points;
  for (int i = 0; i < 12; ++i) points.push_back({-330.0f + 60.0f * float(i), 100.0f * float(i % 3 - 1), kZ, kMark});
  struct Case {
    const char* name;
    D3DPRIMITIVETYPE type;
    UINT primitives;
    const ColourVertex* vertices;
  };
  const Case cases[] = {{"triangles", D3DPT_TRIANGLESTRIP, 2, strip},
                        {"lines", D3DPT_LINELIST, 2, lines},
                        {"points", D3DPT_POINTLIST, UINT(points.size()), points.data()}};
  for (const Case& c : cases) {
    auto draw = [&](DWORD bias, DWORD func) {
      clear(0xFF000000);
      device_->SetRenderState(D3DRS_ZBIAS, 0);
      device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
      EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, wall, sizeof wall[0]), D3D_OK);
      device_->SetRenderState(D3DRS_ZBIAS, bias);
      device_->SetRenderState(D3DRS_ZFUNC, func);
      EXPECT_EQ(device_->DrawPrimitiveUP(c.type, c.primitives, c.vertices, sizeof c.vertices[0]), D3D_OK);
      return count(kMark);
    };
    const int all = draw(0, D3DCMP_ALWAYS);
    ASSERT_GT(all, 8) << c.name;
    for (DWORD bias : {1, 7, 16}) EXPECT_EQ(draw(bias, D3DCMP_LESS), all) << c.name << " with a bias of " << bias;
    EXPECT_EQ(draw(0, D3DCMP_LESS), 0) << c.name << " without a bias stay behind the wall's face";
  }
  device_->SetRenderState(D3DRS_ZBIAS, 0);
}

TEST_F(D3D8DrawTest, BlendPairsTheEngineUses) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  const float dst[3] = {0x40 / 255.0f, 0x80 / 255.0f, 0xC0 / 255.0f}, src[3] = {1.0f, 0x80 / 255.0f, 0.0f};
  const float sa = 0x80 / 255.0f;
  struct Case {
    DWORD s, d;
  };
  const Case cases[] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                        {D3DBLEND_ONE, D3DBLEND_ONE},
                        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
                        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
                        {D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR},
                        {D3DBLEND_ZERO, D3DBLEND_SRCALPHA},
                        {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                        {D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO},
                        {D3DBLEND_ONE, D3DBLEND_ZERO},
                        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR}};
  auto factor = [&](DWORD f, int c) -> float {
    switch (f) {
      case D3DBLEND_ZERO: return 0;
      case D3DBLEND_ONE: return 1;
      case D3DBLEND_SRCCOLOR: return src[c];
      case D3DBLEND_INVSRCCOLOR: return 1 - src[c];
      case D3DBLEND_SRCALPHA: return sa;
      case D3DBLEND_INVSRCALPHA: return 1 - sa;
      case D3DBLEND_DESTCOLOR: return dst[c];
      default: return -1;
    }
  };
  for (const Case& c : cases) {
    clear(0xFF4080C0);
    device_->SetRenderState(D3DRS_SRCBLEND, c.s);
    device_->SetRenderState(D3DRS_DESTBLEND, c.d);
    quad(0, 0, 8, 8, 0x80FF8000);
    std::uint32_t expected = 0xFF000000;
    for (int ch = 0; ch < 3; ++ch) {
      const float v = std::min(1.0f, src[ch] * factor(c.s, ch) + dst[ch] * factor(c.d, ch));
      expected |= std::uint32_t(std::lround(v * 255)) << (16 - 8 * ch);
    }
    EXPECT_TRUE(Near(pixel(4, 4) | 0xFF000000, expected)) << c.s << "," << c.d << " " << Hex(pixel(4, 4));
  }
}

TEST_F(D3D8DrawTest, AlphaTestWithReferenceAndFunction) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
  struct Case {
    DWORD func, alpha;
    bool drawn;
  };
  const Case cases[] = {{D3DCMP_GREATER, 0x80, false},  {D3DCMP_GREATER, 0x81, true}, {D3DCMP_GREATEREQUAL, 0x80, true},
                        {D3DCMP_LESS, 0x7F, true},      {D3DCMP_LESS, 0x80, false},   {D3DCMP_EQUAL, 0x80, true},
                        {D3DCMP_NOTEQUAL, 0x80, false}, {D3DCMP_NEVER, 0xFF, false},  {D3DCMP_ALWAYS, 0x00, true}};
  for (const Case& c : cases) {
    clear(0xFF000000);
    device_->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    quad(0, 0, 8, 8, (c.alpha << 24) | 0xFFFFFF);
    EXPECT_EQ(Near(pixel(4, 4) | 0xFF000000, 0xFFFFFFFF), c.drawn) << "func " << c.func << " alpha " << c.alpha;
  }
  // Switched off with a function that passes nothing still set: everything is drawn.
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NEVER);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  clear(0xFF000000);
  quad(0, 0, 8, 8, 0x00FFFFFF);
  EXPECT_TRUE(Near(pixel(4, 4) | 0xFF000000, 0xFFFFFFFF)) << Hex(pixel(4, 4));
}

TEST_F(D3D8DrawTest, StencilTestAndOperations) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  // Mark a square with 5 without touching colour, then draw only where the mark is.
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  device_->SetRenderState(D3DRS_STENCILREF, 5);
  quad(0, 0, 8, 8, 0xFFFF0000);
  EXPECT_TRUE(Near(pixel(4, 4), 0xFF000000));
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  quad(0, 0, 16, 16, 0xFF00FF00);
  EXPECT_TRUE(Near(pixel(4, 4), 0xFF00FF00));
  EXPECT_TRUE(Near(pixel(12, 12), 0xFF000000));
  // Two increments on the mark make 7 there; the mask keeps the low three bits.
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  quad(0, 0, 4, 4, 0xFFFFFFFF);
  quad(0, 0, 4, 4, 0xFFFFFFFF);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device_->SetRenderState(D3DRS_STENCILREF, 7);
  quad(0, 0, 16, 16, 0xFF0000FF);
  EXPECT_TRUE(Near(pixel(1, 1), 0xFF0000FF));
  EXPECT_TRUE(Near(pixel(6, 6), 0xFF00FF00));
}

// ---- fog

namespace {
DWORD F(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}
std::uint32_t Grey(float white, D3DCOLOR fog) {
  // white * f + fog * (1 - f) per channel, for a white surface
  std::uint32_t out = 0xFF000000;
  for (int ch = 0; ch < 3; ++ch) {
    const float fc = ((fog >> (16 - 8 * ch)) & 255) / 255.0f;
    out |= std::uint32_t(std::lround((white + fc * (1 - white)) * 255)) << (16 - 8 * ch);
  }
  return out;
}
// A perspective projection from 1 to 100, white vertex colours shown as they
// are, and linear table fog into black from start to end.
void LinearFogUnderPerspective(IDirect3DDevice8* device, float start, float end) {
  D3DMATRIX proj{};
  const float n = 1, f = 100;
  proj._11 = 1, proj._22 = 1, proj._33 = f / (f - n), proj._34 = 1, proj._43 = -n * f / (f - n);
  device->SetTransform(D3DTS_PROJECTION, &proj);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetVertexShader(kColourFvf);
  device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);
  device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  device->SetRenderState(D3DRS_FOGSTART, F(start));
  device->SetRenderState(D3DRS_FOGEND, F(end));
}
}  // namespace

TEST_F(D3D8DrawTest, VertexAndTableFogAtKnownDepths) {
  const D3DMATRIX id = Identity();
  device_->SetTransform(D3DTS_PROJECTION, &id);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetVertexShader(kColourFvf);
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device_->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
  device_->SetRenderState(D3DRS_FOGSTART, F(0.0f));
  device_->SetRenderState(D3DRS_FOGEND, F(1.0f));
  device_->SetRenderState(D3DRS_FOGDENSITY, F(2.0f));
  struct Case {
    DWORD table, vertex;
    float z, f;
  };
  const Case cases[] = {
      {D3DFOG_NONE, D3DFOG_LINEAR, 0.25f, 0.75f},        {D3DFOG_NONE, D3DFOG_LINEAR, 0.75f, 0.25f},
      {D3DFOG_NONE, D3DFOG_EXP, 0.25f, std::exp(-0.5f)}, {D3DFOG_NONE, D3DFOG_EXP2, 0.25f, std::exp(-0.25f)},
      {D3DFOG_LINEAR, D3DFOG_NONE, 0.25f, 0.75f},        {D3DFOG_EXP, D3DFOG_NONE, 0.5f, std::exp(-1.0f)},
      {D3DFOG_EXP2, D3DFOG_NONE, 0.5f, std::exp(-1.0f)},
  };
  for (const Case& c : cases) {
    clear(0xFF000000);
    device_->SetRenderState(D3DRS_FOGTABLEMODE, c.table);
    device_->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertex);
    const ColourVertex v[] = {
        {-1, 1, c.z, 0xFFFFFFFF}, {1, 1, c.z, 0xFFFFFFFF}, {-1, -1, c.z, 0xFFFFFFFF}, {1, -1, c.z, 0xFFFFFFFF}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    EXPECT_TRUE(Near(pixel(16, 16), Grey(c.f, 0xFFFF0000)))
        << "table " << c.table << " vertex " << c.vertex << " " << Hex(pixel(16, 16)) << " want "
        << Hex(Grey(c.f, 0xFFFF0000));
  }
}

TEST_F(D3D8DrawTest, TableFogUsesEyeDepthUnderAPerspectiveProjection) {
  LinearFogUnderPerspective(device_, 0, 20);
  const ColourVertex v[] = {
      {-10, 10, 10, 0xFFFFFFFF}, {10, 10, 10, 0xFFFFFFFF}, {-10, -10, 10, 0xFFFFFFFF}, {10, -10, 10, 0xFFFFFFFF}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF808080)) << Hex(pixel(16, 16));
}

// Linear fog by w follows each pixel's own eye depth across a surface that
// runs from before the fog's start to past its end, though the fog factor
// at its vertices lies far outside 0 to 1.
TEST_F(D3D8DrawTest, TableFogFollowsTheEyeDepthAcrossASurfaceSpanningTheFog) {
  const float start = 4, end = 12;
  LinearFogUnderPerspective(device_, start, end);
  // the plane z = 2 + k (x + 2) over the whole view, from eye depth 2 at the
  // left edge to 60 at the right
  const float k = 58.0f / 62.0f;
  const ColourVertex v[] = {
      {-2, 2, 2, 0xFFFFFFFF}, {60, 60, 60, 0xFFFFFFFF}, {-2, -2, 2, 0xFFFFFFFF}, {60, -60, 60, 0xFFFFFFFF}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  for (const int column : {8, 20, 24, 30}) {
    // the device samples a pixel at its top-left corner
    const float x = float(column) / float(kSize / 2) - 1;
    const float z = (2 + 2 * k) / (1 - k * x);
    const float fogged = std::clamp((end - z) / (end - start), 0.0f, 1.0f);
    const auto grey = std::uint32_t(std::lround(fogged * 255));
    const std::uint32_t want = 0xFF000000u | grey * 0x010101u;
    EXPECT_TRUE(Near(pixel(column, 16), want))
        << "column " << column << " eye depth " << z << ": " << Hex(pixel(column, 16)) << " want " << Hex(want);
  }
}

TEST_F(D3D8DrawTest, TableFogUsesEyeDistanceUnderAParallelProjection) {
  // Fog start and end are eye distances on a device with w-fog, whatever the
  // projection: at eye depth 10 of 0..20 the surface is half fogged.
  D3DMATRIX proj{};
  const float n = 1, f = 101;
  proj._11 = 1, proj._22 = 1, proj._33 = 1 / (f - n), proj._43 = -n / (f - n), proj._44 = 1;
  device_->SetTransform(D3DTS_PROJECTION, &proj);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetVertexShader(kColourFvf);
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);
  device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  device_->SetRenderState(D3DRS_FOGSTART, F(0.0f));
  device_->SetRenderState(D3DRS_FOGEND, F(20.0f));
  const ColourVertex v[] = {
      {-1, 1, 10, 0xFFFFFFFF}, {1, 1, 10, 0xFFFFFFFF}, {-1, -1, 10, 0xFFFFFFFF}, {1, -1, 10, 0xFFFFFFFF}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF808080)) << Hex(pixel(16, 16));
}

// ---- dynamic buffers

TEST_F(D3D8DrawTest, ADiscardUploadsOnlyTheRangeWrittenSince) {
  constexpr UINT kLength = 0x40000, kQuad = 4 * sizeof(TLVertex);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(kLength, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kTLFvf, D3DPOOL_DEFAULT, &vb),
            D3D_OK);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  ASSERT_EQ(device_->SetVertexShader(kTLFvf), D3D_OK);
  ASSERT_EQ(device_->SetStreamSource(0, vb, sizeof(TLVertex)), D3D_OK);
  struct Step {
    UINT offset;
    DWORD flags;
    D3DCOLOR colour;
    std::uint64_t uploaded;  // bytes sent for the draw that follows
  };
  const Step steps[] = {
      {0, D3DLOCK_DISCARD, 0xFFFF0000, kLength},  // a new GL buffer takes everything once
      {kQuad, D3DLOCK_NOOVERWRITE, 0xFF00FF00, kQuad},
      {0, D3DLOCK_DISCARD, 0xFF0000FF, kQuad},
  };
  for (const Step& s : steps) {
    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(s.offset, kQuad, &data, s.flags), D3D_OK);
    const TLVertex v[4] = {{0, 0, 0.5f, 1, s.colour, 0, 0},
                           {float(kSize), 0, 0.5f, 1, s.colour, 0, 0},
                           {0, float(kSize), 0.5f, 1, s.colour, 0, 0},
                           {float(kSize), float(kSize), 0.5f, 1, s.colour, 0, 0}};
    std::memcpy(data, v, sizeof v);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    const std::uint64_t before = d3d8test::BufferUploadBytes();
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, s.offset / sizeof(TLVertex), 2), D3D_OK);
    EXPECT_EQ(d3d8test::BufferUploadBytes() - before, s.uploaded);
    EXPECT_TRUE(Near(pixel(5, 5), s.colour)) << Hex(pixel(5, 5));
  }
  device_->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

// A long run of draws reaches the driver in batches, so that a software
// rasteriser shades the first while the rest are still being sent; the
// batches keep the draws' order.
TEST_F(D3D8DrawTest, ALongRunOfDrawsIsHandedOverInBatchesInOrder) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  constexpr int kDraws = 3 * d3d8::gl::FixedFunction::kDrawsPerFlush + 1;
  const std::uint64_t before = d3d8test::Counts().flushes;
  for (int i = 0; i < kDraws; ++i) {
    const D3DCOLOR c = 0xFF000000u | D3DCOLOR(i & 0xFF) << 16 | D3DCOLOR((i * 7) & 0xFF) << 8;
    quad(float(i % 8), 0, float(kSize), float(kSize), c);
  }
  EXPECT_EQ(d3d8test::Counts().flushes - before, 3u);
  const int last = kDraws - 1;
  EXPECT_TRUE(Near(pixel(20, 20), 0xFF000000u | D3DCOLOR(last & 0xFF) << 16 | D3DCOLOR((last * 7) & 0xFF) << 8))
      << Hex(pixel(20, 20));
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
}

// ---- texture arguments without a texture

// A stage with no texture reads its texture argument as opaque white, so the
// default modulate of texture and diffuse draws untextured primitives in
// their vertex colours.
TEST_F(D3D8DrawTest, ATextureArgumentOfAStageWithoutTextureReadsOpaqueWhite) {
  struct ArgCase {
    const char* name;
    DWORD stage;  // the stage that reads the texture argument; stages before it pass the diffuse colour
    DWORD op, arg1, arg2;
    D3DCOLOR expected;
  };
  const D3DCOLOR diffuse = 0xFF336699;
  const ArgCase cases[] = {
      {"modulate texture and diffuse", 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, diffuse},
      {"texture alone", 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFFFFFFF},
      {"texture complemented", 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0xFF000000},
      {"texture added to diffuse", 0, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFFFFFFF},
      {"second stage modulating the current colour", 1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, diffuse},
  };
  for (const ArgCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear(0xFF000000);
    for (DWORD stage = 0; stage < 2; ++stage) device_->SetTexture(stage, nullptr);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetTextureStageState(c.stage, D3DTSS_COLOROP, c.op);
    device_->SetTextureStageState(c.stage, D3DTSS_COLORARG1, c.arg1);
    device_->SetTextureStageState(c.stage, D3DTSS_COLORARG2, c.arg2);
    quad(0, 0, kSize, kSize, diffuse);
    EXPECT_TRUE(Near(pixel(8, 8), c.expected)) << Hex(pixel(8, 8));
  }
}

// ---- lighting

class D3D8LightTest : public D3D8DrawTest {
 protected:
  void SetUp() override {
    D3D8DrawTest::SetUp();
    const D3DMATRIX id = Identity();
    device_->SetTransform(D3DTS_PROJECTION, &id);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    D3DMATERIAL8 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {1, 1, 1, 1};
    device_->SetMaterial(&m);
  }
  // A screen-filling quad at z = 0.5 facing the viewer (normal towards -z).
  void litQuad() {
    const LitVertex v[] = {
        {-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
    ASSERT_EQ(device_->SetVertexShader(kLitFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  }
  // The same quad as a 16 x 16 grid: vertex (i, j) lands on pixel (2i, 2j), where
  // the per-vertex lighting shows unblended.
  void litGrid() {
    std::vector<LitVertex> v;
    std::vector<std::uint16_t> idx;
    for (int j = 0; j <= 16; ++j)
      for (int i = 0; i <= 16; ++i) v.push_back({-1 + i / 8.0f, 1 - j / 8.0f, 0.5f, 0, 0, -1});
    for (int j = 0; j < 16; ++j)
      for (int i = 0; i < 16; ++i) {
        const std::uint16_t a = std::uint16_t(j * 17 + i);
        for (std::uint16_t k : {a, std::uint16_t(a + 1), std::uint16_t(a + 17), std::uint16_t(a + 1),
                                std::uint16_t(a + 18), std::uint16_t(a + 17)})
          idx.push_back(k);
      }
    ASSERT_EQ(device_->SetVertexShader(kLitFvf), D3D_OK);
    ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(v.size()), UINT(idx.size() / 3), idx.data(),
                                              D3DFMT_INDEX16, v.data(), sizeof(LitVertex)),
              D3D_OK);
  }
  D3DLIGHT8 light(D3DLIGHTTYPE type) {
    D3DLIGHT8 l{};
    l.Type = type;
    l.Diffuse = {1, 1, 1, 1};
    l.Range = 100;
    l.Attenuation0 = 1;
    l.Direction = {0, 0, 1};
    l.Falloff = 1;
    return l;
  }
};

TEST_F(D3D8LightTest, DirectionalLightFollowsNDotL) {
  D3DLIGHT8 l = light(D3DLIGHT_DIRECTIONAL);
  l.Direction = {0, std::sin(1.0471976f), std::cos(1.0471976f)};  // 60 degrees off the normal
  device_->SetLight(0, &l);
  device_->LightEnable(0, TRUE);
  litQuad();
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF808080)) << Hex(pixel(16, 16));
  device_->LightEnable(0, FALSE);
  clear(0xFF000000);
  litQuad();
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF000000)) << Hex(pixel(16, 16));
}

TEST_F(D3D8LightTest, PointLightRangeAndAttenuation) {
  D3DLIGHT8 l = light(D3DLIGHT_POINT);
  // On the axis, sqrt(2) in front: every corner of the quad is 2 away, at 45 degrees.
  l.Position = {0, 0, 0.5f - std::sqrt(2.0f)};
  l.Attenuation0 = 1, l.Attenuation2 = 0.25f;  // 1 / (1 + 0.25 * 4) = 0.5, times n.L = 0.707
  device_->SetLight(0, &l);
  device_->LightEnable(0, TRUE);
  litQuad();
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF5A5A5A)) << Hex(pixel(16, 16));
  l.Range = 1.9f;
  device_->SetLight(0, &l);
  clear(0xFF000000);
  litQuad();
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF000000)) << Hex(pixel(16, 16));
}

TEST_F(D3D8LightTest, SpotConeWithFalloff) {
  D3DLIGHT8 l = light(D3DLIGHT_SPOT);
  l.Position = {0, 0, -0.5f};
  l.Direction = {0, 0, 1};
  l.Theta = 0.5f;  // inner cone: full light within 0.25 rad
  l.Phi = 1.5f;    // outer cone: none beyond 0.75 rad
  device_->SetLight(0, &l);
  device_->LightEnable(0, TRUE);
  litGrid();
  UINT w = 0, h = 0;
  const auto px = backBuffer(&w, &h);
  const auto red = [&](int x, int y) { return int((px[y * w + x] >> 16) & 255); };
  const int centre = red(16, 16), corner = red(0, 0), edge = red(30, 16);
  EXPECT_NEAR(centre, 255, 2);  // inside the inner cone, n.L = 1
  EXPECT_EQ(corner, 0);         // 0.96 rad off the axis: beyond the outer cone
  // 0.72 rad off: falloff (cos 0.72 - cos 0.75) / (cos 0.25 - cos 0.75) = 0.088, times n.L 0.753
  EXPECT_NEAR(edge, 17, 2);
}

// Two more lights enabled than the caps allow, each giving half a light
// shared among the allowed ones along the normal: only the lowest count.
TEST_F(D3D8LightTest, LightsBeyondMaxActiveLightsAddNothing) {
  D3DCAPS8 caps{};
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  const DWORD most = caps.MaxActiveLights;
  ASSERT_GE(most, 2u);
  D3DLIGHT8 l = light(D3DLIGHT_DIRECTIONAL);
  const float share = 0.5f / float(most);
  l.Diffuse = {share, share, share, 1};
  for (DWORD i = 0; i < most + 2; ++i) {
    ASSERT_EQ(device_->SetLight(i, &l), D3D_OK);
    ASSERT_EQ(device_->LightEnable(i, TRUE), D3D_OK);
  }
  litQuad();
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF808080)) << Hex(pixel(16, 16));
  // One of them off: the next one enabled takes its place.
  device_->LightEnable(1, FALSE);
  clear(0xFF000000);
  litQuad();
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF808080)) << Hex(pixel(16, 16));
}

// The same light slot as a directional, then a point light, then directional
// again: each draw lights as the light's type then says.
TEST_F(D3D8LightTest, ALightWhoseTypeChangesBetweenDrawsLightsAsItsNewType) {
  D3DLIGHT8 l = light(D3DLIGHT_DIRECTIONAL);
  l.Direction = {0, std::sin(1.0471976f), std::cos(1.0471976f)};
  l.Position = {0, 0, 0.5f - std::sqrt(2.0f)};
  l.Attenuation0 = 1, l.Attenuation2 = 0.25f;
  device_->LightEnable(0, TRUE);
  const struct {
    D3DLIGHTTYPE type;
    std::uint32_t centre;
  } steps[] = {{D3DLIGHT_DIRECTIONAL, 0xFF808080}, {D3DLIGHT_POINT, 0xFF5A5A5A}, {D3DLIGHT_DIRECTIONAL, 0xFF808080}};
  for (const auto& s : steps) {
    l.Type = s.type;
    device_->SetLight(0, &l);
    clear(0xFF000000);
    litQuad();
    EXPECT_TRUE(Near(pixel(16, 16), s.centre)) << "type " << s.type << " " << Hex(pixel(16, 16));
  }
}

// Lights are placed in the world: a view that turns between two draws, with
// nothing else changed, must leave the lighting of the same quad as it was.
TEST_F(D3D8LightTest, OnlyTheViewChangingBetweenLitDrawsKeepsTheWorldLighting) {
  D3DLIGHT8 l = light(D3DLIGHT_DIRECTIONAL);
  l.Direction = {0, std::sin(1.0471976f), std::cos(1.0471976f)};  // 60 degrees off the normal
  device_->SetLight(0, &l);
  device_->LightEnable(0, TRUE);
  litQuad();
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF808080)) << Hex(pixel(16, 16));
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);  // 30 degrees about x
  const D3DMATRIX turned = {{{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}}};
  for (const D3DMATRIX& view : {turned, Identity()}) {
    device_->SetTransform(D3DTS_VIEW, &view);
    clear(0xFF000000);
    litQuad();
    EXPECT_TRUE(Near(pixel(16, 16), 0xFF808080)) << Hex(pixel(16, 16));
  }
}

TEST_F(D3D8LightTest, AmbientTimesMaterialAndColourVertexSources) {
  D3DMATERIAL8 m{};
  m.Diffuse = {1, 1, 1, 1};
  m.Ambient = {1, 0.5f, 1, 1};
  device_->SetMaterial(&m);
  device_->SetRenderState(D3DRS_AMBIENT, 0x00404040);
  litQuad();
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF402040)) << Hex(pixel(16, 16));

  // Diffuse from the vertex colour under a white light; emissive from it with no light.
  struct V {
    float x, y, z, nx, ny, nz;
    D3DCOLOR c;
  };
  const V v[] = {{-1, 1, 0.5f, 0, 0, -1, 0xFFFF0000},
                 {1, 1, 0.5f, 0, 0, -1, 0xFFFF0000},
                 {-1, -1, 0.5f, 0, 0, -1, 0xFFFF0000},
                 {1, -1, 0.5f, 0, 0, -1, 0xFFFF0000}};
  device_->SetRenderState(D3DRS_AMBIENT, 0);
  D3DLIGHT8 l = light(D3DLIGHT_DIRECTIONAL);
  device_->SetLight(0, &l);
  device_->LightEnable(0, TRUE);
  device_->SetRenderState(D3DRS_COLORVERTEX, TRUE);
  device_->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
  clear(0xFF000000);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  EXPECT_TRUE(Near(pixel(16, 16), 0xFFFF0000)) << Hex(pixel(16, 16));
  device_->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  clear(0xFF000000);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  EXPECT_TRUE(Near(pixel(16, 16), 0xFFFFFFFF)) << Hex(pixel(16, 16));
  device_->LightEnable(0, FALSE);
  device_->SetRenderState(D3DRS_COLORVERTEX, TRUE);
  device_->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  device_->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR1);
  clear(0xFF000000);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  EXPECT_TRUE(Near(pixel(16, 16), 0xFFFF0000)) << Hex(pixel(16, 16));
}

TEST_F(D3D8LightTest, SpecularOnAndOff) {
  D3DMATERIAL8 m{};
  m.Specular = {0, 0, 1, 1};
  m.Power = 8;
  device_->SetMaterial(&m);
  D3DLIGHT8 l = light(D3DLIGHT_DIRECTIONAL);
  l.Diffuse = {0, 0, 0, 0};
  l.Specular = {1, 1, 1, 1};
  device_->SetLight(0, &l);
  device_->LightEnable(0, TRUE);
  device_->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
  litQuad();
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF000000)) << Hex(pixel(16, 16));
  device_->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  clear(0xFF000000);
  litQuad();
  // Light and viewer both straight on: N.H = 1, the full specular colour.
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF0000FF)) << Hex(pixel(16, 16));
}

// ---- texture stages

class D3D8StageTest : public D3D8DrawTest {
 protected:
  void SetUp() override {
    D3D8DrawTest::SetUp();
    texture_ = makeTexture(1, 1, {kTexel});
    device_->SetTexture(0, texture_);
  }
  void TearDown() override {
    if (device_) {
      device_->SetTexture(0, nullptr);
      device_->SetTexture(1, nullptr);
    }
    if (texture_) {
      EXPECT_EQ(texture_->Release(), 0u);
    }
    D3D8DrawTest::TearDown();
  }
  IDirect3DTexture8* makeTexture(UINT w, UINT h, std::vector<std::uint32_t> texels, UINT levels = 1) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(w, h, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
      std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch, texels.data() + y * w, w * 4);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    return t;
  }
  static constexpr D3DCOLOR kDiffuse = 0x80406080, kTexel = 0xC0804020, kFactor = 0x40202020;
  IDirect3DTexture8* texture_ = nullptr;
};

namespace {
struct Rgba {
  float r, g, b, a;
};
Rgba Unpack(D3DCOLOR c) {
  return {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, ((c >> 24) & 255) / 255.0f};
}
std::uint32_t Pack(Rgba c) {
  auto b = [](float v) { return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return (b(c.a) << 24) | (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
}
}  // namespace

TEST_F(D3D8StageTest, EveryStageOperation) {
  const Rgba d = Unpack(kDiffuse), t = Unpack(kTexel), f = Unpack(kFactor);
  auto each = [](Rgba a, Rgba b, auto op) { return Rgba{op(a.r, b.r), op(a.g, b.g), op(a.b, b.b), op(a.a, b.a)}; };
  struct Case {
    const char* name;
    DWORD op, arg1, arg2, arg0;
    Rgba expected;
  };
  const auto mul = [](float a, float b) { return a * b; };
  const Case cases[] = {
      {"selectarg1", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, t},
      {"selectarg2", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, d},
      {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, each(t, d, mul)},
      {"modulate2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(t, d, [](float a, float b) { return 2 * a * b; })},
      {"modulate4x", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(t, d, [](float a, float b) { return 4 * a * b; })},
      {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, each(t, d, [](float a, float b) { return a + b; })},
      {"addsigned", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(t, d, [](float a, float b) { return a + b - 0.5f; })},
      {"subtract", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(t, d, [](float a, float b) { return a - b; })},
      {"blenddiffusealpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR, 0,
       each(t, f, [&](float a, float b) { return a * d.a + b * (1 - d.a); })},
      {"blendtexturealpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
       each(d, f, [&](float a, float b) { return a * t.a + b * (1 - t.a); })},
      {"blendfactoralpha", D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(t, d, [&](float a, float b) { return a * f.a + b * (1 - f.a); })},
      {"blendcurrentalpha", D3DTOP_BLENDCURRENTALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR, 0,
       each(t, f, [&](float a, float b) { return a * d.a + b * (1 - d.a); })},
      {"multiplyadd", D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR,
       each(each(t, d, mul), f, [](float a, float b) { return a + b; })},
      {"addsigned2x", D3DTOP_ADDSIGNED2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(t, d, [](float a, float b) { return 2 * (a + b - 0.5f); })},
      {"addsmooth", D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(t, d, [](float a, float b) { return a + b - a * b; })},
      {"lerp", D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR,
       Rgba{f.r * t.r + (1 - f.r) * d.r, f.g * t.g + (1 - f.g) * d.g, f.b * t.b + (1 - f.b) * d.b,
            f.a * t.a + (1 - f.a) * d.a}},
      {"tfactor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0, f},
      {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0,
       Rgba{1 - t.r, 1 - t.g, 1 - t.b, 1 - t.a}},
      {"alphareplicate", D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, 0,
       Rgba{t.a * d.r, t.a * d.g, t.a * d.b, t.a * d.a}},
  };
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
  for (const Case& c : cases) {
    clear(0xFF000000);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    device_->SetTextureStageState(0, D3DTSS_COLORARG0, c.arg0);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.arg1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.arg2);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG0, c.arg0);
    quad(0, 0, 4, 4, kDiffuse);
    // The back buffer keeps no alpha: colour is compared, alpha through a blend below.
    EXPECT_TRUE(Near(pixel(1, 1), Pack(c.expected) | 0xFF000000))
        << c.name << " " << Hex(pixel(1, 1)) << " want " << Hex(Pack(c.expected));
  }
  // Dot product: 4 (t - 0.5).(d - 0.5), into every channel.
  {
    clear(0xFF000000);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    quad(0, 0, 4, 4, kDiffuse);
    const float v = std::clamp(
        4 * ((t.r - 0.5f) * (f.r - 0.5f) + (t.g - 0.5f) * (f.g - 0.5f) + (t.b - 0.5f) * (f.b - 0.5f)), 0.0f, 1.0f);
    EXPECT_GT(v, 0.5f);
    EXPECT_TRUE(Near(pixel(1, 1), Pack({v, v, v, 1}))) << "dotproduct3 " << Hex(pixel(1, 1));
  }
  // Alpha of the stage result, seen through a blend with source alpha over black.
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  clear(0xFF000000);
  quad(0, 0, 4, 4, kDiffuse);
  const std::uint32_t a = std::uint32_t(std::lround(t.a * d.a * 255));
  EXPECT_TRUE(Near(pixel(1, 1), 0xFF000000 | a << 16 | a << 8 | a)) << Hex(pixel(1, 1));
}

TEST_F(D3D8StageTest, TwoStagesAndDisable) {
  IDirect3DTexture8* second = makeTexture(1, 1, {0xFF808080});
  device_->SetTexture(1, second);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  quad(0, 0, 4, 4, kDiffuse, 0.5f);
  const Rgba t = Unpack(kTexel);
  const float g = 0x80 / 255.0f;
  EXPECT_TRUE(Near(pixel(1, 1), Pack({t.r * g, t.g * g, t.b * g, 1}))) << Hex(pixel(1, 1));
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  clear(0xFF000000);
  quad(0, 0, 4, 4, kDiffuse, 0.5f);
  EXPECT_TRUE(Near(pixel(1, 1), kTexel | 0xFF000000)) << Hex(pixel(1, 1));
  device_->SetTexture(1, nullptr);
  EXPECT_EQ(second->Release(), 0u);
}

TEST_F(D3D8StageTest, AddressModes) {
  const D3DCOLOR a = 0xFFFF0000, b = 0xFF00FF00, border = 0xFF0000FF;
  IDirect3DTexture8* t = makeTexture(2, 1, {a, b});
  device_->SetTexture(0, t);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_BORDERCOLOR, border);
  struct Case {
    DWORD mode;
    D3DCOLOR expected[4];  // at pixels 1, 3, 5, 7: u = 0.25, 0.75, 1.25, 1.75
  };
  const Case cases[] = {{D3DTADDRESS_WRAP, {a, b, a, b}},
                        {D3DTADDRESS_MIRROR, {a, b, b, a}},
                        {D3DTADDRESS_CLAMP, {a, b, b, b}},
                        {D3DTADDRESS_BORDER, {a, b, border, border}}};
  for (const Case& c : cases) {
    clear(0xFF000000);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
    quad(0, 0, 8, 2, 0xFFFFFFFF, 0.5f, 0, 0, 2, 1);
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(Near(pixel(2 * i + 1, 0), c.expected[i]))
          << "mode " << c.mode << " pixel " << 2 * i + 1 << " " << Hex(pixel(2 * i + 1, 0));
  }
  device_->SetTexture(0, texture_);
  EXPECT_EQ(t->Release(), 0u);
}

TEST_F(D3D8StageTest, PointAgainstLinearFilteringAndMipSelection) {
  IDirect3DTexture8* t = makeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
  device_->SetTexture(0, t);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Pixel centres sit on whole numbers: pixel 1 of 4 samples u = 0.25 (texel 0's
  // centre), pixel 2 u = 0.5, halfway between the texels.
  device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  quad(0, 0, 4, 1, 0xFFFFFFFF);
  EXPECT_TRUE(Near(pixel(1, 0), 0xFF000000)) << Hex(pixel(1, 0));
  EXPECT_TRUE(Near(pixel(3, 0), 0xFFFFFFFF)) << Hex(pixel(3, 0));
  device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  quad(0, 0, 4, 1, 0xFFFFFFFF);
  EXPECT_TRUE(Near(pixel(1, 0), 0xFF000000)) << Hex(pixel(1, 0));
  EXPECT_TRUE(Near(pixel(2, 0), 0xFF808080)) << Hex(pixel(2, 0));
  device_->SetTexture(0, texture_);
  EXPECT_EQ(t->Release(), 0u);

  // A 4x4 red level over a 2x2 green one, drawn at 2x2 pixels: the mip filter picks level 1.
  IDirect3DTexture8* mip = makeTexture(4, 4, std::vector<std::uint32_t>(16, 0xFFFF0000), 2);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(mip->LockRect(1, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) static_cast<std::uint32_t*>(lr.pBits)[y * lr.Pitch / 4 + x] = 0xFF00FF00;
  ASSERT_EQ(mip->UnlockRect(1), D3D_OK);
  device_->SetTexture(0, mip);
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  quad(0, 0, 2, 2, 0xFFFFFFFF);
  EXPECT_TRUE(Near(pixel(0, 0), 0xFFFF0000)) << Hex(pixel(0, 0));
  device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  quad(0, 0, 2, 2, 0xFFFFFFFF);
  EXPECT_TRUE(Near(pixel(0, 0), 0xFF00FF00)) << Hex(pixel(0, 0));
  device_->SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, 1);
  quad(0, 0, 4, 4, 0xFFFFFFFF);
  EXPECT_TRUE(Near(pixel(3, 3), 0xFF00FF00)) << Hex(pixel(3, 3));
  device_->SetTexture(0, texture_);
  EXPECT_EQ(mip->Release(), 0u);
}

TEST_F(D3D8StageTest, CameraSpaceNormalWithACount2Transform) {
  // 2x2 texture: left column red, right column green, rows alike.
  IDirect3DTexture8* t = makeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00});
  device_->SetTexture(0, t);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  D3DMATRIX m{};  // (x, y) -> (0.5 x + 0.5, -0.5 y + 0.5)
  m._11 = 0.5f, m._22 = -0.5f, m._41 = 0.5f, m._42 = 0.5f, m._33 = 1, m._44 = 1;
  device_->SetTransform(D3DTS_TEXTURE0, &m);
  const D3DMATRIX id = Identity();
  device_->SetTransform(D3DTS_PROJECTION, &id);
  for (float nx : {-0.8f, 0.8f}) {
    clear(0xFF000000);
    const float nz = -std::sqrt(1 - nx * nx);
    const LitVertex v[] = {
        {-1, 1, 0.5f, nx, 0, nz}, {1, 1, 0.5f, nx, 0, nz}, {-1, -1, 0.5f, nx, 0, nz}, {1, -1, 0.5f, nx, 0, nz}};
    device_->SetVertexShader(kLitFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    EXPECT_TRUE(Near(pixel(16, 16), nx < 0 ? 0xFFFF0000 : 0xFF00FF00)) << nx << " " << Hex(pixel(16, 16));
  }
  device_->SetTexture(0, texture_);
  EXPECT_EQ(t->Release(), 0u);
}

// ---- buffers, the program cache, validation

TEST_F(D3D8DrawTest, BufferDrawsWithBaseVertexIndex) {
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(8 * sizeof(TLVertex), D3DUSAGE_WRITEONLY, kTLFvf, D3DPOOL_MANAGED, &vb),
            D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  auto* v = reinterpret_cast<TLVertex*>(data);
  for (int q = 0; q < 2; ++q) {
    const float x = q * 8.0f;
    const D3DCOLOR c = q ? 0xFF00FF00 : 0xFFFF0000;
    v[q * 4 + 0] = {x, 0, 0.5f, 1, c, 0, 0};
    v[q * 4 + 1] = {x + 4, 0, 0.5f, 1, c, 0, 0};
    v[q * 4 + 2] = {x, 4, 0.5f, 1, c, 0, 0};
    v[q * 4 + 3] = {x + 4, 4, 0.5f, 1, c, 0, 0};
  }
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(device_->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  const std::uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
  std::memcpy(data, idx, sizeof idx);
  ASSERT_EQ(ib->Unlock(), D3D_OK);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetVertexShader(kTLFvf);
  ASSERT_EQ(device_->SetStreamSource(0, vb, sizeof(TLVertex)), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  ASSERT_EQ(device_->SetIndices(ib, 4), D3D_OK);
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  EXPECT_TRUE(Near(pixel(2, 2), 0xFFFF0000));
  EXPECT_TRUE(Near(pixel(10, 2), 0xFF00FF00));
  // Beyond the end of the buffers: refused, nothing read.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 6, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2), D3DERR_INVALIDCALL);
  // Starts that wrap around 32 bits, a stride shorter than the vertex and a huge count are refused too.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0xFFFFFFFEu, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0xFFFFFFFEu, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x55555556u), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->SetIndices(ib, 0xFFFFFFFCu), D3D_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->SetIndices(ib, 4), D3D_OK);
  ASSERT_EQ(device_->SetStreamSource(0, vb, 8), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 23, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 21, 2), D3D_OK);
  ASSERT_EQ(device_->SetStreamSource(0, vb, sizeof(TLVertex)), D3D_OK);
  // A draw sees the buffer as it was when it was issued.
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  for (int i = 0; i < 4; ++i) reinterpret_cast<TLVertex*>(data)[i].colour = 0xFF0000FF;
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_TRUE(Near(pixel(2, 2), 0xFF0000FF));
  device_->SetStreamSource(0, nullptr, 0);
  device_->SetIndices(nullptr, 0);
  EXPECT_EQ(ib->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
}

// Changes that only reach uniforms and changes that need another program,
// there and back: every draw shows what the states then say.
TEST_F(D3D8DrawTest, DrawsFollowTheStatesThroughProgramChangesAndBack) {
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  const struct {
    DWORD op, factor;
    std::uint32_t expected;
  } steps[] = {{D3DTOP_SELECTARG1, 0xFF102030, 0xFF102030}, {D3DTOP_SELECTARG1, 0xFF405060, 0xFF405060},
               {D3DTOP_SELECTARG2, 0xFF405060, 0xFF808000}, {D3DTOP_MODULATE, 0xFF808080, 0xFF404000},
               {D3DTOP_SELECTARG1, 0xFF00FF00, 0xFF00FF00}, {D3DTOP_SELECTARG2, 0xFF00FF00, 0xFF808000}};
  int n = 0;
  for (const auto& s : steps) {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, s.op);
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, s.factor);
    clear(0xFF000000);
    quad(0, 0, 8, 8, 0xFF808000);
    EXPECT_TRUE(Near(pixel(4, 4), s.expected)) << "step " << n << " " << Hex(pixel(4, 4));
    ++n;
  }
}

TEST_F(D3D8DrawTest, WithoutPixelShaderCapsNoShaderIsMade) {
  d3d8test::AdapterOverride o;
  o.editCaps = [](D3DCAPS8& c) { c.PixelShaderVersion = 0; };
  d3d8test::SetAdapterOverride(o);
  ASSERT_EQ(device_->Release(), 0u);
  device_ = nullptr;
  ASSERT_NE(device(kSize, kSize), nullptr);
  D3DCAPS8 caps{};
  device_->GetDeviceCaps(&caps);
  EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0u);
  const DWORD code[] = {0xFFFF0101, 0x0000FFFF};
  DWORD handle = 7;
  EXPECT_EQ(device_->CreatePixelShader(code, &handle), D3DERR_INVALIDCALL);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(device_->SetPixelShader(0), D3D_OK);
  EXPECT_EQ(device_->SetPixelShader(1), D3DERR_INVALIDCALL);
  DWORD passes = 0;
  EXPECT_EQ(device_->ValidateDevice(&passes), D3D_OK);
  EXPECT_EQ(passes, 1u);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  EXPECT_EQ(device_->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
  for (DWORD stage = 1; stage < 5; ++stage) device_->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
  for (DWORD stage = 1; stage < 5; ++stage) device_->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  EXPECT_EQ(device_->ValidateDevice(&passes), D3DERR_TOOMANYOPERATIONS);
  device_->SetTextureStageState(4, D3DTSS_COLOROP, D3DTOP_DISABLE);
  EXPECT_EQ(device_->ValidateDevice(&passes), D3D_OK);
}

TEST_F(D3D8DrawTest, WireframeDrawsOnlyTheEdges) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  quad(4, 4, 20, 20, 0xFFFFFFFF);
  EXPECT_TRUE(Near(pixel(10, 8), 0xFF000000));  // inside, off the edges and the diagonal
  EXPECT_GT(count(0xFFFFFFFF), 16);
  EXPECT_LT(count(0xFFFFFFFF), 16 * 8);
  device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  clear(0xFF000000);
  quad(4, 4, 20, 20, 0xFFFFFFFF);
  EXPECT_EQ(count(0xFFFFFFFF), 16 * 16);
}

TEST_F(D3D8DrawTest, UserPointerDrawLargerThanTheStreamBuffer) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  // 400,000 degenerate triangles first, then one that shows: 33.6 MB of vertices.
  std::vector<TLVertex> v(3 * 400001, TLVertex{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0});
  const TLVertex tri[3] = {
      {0, 0, 0.5f, 1, 0xFF00FF00, 0, 0}, {8, 0, 0.5f, 1, 0xFF00FF00, 0, 0}, {0, 8, 0.5f, 1, 0xFF00FF00, 0, 0}};
  std::copy(tri, tri + 3, v.end() - 3);
  device_->SetVertexShader(kTLFvf);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 400001, v.data(), sizeof(TLVertex)), D3D_OK);
  EXPECT_TRUE(Near(pixel(1, 1), 0xFF00FF00)) << Hex(pixel(1, 1));
  // And the small draws after it still stream.
  quad(10, 10, 12, 12, 0xFFFF0000);
  EXPECT_TRUE(Near(pixel(10, 10), 0xFFFF0000));
}

TEST_F(D3D8DrawTest, DestinationAlphaOfAnXFormatTargetReadsOne) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  clear(0x00000000);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  quad(0, 0, 4, 4, 0x00FF8040);
  EXPECT_TRUE(Near(pixel(1, 1), 0xFFFF8040)) << Hex(pixel(1, 1));
}

TEST_F(D3D8DrawTest, DynamicBufferStreamsWithNoOverwriteAndDiscard) {
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(
      device_->CreateVertexBuffer(8 * sizeof(TLVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb),
      D3D_OK);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetVertexShader(kTLFvf);
  device_->SetStreamSource(0, vb, sizeof(TLVertex));
  auto write = [&](UINT first, DWORD flags, float x, D3DCOLOR c) {
    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(first * sizeof(TLVertex), 4 * sizeof(TLVertex), &data, flags | D3DLOCK_NOSYSLOCK), D3D_OK);
    const TLVertex q[4] = {
        {x, 0, 0.5f, 1, c, 0, 0}, {x + 4, 0, 0.5f, 1, c, 0, 0}, {x, 4, 0.5f, 1, c, 0, 0}, {x + 4, 4, 0.5f, 1, c, 0, 0}};
    std::memcpy(data, q, sizeof q);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
  };
  write(0, D3DLOCK_DISCARD, 0, 0xFFFF0000);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  write(4, D3DLOCK_NOOVERWRITE, 8, 0xFF00FF00);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
  write(0, D3DLOCK_DISCARD, 16, 0xFF0000FF);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_TRUE(Near(pixel(1, 1), 0xFFFF0000));
  EXPECT_TRUE(Near(pixel(9, 1), 0xFF00FF00));
  EXPECT_TRUE(Near(pixel(17, 1), 0xFF0000FF));
  device_->SetStreamSource(0, nullptr, 0);
  EXPECT_EQ(vb->Release(), 0u);
}

TEST_F(D3D8StageTest, ProjectedThreeComponentCoordinates) {
  IDirect3DTexture8* t = makeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  device_->SetTexture(0, t);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
  const D3DMATRIX id = Identity();
  device_->SetTransform(D3DTS_PROJECTION, &id);
  device_->SetTransform(D3DTS_TEXTURE0, &id);
  struct V {
    float x, y, z;
    float s, t, q;
  };
  // (0.75, 0.25) after the divide by q = 4: the top-right texel.
  const float q = 4;
  const V v[] = {{-1, 1, 0.5f, 0.75f * q, 0.25f * q, q},
                 {1, 1, 0.5f, 0.75f * q, 0.25f * q, q},
                 {-1, -1, 0.5f, 0.75f * q, 0.25f * q, q},
                 {1, -1, 0.5f, 0.75f * q, 0.25f * q, q}};
  device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF00FF00)) << Hex(pixel(16, 16));
  device_->SetTexture(0, texture_);
  EXPECT_EQ(t->Release(), 0u);
}

TEST_F(D3D8DrawTest, BlendWeightsAndSpecularTakeTheirPlaceInTheVertex) {
  const D3DMATRIX id = Identity();
  device_->SetTransform(D3DTS_PROJECTION, &id);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  struct V {
    float x, y, z, weight;
    D3DCOLOR diffuse, specular;
  };
  const V v{0, 0, 0.5f, 0.25f, 0xFF400000, 0x00004000};
  device_->SetVertexShader(D3DFVF_XYZB1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
  EXPECT_TRUE(Near(pixel(16, 16), 0xFF404000)) << Hex(pixel(16, 16));
}

// A light enabled without ever being set is the default light (white, along
// +z), also when a light of a higher index was set first.
TEST_F(D3D8LightTest, ALightEnabledWithoutBeingSetIsTheDefaultLight) {
  D3DLIGHT8 far = light(D3DLIGHT_DIRECTIONAL);
  far.Diffuse = {0, 0, 0, 1};
  ASSERT_EQ(device_->SetLight(3, &far), D3D_OK);
  for (DWORD index : {1u, 5u}) {
    ASSERT_EQ(device_->LightEnable(index, TRUE), D3D_OK);
    D3DLIGHT8 got{};
    ASSERT_EQ(device_->GetLight(index, &got), D3D_OK);
    EXPECT_EQ(got.Type, D3DLIGHT_DIRECTIONAL) << index;
    EXPECT_EQ(got.Diffuse.r, 1.0f) << index;
    EXPECT_EQ(got.Direction.z, 1.0f) << index;
    clear(0xFF000000);
    litQuad();
    EXPECT_TRUE(Near(pixel(16, 16), 0xFFFFFFFF)) << index << " " << Hex(pixel(16, 16));
    ASSERT_EQ(device_->LightEnable(index, FALSE), D3D_OK);
  }
}
