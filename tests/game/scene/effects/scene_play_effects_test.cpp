// A play mode's effect calls reaching the scene's effects: ball marks and
// spots from a ball in metres, a hit's dust puff along the launch, a ball
// trail following its ball, and the cross-fade grabbing the picture.
#include <gtest/gtest.h>

#include "engine/world/atomic.h"
#include "game/scene/drawing/decal_batches.h"
#include "game/scene/effects/ball_mark_effect.h"
#include "game/scene/effects/dust_effect.h"
#include "game/scene/effects/footprint_effect.h"
#include "game/scene/effects/screen_fade.h"
#include "game/scene/effects/sprite_batch_3d.h"
#include "game/scene/stadium_table.h"
#include "game/sim/physics/ball_body.h"
#include "game/sim/scene_play_effects.h"
#include "handles/engine_handles.h"
#include "tests/game/scene/effects/effects_fixture.h"

namespace {

Atomic* First(Atomic* a, void* out) {
  *static_cast<Atomic**>(out) = a;
  return nullptr;
}

class ScenePlayEffectsTest : public effects_test::EffectsTest {};

TEST_F(ScenePlayEffectsTest, APlayModesCallsReachTheScenesEffects) {
  FootprintEffect prints;
  DustEffect dust;
  BallMarkEffect marks;
  SpriteBatch3D sprites;
  ScreenFade fade;
  ASSERT_EQ(prints.load(data_), 0);
  ASSERT_EQ(dust.load(data_), 0);
  ASSERT_EQ(marks.load(data_), 0);
  ASSERT_EQ(fade.create(view_.camera()), 0);
  const RGBA skid{150, 70, 45, 255};
  prints.bind(kCourtClay, skid, nullptr, nullptr);
  dust.bind(kCourtClay, skid);

  ScenePlayEffects scene;
  scene.bind(&prints, &dust, &marks, &sprites, &fade);
  PlayEffects& play = scene;

  AtomicGroupHandle model;
  ASSERT_EQ(model.readFile("data\\accessor\\ball.dff", true), 0);
  BallBody ball;
  ForEachAtomic(model.group(), First, &ball.modelAtomic);
  ball.modelFrame = GetGroupFrame(model.group());
  ASSERT_NE(ball.modelAtomic, nullptr);

  // A ball 5 cm up (metres in the physics) spots the clay once.
  ball.place(Vec3{1.0f, 0.05f, 0.0f}, Vec3d{0, 0, 0}, 0, 0);
  play.footprintsBall(&ball);
  play.footprintsBall(&ball);
  EXPECT_EQ(DecalBatches::get(prints.batch(FootprintEffect::kBallSpot))->used, 1);

  // Ball marks in centimetres: the third low sample starts a plop.
  play.resetBallMarks();
  const float low[3] = {100, 4, 0};
  for (int i = 0; i < 3; ++i) play.trackBallMark(2, low);
  EXPECT_EQ(marks.markTime(2), 0.0f);
  play.advanceBallMarks(0.3f);
  EXPECT_LT(marks.markTime(2), 0.0f);

  // A hit's puff drifts along the unit launch direction.
  const float at[3] = {0, 100, 0};
  const double launch[3] = {0, 0, -30};
  play.dustPuff(at, launch);
  EXPECT_TRUE(dust.emitter(0).active);
  EXPECT_FLOAT_EQ(dust.emitter(0).direction.z, -1.0f);

  // The trail of slot 0 follows its ball; slot 8 does not exist.
  play.bindTrail(0, &ball);
  play.setTrailEnabled(0, true);
  for (int i = 0; i < 4; ++i) {
    ball.place(Vec3{0.3f * float(i), 1.0f, 0.0f}, Vec3d{15, 0, 0}, 0, 0);
    play.advanceTrail(0, 1.0f, 0.02f);
  }
  ASSERT_NE(scene.trail(0), nullptr);
  EXPECT_EQ(scene.trail(0)->sampleCount(), 4);
  EXPECT_FLOAT_EQ(scene.trail(0)->copy(5).position.x, 75.0f) << "half-way between the last two, in centimetres";
  EXPECT_EQ(scene.trail(8), nullptr);
  play.advanceTrail(8, 1.0f, 0.02f);

  // A cut grabs the picture on screen and fades it out.
  frame([] {});
  play.crossFade(3.0f);
  EXPECT_TRUE(fade.isFading());
  fade.release();
}

TEST(ScenePlayEffectsUnbound, CallsWithoutEffectsDoNothing) {
  ScenePlayEffects scene;
  PlayEffects& play = scene;
  const float p[3] = {0, 0, 0};
  const double d[3] = {1, 0, 0};
  play.resetBallMarks();
  play.trackBallMark(0, p);
  play.dustPuff(p, d);
  play.bindFootprints(nullptr, nullptr);
  play.footprintsBall(nullptr);
  play.crossFade(3.0f);
  play.renderFootprints();
  play.renderSprites();
  play.bindTrail(0, nullptr);
  play.advanceTrail(0, 1.0f, 0.02f);
  EXPECT_EQ(scene.trail(0)->sampleCount(), 0);
}

}  // namespace
