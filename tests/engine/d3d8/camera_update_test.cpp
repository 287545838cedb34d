// Camera updates, presenting and device resets on the real layer, and a
// picture of a small scene of rasters.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/d3d8/d3d8_camera.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_reset.h"
#include "engine/d3d8/d3d8_state.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/engine/d3d8/raster_fixture.h"

namespace {

// Whole frames are run through a camera on the Direct3D 8 layer and judged by three things: the
// pixels read back, the device state, and the log of device calls. Most tests build on the
// fixture's frame helper, which clears, updates, draws and shows, and whose false result means
// that a step refused the frame. Failure tests upset the device or inject an error first, then run
// further frames to see the layer recover. The call log is shared state that Count reads, so the
// point where a test enables it decides which calls its totals cover.
int Count(const std::string& call) {
  const auto& log = d3d8test::CallLog();
  return int(std::count(log.begin(), log.end(), call));
}

}  // namespace

// Gives the tests a repeatable frame and a fixed set of rasters, so that the same picture can be
// drawn before and after a device fault and compared pixel by pixel.
class CameraUpdateTest : public RasterTest {
 protected:
  // One frame: clear, begin update, rasters drawn, end update, show.
  bool frame(const std::vector<std::pair<Raster*, RasterRect>>& draws, bool vsync = false) {
    const RGBA colour{0x30, 0x40, 0x50, 0xFF};
    // A null from the clear or from the begin leaves before the raster context is pushed and
    // before an update is open, so an early false has nothing to undo.
    if (ClearCamera(camera_, &colour, 3) == nullptr) return false;
    if (BeginCameraUpdate(camera_) == nullptr) return false;
    PushRasterContext(cameraRaster_);
    for (const auto& [raster, rect] : draws) {
      // The render slot takes a pointer to a mutable rectangle, hence the copy of the const entry.
      // A failed draw is only recorded, so the pop and the end of the update still run.
      RasterRect r = rect;
      EXPECT_TRUE(Slot(StdRenderRaster)(raster, &r, 0));
    }
    PopRasterContext();
    EndCameraUpdate(camera_);
    return ShowRaster(cameraRaster_, nullptr, vsync ? 1 : 0) != nullptr;
  }

  std::vector<Raster*> sceneRasters() {
    // Cells are 2x2 texels: (1,1) gives 0 + 0, even, so red; (2,0) gives 1 + 0, odd, so white.
    Raster* checker = filledTexture(8, 8, kRasterFormat8888,
                                    [](int x, int y) { return ((x / 2 + y / 2) % 2) ? 0xFFFFFFFFu : 0xFFC02020u; });
    Raster* glass = filledTexture(4, 4, kRasterFormat8888, [](int, int) { return 0x8020F020u; });
    Raster* tile = filledTexture(4, 4, kRasterFormat565, [](int x, int) { return x < 2 ? 0x001Fu : 0xFFE0u; });
    return {checker, glass, tile};
  }
};

TEST_F(CameraUpdateTest, AnUpdateRunsOneSceneWithTheCameraProjection) {
  Raster* texture = filledTexture(4, 4, kRasterFormat8888, [](int, int) { return 0xFFFF8000u; });
  SetCameraNearClipPlane(camera_, 1.0f);
  SetCameraFarClipPlane(camera_, 101.0f);
  d3d8test::EnableCallLog(true);
  ASSERT_TRUE(frame({{texture, {5, 5, 0, 0}}}));
  EXPECT_EQ(Count("BeginScene()"), 1);  // the raster drew inside the camera's scene
  EXPECT_EQ(Count("EndScene()"), 1);
  EXPECT_EQ(Count("Present()"), 1);
  D3DMATRIX projection{};
  GetDeviceTransform(D3DTS_PROJECTION, &projection);
  // With n = 1 and f = 101 the depth scale is f / (f - n) = 101 / 100 = 1.01, and the depth shift
  // is -n times that, -1.01. The 1 in _34 copies z into w for the perspective divide.
  EXPECT_FLOAT_EQ(projection._33, 1.01f);
  EXPECT_FLOAT_EQ(projection._43, -1.01f);
  EXPECT_FLOAT_EQ(projection._34, 1.0f);
  EXPECT_TRUE(Near(pixel(6, 6), 0xFFFF8000u));
  EXPECT_TRUE(Near(pixel(30, 30), 0xFF304050u));
  EXPECT_EQ(D3D8().currentCamera, nullptr);

  // A parallel camera: a = 1 / (f - n), no w divide.
  SetCameraProjection(camera_, kCameraParallel);
  ASSERT_TRUE(frame({}));
  GetDeviceTransform(D3DTS_PROJECTION, &projection);
  // The clip planes are still 1 and 101, so the scale is 1 / 100.
  EXPECT_FLOAT_EQ(projection._33, 0.01f);
  EXPECT_FLOAT_EQ(projection._34, 0.0f);
  EXPECT_FLOAT_EQ(projection._44, 1.0f);

  // A view offset shears the third row and shifts the fourth back by as much.
  const Vec2 window{2, 4}, offset{0.5f, -0.25f};
  SetCameraViewWindow(camera_, &window);
  SetCameraViewOffset(camera_, &offset);
  ASSERT_TRUE(frame({}));
  GetDeviceTransform(D3DTS_PROJECTION, &projection);
  // The scales are the reciprocals of the view window: 1 / 2 and 1 / 4. Each offset is multiplied
  // by its axis scale, so x gets 0.5 * 0.5 = 0.25 in the third row and -0.25 in the fourth; the
  // two cancel at z = 1.
  EXPECT_FLOAT_EQ(projection._11, 0.5f);
  EXPECT_FLOAT_EQ(projection._22, 0.25f);
  EXPECT_FLOAT_EQ(projection._31, 0.5f * 0.5f);
  EXPECT_FLOAT_EQ(projection._32, -0.25f * 0.25f);
  EXPECT_FLOAT_EQ(projection._41, -0.5f * 0.5f);
  EXPECT_FLOAT_EQ(projection._42, 0.25f * 0.25f);
}

TEST_F(CameraUpdateTest, TheVerticalRetraceFlagResetsOnlyWhenItChanges) {
  d3d8test::EnableCallLog(true);
  // The first frame asks for what the device already has. Only false to true and true to false are
  // changes, which makes two resets in five frames.
  for (bool vsync : {false, true, true, false, false}) ASSERT_TRUE(frame({}, vsync));
  EXPECT_EQ(Count("Reset()"), 2);
  EXPECT_EQ(D3D8().present.SwapEffect, D3DSWAPEFFECT_COPY);
}

TEST_F(CameraUpdateTest, ALostDeviceIsResetByTheNextFrameWhichDrawsTheSamePixels) {
  const std::vector<Raster*> rasters = sceneRasters();
  const std::vector<std::pair<Raster*, RasterRect>> draws = {
      {rasters[0], {10, 10, 0, 0}}, {rasters[1], {12, 12, 0, 0}}, {rasters[2], {40, 20, 0, 0}}};
  ASSERT_TRUE(frame(draws));
  const std::vector<std::uint32_t> before = backBuffer();

  // lost, and not yet resettable: the frame is skipped
  d3d8test::LoseDevice(D3D8().device, 1);
  EXPECT_FALSE(frame(draws));
  // resettable: the next frame resets, restores and draws as before
  d3d8test::EnableCallLog(true);
  // The log was enabled after the skipped frame, so the single reset counted below belongs to this
  // one.
  ASSERT_TRUE(frame(draws));
  EXPECT_EQ(Count("Reset()"), 1);
  EXPECT_EQ(backBuffer(), before);
  // Texel (1,1) of the checker at (10,10), which is red. The glass starts at (12,12) and does not
  // tint it.
  EXPECT_TRUE(Near(pixel(11, 11), 0xFFC02020u));
}

TEST_F(CameraUpdateTest, AFailedRestoreSkipsTheFrameAndIsTriedAgain) {
  Raster* target = CreateRaster(16, 16, 0, kRasterTypeCameraTexture);
  ASSERT_NE(target, nullptr);
  created_.push_back(target);
  // Unlike the test above, the device can be reset at once here, so the next frame gets past the
  // reset and fails while remaking resources.
  d3d8test::LoseDevice(D3D8().device, 0);
  // The camera texture cannot be made again at the first restore.
  d3d8test::InjectFailure("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 3);
  EXPECT_FALSE(frame({}));
  EXPECT_TRUE(IsD3D8RestorePending());
  EXPECT_EQ(D3D8Cache().dynamic[0].buffer, nullptr);  // nothing half-restored is drawn with
  d3d8test::ClearFailures();
  ASSERT_TRUE(frame({}));
  EXPECT_FALSE(IsD3D8RestorePending());
  EXPECT_NE(GetD3D8RasterTexture(target), nullptr);
}

TEST_F(CameraUpdateTest, AFailedResetAtAVerticalRetraceChangeRestoresByTheNextFrame) {
  Raster* target = CreateRaster(16, 16, 0, kRasterTypeCameraTexture);
  ASSERT_NE(target, nullptr);
  created_.push_back(target);
  const std::vector<Raster*> rasters = sceneRasters();
  const std::vector<std::pair<Raster*, RasterRect>> draws = {{rasters[0], {10, 10, 0, 0}},
                                                             {rasters[2], {40, 20, 0, 0}}};
  ASSERT_TRUE(frame(draws));
  const std::vector<std::uint32_t> before = backBuffer();
  // The reset the new wish asks for is refused: the frame is still shown,
  // and the released resources are made again before the next draws.
  d3d8test::InjectFailure("Reset", D3DERR_INVALIDCALL);
  // The wish reaches the layer only through the show, so this frame's draws are done before the
  // reset is refused. The old swap effect staying in place shows that the refused parameters were
  // not kept.
  EXPECT_TRUE(frame(draws, true));
  EXPECT_EQ(D3D8().present.SwapEffect, D3DSWAPEFFECT_COPY);
  // The wish not granted is asked for again at the next show.
  d3d8test::EnableCallLog(true);
  ASSERT_TRUE(frame(draws, true));
  // One reset covers the whole frame: remaking the released resources before its draws adds no
  // second one.
  EXPECT_EQ(Count("Reset()"), 1);
  EXPECT_EQ(D3D8().present.SwapEffect, D3DSWAPEFFECT_COPY_VSYNC);
  // The granted reset came in the previous frame's show, after its draws. Another frame is needed
  // to compare a picture drawn wholly on the reset device.
  ASSERT_TRUE(frame(draws, true));
  EXPECT_EQ(backBuffer(), before);
  EXPECT_NE(GetD3D8RasterTexture(target), nullptr);
  EXPECT_NE(D3D8Cache().dynamic[0].buffer, nullptr);
}

TEST_F(CameraUpdateTest, ACameraTextureIsClearedAndDrawnInto) {
  Raster* target = CreateRaster(32, 32, 0, kRasterTypeCameraTexture);
  Raster* texture = filledTexture(4, 4, kRasterFormat8888, [](int, int) { return 0xFF00C0FFu; });
  ASSERT_NE(target, nullptr);
  created_.push_back(target);
  Camera* view = CreateCamera();
  SetCameraFrame(view, frame_);
  SetCameraFrameBuffer(view, target);
  const RGBA colour{0x10, 0x20, 0x30, 0xFF};
  ASSERT_NE(ClearCamera(view, &colour, 1), nullptr);
  ASSERT_NE(BeginCameraUpdate(view), nullptr);
  PushRasterContext(target);
  RasterRect at{8, 8, 0, 0};
  EXPECT_TRUE(Slot(StdRenderRaster)(texture, &at, 0));
  PopRasterContext();
  EndCameraUpdate(view);
  // The frame belongs to the fixture and also serves its own camera, so the view lets go of it
  // before being destroyed.
  SetCameraFrame(view, nullptr);
  DestroyCamera(view);

  // The camera texture drawn into the camera shows both.
  clearCamera(0xFF000000u);
  ASSERT_NE(PushRasterContext(cameraRaster_), nullptr);
  RasterRect shown{50, 50, 0, 0};
  EXPECT_TRUE(Slot(StdRenderRasterFast)(target, &shown, 0));
  PopRasterContext();
  // The target's corner lies at (50,50), so (51,51) is its texel (1,1), which has only the clear
  // colour. The small texture covers texels 8 to 11, and (59,59) reads texel (9,9).
  EXPECT_TRUE(Near(pixel(51, 51), 0xFF102030u));
  EXPECT_TRUE(Near(pixel(59, 59), 0xFF00C0FFu));
}

TEST_F(CameraUpdateTest, AWindowOfACameraTextureClearedInsideItsUpdateKeepsTheTargetAndTheRest) {
  Raster* target = CreateRaster(32, 32, 0, kRasterTypeCameraTexture);
  // Created without size or pixels of its own; MakeSubRaster below makes it a 16x16 view of the
  // target's upper right quarter.
  Raster* window = CreateRaster(0, 0, 0, kRasterTypeCameraTexture | kRasterDontAllocate);
  Raster* texture = filledTexture(4, 4, kRasterFormat8888, [](int, int) { return 0xFF00C0FFu; });
  ASSERT_NE(target, nullptr);
  ASSERT_NE(window, nullptr);
  created_.push_back(window);
  created_.push_back(target);
  const RasterRect half{16, 0, 16, 16};
  ASSERT_NE(MakeSubRaster(window, target, &half), nullptr);
  Camera* view = CreateCamera();
  SetCameraFrame(view, frame_);
  SetCameraFrameBuffer(view, target);
  const RGBA outside{0x10, 0x20, 0x30, 0xFF}, inside{0x60, 0x50, 0x40, 0xFF};
  ASSERT_NE(ClearCamera(view, &outside, 1), nullptr);

  SetCameraFrameBuffer(view, window);
  // Enabled after the outer clear, so the count of target switches starts with this update.
  d3d8test::EnableCallLog(true);
  ASSERT_NE(BeginCameraUpdate(view), nullptr);
  ASSERT_NE(ClearCamera(view, &inside, 1), nullptr);
  PushRasterContext(window);
  RasterRect at{8, 8, 0, 0};
  EXPECT_TRUE(Slot(StdRenderRaster)(texture, &at, 0));
  PopRasterContext();
  EndCameraUpdate(view);
  // Stops recording before the target is drawn to the screen; the entries made so far stay
  // readable for Count.
  d3d8test::EnableCallLog(false);
  // to the texture and back once: the clear switched nothing
  EXPECT_EQ(Count("SetRenderTarget(ptr,ptr)"), 2);
  SetCameraFrameBuffer(view, nullptr);
  SetCameraFrame(view, nullptr);
  DestroyCamera(view);

  clearCamera(0xFF000000u);
  ASSERT_NE(PushRasterContext(cameraRaster_), nullptr);
  RasterRect shown{50, 50, 0, 0};
  EXPECT_TRUE(Slot(StdRenderRasterFast)(target, &shown, 0));
  PopRasterContext();
  // On screen the target starts at (50,50) and its window at (66,50), 16 pixels each way. So
  // (67,51) is the window's texel (1,1). The texture was placed at (8,8) relative to the window,
  // which puts it at (74,58), and (75,59) falls inside it.
  EXPECT_TRUE(Near(pixel(51, 51), 0xFF102030u));  // left of the window: as cleared before
  EXPECT_TRUE(Near(pixel(51, 70), 0xFF102030u));  // below it
  EXPECT_TRUE(Near(pixel(67, 51), 0xFF605040u));  // the window, cleared inside the update
  EXPECT_TRUE(Near(pixel(75, 59), 0xFF00C0FFu));  // and drawn into after the clear
}

TEST_F(CameraUpdateTest, ResizingTheWindowResetsOnceAndAMinimisedWindowSkipsTheFrame) {
  d3d8test::EnableCallLog(true);
  ASSERT_TRUE(SetWindowPos(window_, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER));
  ASSERT_TRUE(frame({}));
  // The second frame finds the new size already in use and must not reset again.
  ASSERT_TRUE(frame({}));
  EXPECT_EQ(Count("Reset()"), 1);
  EXPECT_EQ(D3D8().currentMode.width, 200u);
  EXPECT_EQ(D3D8().currentMode.height, 100u);
  // The z-buffer raster of the window's size follows the device's surface.
  EXPECT_EQ(zRaster_->width, 200);
  EXPECT_EQ(GetD3D8RasterExtension(zRaster_)->surface, D3D8().defaultDepthStencil);

  ShowWindow(window_, SW_MINIMIZE);
  const RGBA colour{0, 0, 0, 0};
  // Both entry points have to refuse by themselves, since a caller may begin an update without
  // clearing.
  EXPECT_EQ(ClearCamera(camera_, &colour, 1), nullptr);
  EXPECT_EQ(BeginCameraUpdate(camera_), nullptr);
  ShowWindow(window_, SW_RESTORE);
  EXPECT_TRUE(frame({}));
}

TEST_F(CameraUpdateTest, AFailedResetToTheNewSizePutsTheWindowBack) {
  ASSERT_TRUE(frame({}));
  ASSERT_TRUE(SetWindowPos(window_, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER));
  d3d8test::InjectFailure("Reset", D3DERR_INVALIDCALL);
  // The frame is still shown despite the refused reset; window, mode and present parameters must
  // then all agree on the old 160x120.
  EXPECT_TRUE(frame({}));
  RECT client{};
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(client.right, kWindowWidth);
  EXPECT_EQ(client.bottom, kWindowHeight);
  EXPECT_EQ(D3D8().currentMode.width, std::uint32_t(kWindowWidth));
  EXPECT_EQ(D3D8().present.BackBufferWidth, UINT(kWindowWidth));
}

TEST_F(CameraUpdateTest, PictureOfASceneOfRasters) {
  const std::vector<Raster*> rasters = sceneRasters();
  std::vector<std::pair<Raster*, RasterRect>> draws;
  draws.push_back({rasters[0], {8, 8, 0, 0}});
  // Tiles 4 pixels wide at x = 24, 30, 36, 42 and 48, leaving gaps of 2.
  for (int i = 0; i < 5; ++i) draws.push_back({rasters[2], {24 + i * 6, 8, 0, 0}});
  draws.push_back({rasters[1], {10, 10, 0, 0}});
  ASSERT_TRUE(frame(draws));
  // scaled copies: a large checker and a glass pane over it
  BeginCameraUpdate(camera_);
  // No clear comes before this second update, so the scaled copies are added to the frame already
  // shown. That relies on the copy swap effect, which leaves the back buffer unchanged by a
  // present.
  PushRasterContext(cameraRaster_);
  RasterRect big{60, 30, 64, 64}, pane{90, 50, 48, 40}, strip{8, 60, 40, 12};
  EXPECT_TRUE(Slot(StdRenderRasterScaled)(rasters[0], &big, 0));
  EXPECT_TRUE(Slot(StdRenderRasterScaled)(rasters[1], &pane, 0));
  EXPECT_TRUE(Slot(StdRenderRasterScaled)(rasters[2], &strip, 0));
  PopRasterContext();
  EndCameraUpdate(camera_);

  std::vector<std::uint32_t> pixels = backBuffer();
  win32test::Picture picture;
  picture.width = kWindowWidth;
  picture.height = kWindowHeight;
  for (std::uint32_t p : pixels) picture.pixels.push_back(p & 0xFFFFFF);
  const char* dir = std::getenv("CM_TEST_ARTIFACTS");
  // The directory is required here: without it the test stops before the pixel checks.
  ASSERT_NE(dir, nullptr);
  EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/rasters.png", picture));
  // What the picture must show: the checker's red square, the glass tint over
  // white, the tile's blue left half.
  EXPECT_TRUE(Near(pixel(61, 31), 0xFFC02020u));
  EXPECT_TRUE(Near(pixel(10, 62), 0xFF0000FFu, 8));
}
