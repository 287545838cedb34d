// ps.1.x pixel shaders: small programs drawn over known inputs and the colours
// read back; malformed byte code refused.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "d3d8_fixture.h"
#include "platform/d3d8/gl/pixel_shader.h"

namespace {

// Runs small hand-assembled pixel shader programs and compares the colour at the centre of an 8x8
// target with a value worked out by hand. Token helpers build the byte code, the fixture binds two
// textures and two constants, and its draw function creates, uses and deletes one shader per call.
// Since the inputs are the same for each program, an expected colour follows from the program
// alone. Other tests check that bad byte code, handles and constant ranges are refused.
struct Vertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse, specular;
  float u0, v0, u1, v1;
};
// Must describe Vertex field by field in the same order: position with rhw, two colours, then two
// pairs of texture coordinates. DrawPrimitiveUP steps by sizeof(Vertex), so a field added to one
// must be added to the other.
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

// Byte-code tokens.
constexpr DWORD kEnd = 0x0000FFFF;
// The high word 0xFFFF marks a pixel shader and the low word holds major and minor, so Version(4)
// is 0xFFFF0104.
constexpr DWORD Version(DWORD minor) { return 0xFFFF0100 | minor; }
enum Reg : DWORD { R = 0, V = 1, C = 2, T = 3 };
// Bit 31 marks an operand token, the register type starts at bit 28 and the write mask at bit 16.
// Dst(R, 0) gives 0x800F0000. The shift is a signed four-bit number: 1 doubles the result and 15,
// which is -1, halves it.
constexpr DWORD Dst(Reg type, DWORD index, DWORD mask = 0xF, DWORD modifier = 0, DWORD shift = 0) {
  return 0x80000000u | (DWORD(type) << 28) | index | (mask << 16) | (modifier << 20) | (shift << 24);
}
// The swizzle has two bits per component, lowest first: 0xE4 is 11 10 01 00 and leaves x, y, z, w
// in place, while 0xFF picks component 3, alpha, four times. Src(V, 0) gives 0x90E40000.
constexpr DWORD Src(Reg type, DWORD index, DWORD swizzle = 0xE4, DWORD modifier = 0) {
  return 0x80000000u | (DWORD(type) << 28) | index | (swizzle << 16) | (modifier << 24);
}
constexpr DWORD kAlpha = 0xFF;  // .a replicated
enum Op : DWORD {
  MOV = 1,
  ADD = 2,
  SUB = 3,
  MAD = 4,
  MUL = 5,
  DP3 = 8,
  LRP = 18,
  TEXCOORD = 64,
  TEX = 66,
  TEXBEM = 67,
  CND = 80,
  DEF = 81
};
enum Mod : DWORD { NEG = 1, BIAS = 2, BX2 = 4, COMP = 6 };
// Gives the bits of the float, not its rounded value, since def tokens and the bump matrix states
// carry floats in a DWORD.
DWORD F(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// Compares blue, green and red in turn and leaves alpha out. The tolerance absorbs rounding in the
// 8-bit target, such as 0.5 stored as 0x7F or 0x80.
bool NearRgb(std::uint32_t a, std::uint32_t b, int tolerance = 3) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
  return true;
}

std::string Hex(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%06X", v & 0xFFFFFF);
  return b;
}

// The inputs every program sees.
constexpr D3DCOLOR kDiffuse = 0xFF804020;
constexpr D3DCOLOR kSpecular = 0xFF204080;
// Alpha 0x80 is 128/255, just above one half, while the second constant's alpha is exactly one
// half. The two cnd cases rest on that difference.
constexpr D3DCOLOR kTexel0 = 0x80FF8000;
constexpr D3DCOLOR kTexel1 = 0xFF0080FF;
constexpr float kConst[2][4] = {{0.25f, 0.5f, 0.75f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.5f}};

}  // namespace

class PixelShaderTest : public D3D8Test {
 protected:
  void SetUp() override {
    D3D8Test::SetUp();
    // An ASSERT here ends only SetUp; TearDown still runs, which is why it checks the device and
    // each texture for null.
    ASSERT_NE(device(8, 8), nullptr);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    textures_[0] = solid(1, {kTexel0});
    textures_[1] = solid(2, {kTexel1, 0xFF00FF00});  // left the colour, right green
    for (DWORD i = 0; i < 2; ++i) {
      device_->SetTexture(i, textures_[i]);
      // Point filtering and clamping keep the two texels of stage 1 unmixed, so a coordinate lands
      // on exactly one of the colours.
      device_->SetTextureStageState(i, D3DTSS_MINFILTER, D3DTEXF_POINT);
      device_->SetTextureStageState(i, D3DTSS_MAGFILTER, D3DTEXF_POINT);
      device_->SetTextureStageState(i, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    }
    ASSERT_EQ(device_->SetPixelShaderConstant(0, kConst, 2), D3D_OK);
  }
  void TearDown() override {
    if (device_) {
      // The shader and textures are taken off the device first; then each texture's last Release
      // must give 0, which exposes a reference left behind.
      device_->SetPixelShader(0);
      for (DWORD i = 0; i < 2; ++i) device_->SetTexture(i, nullptr);
    }
    for (auto* t : textures_) {
      if (t) {
        EXPECT_EQ(t->Release(), 0u);
      }
    }
    D3D8Test::TearDown();
  }
  // Makes a one-row texture with a single level; width must equal the number of texels. With only
  // one row the pitch plays no part and one memcpy fills it. The caller owns the returned
  // reference.
  IDirect3DTexture8* solid(UINT width, std::vector<D3DCOLOR> texels) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(width, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    std::memcpy(lr.pBits, texels.data(), 4 * texels.size());
    t->UnlockRect(0);
    return t;
  }
  // Draws the whole target with the shader; the centre pixel.
  std::uint32_t draw(const std::vector<DWORD>& code, float u0 = 0.25f, float v0 = 0.75f) {
    DWORD handle = 0;
    EXPECT_EQ(device_->CreatePixelShader(code.data(), &handle), D3D_OK);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(device_->SetPixelShader(handle), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Positions with rhw are already in pixels, so the strip from 0 to 8 covers the whole target
    // without any transform.
    const Vertex v[4] = {{0, 0, 0.5f, 1, kDiffuse, kSpecular, u0, v0, 0.25f, 0.5f},
                         {8, 0, 0.5f, 1, kDiffuse, kSpecular, u0, v0, 0.25f, 0.5f},
                         {0, 8, 0.5f, 1, kDiffuse, kSpecular, u0, v0, 0.25f, 0.5f},
                         {8, 8, 0.5f, 1, kDiffuse, kSpecular, u0, v0, 0.25f, 0.5f}};
    device_->SetVertexShader(kFvf);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(device_->SetPixelShader(0), D3D_OK);
    EXPECT_EQ(device_->DeletePixelShader(handle), D3D_OK);
    const auto pixels = backBuffer();
    // Row 4, column 4 of a target 8 pixels wide: index 36.
    return pixels.empty() ? 0 : pixels[4 * 8 + 4];
  }
  IDirect3DTexture8* textures_[2] = {};
};

TEST_F(PixelShaderTest, ProgramsGiveTheirColours) {
  D3DCAPS8 caps{};
  device_->GetDeviceCaps(&caps);
  // The caps report 1.1, yet the table below also has a 1.4 program that must be created and
  // drawn.
  EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0101u);
  const DWORD r0 = Dst(R, 0);
  // Expected colours are worked out from the fixed inputs. For lrp, red is 0.25 * 255 + 0.75 * 0 =
  // 64 (0x40), green is 128 from either side, and blue is 0.75 * 0 + 0.25 * 255 = 64. For dp3, the
  // second texture expands to about (-1, 0, 1), and its product with (0.25, 0.5, 0.75) is about
  // 0.5, or 0x80 in each channel. For the doubled result, 0.75 * 2 is held at 1, or 0xFF.
  const struct Case {
    const char* name;
    std::vector<DWORD> code;
    std::uint32_t rgb;
  } cases[] = {
      {"diffuse", {Version(1), MOV, r0, Src(V, 0), kEnd}, 0x804020},
      {"specular", {Version(1), MOV, r0, Src(V, 1), kEnd}, 0x204080},
      {"texture", {Version(1), TEX, Dst(T, 0), MOV, r0, Src(T, 0), kEnd}, 0xFF8000},
      {"texture x diffuse", {Version(1), TEX, Dst(T, 0), MUL, r0, Src(T, 0), Src(V, 0), kEnd}, 0x802000},
      {"texture alpha replicated", {Version(1), TEX, Dst(T, 0), MOV, r0, Src(T, 0, kAlpha), kEnd}, 0x808080},
      {"add saturates", {Version(1), ADD, r0, Src(V, 0), Src(C, 0), kEnd}, 0xC0BFDF},
      {"sub stops at zero", {Version(1), SUB, r0, Src(C, 0), Src(V, 0), kEnd}, 0x003F9F},
      {"mad", {Version(1), MAD, r0, Src(V, 0), Src(C, 1), Src(C, 0), kEnd}, 0x809FCF},
      {"lrp", {Version(1), TEX, Dst(T, 0), TEX, Dst(T, 1), LRP, r0, Src(C, 0), Src(T, 0), Src(T, 1), kEnd}, 0x408040},
      {"dp3 of a signed texture",
       {Version(1), TEX, Dst(T, 1), DP3, r0, Src(T, 1, 0xE4, BX2), Src(C, 0), kEnd},
       0x808080},
      {"cnd takes the second above one half",
       {Version(1), TEX, Dst(T, 0), MOV, r0, Src(T, 0), CND, r0, Src(R, 0, kAlpha), Src(C, 0), Src(V, 0), kEnd},
       0x4080BF},
      {"cnd takes the third at one half",
       {Version(1), MOV, r0, Src(C, 1), CND, r0, Src(R, 0, kAlpha), Src(C, 0), Src(V, 0), kEnd},
       0x804020},
      {"negated source", {Version(1), SUB, r0, Src(V, 0), Src(C, 1, 0xE4, NEG), kEnd}, 0xFFBF9F},
      {"biased source", {Version(1), MOV, r0, Src(C, 0, 0xE4, BIAS), kEnd}, 0x000040},
      {"complement", {Version(1), MOV, r0, Src(V, 0, 0xE4, COMP), kEnd}, 0x7FBFDF},
      {"x2 result", {Version(1), MOV, Dst(R, 0, 0xF, 0, 1), Src(C, 0), kEnd}, 0x80FFFF},
      {"d2 result", {Version(1), MOV, Dst(R, 0, 0xF, 0, 15), Src(V, 0), kEnd}, 0x402010},
      {"alpha write mask",
       {Version(1), MOV, r0, Src(V, 0), MOV, Dst(R, 0, 0x8), Src(C, 1), MUL, r0, Src(R, 0), Src(R, 0, kAlpha), kEnd},
       0x402010},
      {"temporary r1", {Version(1), MOV, Dst(R, 1), Src(C, 0), ADD, r0, Src(R, 1), Src(R, 1), kEnd}, 0x80FFFF},
      {"texcoord", {Version(1), TEXCOORD, Dst(T, 0), MOV, r0, Src(T, 0), kEnd}, 0x40BF00},
      {"def overrides the constant",
       {Version(1), DEF, Dst(C, 0), F(0.75f), F(0.5f), F(0.25f), F(1.0f), MOV, r0, Src(C, 0), kEnd},
       0xBF8040},
      {"ps.1.4 texld", {Version(4), TEX, r0, Src(T, 0), kEnd}, 0xFF8000},
      {"comment skipped", {Version(1), 0x0002FFFE, 0x12345678, 0x9ABCDEF0, MOV, r0, Src(V, 0), kEnd}, 0x804020},
  };
  // Constants set in SetUp stay on the device between draws; programs that read c0 or c1 without a
  // def get those values.
  for (const Case& c : cases) {
    const std::uint32_t got = draw(c.code);
    EXPECT_TRUE(NearRgb(got, c.rgb)) << c.name << ": " << Hex(got) << " for " << Hex(c.rgb);
  }
}

// texbem moves the second stage's coordinates by the bump matrix times the first texture's red and green.
TEST_F(PixelShaderTest, TexbemShiftsTheCoordinatesByTheBumpMatrix) {
  // The destination t1 names the stage that is sampled and the source t0 supplies the offsets, so
  // t0 has to be loaded first.
  const std::vector<DWORD> code = {Version(1), TEX, Dst(T, 0), TEXBEM,    Dst(T, 1),
                                   Src(T, 0),  MOV, Dst(R, 0), Src(T, 1), kEnd};
  // Stage 1 starts at u = 0.25, the left texel. The first texture's red is 1, so a factor of 0.5
  // moves u to 0.25 + 0.5 * 1 = 0.75, the right, green texel; a factor of 0 leaves it on the left.
  const struct {
    float m00;
    std::uint32_t rgb;
  } cases[] = {{0.0f, 0x0080FF}, {0.5f, 0x00FF00}};
  for (const auto& c : cases) {
    // The matrix is set on stage 1, the one whose coordinates move, not on the stage that supplies
    // the offsets.
    device_->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, F(c.m00));
    const std::uint32_t got = draw(code);
    EXPECT_TRUE(NearRgb(got, c.rgb)) << c.m00 << ": " << Hex(got);
  }
}

TEST_F(PixelShaderTest, MalformedCodeIsRefused) {
  const DWORD r0 = Dst(R, 0);
  // Each row breaks one rule in an otherwise short program. In the last two, a comment of two
  // tokens or a def's four values would swallow the first end token, and a reader that went on
  // would find a well-formed mov and a second end. They must be refused because the first end
  // token is the only limit CreatePixelShader has.
  const struct Case {
    const char* name;
    std::vector<DWORD> code;
  } cases[] = {
      {"vertex shader version", {0xFFFE0101, MOV, r0, Src(V, 0), kEnd}},
      {"version 1.5", {Version(5), MOV, r0, Src(V, 0), kEnd}},
      {"version 2.0", {0xFFFF0200, MOV, r0, Src(V, 0), kEnd}},
      {"unknown opcode", {Version(1), 6, r0, Src(V, 0), kEnd}},
      {"opcode past the table", {Version(1), 0x1234, r0, Src(V, 0), kEnd}},
      {"r2 in ps.1.1", {Version(1), MOV, Dst(R, 2), Src(V, 0), kEnd}},
      {"c8", {Version(1), MOV, r0, Src(C, 8), kEnd}},
      {"v2", {Version(1), MOV, r0, Src(V, 2), kEnd}},
      {"t4", {Version(1), TEX, Dst(T, 4), kEnd}},
      {"writes an input", {Version(1), MOV, Dst(V, 0), Src(C, 0), kEnd}},
      {"operand missing", {Version(1), ADD, r0, Src(V, 0), kEnd}},
      {"texbem from a later stage", {Version(1), TEXBEM, Dst(T, 0), Src(T, 1), kEnd}},
      {"unknown source modifier", {Version(1), MOV, r0, Src(V, 0, 0xE4, 12), kEnd}},
      {"relative addressing", {Version(1), MOV, r0, Src(C, 0) | 0x2000, kEnd}},
      {"empty write mask", {Version(1), MOV, Dst(R, 0, 0), Src(V, 0), kEnd}},
      {"def of infinity", {Version(1), DEF, Dst(C, 0), F(std::numeric_limits<float>::infinity()), 0, 0, 0, kEnd}},
      // The code ends at its first end token: what follows it is not the caller's.
      {"comment over the end", {Version(1), 0x0002FFFE, 0, kEnd, MOV, r0, Src(V, 0), kEnd}},
      {"def over the end", {Version(1), DEF, Dst(C, 0), kEnd, 0, 0, 0, MOV, r0, Src(V, 0), kEnd}},
  };
  for (const Case& c : cases) {
    // Starts at a nonzero value so that the check for 0 proves the failed call cleared it.
    DWORD handle = 7;
    EXPECT_EQ(device_->CreatePixelShader(c.code.data(), &handle), D3DERR_INVALIDCALL) << c.name;
    EXPECT_EQ(handle, 0u) << c.name;
  }
  // Without an end token within the code, or a comment running past it.
  d3d8::gl::PixelShaderCode out;
  // The translator is called directly here because it takes the number of tokens, so reading can
  // be bounded even without an end token.
  const DWORD noEnd[] = {Version(1), MOV, r0, Src(V, 0)};
  EXPECT_FALSE(d3d8::gl::TranslatePixelShader(noEnd, 4, out));
  // The comment claims five tokens while only two remain in the array.
  const DWORD longComment[] = {Version(1), 0x0005FFFE, 0, kEnd};
  EXPECT_FALSE(d3d8::gl::TranslatePixelShader(longComment, 4, out));
  // The same program as noEnd with its end token added, which shows that the missing token alone
  // caused the refusal.
  const DWORD good[] = {Version(1), MOV, r0, Src(V, 0), kEnd};
  EXPECT_TRUE(d3d8::gl::TranslatePixelShader(good, 5, out));
  EXPECT_EQ(device_->CreatePixelShader(nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(PixelShaderTest, HandlesAndConstantsAreChecked) {
  const DWORD code[] = {Version(1), MOV, Dst(R, 0), Src(V, 0), kEnd};
  DWORD handle = 0;
  ASSERT_EQ(device_->CreatePixelShader(code, &handle), D3D_OK);
  // Only one shader has been created, so the next number belongs to none.
  EXPECT_EQ(device_->SetPixelShader(handle + 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetPixelShader(handle), D3D_OK);
  DWORD passes = 0;
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);  // the stages do not take part
  EXPECT_EQ(device_->ValidateDevice(&passes), D3D_OK);
  EXPECT_EQ(passes, 1u);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Deleting the shader that is set leaves none set.
  EXPECT_EQ(device_->DeletePixelShader(handle), D3D_OK);
  // Set to a value other than 0 so that the answer must come from the call.
  DWORD current = 9;
  EXPECT_EQ(device_->GetPixelShader(&current), D3D_OK);
  EXPECT_EQ(current, 0u);
  EXPECT_EQ(device_->DeletePixelShader(handle), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetPixelShader(handle), D3DERR_INVALIDCALL);
  const float values[8][4] = {};
  // Eight constants, c0 to c7, are the full range. Starting at 7 with two would reach c8, and
  // starting at 8 is refused even with a count of zero.
  EXPECT_EQ(device_->SetPixelShaderConstant(0, values, 8), D3D_OK);
  EXPECT_EQ(device_->SetPixelShaderConstant(7, values, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetPixelShaderConstant(8, values, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetPixelShaderConstant(0, nullptr, 1), D3DERR_INVALIDCALL);
}
