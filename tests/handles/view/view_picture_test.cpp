// A picture of the sample models on a patch of court, seen through the view
// camera with debug text over it: build/test-artifacts/view_camera.png.
#include <cstdlib>
#include <string>

#include "handles/handle_utils.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/handles/view/view_fixture.h"

namespace {

TEST_F(ViewEngineTest, SampleCourtThroughTheViewCameraWithDebugText) {
  if (!mounted_) GTEST_SKIP() << "no generated sample pack";
  ASSERT_EQ(view_.create(window_, kWindowWidth, kWindowHeight, true), 0);
  view_.setViewWindow(nullptr, TanHalfAngle(kViewFieldOfView), kViewAspect);
  view_.setClipPlanes(6000, 20);
  Matrix look{};
  const Vec3 eye{-1700, 400, -150}, up{0, 1, 0}, target{-400, 0, 0};
  BuildLookAtMatrix(&look, &eye, &up, &target);
  look.pos = eye;
  TransformFrame(view_.handle().frame(), &look, kCombineReplace);

  WorldHandle court;
  ASSERT_EQ(court.readFile("data\\stadium\\stad01.bsp"), 0);
  ASSERT_EQ(view_.handle().addToWorld(court.world()), court.world());
  LightHandle ambient, sun;
  ASSERT_EQ(ambient.create(kLightAmbient), 0);
  ASSERT_EQ(sun.create(kLightDirectional), 0);
  ambient.setColourRgb(0.45f, 0.45f, 0.45f);
  sun.setColourRgb(0.8f, 0.8f, 0.7f);
  Matrix sunTurn{};
  const Vec3 sunFrom{0, 0, 0}, sunTo{0.5f, -0.8f, -0.3f};
  BuildLookAtMatrix(&sunTurn, &sunFrom, &up, &sunTo);
  TransformFrame(sun.frame(), &sunTurn, kCombineReplace);
  ambient.addToWorld(court.world());
  sun.addToWorld(court.world());

  // The models, three times their size so that they show from the stands.
  const struct Placed {
    const char* path;
    Vec3 at;
  } models[] = {{"data\\accessor\\chair01.dff", {-800, 0, 200}},
                {"data\\accessor\\rck01.dff", {-900, 10, -150}},
                {"data\\accessor\\ball.dff", {-1000, 30, 0}}};
  std::vector<AtomicGroupHandle> groups(3);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    ASSERT_EQ(groups[i].readFile(models[i].path, false), 0) << models[i].path;
    const Vec3 scale{3, 3, 3};
    ScaleFrame(GetGroupFrame(groups[i].group()), &scale, kCombineReplace);
    // the chair is authored z up, as the stadium's props: stood upright
    if (i == 0) groups[i].rotateUpright(kCombinePostConcat);
    TranslateFrame(GetGroupFrame(groups[i].group()), &models[i].at, kCombinePostConcat);
    groups[i].addToWorld(court.world());
  }
  DebugTextHandle text;
  const RGBA yellow{255, 230, 40, 255}, clear{0, 0, 0, 0};
  ASSERT_EQ(text.create(&yellow, &clear), 0);

  const RGBA sky{140, 180, 224, 255};
  ASSERT_TRUE(view_.handle().clear(&sky, 3));
  ASSERT_TRUE(view_.handle().beginUpdate());
  EXPECT_TRUE(court.render());
  EXPECT_NE(text.print("VIEW CAMERA 640x480", 4, 4), nullptr);
  // Each model's origin, projected to the interface screen, marked there.
  for (const Placed& m : models) {
    Vec3 screen{};
    view_.projectToScreen(m.at, &screen);
    const int x = int(screen.x / kVirtualScreenWidth * kWindowWidth);
    const int y = int(screen.y / kVirtualScreenHeight * kWindowHeight);
    EXPECT_NE(text.print("+", x - 4, y - 7), nullptr);
  }
  ASSERT_TRUE(view_.handle().endUpdate());

  int width = 0;
  const std::vector<std::uint32_t> pixels = backBuffer(&width);
  win32test::Picture picture;
  picture.width = width;
  picture.height = int(pixels.size()) / width;
  for (std::uint32_t p : pixels) picture.pixels.push_back(p & 0xFFFFFF);
  if (const char* dir = std::getenv("CM_TEST_ARTIFACTS")) {
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/view_camera.png", picture));
  }
  // The hall's walls at the top right, where the cleared colour would show
  // without them; the court's surface and lines below.
  EXPECT_NE(pixels[std::size_t(2 * width + width - 4)] & 0xFFFFFF, 0x8CB4E0u);
  int blue = 0, white = 0;
  for (std::uint32_t p : pixels) {
    const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
    blue += b > r + 30 && b > g + 10 && (p & 0xFFFFFF) != 0x8CB4E0u;
    white += r > 200 && g > 200 && b > 200;
  }
  EXPECT_GT(blue, int(pixels.size() / 8)) << "the court fills the view";
  EXPECT_GT(white, 40) << "its lines show";
  EXPECT_TRUE(view_.present(0));
  view_.handle().removeFromWorld(court.world());
}

}  // namespace
