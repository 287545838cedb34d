// The Direct3D object: adapters, modes, caps, format answers and the override hook.
#include <algorithm>
#include <string>

#include "d3d8_fixture.h"

namespace {

// Checks what the Direct3D object answers about adapters, modes, caps and formats, and that device
// and texture creation keep to those answers. The first test brings SDL up and down itself; the
// rest run on D3D8Test, which supplies d3d_ and makes a device only where a test asks for one. The
// early tests query the plain answers, the later ones change them through d3d8test hooks and query
// again. The tests never undo their hooks; they rely on the fixture calling ResetAll before and
// after each test.
bool HasMode(IDirect3D8* d3d, UINT w, UINT h, D3DFORMAT f) {
  for (UINT i = 0; i < d3d->GetAdapterModeCount(0); ++i) {
    D3DDISPLAYMODE m{};
    // The refresh rate is not compared, so a size listed at several rates matches at the first. An
    // index that fails to enumerate counts as no match.
    if (d3d->EnumAdapterModes(0, i, &m) == D3D_OK && m.Width == w && m.Height == h && m.Format == f) return true;
  }
  return false;
}

}  // namespace

// The version number alone separates the two calls: 220 gives null, 120 gives an object. That
// object starts with one reference, so a single Release reaches zero, and it goes while SDL is
// still running.
TEST(Direct3DCreate8, RefusesAnotherSdkVersion) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  EXPECT_EQ(Direct3DCreate8(220), nullptr);
  IDirect3D8* d3d = Direct3DCreate8(120);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->Release(), 0u);
  SDL_Quit();
}

TEST_F(D3D8Test, AdaptersFollowSdlDisplaysAndNameTheGlRenderer) {
  // SDL reports an error as a negative count, so the floor of 1 means that even a result of -1
  // leaves one adapter.
  EXPECT_EQ(d3d_->GetAdapterCount(), UINT(std::max(1, SDL_GetNumVideoDisplays())));
  D3DADAPTER_IDENTIFIER8 id{};
  ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  // llvmpipe is Mesa's software renderer, so this passes only where GL runs on it; the description
  // is printed when it does not.
  EXPECT_NE(std::string(id.Description).find("llvmpipe"), std::string::npos) << id.Description;
  // The count is the first index past the end: with one adapter, index 0 answers and index 1 is
  // refused.
  EXPECT_EQ(d3d_->GetAdapterIdentifier(d3d_->GetAdapterCount(), 0, &id), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Test, OffscreenDriverGetsTheStandardModeList) {
  // The offscreen driver offers a single empty mode: the standard list stands in.
  const UINT count = d3d_->GetAdapterModeCount(0);
  // The loop below looks for eight of these entries, four sizes in a 32-bit and a 16-bit format.
  EXPECT_EQ(count, 18u);
  for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}, {1920u, 1080u}}) {
    EXPECT_TRUE(HasMode(d3d_, w, h, D3DFMT_X8R8G8B8)) << w << "x" << h;
    EXPECT_TRUE(HasMode(d3d_, w, h, D3DFMT_R5G6B5)) << w << "x" << h;
  }
  D3DDISPLAYMODE m{};
  EXPECT_EQ(d3d_->EnumAdapterModes(0, count, &m), D3DERR_INVALIDCALL);
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &m), D3D_OK);
  // The desktop size depends on the machine, so it need only be non-zero, while the format is
  // fixed.
  EXPECT_GT(m.Width, 0u);
  EXPECT_EQ(m.Format, D3DFMT_X8R8G8B8);
}

// What the caps promise, the device does: a windowed device with hardware
// vertex processing is made, the texture limits are where its answers change,
// sizes need no power of two, and every blend stage counted takes a texture
// and an operation. (Lights, fog, depth bias and the missing pixel shaders
// are drawn in draw_test.cpp.)
TEST_F(D3D8Test, CapsPromiseWhatTheDeviceDoes) {
  D3DCAPS8 c{};
  ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &c), D3D_OK);
  D3DCAPS8 other{};
  // The refused query gets its own struct, so c keeps the HAL caps that the rest of the test
  // reads.
  EXPECT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &other), D3DERR_NOTAVAILABLE);
  // These two bits are preconditions for device(), which by default asks for a windowed device
  // with hardware vertex processing.
  ASSERT_TRUE(c.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
  ASSERT_TRUE(c.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  ASSERT_NE(device(), nullptr);

  ASSERT_FALSE(c.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY));
  // Each limit is tried from both sides, at the maximum and one above it. The other side stays at
  // 4 to keep the textures small: at a limit of 8192 a strip takes 8192 * 4 * 4 bytes, 128 KB,
  // where a square would take 256 MB. The 100x60 row is neither square nor a power of two, so it
  // needs both bits checked above to be clear.
  const struct {
    UINT width, height;
    HRESULT result;
  } sizes[] = {{c.MaxTextureWidth, 4, D3D_OK},
               {4, c.MaxTextureHeight, D3D_OK},
               {c.MaxTextureWidth + 1, 4, D3DERR_INVALIDCALL},
               {4, c.MaxTextureHeight + 1, D3DERR_INVALIDCALL},
               {100, 60, D3D_OK}};
  for (const auto& s : sizes) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(s.width, s.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), s.result)
        << s.width << "x" << s.height;
    if (t) {
      EXPECT_EQ(t->Release(), 0u);
    }
  }

  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  // With a limit of zero the loop below would make no pass and prove nothing.
  ASSERT_GE(c.MaxSimultaneousTextures, 1u);
  // A stage has to be within both limits to blend a texture: with 8 blend stages and 4
  // simultaneous textures, stages 0 to 3 are tried.
  for (DWORD stage = 0; stage < std::min(c.MaxTextureBlendStages, c.MaxSimultaneousTextures); ++stage) {
    EXPECT_EQ(device_->SetTexture(stage, t), D3D_OK) << stage;
    EXPECT_EQ(device_->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK) << stage;
    // Emptying the stage means that no stage still holds the texture when it is released below.
    EXPECT_EQ(device_->SetTexture(stage, nullptr), D3D_OK) << stage;
  }
  EXPECT_EQ(t->Release(), 0u);
}

TEST_F(D3D8Test, FormatAnswers) {
  struct Case {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    bool ok;
  };
  // The answer belongs to the whole combination, not to the format: A4R4G4B4 is a texture but no
  // render target, and D16 is a depth surface but no depth texture.
  const Case cases[] = {
      {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_X1R5G5B5, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_L8, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT2, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT3, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT4, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_P8, false},
      {0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, false},
      {0, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8, true},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, true},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, true},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, false},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, false},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4, false},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D16, false},
  };
  for (const Case& c : cases) {
    const HRESULT hr = d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format);
    EXPECT_EQ(hr, c.ok ? D3D_OK : D3DERR_NOTAVAILABLE) << "format " << c.format << " usage " << c.usage;
  }
  // Adapter, target and depth formats need not have equal bit depths: a 16-bit target goes with
  // 24-bit depth, and a 32-bit target with D16. The third call uses matching colour formats, which
  // leaves D15S1 as the only reason to refuse.
  EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_D24S8), D3D_OK);
  EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_D16), D3D_OK);
  EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D15S1),
            D3DERR_NOTAVAILABLE);
  // An adapter format that is no display format is refused outright.
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_A4R4G4B4, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
            D3DERR_NOTAVAILABLE);
}

TEST_F(D3D8Test, ForcedNoDxtAndNoHardwareTnl) {
  // The hook is set after SetUp made d3d_, so answers must be worked out at query time.
  // FormatAnswers expects all five DXT formats to be supported without it.
  d3d8test::ForceNoDxt(true);
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5})
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f), D3DERR_NOTAVAILABLE);

  d3d8test::ForceNoHardwareTnl(true);
  D3DCAPS8 c{};
  ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &c), D3D_OK);
  EXPECT_FALSE(c.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  D3DPRESENT_PARAMETERS p = windowedParams();
  // The refused call must leave no device behind, because a live one would make the software
  // attempt below fail as a second device.
  EXPECT_EQ(createDevice(p, D3DCREATE_HARDWARE_VERTEXPROCESSING), D3DERR_INVALIDCALL);
  EXPECT_EQ(createDevice(p, D3DCREATE_SOFTWARE_VERTEXPROCESSING), D3D_OK);
  IDirect3DTexture8* t = nullptr;
  // Creation has to agree with the format query, though the codes differ: the query says not
  // available, the creation call says invalid call.
  EXPECT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(t, nullptr);
}

TEST_F(D3D8Test, AdapterOverrideChangesWhatTheEngineSees) {
  d3d8test::AdapterOverride o;
  o.modes = std::vector<D3DDISPLAYMODE>{{800, 600, 75, D3DFMT_R5G6B5}};
  o.desktopMode = D3DDISPLAYMODE{800, 600, 75, D3DFMT_R5G6B5};
  o.description = "Test adapter";
  // The function edits the caps in place, so bits it does not touch keep their usual values.
  o.editCaps = [](D3DCAPS8& c) {
    c.Caps2 &= ~DWORD(D3DCAPS2_CANRENDERWINDOWED);
    c.TextureCaps |= D3DPTEXTURECAPS_POW2;
  };
  // The answer has three states: false refuses A8R8G8B8, while nullopt leaves a format to the
  // normal rules, which is why A4R4G4B4 still passes at the end.
  o.formatSupport = [](D3DFORMAT f, DWORD, D3DRESOURCETYPE) -> std::optional<bool> {
    if (f == D3DFMT_A8R8G8B8) return false;
    return std::nullopt;
  };
  d3d8test::SetAdapterOverride(o);

  EXPECT_EQ(d3d_->GetAdapterModeCount(0), 1u);
  D3DDISPLAYMODE m{};
  ASSERT_EQ(d3d_->EnumAdapterModes(0, 0, &m), D3D_OK);
  EXPECT_EQ(m.RefreshRate, 75u);
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &m), D3D_OK);
  EXPECT_EQ(m.Format, D3DFMT_R5G6B5);
  D3DADAPTER_IDENTIFIER8 id{};
  ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_STREQ(id.Description, "Test adapter");
  D3DCAPS8 c{};
  ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &c), D3D_OK);
  EXPECT_FALSE(c.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
  EXPECT_TRUE(c.TextureCaps & D3DPTEXTURECAPS_POW2);
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4), D3D_OK);
}

TEST_F(D3D8Test, InjectedFailuresAndTheCallLog) {
  // Logging starts before the first creation attempt because both attempts are counted at the end.
  d3d8test::EnableCallLog(true);
  d3d8test::InjectFailure("CreateDevice", D3DERR_OUTOFVIDEOMEMORY, 1);
  // The last argument lets one call through before the single failure, so texture a is made and
  // texture b fails.
  d3d8test::InjectFailure("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1, 1);
  D3DPRESENT_PARAMETERS p = windowedParams();
  EXPECT_EQ(createDevice(p), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device_, nullptr);
  // The injected failure was good for one call, so the same parameters now succeed.
  ASSERT_EQ(createDevice(p), D3D_OK);

  IDirect3DTexture8* a = nullptr;
  IDirect3DTexture8* b = nullptr;
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a), D3D_OK);  // skipped
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(b, nullptr);
  ASSERT_EQ(device_->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
  EXPECT_EQ(a->Release(), 0u);

  const auto& log = d3d8test::CallLog();
  // The arguments are logged as numbers: adapter 0, device type 1 for HAL, and 64 for hardware
  // vertex processing. The failed attempt is logged too, hence 2.
  EXPECT_EQ(std::count(log.begin(), log.end(), "CreateDevice(0,1,64)"), 2);
  // 7 is the numeric value of D3DRS_ZENABLE.
  EXPECT_NE(std::find(log.begin(), log.end(), "SetRenderState(7,0)"), log.end());
}
