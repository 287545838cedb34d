// The front end's preview cameras on the Direct3D 8 layer over a 1024 x 768
// frame buffer: where the viewports fall, what the overlay's layouts see, and
// that each camera draws inside its rectangle only
// (build/test-artifacts/preview_cameras.png).
#include "game/scene/camera/preview_cameras.h"

#include <gtest/gtest.h>

#include "engine/core/kernel/camera.h"
#include "engine/core/kernel/frame.h"
#include "handles/view_camera.h"
#include "picture_helpers.h"
#include "tests/support/game/sample_pack_test.h"
#include "ui/menu_camera.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr std::uint32_t kBackground = 0x203040;

class PreviewCamerasTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(view_.create(nullptr, kWidth, kHeight, true), 0);
    // as the front end makes them: from the view camera set up as the menu camera
    ui::SetupMenuCamera(view_.camera());
    ASSERT_EQ(sub_.create(view_, {0, 70, 640, 285}), 0);
    ASSERT_EQ(overlay_.create(view_), 0);
  }
  void TearDown() override {
    sub_.destroy();
    overlay_.destroy();
    view_.release();
    stopSamplePack();
  }
  void clearScreen() {
    const RGBA bg{0x20, 0x30, 0x40, 255};
    ASSERT_TRUE(view_.handle().clear(&bg, 3));
  }

  ViewCamera view_;
  SubCamera sub_;
  OverlayCamera overlay_;
};

TEST_F(PreviewCamerasTest, AFullLayoutViewportCoversTheWholeFrameBuffer) {
  ASSERT_EQ(sub_.setViewport({0, 0, 640, 480}), 0);
  EXPECT_EQ(sub_.pixelRect().x, 0);
  EXPECT_EQ(sub_.pixelRect().y, 0);
  EXPECT_EQ(sub_.pixelRect().w, kWidth);
  EXPECT_EQ(sub_.pixelRect().h, kHeight);
  EXPECT_EQ(sub_.subRaster()->width, kWidth);
  EXPECT_EQ(sub_.subRaster()->height, kHeight);
  // it sees the menu camera's whole 80 x 60 window
  EXPECT_FLOAT_EQ(sub_.camera()->viewWindow.x, 40);
  EXPECT_FLOAT_EQ(sub_.camera()->viewWindow.y, 30);
  clearScreen();
  const RGBA red{255, 0, 0, 255};
  ASSERT_TRUE(sub_.clear(&red, 3));
  const camera_test::Pixels p = camera_test::ReadBack();
  ASSERT_EQ(p.width, kWidth);
  int red_ = 0;
  for (std::uint32_t c : p.rgb) red_ += (c & 0xFFFFFF) == 0xFF0000;
  EXPECT_EQ(red_, kWidth * kHeight);
}

TEST_F(PreviewCamerasTest, TheOverlaysWindowFollowsThePreviewLayout) {
  struct Case {
    int layout;
    float ex, ey;
  };
  const RasterRect rect{10, 88, 315, 305};
  for (const Case& c : {Case{1, 320, 240}, Case{2, 320, 240}, Case{3, 224, 168}, Case{4, 224, 168}}) {
    SCOPED_TRACE(c.layout);
    overlay_.setPreviewLayout(c.layout);
    ASSERT_EQ(overlay_.setViewport(rect), 0);
    const RasterRect& px = overlay_.pixelRect();
    EXPECT_EQ(px.x, 10 * kWidth / 640);
    EXPECT_EQ(px.y, int(88 * kHeight * 0.0020833334));
    EXPECT_FLOAT_EQ(overlay_.camera()->viewWindow.x, float(px.w) / kWidth * c.ex);
    EXPECT_FLOAT_EQ(overlay_.camera()->viewWindow.y, float(px.h) / kHeight * c.ey);
    // the camera looks down -z from z = 500 at the rectangle's centre
    const Matrix* m = GetFrameModelMatrix(overlay_.ownFrame());
    EXPECT_NEAR(m->at.z, -1, 1e-6);
    EXPECT_NEAR(m->pos.z, 500, 1e-3);
    const float cx = float(px.x) + float(px.w) / 2;
    EXPECT_NEAR(m->pos.x, 320 + (2 * c.ex * cx / kWidth - c.ex), 1e-3);
  }
}

TEST_F(PreviewCamerasTest, AViewportReachingPastTheScreenIsCutToIt) {
  ASSERT_EQ(sub_.setViewport({500, 400, 300, 200}), 0);
  EXPECT_EQ(sub_.pixelRect().x + sub_.pixelRect().w, kWidth);
  EXPECT_EQ(sub_.pixelRect().y + sub_.pixelRect().h, kHeight);
  const RasterRect before = sub_.pixelRect();
  EXPECT_EQ(sub_.setViewport({700, 10, 100, 100}), -1);  // wholly off the screen
  EXPECT_EQ(sub_.pixelRect().x, before.x);
}

// The court of a menu page drawn through the sub camera, larger than the
// camera's rectangle, and a second court through the overlay camera: each
// stays inside its rectangle and the rest of the screen keeps its colour.
TEST_F(PreviewCamerasTest, EachCameraDrawsOnlyInsideItsRectangle) {
  clearScreen();
  const RasterRect subRect{40, 60, 280, 200}, overlayRect{338, 110, 220, 173};
  ASSERT_EQ(sub_.setViewport(subRect), 0);
  overlay_.setPreviewLayout(1);
  ASSERT_EQ(overlay_.setViewport(overlayRect), 0);

  // sub camera: layout units go into the menu camera's 80 x 60 window
  auto subPoint = [](float x, float row) { return ui::ScreenToCamera(x, -row); };
  // overlay camera: world units are layout units, y up
  auto overlayPoint = [](float x, float row) { return Vec3{x, -row, 0}; };
  struct Pass {
    PreviewCamera* camera;
    Vec3 (*point)(float, float);
    RasterRect rect;
  };
  for (const Pass& pass : {Pass{&sub_, +subPoint, subRect}, Pass{&overlay_, +overlayPoint, overlayRect}}) {
    ASSERT_TRUE(pass.camera->beginUpdate());
    const float x0 = float(pass.rect.x), y0 = float(pass.rect.y);
    const float x1 = x0 + float(pass.rect.w), y1 = y0 + float(pass.rect.h);
    auto quad = [&](float ax, float ay, float bx, float by, std::uint32_t argb) {
      EXPECT_TRUE(
          camera_test::Quad(pass.point(ax, ay), pass.point(bx, ay), pass.point(bx, by), pass.point(ax, by), argb));
    };
    // surround and grass reaching 60 units past the rectangle on every side
    quad(x0 - 60, y0 - 60, x1 + 60, y1 + 60, 0xFF2E6B3A);
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) * 0.42f, hh = (y1 - y0) * 0.3f;
    quad(cx - hw, cy - hh, cx + hw, cy + hh, 0xFF3D8C4C);  // the court
    const float t = 1.5f;
    quad(cx - hw, cy - hh, cx + hw, cy - hh + t, 0xFFFFFFFF);  // base lines
    quad(cx - hw, cy + hh - t, cx + hw, cy + hh, 0xFFFFFFFF);
    quad(cx - hw, cy - hh, cx - hw + t, cy + hh, 0xFFFFFFFF);  // side lines
    quad(cx + hw - t, cy - hh, cx + hw, cy + hh, 0xFFFFFFFF);
    quad(cx - t / 2, cy - hh - 6, cx + t / 2, cy + hh + 6, 0xFFE0E0E0);          // the net
    quad(cx - hw * 0.55f, cy - t / 2, cx + hw * 0.55f, cy + t / 2, 0xFFFFFFFF);  // centre service line
    ASSERT_TRUE(pass.camera->endUpdate());
  }
  const camera_test::Pixels p = camera_test::ReadBack();
  camera_test::Save("preview_cameras.png", p);
  ASSERT_EQ(p.width, kWidth);

  auto inside = [](const RasterRect& r, int x, int y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
  };
  const RasterRect subPx = sub_.pixelRect(), overlayPx = overlay_.pixelRect();
  int drawnOutside = 0, untouchedInside = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool in = inside(subPx, x, y) || inside(overlayPx, x, y);
      const bool background = p.at(x, y) == kBackground;
      drawnOutside += !in && !background;
      untouchedInside += in && background;
    }
  EXPECT_EQ(drawnOutside, 0);
  EXPECT_EQ(untouchedInside, 0);
  // the courts sit in the middle of their rectangles
  for (const RasterRect& r : {subPx, overlayPx}) EXPECT_EQ(p.at(r.x + r.w / 2 + 20, r.y + r.h / 2 + 10), 0x3D8C4Cu);
}

}  // namespace
