// The front end's preview cameras on the Direct3D 8 layer over a 1024 x 768
// frame buffer: where the viewports fall, what the overlay's layouts see, and
// that each camera draws inside its rectangle only
// (build/test-artifacts/preview_cameras.png).
#include "game/scene/camera/preview_cameras.h"

#include <gtest/gtest.h>

#include "app/framework/dds_reader.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/world/light.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/player/player_loader.h"
#include "game/scene/player/player_model.h"
#include "handles/view_camera.h"
#include "picture_helpers.h"
#include "tests/game/scene/stadium/venue_fixture.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/player_scene.h"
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

// A join panel's window framed 1.85 times as far: the same pixels, a window
// that much wider and higher, and its bottom edge, where the feet stand, in
// the same place of the world.
TEST_F(PreviewCamerasTest, AFramedViewportWidensItsWindowAboutItsBottomEdge) {
  const RasterRect rect{205, 110, 220, 173};
  overlay_.setPreviewLayout(1);
  ASSERT_EQ(overlay_.setViewport(rect), 0);
  const RasterRect plain = overlay_.pixelRect();
  const Vec2 window = overlay_.camera()->viewWindow;
  const Vec3 centre = GetFrameModelMatrix(overlay_.ownFrame())->pos;
  ASSERT_EQ(overlay_.setViewport(rect, 1.85f), 0);
  EXPECT_EQ(overlay_.pixelRect().y, plain.y);
  EXPECT_EQ(overlay_.pixelRect().h, plain.h);
  EXPECT_FLOAT_EQ(overlay_.camera()->viewWindow.x, 1.85f * window.x);
  EXPECT_FLOAT_EQ(overlay_.camera()->viewWindow.y, 1.85f * window.y);
  const Vec3 framed = GetFrameModelMatrix(overlay_.ownFrame())->pos;
  EXPECT_NEAR(framed.x, centre.x, 1e-3);
  EXPECT_NEAR(framed.y - 1.85f * window.y, centre.y - window.y, 1e-2) << "the bottom edge moved";
}

TEST_F(PreviewCamerasTest, AViewportReachingPastTheScreenIsCutToIt) {
  ASSERT_EQ(sub_.setViewport({500, 400, 300, 200}), 0);
  EXPECT_EQ(sub_.pixelRect().x + sub_.pixelRect().w, kWidth);
  EXPECT_EQ(sub_.pixelRect().y + sub_.pixelRect().h, kHeight);
  const RasterRect before = sub_.pixelRect();
  EXPECT_EQ(sub_.setViewport({700, 10, 100, 100}), -1);  // wholly off the screen
  EXPECT_EQ(sub_.pixelRect().x, before.x);
}

// A court drawn through the sub camera, larger than its rectangle, and a
// dressed player in front of a panel through the overlay camera in preview
// layout 3: each stays inside its rectangle and the rest of the screen keeps
// its colour.
TEST_F(PreviewCamerasTest, EachCameraDrawsOnlyInsideItsRectangle) {
  stadium_test::PackData data;
  AnimationSet set;
  ASSERT_EQ(InstallDdsReader(), 0);
  ASSERT_EQ(set.loadGroupPacked(data, "anims1", AnimationSet::kGroupPlay), 0);
  PlayerLoader loader;
  ASSERT_EQ(loader.loadAll(data, &set, nullptr), 0);
  WorldHandle world;
  LightHandle ambient, sun;
  ASSERT_EQ(world.create(5000, -5000), 0);
  ASSERT_EQ(ambient.create(kLightAmbient), 0);
  ASSERT_EQ(sun.create(kLightDirectional), 0);
  ambient.setColourRgb(0.4f, 0.4f, 0.42f);
  sun.setColourRgb(0.8f, 0.78f, 0.7f);
  makedata::LookAlong(sun.frame(), {0, 0, 0}, {0.4f, -0.5f, -0.75f});
  ambient.addToWorld(world.world());
  sun.addToWorld(world.world());

  clearScreen();
  const RasterRect subRect{360, 100, 260, 200}, overlayRect{10, 88, 315, 305};
  ASSERT_EQ(sub_.setViewport(subRect), 0);
  overlay_.setPreviewLayout(3);
  ASSERT_EQ(overlay_.setViewport(overlayRect), 0);

  // the sub camera: layout units go into the menu camera's 80 x 60 window
  auto at = [](float x, float row) { return ui::ScreenToCamera(x, -row); };
  ASSERT_TRUE(sub_.beginUpdate());
  {
    const float x0 = float(subRect.x), y0 = float(subRect.y);
    const float x1 = x0 + float(subRect.w), y1 = y0 + float(subRect.h);
    auto quad = [&](float ax, float ay, float bx, float by, std::uint32_t argb) {
      EXPECT_TRUE(camera_test::Quad(at(ax, ay), at(bx, ay), at(bx, by), at(ax, by), argb));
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
  }
  ASSERT_TRUE(sub_.endUpdate());

  // the overlay camera: world x and y are the layout's, seen through the
  // smaller window of layout 3 around the rectangle's centre
  const Matrix* eye = GetFrameModelMatrix(overlay_.ownFrame());
  const Vec2 half = overlay_.camera()->viewWindow;
  const float cx = eye->pos.x, cy = eye->pos.y;
  PlayerModel* player = loader.modelForOutfit(4, 2, 0);
  ASSERT_NE(player, nullptr);
  player->place(cx, 0, 0, cy - half.y + 12);
  ASSERT_TRUE(player->playAnimation(0, 0.5f, 1, true, false));
  player->update();
  player->addToWorld(world.world());
  overlay_.addToWorld(world.world());  // as the front end puts it in its menu world
  const RGBA none{0, 0, 0, 0};
  ASSERT_TRUE(overlay_.clear(&none, 2));  // its depth only
  ASSERT_TRUE(overlay_.beginUpdate());
  // a panel reaching past the window, behind the player
  EXPECT_TRUE(camera_test::Quad({cx - 2 * half.x, cy - 2 * half.y, -200}, {cx + 2 * half.x, cy - 2 * half.y, -200},
                                {cx + 2 * half.x, cy + 2 * half.y, -200}, {cx - 2 * half.x, cy + 2 * half.y, -200},
                                0xFF5A6E8C));
  EXPECT_EQ(player->render(true), 0);
  ASSERT_TRUE(overlay_.endUpdate());
  overlay_.removeFromWorld(world.world());
  player->removeFromWorld();

  const camera_test::Pixels p = camera_test::ReadBack();
  camera_test::Save("preview_cameras.png", p);
  ASSERT_EQ(p.width, kWidth);
  auto inside = [](const RasterRect& r, int x, int y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
  };
  const RasterRect subPx = sub_.pixelRect(), overlayPx = overlay_.pixelRect();
  int drawnOutside = 0, untouchedInside = 0, figure = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool in = inside(subPx, x, y) || inside(overlayPx, x, y);
      const bool background = p.at(x, y) == kBackground;
      drawnOutside += !in && !background;
      untouchedInside += in && background;
      figure += inside(overlayPx, x, y) && p.at(x, y) != 0x5A6E8C;
    }
  EXPECT_EQ(drawnOutside, 0);
  EXPECT_EQ(untouchedInside, 0);
  // the court in the middle of its rectangle, the player standing in the overlay's
  EXPECT_EQ(p.at(subPx.x + subPx.w / 2 + 20, subPx.y + subPx.h / 2 + 10), 0x3D8C4Cu);
  EXPECT_GT(figure, overlayPx.w * overlayPx.h / 20);

  ambient.destroy();
  sun.destroy();
  world.release();
  loader.unloadAll();
  set.unloadGroup(AnimationSet::kGroupPlay);
  UninstallDdsReader();
}

}  // namespace
