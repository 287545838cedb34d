// The pictures the toolkit's developer opens and judges: images, frames and
// sprites; shading and drawn shapes. Each also checks a few of its pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/kernel/engine.h"
#include "tests/ui/menu/menu_fixture.h"
#include "ui/menu_camera.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/sprite_widget.h"

namespace {

using menutest::kH;
using menutest::kW;
using test_support::Blue;
using test_support::Green;
using test_support::Red;

class MenuPictures : public menutest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    if (HasFatalFailure()) return;
    // A grey square with a white arrow pointing up and a red top-left corner.
    writeTexture("arrow", menutest::Picture(64, 64, [](std::uint32_t x, std::uint32_t y) {
                   if (x < 16 && y < 16) return 0xFFE02020u;
                   const int dx = std::abs(int(x) - 32);
                   const bool head = y >= 8 && y < 32 && dx <= int(y) - 8;
                   const bool shaft = y >= 32 && y < 58 && dx <= 6;
                   return head || shaft ? 0xFFFFFFFFu : 0xFF505868u;
                 }));
    // A capsule: two half discs and the band between, transparent around them.
    writeTexture("capsule", menutest::Picture(64, 32, [](std::uint32_t x, std::uint32_t y) {
                   const float fx = x + 0.5f, fy = y + 0.5f;
                   const float cx = fx < 16 ? 16 : fx > 48 ? 48 : fx;
                   const float d = std::hypot(fx - cx, fy - 16);
                   const std::uint32_t shade = 0xC0 + std::uint32_t(0x3F * (1.0f - fy / 32));
                   return d <= 15.5f ? 0xFF000000u | shade << 16 | shade << 8 | shade : 0x00000000u;
                 }));
    // A box's bands, top to bottom: border, title, rule, body, rule, footer, border.
    writeTexture("box", menutest::Picture(64, 64, [](std::uint32_t x, std::uint32_t y) {
                   if (x < 3 || x > 60) return 0xFF203040u;
                   if (y < 4 || y >= 60) return 0xFF203040u;
                   if (y < 16) return 0xFF2F6FB0u;
                   if (y < 20 || (y >= 44 && y < 48)) return 0xFFE0E0E0u;
                   if (y < 44) return 0xFF102030u | ((x / 8 + y / 8) % 2 ? 0x00080808u : 0u);
                   return 0xFF1F4F80u;
                 }));
    // A strip's nine pieces: vertical bands of a ramp.
    writeTexture("strip", menutest::Picture(72, 16, [](std::uint32_t x, std::uint32_t y) {
                   const std::uint32_t band = x / 8;
                   const std::uint32_t v = 0x40 + band * 0x18;
                   return y < 2 || y >= 14 ? 0xFFFFFFFFu : 0xFF000000u | v << 16 | (0xFF - v) << 8 | 0x80;
                 }));
  }
};

// A child of the root at the rect, drawing the image.
struct Sprite : ui::SpriteWidget {
  Sprite(ui::MenuImage& image, float x, float y, float w, float h, std::int32_t drawMode = ui::kDrawFill,
         bool clamped = false) {
    setImage(&image);
    setRect(x, y, w, h);
    mode = drawMode;
    clamp = clamped;
  }
};

TEST_F(MenuPictures, ImagesFramesAndSprites) {
  test_support::FolderDataPath path(scratch_);
  ui::MenuPanel root;
  root.setRect(0, 0, kW, kH);
  ui::MenuWidget* overflow[40] = {};
  root.setOverflow(overflow, 40);
  ui::ColourRect backdrop;
  backdrop.blend = true;
  backdrop.setCornerColours(0xFF283848, 0xFF283848, 0xFF101820, 0xFF101820);
  backdrop.setRect(0, 0, kW, kH);
  ASSERT_EQ(root.addChild(&backdrop), 0);

  // whole and in part, clamped and not
  ui::MenuImage whole, part, beyond;
  ASSERT_EQ(whole.load(path, "arrow", {0, 0, 64, 64}), 0);
  ASSERT_EQ(part.load(path, "arrow", {0, 0, 32, 32}), 0);
  ASSERT_EQ(beyond.load(path, "arrow", {32, 32, 64, 64}), 0);
  Sprite s1(whole, 20, 20, 80, 80), s2(whole, 110, 20, 80, 80, 0, true), s3(part, 200, 20, 80, 80, 0, true),
      s4(beyond, 290, 20, 80, 80, 0, false), s5(beyond, 380, 20, 80, 80, 0, true);
  // sprites in mode 0 and mode 2, the latter at three quarters
  Sprite s6(whole, 480, 20, 60, 60), s7(whole, 590, 60, 64, 64, ui::kDrawCentred);
  s7.setScale(0.75f);
  for (ui::MenuWidget* w : {&s1, &s2, &s3, &s4, &s5, &s6, &s7}) ASSERT_EQ(root.addChild(w), 0);

  // capsules at three widths and tints
  ui::CapsuleImage capsules[3];
  const std::uint32_t tints[3] = {0xFFFFFF, 0x50B0FF, 0xFF9040};
  const float widths[3] = {140, 220, 70};
  const float xs[3] = {20, 180, 420};
  Sprite* capsuleSprites[3] = {};
  Sprite c1(capsules[0], xs[0], 125, widths[0], 40), c2(capsules[1], xs[1], 125, widths[1], 40),
      c3(capsules[2], xs[2], 125, widths[2], 40);
  capsuleSprites[0] = &c1;
  capsuleSprites[1] = &c2;
  capsuleSprites[2] = &c3;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(capsules[i].load(path, "capsule", {0, 0, 64, 32}), 0);
    capsules[i].setHalfHeight(16);
    capsules[i].setCapsuleColour(tints[i]);
    ASSERT_EQ(root.addChild(capsuleSprites[i]), 0);
  }

  // a seven-part box with a stretched middle, a nine-part strip
  ui::SevenPartFrame box;
  const int bands[7][2] = {{0, 4}, {4, 12}, {16, 4}, {20, 24}, {44, 4}, {48, 12}, {60, 4}};
  for (const auto& b : bands) ASSERT_EQ(box.loadPart(path, "box", {0, b[0], 64, b[1]}), 0);
  box.setPieceHeight(3, 96);
  Sprite boxSprite(box, 20, 190, 200, 0);
  ui::NinePartFrame strip;
  for (int i = 0; i < 9; ++i) ASSERT_EQ(strip.loadPart(path, "strip", {i * 8, 0, 8, 16}), 0);
  strip.setPieceWidth(4, 80);
  Sprite stripSprite(strip, 240, 190, 0, 30);
  ASSERT_EQ(root.addChild(&boxSprite), 0);
  ASSERT_EQ(root.addChild(&stripSprite), 0);

  // a raster image of a camera raster drawn by a camera of its own
  Raster* target = CreateRaster(128, 96, 0, kRasterTypeCameraTexture);
  ASSERT_NE(target, nullptr);
  Camera* camera = CreateCamera();
  Frame* cameraFrame = CreateFrame();
  SetCameraFrame(camera, cameraFrame);
  SetCameraFrameBuffer(camera, target);
  ui::SetupMenuCamera(camera);
  const RGBA teal{0x20, 0x80, 0x80, 0xFF};
  ClearCamera(camera, &teal, 1);
  ASSERT_NE(BeginCameraUpdate(camera), nullptr);
  Sprite inRaster(whole, 160, 60, 320, 360);
  inRaster.layout();
  inRaster.draw();
  EndCameraUpdate(camera);
  ui::RasterImage rasterImage;
  rasterImage.setRaster(target);
  rasterImage.setSourceRect({0, 0, 128, 96});
  Sprite rasterSprite(rasterImage, 480, 190, 140, 105);
  ASSERT_EQ(root.addChild(&rasterSprite), 0);

  // centred in a row by a list container, flush right in a right-align container
  ui::ColourRect listArea, rightArea;
  for (ui::ColourRect* a : {&listArea, &rightArea}) {
    a->blend = true;
    a->setColour(0xFFFFFFFF);
    a->setAlpha(0.15f);
  }
  listArea.setRect(20, 340, 300, 110);
  rightArea.setRect(340, 340, 280, 110);
  ASSERT_EQ(root.addChild(&listArea), 0);
  ASSERT_EQ(root.addChild(&rightArea), 0);
  ui::ListContainer row;
  row.setRect(20, 340, 300, 110);
  Sprite r1(whole, 0, 20, 40, 40), r2(whole, 0, 15, 60, 60), r3(whole, 0, 30, 30, 30);
  for (ui::MenuWidget* w : {&r1, &r2, &r3}) ASSERT_EQ(row.addChild(w), 0);
  ui::RightAlignContainer right;
  right.setRect(340, 340, 280, 110);
  Sprite f1(whole, 0, 5, 50, 50), f2(whole, 0, 60, 40, 40);
  for (ui::MenuWidget* w : {&f1, &f2}) ASSERT_EQ(right.addChild(w), 0);
  ASSERT_EQ(root.addChild(&row), 0);
  ASSERT_EQ(root.addChild(&right), 0);

  ASSERT_EQ(frame_.drawPasses(root), 0);
  grab();
  EXPECT_TRUE(frame_.save("ui_images.png"));

  // the whole image: red corner at the top left, the arrow's tip at the top
  EXPECT_GT(Red(at(24, 24)), 180);
  EXPECT_LT(Green(at(24, 24)), 80);
  EXPECT_GT(Green(at(60, 40)), 200);  // the arrow's head under the tip
  EXPECT_LT(Green(at(60, 24)), 140);  // above the tip
  // in part: the top-left quarter shows its red corner over half the square
  EXPECT_GT(Red(at(230, 50)), 180);
  // clamped beyond the texture: its bottom-right texel stretched (grey, not red)
  EXPECT_LT(Red(at(455, 95)), 120);
  // the box's middle stretched to 96 units: the body's dark chequer at row 190 + 20 + 40
  EXPECT_LT(Blue(at(120, 250)), 0x50);
  // list row: 40 + 7 + 60 + 7 + 30 = 144 centred in 300: the first starts at 20 + 78
  EXPECT_EQ(r1.rect().x, 78);
  // flush right: both end at the container's right edge, x 620
  EXPECT_FLOAT_EQ(f1.absoluteRect().x + f1.absoluteRect().width, 620);
  EXPECT_FLOAT_EQ(f2.absoluteRect().x + f2.absoluteRect().width, 620);
  // the raster image shows the camera's teal
  EXPECT_GT(Green(at(485, 195)), 100);
  EXPECT_LT(Red(at(485, 195)), 60);

  rasterImage.reset();
  EXPECT_FALSE(rasterImage.isValid());
  SetCameraFrameBuffer(camera, nullptr);
  SetCameraFrame(camera, nullptr);
  DestroyCamera(camera);
  DestroyFrame(cameraFrame);
  DestroyRaster(target);
}

TEST_F(MenuPictures, ShadingAndShapes) {
  test_support::FolderDataPath path(scratch_);
  ui::MenuPanel root;
  root.setRect(0, 0, kW, kH);
  ui::MenuWidget* overflow[30] = {};
  root.setOverflow(overflow, 30);
  ui::MenuImage picture;
  ASSERT_EQ(picture.load(path, "arrow", {0, 0, 64, 64}), 0);
  Sprite under(picture, 20, 20, 300, 220);
  ASSERT_EQ(root.addChild(&under), 0);

  // shading rectangles multiply, blended ones paint at their alpha
  ui::ColourRect shadeDark, shadeBlue, paintRed, paintWhite;
  shadeDark.setColour(0xFF606060);
  shadeDark.setRect(40, 40, 120, 60);
  shadeBlue.setColour(0xFF6080FF);
  shadeBlue.setRect(180, 40, 120, 60);
  paintRed.blend = true;
  paintRed.setColour(0xFFFF2020);
  paintRed.setAlpha(0.5f);
  paintRed.setRect(40, 150, 120, 60);
  paintWhite.blend = true;
  paintWhite.setColour(0xFFFFFFFF);
  paintWhite.setAlpha(0.25f);
  paintWhite.setRect(180, 150, 120, 60);
  for (ui::MenuWidget* w : {&shadeDark, &shadeBlue, &paintRed, &paintWhite}) ASSERT_EQ(root.addChild(w), 0);

  // a four-corner gradient with each corner's own alpha
  ui::ColourRect gradient;
  gradient.ownAlpha = true;
  gradient.setCornerColours(0xFFFF0000, 0xFF00FF00, 0x400000FF, 0x00FFFFFF);
  gradient.setRect(340, 20, 280, 220);
  ASSERT_EQ(root.addChild(&gradient), 0);

  // lines at several angles and widths, extended and not, from a fan's centre
  ui::MenuPanel fan;
  fan.setRect(160, 360, 0, 0);
  ASSERT_EQ(root.addChild(&fan), 0);
  ui::LineWidget lines[8];
  for (int i = 0; i < 8; ++i) {
    const float a = i * 3.14159265f / 8;
    lines[i].setStart(0, 0);
    lines[i].setEnd(int(std::lround(110 * std::cos(a))), int(std::lround(-110 * std::sin(a))));
    lines[i].width = 0.5f + i * 0.5f;
    lines[i].colour = 0x40C0FF + i * 0x180000;
    ASSERT_EQ(fan.addChild(&lines[i]), 0);
  }
  ui::MenuPanel pairs;
  pairs.setRect(360, 280, 0, 0);
  ASSERT_EQ(root.addChild(&pairs), 0);
  ui::LineWidget plain[3], extended[3];
  for (int i = 0; i < 3; ++i) {
    plain[i].setStart(0, i * 60);
    plain[i].setEnd(100, i * 60 + i * 20);
    plain[i].width = 3.0f + i * 3;
    plain[i].colour = 0xFFD040;
    extended[i].setStart(140, i * 60);
    extended[i].setEnd(240, i * 60 + i * 20);
    extended[i].width = 3.0f + i * 3;
    extended[i].colour = 0xFFD040;
    extended[i].extend = true;
    ASSERT_EQ(pairs.addChild(&plain[i]), 0);
    ASSERT_EQ(pairs.addChild(&extended[i]), 0);
  }

  ASSERT_EQ(frame_.drawPasses(root, 0xFF181818), 0);
  grab();
  EXPECT_TRUE(frame_.save("ui_shapes.png"));

  // shading over the picture's grey (0x50, 0x58, 0x68) by 0x60: about a third
  const std::uint32_t dark = at(114, 62);
  EXPECT_NEAR(Red(dark), 0x50 * 0x60 / 255, 3);
  EXPECT_NEAR(Blue(dark), 0x68 * 0x60 / 255, 3);
  // blended red at half alpha over the grey
  EXPECT_NEAR(Red(at(67, 175)), (0xFF + 0x50) / 2, 3);
  // the gradient: opaque red at its top left, the background through its transparent bottom left
  EXPECT_GT(Red(at(343, 23)), 240);
  EXPECT_LT(Red(at(343, 236)) + Green(at(343, 236)), 0x40);
  // the horizontal line of the fan, 0.5 each side of row 360
  EXPECT_TRUE(menutest::Bright(at(220, 360)) || menutest::Bright(at(220, 359)));
  // extended lines begin the width before their start
  EXPECT_TRUE(menutest::Bright(at(360 + 140 - 2, 280)));
  EXPECT_FALSE(menutest::Bright(at(360 - 2, 280)));
}

}  // namespace
