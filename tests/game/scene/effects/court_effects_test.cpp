// The court effects on scripted foot and ball tracks: prints, slides, spots
// and dust only on clay while every landing is heard, the print spacing, the
// slide window, the ball's spot and plops, the dust ring, the sprite slots,
// and the same quads from the same seed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/plugins/random.h"
#include "game/scene/drawing/decal_batches.h"
#include "game/scene/effects/ball_mark_effect.h"
#include "game/scene/effects/dust_effect.h"
#include "game/scene/effects/footprint_effect.h"
#include "game/scene/effects/sprite_batch_3d.h"
#include "game/scene/stadium_table.h"
#include "tests/game/scene/effects/effects_fixture.h"

namespace {

using effects_test::Contacts;
using effects_test::Feet;
using effects_test::Walk;

// The fixed step in seconds, fifty to a second; the step counts expected below follow from it.
constexpr float kStep = 0.02f;
const RGBA kClaySkid{170, 90, 60, 255};

// Answers -1 when there is no such batch, which keeps a missing batch apart from an empty one.
int Used(std::int32_t batch) {
  const DecalBatch* b = DecalBatches::get(batch);
  return b != nullptr ? b->used : -1;
}

int ActiveEmitters(const DustEffect& dust) {
  int n = 0;
  for (int i = 0; i < DustEffect::kEmitters; ++i) n += dust.emitter(i).active ? 1 : 0;
  return n;
}

class CourtEffectsTest : public effects_test::EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    // The base SetUp can skip the test as well as fail it, and either way it returns only from
    // itself. The effects must not be loaded then.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(prints_.load(data_), 0);
    ASSERT_EQ(prints_.load(data_), 1) << "loaded already";
    ASSERT_EQ(dust_.load(data_), 0);
    ASSERT_EQ(marks_.load(data_), 0);
  }
  // This also runs after a skipped or failed SetUp, so unload may meet an effect that was not
  // loaded. The effects go before the base class closes the view and the session.
  void TearDown() override {
    prints_.unload();
    dust_.unload();
    marks_.unload();
    EffectsTest::TearDown();
  }
  // Starts every effect afresh for a court type; the cases that loop rely on it to bring the
  // batches and emitters back to empty. The listener's record is not part of that and is cleared
  // by the tests themselves.
  void bindAll(int courtType) {
    prints_.bind(courtType, kClaySkid, nullptr, &heard_);
    dust_.bind(courtType, kClaySkid);
    marks_.reset(true);
  }
  // One fixed step of a player's feet, in the play mode's order.
  void step(const FeetSample& feet) {
    dust_.updatePlayer(0, feet);
    dust_.update(kStep);
    prints_.updatePlayer(0, feet);
    prints_.advance(kStep);
  }

  FootprintEffect prints_;
  DustEffect dust_;
  BallMarkEffect marks_;
  Contacts heard_;
};

TEST_F(CourtEffectsTest, OnlyClayTakesPrintsAndDustWhileEveryLandingIsHeard) {
  struct Case {
    int courtType;
    bool marks;
  };
  for (const Case c :
       {Case{kCourtCarpet, false}, Case{kCourtSynthetic, false}, Case{kCourtClay, true}, Case{kCourtGrass, false}}) {
    SCOPED_TRACE("court type " + std::to_string(c.courtType));
    heard_.heard.clear();
    bindAll(c.courtType);
    // Eight landings alternate between the feet, four each. Landings of the same foot lie 80
    // apart, well past the print spacing, and the whole walk takes 16 steps or 0.32 s, so all
    // eight puffs are still alive when counted.
    for (const FeetSample& f : Walk(8, 40.0f)) step(f);
    ASSERT_EQ(heard_.heard.size(), 8u) << "every landing reaches the listener";
    EXPECT_EQ(std::get<2>(heard_.heard[0]), 1) << "the right foot first";
    EXPECT_EQ(std::get<2>(heard_.heard[1]), 0);
    EXPECT_EQ(std::get<3>(heard_.heard[0]), 0) << "a step";
    // Off clay the batch is expected to exist and be empty: Used gives 0 there, not -1.
    EXPECT_EQ(Used(prints_.batch(FootprintEffect::kRightFoot)), c.marks ? 4 : 0);
    EXPECT_EQ(Used(prints_.batch(FootprintEffect::kLeftFoot)), c.marks ? 4 : 0);
    EXPECT_EQ(ActiveEmitters(dust_), c.marks ? 8 : 0);
    EXPECT_EQ(prints_.enabled(), c.marks);
  }
  // Without a listener nothing is told and nothing breaks.
  prints_.bind(kCourtClay, kClaySkid, nullptr, nullptr);
  for (const FeetSample& f : Walk(4, 40.0f)) step(f);
  EXPECT_EQ(Used(prints_.batch(FootprintEffect::kRightFoot)), 2);
}

TEST_F(CourtEffectsTest, ALandingWithinTwentyOfTheLastPrintLeavesNothing) {
  // The limit itself counts as far enough: 19.9 is refused and 20.0 leaves a second print. A
  // refused landing is not reported to the listener either.
  for (const auto& [distance, expected] : std::vector<std::pair<float, int>>{{19.9f, 1}, {20.0f, 2}, {35.0f, 2}}) {
    SCOPED_TRACE("moved " + std::to_string(distance));
    heard_.heard.clear();
    bindAll(kCourtClay);
    // The foot has to be seen in the air before each contact, since a landing is the change from
    // up to down.
    step(Feet(-1, 300, 0));
    step(Feet(1, 300, 0));
    step(Feet(-1, 300, 0));
    // The right foot lands again, `distance` along.
    step(Feet(1, 300 + distance, 0));
    EXPECT_EQ(int(heard_.heard.size()), expected);
    EXPECT_EQ(Used(prints_.batch(FootprintEffect::kRightFoot)), expected);
  }
}

TEST_F(CourtEffectsTest, AFastFootLandingWithinThreeTenthsOfASecondSlides) {
  struct Case {
    float airborne;  // seconds between the fast foot and its landing
    int animation;
    int kind;    // what the listener hears
    int slides;  // slide marks
    int prints;  // right-foot prints
  };
  for (const Case c :
       {Case{0.2f, 12, 2, 1, 0}, Case{0.2f, 13, 2, 1, 0}, Case{0.2f, 4, 1, 0, 0}, Case{0.36f, 12, 0, 0, 1}}) {
    SCOPED_TRACE("after " + std::to_string(c.airborne) + " s in animation " + std::to_string(c.animation));
    heard_.heard.clear();
    bindAll(kCourtClay);
    step(Feet(-1, 300, 0, 6.0f, c.animation));  // fast
    // Rounding matters because 0.2 / 0.02 in floats may fall just under 10. The loop adds one step
    // fewer, as the landing is itself the last step of the interval.
    const int steps = int(std::lround(c.airborne / kStep));
    for (int i = 1; i < steps; ++i) step(Feet(-1, 300, 0, 1.0f, c.animation));
    step(Feet(1, 300, 0, 1.0f, c.animation));
    ASSERT_EQ(heard_.heard.size(), 1u);
    EXPECT_EQ(std::get<3>(heard_.heard[0]), c.kind);
    EXPECT_EQ(Used(prints_.batch(FootprintEffect::kSlide)), c.slides);
    EXPECT_EQ(Used(prints_.batch(FootprintEffect::kRightFoot)), c.prints);
  }
  // A suppressed player is neither marked nor heard.
  heard_.heard.clear();
  bindAll(kCourtClay);
  EXPECT_EQ(prints_.setPlayerDisabled(0, true), 0);
  // Players are numbered 0 to 3, so 4 is refused here and in updatePlayer below.
  EXPECT_EQ(prints_.setPlayerDisabled(4, true), -1);
  for (const FeetSample& f : Walk(4, 40.0f)) step(f);
  EXPECT_TRUE(heard_.heard.empty());
  EXPECT_EQ(prints_.updatePlayer(4, Feet(1, 0, 0)), -1);
  EXPECT_EQ(dust_.updatePlayer(-1, Feet(1, 0, 0)), -1);
}

TEST_F(CourtEffectsTest, ARestingBallSpotsOnceAndARollingBallPlopsEveryFifthOfASecond) {
  bindAll(kCourtClay);
  for (int i = 0; i < 50; ++i) prints_.trackBall(Vec3{100, 5, 0});
  EXPECT_EQ(Used(prints_.batch(FootprintEffect::kBallSpot)), 1) << "one spot, not one a step";
  prints_.trackBall(Vec3{100, 15, 0});
  prints_.trackBall(Vec3{100, 5, 0});
  EXPECT_EQ(Used(prints_.batch(FootprintEffect::kBallSpot)), 1) << "exactly 15 keeps the ball low";
  // The ball must rise above 15 before the next low sample can leave another spot; 16 is enough.
  prints_.trackBall(Vec3{100, 16, 0});
  prints_.trackBall(Vec3{100, 5, 0});
  EXPECT_EQ(Used(prints_.batch(FootprintEffect::kBallSpot)), 2);

  // Rolling below 10: the first plop once two samples are in, then a new one
  // each time the last has ended.
  std::vector<int> starts;
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(marks_.trackBall(1, Vec3{float(i), 4, 0}), 0);
    // A mark's time is exactly zero only between its start and the next update, so reading it
    // before update finds the step in which it began.
    if (marks_.markTime(1) == 0.0f) starts.push_back(i);
    marks_.update(kStep);
  }
  ASSERT_GE(starts.size(), 4u);
  // Samples 0 and 1 fill the track and sample 2 starts the first plop. The later ones follow at
  // 13, 24, 35 and so on.
  EXPECT_EQ(starts[0], 2);
  for (std::size_t k = 1; k < starts.size(); ++k)
    EXPECT_EQ(starts[k] - starts[k - 1], 11) << "0.2 s and the step after";
  EXPECT_EQ(marks_.trackBall(4, Vec3{0, 0, 0}), -1);
  EXPECT_EQ(marks_.load(data_), -1) << "loaded already";
  // Switched off, nothing starts.
  marks_.reset(false);
  for (int i = 0; i < 5; ++i) marks_.trackBall(0, Vec3{0, 1, 0});
  // A negative time means that no mark is running. Five low samples would have been enough to
  // start one had the effect been on.
  EXPECT_LT(marks_.markTime(0), 0.0f);
}

TEST_F(CourtEffectsTest, TheTwentyFirstPuffReusesTheOldestEmitter) {
  bindAll(kCourtClay);
  for (int i = 0; i < 21; ++i) dust_.emit(Vec3{float(i), 0, 0}, Vec3{0, -1, 1});
  // Emitters are used in a ring of twenty: puff 20 lands in emitter 0 again, and emitter 1 is next
  // although it still holds puff 1.
  EXPECT_EQ(dust_.nextEmitter(), 1);
  EXPECT_EQ(dust_.emitter(0).position.x, 20.0f);
  EXPECT_EQ(dust_.emitter(1).position.x, 1.0f);
  EXPECT_EQ(dust_.emitter(0).direction.y, 0.0f) << "a downward direction is raised";
  // The third particle starts at a negative age, so it waits 0.2 s before its own second begins.
  EXPECT_EQ(dust_.emitter(0).particles[2].age, -0.2f);
  // A bounce emits along the ball's level direction; it ends after its last
  // particle's second.
  bindAll(kCourtClay);
  // The ball falls from 30 to 10 between two samples, and the pair yields a single puff.
  dust_.updateBall(Vec3{0, 30, 0}, Vec3{3, -4, 0});
  dust_.updateBall(Vec3{0, 10, 0}, Vec3{3, -4, 0});
  EXPECT_EQ(ActiveEmitters(dust_), 1);
  // The vertical part is dropped before the direction is normalised: (3, -4, 0) gives x = 1, where
  // the full vector would give 0.6.
  EXPECT_FLOAT_EQ(dust_.emitter(0).direction.x, 1.0f);
  // The last particle ends 0.2 + 1 s after the start, which is 60 steps. After 58 steps the
  // emitter is still active, and after 63 it is not.
  for (int i = 0; i < 58; ++i) dust_.update(kStep);
  EXPECT_EQ(ActiveEmitters(dust_), 1);
  for (int i = 0; i < 5; ++i) dust_.update(kStep);
  EXPECT_EQ(ActiveEmitters(dust_), 0);
}

TEST_F(CourtEffectsTest, SpriteSlotsOutsideTheBatchAreRefusedBySetter) {
  SpriteBatch3D sprites;
  const RGBA red{255, 0, 0, 128};
  const std::vector<std::function<int(int)>> setters = {
      [&](int i) { return sprites.setVisible(i, true); },
      [&](int i) { return sprites.setPosition(i, Vec3{1, 2, 3}); },
      [&](int i) { return sprites.setRotation(i, 45.0f); },
      [&](int i) { return sprites.setSize(i, 2.0f, 3.0f); },
      [&](int i) { return sprites.setTexture(i, nullptr); },
      [&](int i) { return sprites.setColour(i, red); },
      [&](int i) { return sprites.setAdditive(i, true); },
  };
  for (std::size_t k = 0; k < setters.size(); ++k) {
    SCOPED_TRACE("setter " + std::to_string(k));
    // Slot 32 is one past the end and 31 is the last valid one. The accepted calls also set up
    // slot 31 for the checks that follow.
    EXPECT_EQ(setters[k](32), -1);
    EXPECT_EQ(setters[k](-1), -1);
    EXPECT_EQ(setters[k](31), 0);
  }
  // The quad of slot 31 in its x-z plane, coloured ARGB.
  const Imm3DVertex* q = sprites.quad(31);
  ASSERT_NE(q, nullptr);
  // The corners are plus and minus the size given, 2 and 3, without the position (1, 2, 3) or the
  // 45 degree turn that were also set.
  EXPECT_EQ(q[0].x, 2.0f);
  EXPECT_EQ(q[0].z, 3.0f);
  EXPECT_EQ(q[2].x, -2.0f);
  EXPECT_EQ(q[2].z, -3.0f);
  EXPECT_EQ(q[1].colour, 0x80FF0000u);
  EXPECT_EQ(sprites.quad(32), nullptr);
  EXPECT_TRUE(sprites.isVisible(31));
  sprites.hideAll();
  EXPECT_FALSE(sprites.isVisible(31));
}

TEST_F(CourtEffectsTest, TheSameSeedGivesTheSameQuadsAndAlphas) {
  view_.look({0, 400, 700}, {300, 0, 0}, 900);
  // Seeds, binds, walks and collects the results. Both runs use the same effect objects, so
  // equality also depends on bindAll leaving nothing behind from the first.
  auto run = [&] {
    SeedRandom(1234);
    bindAll(kCourtClay);
    for (const FeetSample& f : Walk(10, 37.0f)) step(f);
    std::vector<float> out;
    const DecalBatch* right = DecalBatches::get(prints_.batch(FootprintEffect::kRightFoot));
    for (int i = 0; i < right->used; ++i) out.push_back(right->alphas[i]);
    // The dust quads are read after this frame because render builds them for the current camera.
    frame([&] { dust_.render(); });
    for (int i = 0; i < dust_.quadCount() * 6; ++i) {
      out.push_back(dust_.quads()[i].x);
      out.push_back(dust_.quads()[i].y);
      out.push_back(float(dust_.quads()[i].colour >> 24));
    }
    return out;
  };
  const std::vector<float> first = run();
  // Ten landings give only five right-foot alphas, so more than 30 values means that dust quads,
  // at 18 values each, were compared too.
  ASSERT_GT(first.size(), 30u);
  EXPECT_EQ(run(), first);
}

}  // namespace
