// Images, frames, sprites and shapes, drawn through the menu camera and read
// back from the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/frame/render_state.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "tests/ui/menu/menu_fixture.h"
#include "ui/menu_camera.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/sprite_widget.h"

namespace {

using menutest::Bright;
using menutest::kH;
using menutest::kW;
using test_support::Blue;
using test_support::Green;
using test_support::Red;

// Holds the two textures that the image tests load from the scratch folder by name, and draws one
// widget per frame. Tests that need no texture use it just for the camera, the frame and the pixel
// reads.
class MenuImages : public menutest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before anything is written on top of a half-built fixture.
    if (HasFatalFailure()) return;
    // Red in the source rect (0, 0, 128, 64) of a 256 x 256 texture, blue
    // elsewhere.
    writeTexture("quads", menutest::Picture(256, 256, [](std::uint32_t x, std::uint32_t y) {
                   return x < 128 && y < 64 ? 0xFFFF0000u : 0xFF0000FFu;
                 }));
    writeTexture("white", menutest::Picture(16, 16, [](std::uint32_t, std::uint32_t) { return 0xFFFFFFFFu; }));
  }

  // The widget drawn alone in the main pass of a frame cleared to `clear`.
  void drawOne(ui::MenuWidget& widget, std::uint32_t clear = 0xFF000000) {
    // The root covers the whole virtual screen from 0, 0, so the widget's own rectangle is also
    // its place on the screen.
    ui::MenuPanel root;
    root.setRect(0, 0, kW, kH);
    ASSERT_EQ(root.addChild(&widget), 0);
    ASSERT_EQ(frame_.drawPasses(root, clear), 0);
    // The widget outlives this local root, and some tests draw the same one again under a new
    // root, so it is detached before the root goes.
    root.removeChild(&widget);
    grab();
  }
};

// The three points fix a scale of 1/8 about the centre (320, -240). For x = 0 that is 320 + (0 -
// 320) / 8 = 280, and for y = 0 it is -240 + 240 / 8 = -210. Screen y is passed in negated,
// growing downwards to -480.
TEST(MenuCameraMapping, ScreenFormToTheCameraPlane) {
  const Vec3 centre = ui::ScreenToCamera(320, -240);
  EXPECT_FLOAT_EQ(centre.x, 320);
  EXPECT_FLOAT_EQ(centre.y, -240);
  EXPECT_FLOAT_EQ(centre.z, 0);
  const Vec3 corner = ui::ScreenToCamera(0, 0);
  EXPECT_FLOAT_EQ(corner.x, 280);
  EXPECT_FLOAT_EQ(corner.y, -210);
  const Vec3 far = ui::ScreenToCamera(640, -480);
  EXPECT_FLOAT_EQ(far.x, 360);
  EXPECT_FLOAT_EQ(far.y, -270);
}

TEST_F(MenuImages, TheMenuCameraShowsTheVirtualScreenUprightAndUnmirrored) {
  // Small blended squares at three corners of the screen, each its own colour.
  struct Corner {
    int x, y;
    std::uint32_t colour;
  };
  // Three corners are enough to tell the flips apart: a left-right mirror would move each square
  // to the other side, an upside-down picture to the other end. Each square has a frame to itself,
  // so a misplaced one leaves black where it is looked for.
  for (const Corner& c : {Corner{0, 0, 0xFFFF0000}, Corner{630, 0, 0xFF00FF00}, Corner{0, 470, 0xFF0000FF}}) {
    ui::ColourRect rect;
    rect.blend = true;
    rect.setColour(c.colour);
    rect.setRect(static_cast<float>(c.x), static_cast<float>(c.y), 10, 10);
    drawOne(rect);
    // The pixels read back carry no alpha byte, so it is masked off the expected colour:
    // 0xFFFF0000 is compared as 0xFF0000.
    EXPECT_EQ(at(c.x + 5, c.y + 5), c.colour & 0xFFFFFF) << c.x << "," << c.y;
    // 10 x 10 units give exactly 100 bright pixels, so one unit is one pixel and nothing is cut
    // off at the screen's edge.
    EXPECT_EQ(count(0, 0, kW, kH, Bright), 100) << c.x << "," << c.y;
  }
}

TEST_F(MenuImages, SourceRectBecomesTextureCoordinates) {
  test_support::FolderDataPath path(scratch_);
  ui::MenuImage image;
  ASSERT_EQ(image.load(path, "quads", {0, 0, 128, 64}), 0);
  ui::SpriteWidget sprite;
  sprite.setImage(&image);
  sprite.clamp = true;
  sprite.setRect(100, 100, 256, 128);
  drawOne(sprite);
  // uR = 0.5 and vB = 0.25: the whole rectangle shows the red quarter.
  for (auto [x, y] : {std::pair{103, 103}, {352, 103}, {103, 224}, {352, 224}, {228, 164}}) {
    EXPECT_GT(Red(at(x, y)), 200) << x << "," << y;
    EXPECT_LT(Blue(at(x, y)), 50) << x << "," << y;
  }
  EXPECT_EQ(at(98, 98), 0u);
  EXPECT_EQ(at(357, 229), 0u);
  // Loaded twice without a release: refused, the first texture kept.
  EXPECT_EQ(image.load(path, "white", {0, 0, 16, 16}), -1);
  EXPECT_TRUE(image.isValid());
  // Still the 128 of the first load, not the 16 of the refused one.
  EXPECT_EQ(image.sourceRect().width, 128);
  image.release();
  EXPECT_FALSE(image.isValid());
  // The image is released first, so this -1 comes from the missing texture and not from the
  // refusal of a second load.
  EXPECT_EQ(image.load(path, "missing", {0, 0, 1, 1}), -1);
}

TEST_F(MenuImages, CentredSpriteAtHalfOwnScaleCovers32Around100) {
  test_support::FolderDataPath path(scratch_);
  ui::MenuImage image;
  ASSERT_EQ(image.load(path, "white", {0, 0, 16, 16}), 0);
  ui::SpriteWidget sprite;
  sprite.setImage(&image);
  sprite.mode = ui::kDrawCentred;
  sprite.setScale(0.5f);
  sprite.setRect(100, 100, 64, 64);
  drawOne(sprite);
  // In this mode the rectangle's position is the sprite's centre: 64 x 0.5 = 32, so it runs from
  // 100 - 16 = 84 to 115. The box is left, top, right, bottom, with the last column and row
  // included.
  EXPECT_EQ(box(Bright), (std::array<int, 4>{84, 84, 115, 115}));
  // Without an image, or with one that holds nothing, a sprite draws nothing.
  ui::MenuImage empty;
  sprite.setImage(&empty);
  drawOne(sprite);
  EXPECT_EQ(count(0, 0, kW, kH, Bright), 0);
  sprite.setImage(nullptr);
  drawOne(sprite);
  EXPECT_EQ(count(0, 0, kW, kH, Bright), 0);
}

TEST_F(MenuImages, ANarrowCapsuleDrawsOverlappingCaps) {
  test_support::FolderDataPath path(scratch_);
  ui::CapsuleImage capsule;
  ASSERT_EQ(capsule.load(path, "white", {0, 0, 16, 16}), 0);
  capsule.setHalfHeight(15);
  ui::SpriteWidget sprite;
  sprite.setImage(&capsule);
  // Part-transparent white makes the overlap measurable. Over black one cap gives about 0.4 x 255
  // = 102, and two give 102 + 0.4 x 153 = 163, well past the margin of 30 asked for below.
  sprite.setAlpha(0.4f);
  // 20 wide, caps 15 wide each: the left one spans 100..115, the right
  // 105..120.
  sprite.setRect(100, 100, 20, 30);
  drawOne(sprite);
  const int single = Red(at(102, 115)), overlap = Red(at(110, 115)), right = Red(at(118, 115));
  EXPECT_GT(single, 80);
  EXPECT_NEAR(right, single, 3);
  EXPECT_GT(overlap, single + 30);
  // Nothing is clamped to the rectangle's height: the caps span 2 x 15 rows.
  EXPECT_EQ(box(Bright)[1], 100);
  // 30 rows from 100 end at row 129.
  EXPECT_EQ(box([](std::uint32_t c) { return Red(c) > 20; })[3], 129);
}

TEST_F(MenuImages, ColourRectShadesByDefaultAndPaintsAtItsAlphaWhenBlended) {
  struct Case {
    const char* what;
    bool blend;
    std::uint32_t colour;
    float alpha;
    int red, green;
  };
  // Over grey 200: multiplied by 0x80 gives 100; red at half alpha gives 227, 100. An alpha
  // past 1 (an overshooting ease) paints opaque, not wrapped round into another alpha.
  const Case cases[] = {{"shading", false, 0xFF808080, 1.0f, 100, 100},
                        {"blended", true, 0xFFFF0000, 0.5f, 227, 100},
                        {"overshoot", true, 0xFFFF0000, 1.5f, 255, 0}};
  for (const Case& c : cases) {
    ui::ColourRect rect;
    rect.blend = c.blend;
    rect.setColour(c.colour);
    // 1.5 x 255 is about 382, which cut to one byte would be 126, close to half alpha. The
    // overshoot case would then read about 227, 101 instead of 255, 0.
    rect.setAlpha(c.alpha);
    rect.setRect(100, 100, 200, 100);
    drawOne(rect, 0xFFC8C8C8);
    EXPECT_NEAR(Red(at(200, 150)), c.red, 3) << c.what;
    EXPECT_NEAR(Green(at(200, 150)), c.green, 3) << c.what;
    EXPECT_EQ(at(50, 50), 0xC8C8C8u) << c.what;
  }
}

TEST_F(MenuImages, ALineCoversItsWidthOnEachSide) {
  ui::MenuPanel parent;
  ui::LineWidget line;
  // The line's points are relative to its parent, so (0, 0) lands on (50, 100). The parent's zero
  // size does not clip the line.
  parent.setRect(50, 100, 0, 0);
  ASSERT_EQ(parent.addChild(&line), 0);
  line.setStart(0, 0);
  line.setEnd(100, 0);
  line.colour = 0x00FF00;
  drawOne(parent);
  // Rows 98..101 (2 above and 2 below row 100) from x 50 to 150.
  EXPECT_EQ(box(Bright), (std::array<int, 4>{50, 98, 149, 101}));
  EXPECT_EQ(at(100, 100), 0x00FF00u);
  // Extended, it grows by the width at both ends.
  line.extend = true;
  drawOne(parent);
  EXPECT_EQ(box(Bright), (std::array<int, 4>{48, 98, 151, 101}));
}

TEST_F(MenuImages, ALineWhoseEndsCoincideDrawsNothing) {
  ui::LineWidget line;
  line.setStart(40, 40);
  line.setEnd(40, 40);
  // Extension is on because it lengthens a line along its direction, and a line of no length has
  // none.
  line.extend = true;
  d3d8test::EnableCallLog(true);
  d3d8test::ClearCallLog();
  // Called directly, outside a frame, so that the log holds this widget's calls alone.
  EXPECT_EQ(line.draw(), 0);
  int draws = 0;
  // rfind with position 0 matches only at the start, so this counts the calls whose names begin
  // with "Draw".
  for (const std::string& call : d3d8test::CallLog()) draws += call.rfind("Draw", 0) == 0 ? 1 : 0;
  d3d8test::EnableCallLog(false);
  EXPECT_EQ(draws, 0);
}

TEST_F(MenuImages, FramesRefuseAPieceBeyondTheirCountAndChangeNothing) {
  test_support::FolderDataPath path(scratch_);
  ui::SevenPartFrame seven;
  // Each piece has its own height, 10 to 16, so the 16 read back from piece 6 shows that the
  // refused piece of 99 did not replace the last one. The nine-part frame does the same with
  // widths 4 to 12.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(seven.loadPart(path, "white", {0, 0, 16, 10 + i}), 0) << i;
  EXPECT_EQ(seven.loadPart(path, "white", {0, 0, 16, 99}), -1);
  EXPECT_EQ(seven.count(), 7);
  EXPECT_FLOAT_EQ(seven.pieceHeight(6), 16);
  ui::NinePartFrame nine;
  for (int i = 0; i < 9; ++i) ASSERT_EQ(nine.loadPart(path, "white", {0, 0, 4 + i, 16}), 0) << i;
  EXPECT_EQ(nine.loadPart(path, "white", {0, 0, 99, 16}), -1);
  EXPECT_EQ(nine.count(), 9);
  EXPECT_FLOAT_EQ(nine.pieceWidth(8), 12);
  // A piece that cannot be read leaves the count; release empties the frame.
  seven.release();
  EXPECT_EQ(seven.count(), 0);
  EXPECT_FALSE(seven.isValid());
  EXPECT_EQ(seven.loadPart(path, "missing", {0, 0, 1, 1}), -1);
  EXPECT_EQ(seven.count(), 0);
}

TEST_F(MenuImages, EveryDrawPutsTheRenderStatesBack) {
  test_support::FolderDataPath path(scratch_);
  ui::MenuImage image;
  ui::CapsuleImage capsule;
  ui::SevenPartFrame seven;
  ui::NinePartFrame nine;
  ASSERT_EQ(image.load(path, "white", {0, 0, 16, 16}), 0);
  ASSERT_EQ(capsule.load(path, "white", {0, 0, 16, 16}), 0);
  capsule.setHalfHeight(8);
  ASSERT_EQ(seven.loadPart(path, "white", {0, 0, 16, 16}), 0);
  ASSERT_EQ(nine.loadPart(path, "white", {0, 0, 16, 16}), 0);
  ui::SpriteWidget sprites[4];
  ui::MenuImage* images[4] = {&image, &capsule, &seven, &nine};
  ui::ColourRect shade, blended, opaque, own;
  blended.blend = true;
  opaque.opaque = true;
  own.ownAlpha = true;
  ui::LineWidget line;
  // The line needs a length, since one whose ends coincide draws nothing and would prove nothing
  // here.
  line.setEnd(50, 20);
  std::vector<std::pair<const char*, ui::MenuWidget*>> draws = {
      {"image", &sprites[0]}, {"capsule", &sprites[1]}, {"seven", &sprites[2]},
      {"nine", &sprites[3]},  {"shade", &shade},        {"blended", &blended},
      {"opaque", &opaque},    {"own alpha", &own},      {"line", &line}};
  for (int i = 0; i < 4; ++i) {
    sprites[i].setImage(images[i]);
    sprites[i].clamp = true;
  }
  struct State {
    RenderStateCode code;
    std::uintptr_t value;
  };
  const State usual[] = {{kRenderStateZTestEnable, 1},       {kRenderStateZWriteEnable, 1},
                         {kRenderStateVertexAlphaEnable, 0}, {kRenderStateCullMode, 2},
                         {kRenderStateTextureAddress, 1},    {kRenderStateSrcBlend, 5},
                         {kRenderStateDestBlend, 6}};
  ASSERT_TRUE(frame_.drawInMenuCamera([&] {
    for (auto [what, widget] : draws) {
      // The states are set afresh before each widget, so a state left changed is reported against
      // the widget that changed it and does not carry into the next check.
      for (const State& s : usual) SetRenderState(s.code, RenderStateValue(s.value));
      widget->setRect(10, 10, 40, 40);
      // There is no tree walk here to lay the widget out, so it is done by hand after the
      // rectangle is set and before the draw.
      widget->layout();
      EXPECT_EQ(widget->draw(), 0) << what;
      for (const State& s : usual) {
        void* value = nullptr;
        GetRenderState(s.code, &value);
        EXPECT_EQ(RenderStateInt(value), s.value) << what << " state " << s.code;
      }
    }
  }));
}

}  // namespace
