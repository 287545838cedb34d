// The application's view camera on the real layer: its rasters, the view
// window rule, the clip planes, and points projected to the 640 x 480
// screen landing where the engine draws them, before and after a resize.
#include <cmath>

#include "engine/core/frame/camera.h"
#include "handles/handle_utils.h"
#include "tests/handles/view/immediate.h"
#include "tests/handles/view/view_fixture.h"

namespace {

// Half of a 60 degree field of view, written out so that the expected values do not come from the
// helper under test.
constexpr float kTan30 = 0.57735027f;

// The camera's frame at eye, turned to look at target.
void PlaceCamera(ViewCamera& view, const Vec3& eye, const Vec3& target) {
  Matrix m{};
  const Vec3 up{0, 1, 0};
  BuildLookAtMatrix(&m, &eye, &up, &target);
  // Building the matrix zeroes its position, so the eye must be stored after that call.
  m.pos = eye;
  // Replacing, not combining, makes the result independent of where the frame stood before.
  TransformFrame(view.handle().frame(), &m, kCombineReplace);
}

// The centre of the pixels of one colour, or (-1, -1) when there are none.
Vec2 Centroid(const std::vector<std::uint32_t>& pixels, int width, std::uint32_t rgb) {
  double sx = 0, sy = 0;
  int n = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The top byte is ignored, so rgb must be given without alpha.
    if ((pixels[i] & 0xFFFFFF) != rgb) continue;
    // The half moves from a pixel's corner to its centre: the pixel in column 3, row 2 counts as
    // (3.5, 2.5). That matches projected positions, which are continuous.
    sx += double(i % std::size_t(width)) + 0.5;
    sy += double(i / std::size_t(width)) + 0.5;
    ++n;
  }
  return n == 0 ? Vec2{-1, -1} : Vec2{float(sx / n), float(sy / n)};
}

// The huge sizes make raster creation fail, with and without a z-buffer. A failed create must
// leave neither the view nor its inner handle valid, and a release must still succeed.
TEST_F(ViewEngineTest, CreateMakesTheRastersAskedForAndAFailureLeavesNoCamera) {
  struct Case {
    int width, height;
    bool zBuffer, ok;
  } cases[] = {{kWindowWidth, kWindowHeight, true, true},
               {kWindowWidth, kWindowHeight, false, true},
               {100000, 100000, true, false},
               {100000, 100000, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " z " << c.zBuffer);
    ViewCamera view;
    EXPECT_EQ(view.create(window_, c.width, c.height, c.zBuffer), c.ok ? 0 : -1);
    EXPECT_EQ(view.isValid(), c.ok);
    EXPECT_EQ(view.handle().isValid(), c.ok);
    if (c.ok) {
      EXPECT_EQ(GetRasterType(view.raster()), kRasterTypeCamera);
      EXPECT_EQ(view.camera()->zBuffer != nullptr, c.zBuffer);
      if (c.zBuffer) {
        EXPECT_EQ(GetRasterType(view.camera()->zBuffer), kRasterTypeZBuffer);
      }
    } else {
      // Without a camera every operation does nothing.
      Vec3 screen{7, 8, 9};
      view.projectToScreen(Vec3{1, 2, 3}, &screen);
      EXPECT_EQ(screen.x, 7);
      EXPECT_EQ(screen.z, 9);
      view.setClipPlanes(1000, 1);
      EXPECT_FALSE(view.present(0));
    }
    EXPECT_EQ(view.release(), 0);
    EXPECT_FALSE(view.isValid());
    EXPECT_EQ(view.release(), 0) << "a second release does nothing";
  }
}

// The longer side of the rectangle gets the full tangent and the shorter one is scaled down by the
// ratio of the sides. For 160 x 120 that gives x = 0.577 and y = 0.577 * 120 / 160 = 0.433; for 90
// x 120 the two swap.
TEST_F(ViewEngineTest, ViewWindowFollowsTheRectangleAndIgnoresOneWithoutArea) {
  EXPECT_EQ(view_.setViewWindow(nullptr, kTan30, kViewAspect), 0) << "no camera: nothing happens";
  ASSERT_EQ(view_.create(window_, kWindowWidth, kWindowHeight, true), 0);
  // The order counts: the two rectangles without area expect the values left by the 90 x 120 case.
  struct Case {
    const char* what;
    bool whole;
    RasterRect rect;
    float x, y;
  } cases[] = {
      {"whole raster, wider than high", true, {}, kTan30, kTan30 * 120 / 160},
      {"taller than wide", false, {0, 0, 90, 120}, kTan30 * 90 / 120, kTan30},
      {"zero width changes nothing", false, {0, 0, 0, 120}, kTan30 * 90 / 120, kTan30},
      {"negative height changes nothing", false, {0, 0, 160, -5}, kTan30 * 90 / 120, kTan30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(view_.setViewWindow(c.whole ? nullptr : &c.rect, kTan30, kViewAspect), 0);
    EXPECT_NEAR(view_.camera()->viewWindow.x, c.x, 1e-5f);
    EXPECT_NEAR(view_.camera()->viewWindow.y, c.y, 1e-5f);
  }
  // Still 90 from the second case, although the last rectangle asked for 160.
  EXPECT_EQ(GetRasterWidth(view_.raster()), 90) << "the frame buffer covers the rectangle";
}

// The far plane ends up 1.36603 times the distance given, so 1000 becomes 1366.03. A near plane
// beyond the far one is replaced by a tenth of the scaled far plane: 5000 against 1000 gives
// 136.603. A near plane that fits is kept as it is.
TEST_F(ViewEngineTest, ClipPlanesScaleTheFarPlaneByTheFieldOfView) {
  ASSERT_EQ(view_.create(window_, kWindowWidth, kWindowHeight, true), 0);
  // The view window comes first, because it stores the half-angle tangent checked below.
  view_.setViewWindow(nullptr, TanHalfAngle(kViewFieldOfView), kViewAspect);
  EXPECT_NEAR(view_.tanHalfFov(), kTan30, 1e-6f);
  struct Case {
    float far, near, wantFar, wantNear;
  } cases[] = {{1000, 5000, 1366.03f, 136.603f},
               {1000, 1, 1366.03f, 1},
               {100, 50, 136.603f, 50},
               {100, 200, 136.603f, 13.6603f}};
  for (const Case& c : cases) {
    view_.setClipPlanes(c.far, c.near);
    EXPECT_NEAR(view_.camera()->farPlane, c.wantFar, 0.05f);
    EXPECT_NEAR(view_.camera()->nearPlane, c.wantNear, 0.01f);
  }
}

// Compares two independent routes to the same place: the projection's arithmetic and the pixels
// the engine really draws. Markers of plain, distinct colours on black let each one be found again
// by its colour.
TEST_F(ViewEngineTest, ProjectedPointsLandOnTheDrawnPixelsBeforeAndAfterAResize) {
  ASSERT_EQ(view_.create(window_, kWindowWidth, kWindowHeight, true), 0);
  view_.setViewWindow(nullptr, TanHalfAngle(kViewFieldOfView), kViewAspect);
  view_.setClipPlanes(100, 0.1f);
  PlaceCamera(view_, Vec3{1.0f, 1.5f, -4.0f}, Vec3{0, 0.5f, 0});
  const struct Marker {
    Vec3 p;
    std::uint32_t rgb;
  } markers[] = {{{0, 0.5f, 0}, 0xFF0000},
                 {{1.2f, 0, 0.5f}, 0x00FF00},
                 {{-1.0f, 1.2f, 1.0f}, 0x0000FF},
                 {{0.5f, 1.0f, -1.5f}, 0xFFFF00}};
  // The second rectangle also changes the proportions, so scaling that is right for just one shape
  // would show.
  const RasterRect resized[] = {{0, 0, kWindowWidth, kWindowHeight}, {0, 0, 120, 100}};
  for (const RasterRect& rect : resized) {
    SCOPED_TRACE(testing::Message() << "window " << rect.w << "x" << rect.h);
    // Resizing has to come before the clear, so that clearing and drawing both go to the buffers
    // of the new size.
    view_.setViewWindow(&rect, TanHalfAngle(kViewFieldOfView), kViewAspect);
    const RGBA black{0, 0, 0, 255};
    ASSERT_TRUE(view_.handle().clear(&black, 3));
    ASSERT_TRUE(view_.handle().beginUpdate());
    for (const Marker& m : markers) EXPECT_TRUE(DrawMarker(m.p, m.rgb));
    ASSERT_TRUE(view_.handle().endUpdate());
    int width = 0;
    const std::vector<std::uint32_t> pixels = backBuffer(&width);
    for (const Marker& m : markers) {
      SCOPED_TRACE(testing::Message() << std::hex << m.rgb);
      Vec3 screen{};
      view_.projectToScreen(m.p, &screen);
      EXPECT_GT(screen.z, 0);
      const Vec2 drawn = Centroid(pixels, width, m.rgb);
      // The centroid is -1 when the colour is nowhere on screen; stopping here avoids comparing
      // positions with that marker value.
      ASSERT_GE(drawn.x, 0) << "marker drawn";
      // Projected points are in virtual screen units whatever the window size, so they are scaled
      // to the rectangle: with a 120 wide window, x = 320 of 640 lands at pixel 60. One pixel of
      // slack covers rasterising and the slanted view of the square.
      EXPECT_NEAR(screen.x / kVirtualScreenWidth * float(rect.w), drawn.x, 1.0f);
      EXPECT_NEAR(screen.y / kVirtualScreenHeight * float(rect.h), drawn.y, 1.0f);
    }
  }
  EXPECT_TRUE(view_.present(0));
}

}  // namespace
