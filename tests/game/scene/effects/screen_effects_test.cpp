// The screen and model effects: the fade's grab raster and its course, a
// lock that fails, the after-image's first frames, the splash slots and
// sheet, and the ball trail's strength, alphas and first updates.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/raster.h"
#include "game/scene/effects/model_effects.h"
#include "game/scene/effects/screen_fade.h"
#include "handles/engine_handles.h"
#include "tests/game/scene/effects/effects_fixture.h"

namespace {

class ScreenEffectsTest : public effects_test::EffectsTest {};

TEST(ScreenFadeSizes, TheGrabRasterHasThePowersOfTwoAboveTheCameraRaster) {
  for (const auto& [side, grab] : std::vector<std::pair<int, int>>{
           {640, 1024}, {480, 512}, {1024, 2048}, {768, 1024}, {512, 1024}, {1, 2}, {0, 1}, {-5, 1}})
    EXPECT_EQ(ScreenFade::PowerOfTwoAbove(side), grab) << side;
}

TEST_F(ScreenEffectsTest, AFadeDrawsOnlyOnceCapturedAndEndsAfterOneOverItsSpeed) {
  ScreenFade fade;
  EXPECT_EQ(fade.create(static_cast<Camera*>(nullptr)), -1);
  ASSERT_EQ(fade.create(view_.camera()), 0);
  ASSERT_NE(fade.grabRaster(), nullptr);
  EXPECT_EQ(GetRasterWidth(fade.grabRaster()), 1024);
  EXPECT_EQ(GetRasterHeight(fade.grabRaster()), 512);

  // Started, never captured: nothing is drawn, however long.
  fade.start(3.0f);
  fade.setStep(0.1f);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fade.render(), -1);
  EXPECT_FALSE(fade.isFading());

  // A lock of the grab that fails copies nothing and leaves the fade off.
  ASSERT_NE(LockRaster(fade.grabRaster(), 0, kRasterLockWrite), nullptr);
  fade.capture();
  UnlockRaster(fade.grabRaster());
  EXPECT_FALSE(fade.isFading());
  EXPECT_FALSE(fade.isArmed());

  // Captured: 0.1 s steps at speed 3 reach alpha 0 at a third of a second.
  std::vector<int> alphas;
  frame([&] {});
  fade.start(3.0f);
  fade.capture();
  EXPECT_TRUE(fade.isFading());
  while (fade.isFading() && alphas.size() < 10) frame([&] { alphas.push_back(fade.render()); });
  // Three steps of 0.3 in float come to just over 0.6.
  EXPECT_EQ(alphas, (std::vector<int>{178, 101, 25, 0}));
  EXPECT_EQ(fade.render(), -1);
  fade.release();
  EXPECT_EQ(fade.grabRaster(), nullptr);
}

TEST_F(ScreenEffectsTest, AGrabOfABiggerCameraIsTwiceItsPowerOfTwo) {
  Raster* big = CreateRaster(1024, 768, 0, kRasterTypeCameraTexture);
  if (big == nullptr) GTEST_SKIP() << "the device makes no 1024 x 768 target";
  Camera* camera = CreateCamera();
  ASSERT_NE(camera, nullptr);
  SetCameraFrameBuffer(camera, big);
  ScreenFade fade;
  ASSERT_EQ(fade.create(camera), 0);
  EXPECT_EQ(GetRasterWidth(fade.grabRaster()), 2048);
  EXPECT_EQ(GetRasterHeight(fade.grabRaster()), 1024);
  fade.release();
  SetCameraFrameBuffer(camera, nullptr);
  DestroyCamera(camera);
  DestroyRaster(big);
}

TEST_F(ScreenEffectsTest, ModelEffectsWaitForTheirHistory) {
  AtomicGroupHandle ball;
  ASSERT_EQ(ball.readFile("data\\accessor\\ball.dff", true), 0);
  view_.look({0, 150, 300}, {0, 50, 0}, 300);

  // The after-image: nothing in the first two frames, then two ghosts; off
  // and on again starts over.
  AfterImage ghosts;
  ghosts.bind(ball);
  ghosts.setEnabled(true);
  std::vector<int> drawn;
  for (int i = 0; i < 4; ++i) frame([&] { drawn.push_back(ghosts.render()); });
  EXPECT_EQ(drawn, (std::vector<int>{0, 0, 2, 2}));
  ghosts.setEnabled(false);
  ghosts.setEnabled(true);
  drawn.clear();
  for (int i = 0; i < 3; ++i) frame([&] { drawn.push_back(ghosts.render()); });
  EXPECT_EQ(drawn, (std::vector<int>{0, 0, 2}));

  // The trail: strength from speed, nothing in its first three updates, and
  // copies of alpha 25 for a slow ball.
  for (const auto& [speed, strength] :
       std::vector<std::pair<float, float>>{{3.0f, 0.0f}, {7.0f, 0.0f}, {14.5f, 0.5f}, {22.0f, 1.0f}, {40.0f, 1.0f}})
    EXPECT_FLOAT_EQ(BallTrail::StrengthForSpeed(speed), strength) << speed;
  BallTrail trail;
  trail.init(ball, 1.0f);
  trail.setEnabled(true);
  trail.setStrength(BallTrail::StrengthForSpeed(5.0f));
  drawn.clear();
  for (int i = 0; i < 4; ++i) {
    const Vec3 step{10.0f * float(i), 50, 0};
    TranslateFrame(GetGroupFrame(ball.group()), &step, kCombineReplace);
    trail.update(0.02f);
    frame([&] { drawn.push_back(trail.render()); });
  }
  EXPECT_EQ(drawn, (std::vector<int>{0, 0, 0, 6}));
  for (int b = 0; b < BallTrail::kCopies; ++b) EXPECT_EQ(trail.copy(b).alpha, 25) << b;
  EXPECT_FLOAT_EQ(trail.copy(0).scale, 0.8f);
  EXPECT_FLOAT_EQ(trail.copy(5).scale, 0.925f);
  trail.setStrength(2.0f);
  EXPECT_EQ(trail.strength(), 1.0f);
  trail.update(0.02f);
  EXPECT_EQ(trail.copy(5).alpha, std::uint8_t((5 * 0.125f * 0.8f + 0.1f) * 255.0f));
}

TEST_F(ScreenEffectsTest, TheFifthSplashReusesTheFirstSlotAndWalksTheSheet) {
  SplashSprite splash;
  ASSERT_EQ(splash.load(data_), 0);
  EXPECT_EQ(splash.load(data_), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(splash.start(Vec3{float(i), 0, 0}), i);
  EXPECT_EQ(splash.start(Vec3{9, 0, 0}), 0);
  // Frame 3 (0.12 s at 25 frames a second): the right column, second row.
  SplashSprite one;
  ASSERT_EQ(one.load(data_), 0);
  one.start(Vec3{0, 0, 0});
  one.update(0.125f);
  const Imm3DVertex* q = one.quad(0);
  EXPECT_FLOAT_EQ(q[0].u, 0.5f);
  EXPECT_FLOAT_EQ(q[0].v, 0.25f);
  EXPECT_FLOAT_EQ(q[3].u, 1.0f);
  EXPECT_FLOAT_EQ(q[3].v, 0.5f);
  one.update(0.2f);
  EXPECT_LT(one.timer(0), 0.0f) << "idle from frame 8 on";
}

}  // namespace
