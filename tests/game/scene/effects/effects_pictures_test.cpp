// The court and screen effects drawn on the sample court, as a player sees
// them: footprints with a slide and ball spots, dust puffs, a plop, a splash
// at the racket, a fast ball's trail, a running player's ghosts and a fade
// half-way between two pictures (build/test-artifacts/*.png).
#include <gtest/gtest.h>

#include "engine/core/frame/frame.h"
#include "engine/world/atomic.h"
#include "game/scene/effects/ball_mark_effect.h"
#include "game/scene/effects/dust_effect.h"
#include "game/scene/effects/footprint_effect.h"
#include "game/scene/effects/model_effects.h"
#include "game/scene/effects/screen_fade.h"
#include "game/scene/player/player_model.h"
#include "game/scene/stadium_table.h"
#include "handles/engine_handles.h"
#include "tests/game/scene/effects/effects_fixture.h"

namespace {

using effects_test::Feet;
using effects_test::kHeight;
using effects_test::kWidth;
using effects_test::Pixels;

const RGBA kClaySkid{150, 70, 45, 255};

class EffectsPicturesTest : public effects_test::EffectsTest {};

TEST_F(EffectsPicturesTest, FootprintsASlideAndBallSpotsOnClay) {
  FootprintEffect prints;
  ASSERT_EQ(prints.load(data_), 0);
  prints.bind(kCourtClay, kClaySkid, nullptr, nullptr);
  // A walk across, then a run that stops in a slide.
  for (int i = 0; i < 8; ++i) {
    prints.updatePlayer(0, Feet(-1, 100.0f + 45.0f * float(i), 0));
    prints.updatePlayer(0, Feet(i % 2 == 0 ? 1 : 0, 100.0f + 45.0f * float(i), 0));
    prints.advance(0.1f);
  }
  prints.updatePlayer(1, Feet(-1, 520, 120, 7.0f, 12));
  prints.advance(0.1f);
  prints.updatePlayer(1, Feet(1, 520, 120, 1.0f, 12));
  // A ball coming down three times.
  for (float x : {200.0f, 300.0f, 420.0f}) {
    prints.trackBall(Vec3{x, 40, -110});
    prints.trackBall(Vec3{x, 3, -110});
  }
  view_.look({300, 330, 520}, {320, 0, 0}, 750);
  const Pixels bare = frame([] {});
  const Pixels marked = frame([&] { prints.render(); });
  Save("footprints.png", marked);
  EXPECT_GT(Changed(bare, marked), kWidth * kHeight / 200);
  prints.unload();
}

TEST_F(EffectsPicturesTest, DustFromALandingFootAndABounce) {
  DustEffect dust;
  ASSERT_EQ(dust.load(data_), 0);
  dust.bind(kCourtClay, RGBA{200, 150, 110, 255});
  dust.updatePlayer(0, Feet(-1, 150, 0));
  dust.updatePlayer(0, Feet(1, 150, 0));
  dust.updateBall(Vec3{400, 60, 0}, Vec3{-8, -5, 2});
  dust.updateBall(Vec3{400, 5, 0}, Vec3{-8, -5, 2});
  for (int i = 0; i < 12; ++i) dust.update(0.02f);
  view_.look({280, 70, 160}, {280, 15, 0}, 330);
  const Pixels bare = frame([] {});
  int quads = 0;
  const Pixels dusty = frame([&] { quads = dust.render(); });
  Save("dust.png", dusty);
  EXPECT_EQ(quads, 6) << "three particles of two puffs";
  EXPECT_GT(Changed(bare, dusty), kWidth * kHeight / 200);
}

TEST_F(EffectsPicturesTest, APlopInMidFrame) {
  BallMarkEffect marks;
  ASSERT_EQ(marks.load(data_), 0);
  marks.addMark(0, 250, 0);
  for (int i = 0; i < 4; ++i) marks.update(0.02f);
  view_.look({250, 90, 120}, {250, 0, 0}, 120);
  const Pixels bare = frame([] {});
  const Pixels plop = frame([&] { marks.render(); });
  Save("ball_marks.png", plop);
  EXPECT_GT(Changed(bare, plop), kWidth * kHeight / 200);
}

class PlayerEffectsPicturesTest : public effects_test::EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(player_.read());
  }
  void TearDown() override {
    player_.destroy();
    EffectsTest::TearDown();
  }
  makedata::PosedPlayer player_;
};

TEST_F(PlayerEffectsPicturesTest, ASplashAtTheRacket) {
  SplashSprite splash;
  ASSERT_EQ(splash.load(data_), 0);
  player_.place(Vec3{0, 0, 0}, 90);
  ASSERT_TRUE(player_.play(3, 0.04f));
  ASSERT_NE(player_.racketFrame(), nullptr);
  // The racket is modelled along z: its strings half a metre up from the grip.
  const Matrix* grip = GetFrameWorldMatrix(player_.racketFrame());
  Vec3 along;
  NormalizeVector(&along, &grip->at);
  const Vec3 racket = grip->pos + along * 50.0f;
  const Vec3 eye{-60, 170, 330};
  Vec3 towardsEye;
  const Vec3 seen = eye - racket;
  NormalizeVector(&towardsEye, &seen);
  // Where the ball meets the strings, on the side the camera sees.
  splash.start(racket + towardsEye * 12.0f);
  splash.update(0.1f);
  view_.look(eye, {racket.x, racket.y, racket.z}, 260);
  const Pixels bare = frame([&] { player_.render(); });
  int drawn = 0;
  const Pixels flash = frame([&] {
    player_.render();
    drawn = splash.render();
  });
  Save("splash.png", flash);
  EXPECT_EQ(drawn, 1);
  EXPECT_GT(Changed(bare, flash), 200);
}

TEST_F(EffectsPicturesTest, AFastBallsTrail) {
  AtomicGroupHandle ball;
  ASSERT_EQ(ball.readFile("data\\accessor\\ball.dff", true), 0);
  BallTrail trail;
  trail.init(ball, 1.0f);
  trail.setEnabled(true);
  // 30 m/s across the view, a little up: a fifth of a step of 0.02 s a frame
  // would be 12 cm; the picture spreads the samples out to see the copies.
  for (int i = 0; i < 6; ++i) {
    const Vec3 at{-150.0f + 40.0f * float(i), 100.0f + 4.0f * float(i), 0};
    TranslateFrame(GetGroupFrame(ball.group()), &at, kCombineReplace);
    trail.setStrength(BallTrail::StrengthForSpeed(30.0f));
    trail.update(0.02f);
  }
  view_.look({0, 120, 260}, {-20, 110, 0}, 320);
  int copies = 0;
  const Pixels trailed = frame([&] {
    copies = trail.render();
    RenderAtomicGroup(ball.group());
  });
  Save("ball_trail.png", trailed);
  EXPECT_EQ(copies, BallTrail::kCopies);
}

TEST_F(PlayerEffectsPicturesTest, ARunningPlayersTwoGhosts) {
  AfterImage ghosts;
  ghosts.bind(player_.body());
  ghosts.setEnabled(true);
  ASSERT_TRUE(player_.play(11, 0.04f));
  view_.look({120, 150, 520}, {120, 90, 0}, 520);
  Pixels last;
  int drawn = 0;
  for (int i = 0; i < 4; ++i) {
    player_.place(Vec3{40.0f * float(i), 0, 0}, 90);
    player_.advance(0.08f);
    last = frame([&] {
      drawn = ghosts.render();
      player_.place(Vec3{40.0f * float(i), 0, 0}, 90);
      player_.advance(0.0f);
      player_.render();
    });
  }
  Save("after_image.png", last);
  EXPECT_EQ(drawn, 2);
}

TEST_F(EffectsPicturesTest, AFadeHalfWayBetweenTwoPictures) {
  ScreenFade fade;
  ASSERT_EQ(fade.create(view_.camera()), 0);
  view_.look({0, 600, 1800}, {0, 0, 0}, 1800);
  const Pixels before = frame([] {});
  fade.start(1.0f);
  fade.capture();
  ASSERT_TRUE(fade.isFading());
  view_.look({900, 150, 300}, {0, 80, -600}, 1200);
  const Pixels after = frame([] {});
  fade.setStep(0.5f);
  const Pixels between = frame([&] { EXPECT_EQ(fade.render(), 127); });
  Save("screen_fade.png", between);
  EXPECT_GT(Changed(after, between), kWidth * kHeight / 4);
  EXPECT_GT(Changed(before, between), kWidth * kHeight / 4);
  fade.release();
}

}  // namespace
