// Device creation, clears and present, reset rules, lost devices, references.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "d3d8_fixture.h"
#include "platform/win32/sdl_bridge.h"

namespace {

// Drives a device through creation, clears, present, reset, loss and release, and judges it by
// return codes, reference counts and pixels read back. Most tests fill parameters with
// windowedParams, create the device, clear to one of these colours and count exact matches in the
// back buffer. One device may live at a time, so tests that make several release each one and null
// device_ before the next. Default-pool resources and held back buffers must be released before
// Reset, and several tests depend on that order.
constexpr D3DCOLOR kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// Sets a variable for the length of a scope, also when an ASSERT leaves the test early. The
// destructor removes the variable rather than bringing back an earlier value. It ends with the
// test body, so the variable is already gone when TearDown releases the device. The name pointer
// is kept, not copied, so it must outlive the object.
struct ScopedEnv {
  ScopedEnv(const char* name, const char* value) : name(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(name); }
  const char* name;
};

// The whole 32-bit value is compared, so the top byte must read back as FF as well, even from a
// format without alpha.
int CountPixels(const std::vector<std::uint32_t>& pixels, std::uint32_t colour) {
  int n = 0;
  for (std::uint32_t p : pixels) n += p == colour;
  return n;
}

}  // namespace

TEST_F(D3D8Test, WindowedDeviceTakesTheClientSize) {
  D3DPRESENT_PARAMETERS p = windowedParams();
  ASSERT_EQ(createDevice(p), D3D_OK);
  // The parameters asked for 0x0; creation writes the size it chose back into p, which
  // createDevice takes by reference.
  EXPECT_EQ(p.BackBufferWidth, UINT(kWindowWidth));
  EXPECT_EQ(p.BackBufferHeight, UINT(kWindowHeight));
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DSURFACE_DESC d{};
  ASSERT_EQ(bb->GetDesc(&d), D3D_OK);
  EXPECT_EQ(d.Width, UINT(kWindowWidth));
  EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d.Usage, DWORD(D3DUSAGE_RENDERTARGET));
  // Zero here does not mean the surface is gone: the device's own hold on its back buffer is not
  // part of the count a caller sees.
  EXPECT_EQ(bb->Release(), 0u);
  IDirect3DSurface8* ds = nullptr;
  ASSERT_EQ(device_->GetDepthStencilSurface(&ds), D3D_OK);
  ASSERT_EQ(ds->GetDesc(&d), D3D_OK);
  EXPECT_EQ(d.Format, D3DFMT_D24S8);
  EXPECT_EQ(ds->Release(), 0u);
}

TEST_F(D3D8Test, SecondDeviceAndBadParametersAreRefused) {
  D3DPRESENT_PARAMETERS p = windowedParams();
  p.BackBufferFormat = D3DFMT_A4R4G4B4;
  EXPECT_EQ(createDevice(p), D3DERR_INVALIDCALL);
  // Each attempt starts from fresh parameters, so a refusal can come only from the one value
  // changed after it.
  p = windowedParams();
  p.AutoDepthStencilFormat = D3DFMT_D15S1;
  EXPECT_EQ(createDevice(p), D3DERR_INVALIDCALL);
  p = windowedParams();
  p.hDeviceWindow = nullptr;
  // Called directly because createDevice would pass hwnd() as the focus window, and this case
  // needs both window handles to be null.
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device_),
            D3DERR_INVALIDCALL);
  p = windowedParams();
  ASSERT_EQ(createDevice(p), D3D_OK);
  IDirect3DDevice8* second = nullptr;
  // The parameters are good this time, so the code is not available rather than invalid call: the
  // living device is what stands in the way.
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &second),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(second, nullptr);
}

TEST_F(D3D8Test, FullScreenUnderWindowedOverrideOpensAWindowOfTheModeSize) {
  // With this variable set, a full-screen request resizes the window to the mode and leaves it
  // windowed.
  ScopedEnv windowed("CM_WINDOWED", "1");
  D3DPRESENT_PARAMETERS p = windowedParams(800, 600);
  p.Windowed = FALSE;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(createDevice(p), D3D_OK);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_FALSE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
  D3DDISPLAYMODE m{};
  ASSERT_EQ(device_->GetDisplayMode(&m), D3D_OK);
  // The device reports the requested mode's width, not the desktop's.
  EXPECT_EQ(m.Width, 800u);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  UINT bw = 0, bh = 0;
  // The full 480000 pixels show that the back buffer has the mode's size; one of the old window's
  // size would hold 3072.
  EXPECT_EQ(CountPixels(backBuffer(&bw, &bh), kGreen), 800 * 600);
}

// A window that stands in for a mode opens mid-display, wherever the smaller
// window was, rather than growing from its old corner off the screen.
TEST_F(D3D8Test, AWindowGrownByTheModeOpensInTheMiddleOfItsDisplay) {
  ScopedEnv windowed("CM_WINDOWED", "1");
  SDL_Rect bounds{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &bounds), 0);
  // A smaller usable area would make the expected centre offsets below negative.
  ASSERT_GE(bounds.w, 800);
  ASSERT_GE(bounds.h, 600);
  // The window starts once in the bottom right corner and once in the top left. With a usable area
  // of 1024x768 these are 960,720 and 0,0, and both must end at 112,84.
  const SDL_Point from[] = {{bounds.w - kWindowWidth, bounds.h - kWindowHeight}, {0, 0}};
  for (const SDL_Point& at : from) {
    // Each round puts the small size and the corner back, whatever the previous round's device
    // left behind.
    SDL_SetWindowSize(window_, kWindowWidth, kWindowHeight);
    SDL_SetWindowPosition(window_, bounds.x + at.x, bounds.y + at.y);
    D3DPRESENT_PARAMETERS p = windowedParams(800, 600);
    p.Windowed = FALSE;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    ASSERT_EQ(createDevice(p), D3D_OK);
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // The usable area need not start at 0,0, so its origin is taken off before comparing.
    EXPECT_EQ(x - bounds.x, (bounds.w - 800) / 2) << "from " << at.x << "," << at.y;
    EXPECT_EQ(y - bounds.y, (bounds.h - 600) / 2) << "from " << at.x << "," << at.y;
    EXPECT_EQ(device_->Release(), 0u);
    device_ = nullptr;
  }
}

TEST_F(D3D8Test, FullScreenSwitchesTheWindowAndNeedsAListedMode) {
  D3DPRESENT_PARAMETERS p = windowedParams(1000, 700);
  p.Windowed = FALSE;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  // 1000x700 is in no mode list entry, so full screen is refused; 640x480 is listed and passes
  // with the other parameters unchanged.
  EXPECT_EQ(createDevice(p), D3DERR_INVALIDCALL);
  p.BackBufferWidth = 640;
  p.BackBufferHeight = 480;
  ASSERT_EQ(createDevice(p), D3D_OK);
  EXPECT_TRUE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(device_->Release(), 0u);
  device_ = nullptr;
  // Releasing the device must also take the window out of full screen.
  EXPECT_FALSE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
}

TEST(FullScreenPicture, TheLargestRectangleOfTheModesAspectCentredInTheWindow) {
  struct Case {
    LONG bw, bh, ww, wh;
    RECT fit;
  };
  // The smaller of the two scales wins and the rest is split evenly. For 640x480 in 1280x1024 the
  // width allows 2 and the height 2.13, so the picture is 1280x960 and the 64 spare rows give bars
  // of 32, from 32 to 992. For 1280x1024 in 640x480 the height decides: 600 columns, 20 spare on
  // each side. In the 1366 case the one spare column halves to 0, so the picture starts at the
  // left edge. A zero width in the mode or the window gives an empty rectangle.
  const Case cases[] = {
      {640, 480, 1280, 1024, {0, 32, 1280, 992}},  // 5:4 screen: bars above and below
      {1024, 768, 1280, 1024, {0, 32, 1280, 992}},
      {640, 480, 1920, 1080, {240, 0, 1680, 1080}},  // 16:9 screen: bars left and right
      {1024, 768, 1920, 1080, {240, 0, 1680, 1080}},
      {800, 600, 800, 600, {0, 0, 800, 600}},      // the mode itself: all of it
      {1280, 1024, 640, 480, {20, 0, 620, 480}},   // smaller than the picture
      {640, 480, 480, 640, {0, 140, 480, 500}},    // a window standing up
      {1920, 1080, 1366, 768, {0, 0, 1365, 768}},  // 1365.3 columns, rounded
      {640, 480, 0, 480, {0, 0, 0, 0}},
      {0, 480, 1280, 1024, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const RECT r = PlatformFitPicture(c.bw, c.bh, c.ww, c.wh);
    EXPECT_TRUE(r.left == c.fit.left && r.top == c.fit.top && r.right == c.fit.right && r.bottom == c.fit.bottom)
        << c.bw << "x" << c.bh << " in " << c.ww << "x" << c.wh << ": " << r.left << "," << r.top << "," << r.right
        << "," << r.bottom;
  }
}

TEST_F(D3D8Test, AFullScreenPictureIsPresentedIntoItsRectangleOfTheDrawable) {
  D3DPRESENT_PARAMETERS p = windowedParams(640, 480);
  p.Windowed = FALSE;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  ASSERT_EQ(createDevice(p), D3D_OK);
  EXPECT_TRUE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
  // Whatever size the display gave the window (the offscreen driver keeps the
  // mode's, Xvfb its own screen's), the whole picture shows in it.
  for (const UINT width : {640u, 800u}) {
    // The two widths give 640x480 and 800x600, both listed modes, as full screen requires. The
    // first Reset repeats the size the device already has.
    p.BackBufferWidth = width;
    p.BackBufferHeight = width * 3 / 4;
    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // The expected rectangle comes from the real drawable size, through the function tested on its
    // own above, so the test holds on a display of another size.
    const RECT fit = PlatformFitPicture(LONG(width), LONG(width * 3 / 4), dw, dh);
    const RECT shown = d3d8test::LastPresentRect(device_);
    EXPECT_TRUE(shown.left == fit.left && shown.top == fit.top && shown.right == fit.right &&
                shown.bottom == fit.bottom)
        << width << " in " << dw << "x" << dh;
  }
}

TEST_F(D3D8Test, ClearPresentAndReadBackEveryPixel) {
  device();
  // Colour, depth and stencil are cleared in one call, which the default D24S8 surface allows
  // because it has a stencil part.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kRed, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  UINT w = 0, h = 0;
  // The pixels are read after Present, which works because the copy swap effect keeps the back
  // buffer's contents.
  const auto pixels = backBuffer(&w, &h);
  EXPECT_EQ(w * h, UINT(kWindowWidth * kWindowHeight));
  EXPECT_EQ(CountPixels(pixels, kRed), kWindowWidth * kWindowHeight);
}

TEST_F(D3D8Test, ClearRectanglesTouchOnlyThemAndRowsRunTopDown) {
  device();
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  // The right and bottom edges are exclusive: the first rectangle covers columns 2 to 5 and rows 1
  // to 3. The second is cut to columns 60 to 63 and rows 40 to 47.
  const D3DRECT rects[] = {{2, 1, 6, 4}, {60, 40, 80, 60}};  // the second runs off the edge
  ASSERT_EQ(device_->Clear(2, rects, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  UINT w = 0, h = 0;
  const auto pixels = backBuffer(&w, &h);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) {
      const bool inFirst = x >= 2 && x < 6 && y >= 1 && y < 4;
      const bool inSecond = x >= 60 && y >= 40;
      // Row 0 is the top row. Neither rectangle has a mirror image in the other half, so a picture
      // flipped upside down would fail. ASSERT stops at the first wrong pixel instead of reporting
      // up to 3072.
      ASSERT_EQ(pixels[y * w + x], inFirst || inSecond ? kBlue : kRed) << x << "," << y;
    }
  // A count of 1 without a rectangle array is refused, while a count of 0 with null means the
  // whole viewport.
  EXPECT_EQ(device_->Clear(1, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Test, ClearHonoursTheViewport) {
  device();
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  // The viewport covers columns 10 to 17 and rows 20 to 23, so the blue clear below may change
  // only 32 pixels.
  const D3DVIEWPORT8 vp{10, 20, 8, 4, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  // The rectangle is cut to the viewport: of columns 0 to 11 and rows 0 to 21, only columns 10 and
  // 11 of rows 20 and 21 remain, which makes 4 green pixels.
  const D3DRECT partly{0, 0, 12, 22};
  ASSERT_EQ(device_->Clear(1, &partly, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
  UINT w = 0, h = 0;
  const auto pixels = backBuffer(&w, &h);
  EXPECT_EQ(CountPixels(pixels, kBlue) + CountPixels(pixels, kGreen), 8 * 4);
  EXPECT_EQ(CountPixels(pixels, kGreen), 2 * 2);
  EXPECT_EQ(pixels[20 * w + 10], kGreen);
  EXPECT_EQ(pixels[23 * w + 17], kBlue);

  // Columns 60 to 67 run past the 64-wide target; unlike a clear rectangle, a viewport is refused
  // rather than cut.
  const D3DVIEWPORT8 tooBig{60, 0, 8, 4, 0.0f, 1.0f};
  EXPECT_EQ(device_->SetViewport(&tooBig), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Test, ClearOfDepthNeedsADepthSurface) {
  D3DPRESENT_PARAMETERS p = windowedParams();
  p.EnableAutoDepthStencil = FALSE;
  ASSERT_EQ(createDevice(p), D3D_OK);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  IDirect3DSurface8* ds = nullptr;
  EXPECT_EQ(device_->GetDepthStencilSurface(&ds), D3DERR_NOTFOUND);
  ASSERT_EQ(device_->CreateDepthStencilSurface(64, 48, D3DFMT_D16, D3DMULTISAMPLE_NONE, &ds), D3D_OK);
  // A null target keeps the current colour target and changes only the depth surface.
  ASSERT_EQ(device_->SetRenderTarget(nullptr, ds), D3D_OK);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // D16 has none
  IDirect3DSurface8* small = nullptr;
  ASSERT_EQ(device_->CreateDepthStencilSurface(32, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, &small), D3D_OK);
  // The 32x32 depth surface does not cover the 64x48 target.
  EXPECT_EQ(device_->SetRenderTarget(nullptr, small), D3DERR_INVALIDCALL);
  EXPECT_EQ(small->Release(), 0u);
  EXPECT_EQ(ds->Release(), 0u);  // still bound: the device keeps it until unbound
  // Unbinding drops the device's hold, the last one left on ds.
  ASSERT_EQ(device_->SetRenderTarget(nullptr, nullptr), D3D_OK);
}

TEST_F(D3D8Test, SceneBracketsAreChecked) {
  device();
  EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
  // The refused second BeginScene must not disturb the open scene, so one EndScene still closes
  // it.
  EXPECT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(D3D8Test, ResetRefusedWhileADefaultBufferLivesAndManagedTexturesSurvive) {
  device();
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(256, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  IDirect3DTexture8* managed = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // The 16 texels are written as one run, which relies on a pitch of 16 bytes, four texels of four
  // bytes. Each has its own value, so texel 5 is 0x11223305.
  for (int i = 0; i < 16; ++i) static_cast<std::uint32_t*>(lr.pBits)[i] = 0x11223300u + i;
  ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
  // Lighting is switched off, away from its default, so that the check after Reset can tell a
  // restored default from a kept value.
  ASSERT_EQ(device_->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);

  D3DPRESENT_PARAMETERS p = windowedParams(32, 16);
  // The default-pool vertex buffer blocks Reset, while the managed texture does not. The refusal
  // must leave the device usable, as the same parameters are tried again once the buffer is gone.
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Release(), 0u);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);

  DWORD lighting = 0;
  ASSERT_EQ(device_->GetRenderState(D3DRS_LIGHTING, &lighting), D3D_OK);
  EXPECT_EQ(lighting, DWORD(TRUE));
  UINT w = 0, h = 0;
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  EXPECT_EQ(CountPixels(backBuffer(&w, &h), kBlue), 32 * 16);
  IDirect3DSurface8* ds = nullptr;
  ASSERT_EQ(device_->GetDepthStencilSurface(&ds), D3D_OK);
  D3DSURFACE_DESC d{};
  ds->GetDesc(&d);
  // The automatic depth surface was made again at the new size along with the back buffer.
  EXPECT_EQ(d.Width, 32u);
  EXPECT_EQ(ds->Release(), 0u);

  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(d3d8test::ReadTextureLevelRaw(managed, 0, 0, bytes));
  ASSERT_EQ(managed->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The 64 bytes are the whole 4x4 level. Equality alone could hold for two copies that were both
  // lost, so the next check looks for a value written before Reset.
  EXPECT_EQ(std::memcmp(bytes.data(), lr.pBits, 64), 0);
  EXPECT_EQ(static_cast<std::uint32_t*>(lr.pBits)[5], 0x11223305u);
  ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
  EXPECT_EQ(managed->Release(), 0u);
}

// Mesa is told to give the names of deleted textures and renderbuffers out again,
// as other drivers do: new targets that get an old name must be the ones drawn into.
class D3D8NameReuseTest : public D3D8Test {
 protected:
  void SetUp() override {
    // The variable has to be in the environment before the base SetUp brings up GL, and it stays
    // until the base TearDown is done.
    setenv("force_gl_names_reuse", "true", 1);
    D3D8Test::SetUp();
  }
  void TearDown() override {
    D3D8Test::TearDown();
    unsetenv("force_gl_names_reuse");
  }
};

TEST_F(D3D8NameReuseTest, TargetsMadeAfterOthersWentAreDrawnInto) {
  device();
  // Each Reset replaces the back buffer and the depth surface, which frees GL names for the next
  // pair; the third size repeats the first.
  for (UINT size : {32u, 24u, 32u}) {
    D3DPRESENT_PARAMETERS p = windowedParams(size, size);
    ASSERT_EQ(device_->Reset(&p), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGreen, 1.0f, 0), D3D_OK);
    UINT w = 0, h = 0;
    EXPECT_EQ(CountPixels(backBuffer(&w, &h), kGreen), int(size * size)) << size;
  }
  // This reference allows the back buffer to be bound again after each round. From here on the
  // local name hides the fixture's backBuffer().
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(&backBuffer), D3D_OK);
  for (int round = 0; round < 3; ++round) {
    IDirect3DSurface8* target = nullptr;
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &target), D3D_OK);
    ASSERT_EQ(device_->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(target, depth), D3D_OK);
    // The colours run blue, red, blue, so pixels left from the round before cannot pass for this
    // round's clear.
    const D3DCOLOR colour = round == 1 ? kRed : kBlue;
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0), D3D_OK);
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_TRUE(d3d8test::ReadRenderTarget(target, pixels, w, h));
    EXPECT_EQ(CountPixels(pixels, colour), 64) << round;
    // Both surfaces must be unbound before they are released. A bound one would live on in the
    // device, and its name would not be free for the next round.
    ASSERT_EQ(device_->SetRenderTarget(backBuffer, nullptr), D3D_OK);
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(depth->Release(), 0u);
  }
  EXPECT_EQ(backBuffer->Release(), 0u);
}

TEST_F(D3D8Test, HeldBackBufferOrRenderTargetBlocksReset) {
  device();
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DPRESENT_PARAMETERS p = windowedParams();
  // One outside reference to the back buffer is enough to refuse Reset. The render target texture
  // below blocks it in the same way, and with both released the same call succeeds.
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(bb->Release(), 0u);
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(rt->Release(), 0u);
  EXPECT_EQ(device_->Reset(&p), D3D_OK);
}

TEST_F(D3D8Test, LostDeviceRunsLostThenNotResetThenOk) {
  device();
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  // The 2 is the number of times TestCooperativeLevel still answers lost: the check right below
  // and the one after Reset. Present and Reset fail in between without using up an answer. The
  // third check says not reset, and that answer stays until Reset succeeds.
  d3d8test::LoseDevice(device_, 2);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p = windowedParams();
  EXPECT_EQ(device_->Reset(&p), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D8Test, ReferenceCountsAreReal) {
  device();
  IDirect3DTexture8* t = nullptr;
  // Zero levels asks for the full mip chain: 8, 4, 2 and 1 make the 4 levels.
  ASSERT_EQ(device_->CreateTexture(8, 8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 4u);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(t->GetSurfaceLevel(2, &level), D3D_OK);
  EXPECT_EQ(t->AddRef(), 3u);  // a level holds its texture
  EXPECT_EQ(t->Release(), 2u);
  ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
  IDirect3DBaseTexture8* got = nullptr;
  ASSERT_EQ(device_->GetTexture(0, &got), D3D_OK);
  EXPECT_EQ(got, static_cast<IDirect3DBaseTexture8*>(t));
  // Binding to stage 0 added nothing to the visible count: it was 2, GetTexture made it 3, and
  // this Release brings it back to 2.
  EXPECT_EQ(got->Release(), 2u);
  EXPECT_EQ(level->Release(), 1u);
  EXPECT_EQ(t->Release(), 0u);
  // The Direct3D object and the device account for two, so more than two means the texture lives
  // on at a visible count of zero.
  EXPECT_GT(d3d8test::LiveObjectCount(), 2u);  // still bound to stage 0
  ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);

  IDirect3D8* d3d = nullptr;
  ASSERT_EQ(device_->GetDirect3D(&d3d), D3D_OK);
  EXPECT_EQ(d3d, d3d_);
  EXPECT_EQ(d3d->Release(), 2u);  // ours and the device's
}

TEST_F(D3D8Test, DeviceReleaseReportsLeaksAndFreesTheirGl) {
  ScopedEnv debug("CM_DEBUG", "1");
  device();
  IDirect3DTexture8* leaked = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &leaked), D3D_OK);
  // Stderr is captured only around the device's Release, which is where the leak report is
  // written.
  testing::internal::CaptureStderr();
  EXPECT_EQ(device_->Release(), 0u);
  device_ = nullptr;
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("leaked at device release: texture 8x8 A8R8G8B8"), std::string::npos) << report;
  // The leaked texture still answers on its CPU copy, then goes.
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(leaked->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(leaked->UnlockRect(0), D3D_OK);
  IDirect3DDevice8* none = nullptr;
  // The device is gone, so the texture has none to hand out and must refuse rather than return a
  // stale pointer.
  EXPECT_EQ(leaked->GetDevice(&none), D3DERR_INVALIDCALL);
  // The last Release has to work without a device, and TearDown then expects no live object.
  EXPECT_EQ(leaked->Release(), 0u);
}

TEST_F(D3D8Test, SixteenBitBackBufferClearsAndReadsBack) {
  D3DPRESENT_PARAMETERS p = windowedParams(16, 8);
  p.BackBufferFormat = D3DFMT_R5G6B5;
  p.AutoDepthStencilFormat = D3DFMT_D16;
  ASSERT_EQ(createDevice(p), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0), D3D_OK);
  const D3DRECT r{0, 0, 4, 4};
  ASSERT_EQ(device_->Clear(1, &r, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  UINT w = 0, h = 0;
  const auto pixels = backBuffer(&w, &h);
  // Readback gives 32-bit colours even from this 16-bit buffer. Full red and full blue survive the
  // 5-bit channels exactly, so the counts can be strict: 128 pixels less the 4x4 corner leave 112
  // red.
  EXPECT_EQ(CountPixels(pixels, kRed), 16 * 8 - 16);
  EXPECT_EQ(CountPixels(pixels, kBlue), 16);
}

TEST_F(D3D8Test, RenderStateDefaultsFollowHowTheDeviceWasMadeAndComeBackOnReset) {
  struct Case {
    BOOL autoDepth;
    DWORD behaviour;
    DWORD zEnable, softwareProcessing;
  };
  const Case cases[] = {
      {TRUE, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DZB_TRUE, FALSE},
      {FALSE, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DZB_FALSE, FALSE},
      {TRUE, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DZB_TRUE, TRUE},
  };
  auto state = [&](D3DRENDERSTATETYPE s) {
    // The filler is none of the expected defaults, so a call that reports success without writing
    // v is noticed.
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(device_->GetRenderState(s, &v), D3D_OK);
    return v;
  };
  for (const Case& c : cases) {
    D3DPRESENT_PARAMETERS p = windowedParams(16, 16);
    p.EnableAutoDepthStencil = c.autoDepth;
    ASSERT_EQ(createDevice(p, c.behaviour), D3D_OK);
    // The first pass checks the defaults after creation. The states are then changed and the
    // device is reset, and the second pass expects the same values again.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(state(D3DRS_ZENABLE), c.zEnable) << pass;
      EXPECT_EQ(state(D3DRS_SOFTWAREVERTEXPROCESSING), c.softwareProcessing) << pass;
      // Float states travel as the bits of the float in a DWORD: 1.0f is 0x3F800000, not 1.
      EXPECT_EQ(state(D3DRS_FOGEND), std::bit_cast<DWORD>(1.0f));
      EXPECT_EQ(state(D3DRS_POINTSIZE_MAX), std::bit_cast<DWORD>(64.0f));
      EXPECT_EQ(state(D3DRS_STENCILWRITEMASK), 0xFFFFFFFFu);
      EXPECT_EQ(state(D3DRS_COLORWRITEENABLE), 0xFu);
      EXPECT_EQ(state(D3DRS_AMBIENTMATERIALSOURCE), DWORD(D3DMCS_MATERIAL));
      EXPECT_EQ(state(D3DRS_WRAP0), 0u);  // a state without a row
      // Changed states go back to their defaults on Reset.
      for (D3DRENDERSTATETYPE s : {D3DRS_ZENABLE, D3DRS_SOFTWAREVERTEXPROCESSING, D3DRS_FOGEND, D3DRS_WRAP0})
        ASSERT_EQ(device_->SetRenderState(s, 2), D3D_OK);
      // The value 2 set above differs from the default of each of the four states, so a state that
      // Reset forgot would show in the next pass.
      ASSERT_EQ(device_->Reset(&p), D3D_OK);
    }
    EXPECT_EQ(device_->Release(), 0u);
    device_ = nullptr;
  }
}
