// The aids on the sample pack: the target's rings, the letters' respawn and
// their backs, the dims boards' fold, the sliders' moves, raises and rings,
// and the arrows' pulse and bob.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/frame/frame.h"
#include "engine/core/maths/vector.h"
#include "engine/world/atomic.h"
#include "game/scene/drawing/decal_batches.h"
#include "game/sim/physics/ball_body.h"
#include "game/sim/training/slider_target.h"
#include "game/sim/training/standing_targets.h"
#include "game/sim/training/training_props.h"
#include "tests/game/scene/stadium/venue_fixture.h"
#include "tests/game/sim/training/training_fixture.h"
#include "tests/support/game/sample_pack_test.h"

namespace {

// Each test gets the sample pack and an audio facade whose calls are written to log, so sounds can
// be counted as text lines.
class Aids : public training_test::TrainingPackTest {
 protected:
  void SetUp() override {
    startTrainingPack();
    // A skip or fatal failure inside startTrainingPack returns only from that helper, so it has to
    // be checked here before going on without a pack.
    if (IsSkipped() || HasFatalFailure()) return;
    audio = std::make_unique<training_test::RecordedAudio>(&log);
    ASSERT_TRUE(audio->ok);
  }
  void TearDown() override {
    // The audio goes before the pack, the reverse of the set-up order.
    audio.reset();
    stopTrainingPack();
  }
  // A ball at rest at a place, metres.
  BallBody& ballAt(Vec3 p) {
    // There is one ball for the whole test: each call moves it and returns the same body, so an
    // earlier reference sees the new place too.
    ball.body.place(p, {0, 0, 0}, 0, 0);
    return ball.body;
  }
  // Declared before audio, which keeps a pointer to it, so that it is destroyed after audio.
  EventLog log;
  std::unique_ptr<training_test::RecordedAudio> audio;
  TestBall ball;
};

TEST_F(Aids, TheTargetCountsRingsToItsEdgeAndNoFurther) {
  TargetFlash target;
  ASSERT_EQ(target.load(pack), 0);
  EXPECT_EQ(target.hitTest({-11, 0, 0}), 0) << "not created: disabled";
  ASSERT_EQ(target.create(&audio->facade), 0);
  // Placed in centimetres as x, size and z, while hitTest takes metres. Size 300 gives three rings
  // 1 m wide, and a ball exactly on a border counts for the inner one: 2.0 m scores 2, and 3.0001
  // m nothing.
  target.place(-1100, 300, 0);
  const struct {
    float dx;
    int ring;
  } cases[] = {{0, 3}, {1.0f, 3}, {1.5f, 2}, {2.0f, 2}, {2.5f, 1}, {3.0f, 1}, {3.0001f, 0}, {-2.2f, 1}};
  for (const auto& c : cases) EXPECT_EQ(target.hitTest({-11 + c.dx, 0.03f, 0}), c.ring) << c.dx;
  // Seven of the eight balls hit, and each hit sounds once; the miss is silent.
  EXPECT_EQ(Count(log, "sound 0x9C"), 7);
  // A move fades the old target, then grows the new one in at its place.
  target.moveTo(-1100, 200, 150, 1.0f);
  // At 0.4 s of the 1 s move the target is still at its old place, at 0.6 s it is at the new one
  // but not full-sized, and at 1.1 s it is done.
  target.update(0.4f);
  EXPECT_FLOAT_EQ(target.z(), 0);
  target.update(0.2f);
  EXPECT_FLOAT_EQ(target.z(), 150);
  EXPECT_LT(target.shownSize(), 200);
  target.update(0.5f);
  EXPECT_FALSE(target.animating());
  EXPECT_FLOAT_EQ(target.shownSize(), 200);
  EXPECT_EQ(target.hitTest({-11, 0, 1.5f}), 3);
  target.unload();
}

TEST_F(Aids, ALetterWaitsForAFreeSpotAndAHitOnItsBackOnlySpinsIt) {
  BonusLetter letter;
  ASSERT_EQ(letter.load(pack, 2), 0);
  // The id is a signed 32-bit value with its top bit set, hence the cast of the unsigned constant.
  EXPECT_EQ(letter.collisionId(), static_cast<std::int32_t>(0x80000003u));
  EXPECT_EQ(letter.post().kind, letter.collisionId());
  letter.init(nullptr, nullptr, {-740, 0, 0}, 0, 1, &audio->facade);
  // Balls outside 0..7 are not tracked.
  letter.setBallPosition(-7.4f, 0, 0, 8);
  // Both calls put a ball right on the letter's spot at x -740, so if either index were recorded
  // the spot would not be free.
  letter.setBallPosition(-7.4f, 0, 0, -1);
  EXPECT_TRUE(letter.isSpotFree());

  // From behind (towards the far baseline): a spin and the dull sound, no fall.
  const Vec3 fast{-2000, 0, 0};
  // The velocity is the same in both hits, so the side is decided by where the ball is: -7.7 m is
  // beyond the letter at -7.4 m, -7.2 m in front of it.
  EXPECT_EQ(letter.hitTest(&ballAt({-7.7f, 0.673f, 0.2f}), fast, letter.collisionId()), 0);
  EXPECT_EQ(letter.lastSound(), 169);
  EXPECT_NE(letter.spinVelocity(), 0);
  EXPECT_TRUE(letter.isUp());
  // Another id is not this letter.
  EXPECT_EQ(letter.hitTest(&ballAt({-7.2f, 0.673f, 0}), fast, 0x80000001), 0);
  // From the front: it falls.
  EXPECT_EQ(letter.hitTest(&ballAt({-7.2f, 0.673f, -0.1f}), fast, letter.collisionId()), 1);
  EXPECT_FALSE(letter.isUp());
  EXPECT_EQ(letter.sideFlag(), 1);
  EXPECT_NE(letter.lastSound(), 169);

  letter.setUp(1);
  letter.setUp(0);
  EXPECT_TRUE(letter.isRespawnPending());
  // This ball lies 40 cm and 100 cm from the spot, about 108 in all, so it blocks the respawn.
  letter.setBallPosition(-7.0f, 0.03f, 1.0f, 3);
  // 110 steps of 0.02 s make 2.2 s, enough to run the cooldown out, so that only the ball still
  // holds the letter back.
  for (int i = 0; i < 110; ++i) letter.update(0.02f, nullptr, nullptr);
  EXPECT_EQ(letter.cooldown(), 0);
  EXPECT_TRUE(letter.isRespawnPending()) << "a ball lies within 300";
  // Now the ball is 440 cm away in x alone, and a single update is enough to end the wait.
  letter.setBallPosition(-3.0f, 0.03f, 1.0f, 3);
  letter.update(0.02f, nullptr, nullptr);
  EXPECT_FALSE(letter.isRespawnPending());
  letter.unload();
}

TEST_F(Aids, ADimsBoardFallsOnlyWhenStandingStraightAndItsSwayStaysANumber) {
  DimsTarget dims;
  ASSERT_EQ(dims.load(pack, 0x80000101), 0);
  dims.init(nullptr, nullptr, {-670, 0, 0}, 0, 0, &audio->facade);
  EXPECT_FALSE(dims.isStanding());
  // The height of the board's centre in the world, as the last update placed it.
  // An update places the board at the fold the update before left.
  auto boardHeight = [&] {
    dims.update(0.0f, nullptr, nullptr);
    // The update only moves the frame; its world matrix has to be brought up to date before it is
    // read below.
    SyncDirtyFrames();
    Frame* f = GetGroupFrame(dims.face().model.group());
    if (f == nullptr) return -1.0f;
    const Vec3 centre{0, 0, 114};  // in the model's own frame, z up
    Vec3 out{};
    TransformPoints(&out, &centre, 1, GetFrameWorldMatrix(f));
    return out.y;
  };
  EXPECT_LT(boardHeight(), 40.0f) << "a board starts lying folded";
  dims.setUp(1);
  dims.update(0.5f, nullptr, nullptr);
  EXPECT_TRUE(dims.isStanding());
  EXPECT_NEAR(dims.foldAngle(), 90, 1e-3);
  const Vec3 v{-1500, 0, 0};
  EXPECT_EQ(dims.hitTest(&ballAt({-6.5f, 1.14f, 0}), v, 0x80000101), 0) << "still rising";
  // The refused hit still starts a cooldown, which the next update of 0.6 s outlasts while it also
  // completes the rise.
  EXPECT_FLOAT_EQ(dims.cooldown(), 0.2f);
  dims.update(0.6f, nullptr, nullptr);
  EXPECT_EQ(dims.foldAngle(), 0);
  EXPECT_NEAR(boardHeight(), 114.0f, 5.0f) << "a raised board stands";
  EXPECT_EQ(dims.hitTest(&ballAt({-6.5f, 1.14f, 0.1f}), v, 0x80000101), 1);
  // A hard hit far off the centre swings it far: the sway stays a number.
  dims.setUp(1);
  // Fifty hits follow each other at 0.2 s steps, so any growth of the sway adds up; isfinite
  // catches both infinity and NaN.
  for (int i = 0; i < 50; ++i) {
    dims.update(0.2f, nullptr, nullptr);
    dims.hitTest(&ballAt({-6.5f, 1.8f, 0.6f}), {-90000, 0, 90000}, 0x80000101);
    ASSERT_TRUE(std::isfinite(dims.swayAngle(0)) && std::isfinite(dims.swayAngle(1)));
  }
  dims.unload();
}

TEST_F(Aids, SlidersMoveOnceAtATimeHoldTheirRaiseAndPassBallsInsideTheirRing) {
  for (int kind : {0, 1, 2, 3, 7}) {
    SCOPED_TRACE(kind);
    SliderTarget slider;
    ASSERT_EQ(slider.load(pack, kind), 0);
    slider.init(nullptr, nullptr, {-600, 0, 0}, 1, &audio->facade);
    EXPECT_EQ(slider.partId(0), 0x8001000 + 3);
    EXPECT_EQ(slider.upper().kind, 0x8001000 + 4);
    // The arguments are z, raise and angle; a raise of 500 is cut to the most this kind allows.
    slider.place(100, 500, 0);
    EXPECT_FLOAT_EQ(slider.position().y, SliderTarget::kindOf(kind).maxRaise);
    slider.place(0, 0, 0);
    slider.moveTo(200, 10, 45, 1.0f);
    EXPECT_TRUE(slider.isMoving());
    // If this request were obeyed, the slider would end at z -300 instead of 200.
    slider.moveTo(-300, 0, 0, 0.5f);
    slider.update({0, 0, 0}, 0.5f);
    EXPECT_FALSE(slider.collides()) << "a moving slider lets balls through";
    slider.update({0, 0, 0}, 0.6f);
    EXPECT_FALSE(slider.isMoving());
    EXPECT_FLOAT_EQ(slider.position().z, 200) << "the second request was ignored";
    EXPECT_FLOAT_EQ(slider.angle(), 45);
    slider.place(0, 0, 0);
    // The ring's height is measured from the slider's raise, and both are in centimetres, so the
    // sum is converted to the ball's metres.
    const float ringY = (slider.position().y + slider.kind().hitHeight) / 100;
    const float r = slider.kind().hitRadius / 100;
    for (const auto& [dz, passes] : {std::pair{0.0f, 1}, {r * 0.9f, 1}, {r * 1.1f, 0}}) {
      // A crossing disarms the slider whether or not the ball went through the ring, so it is
      // armed anew for each ball.
      slider.setArmed(1);
      // The pass is judged between two updates: this one puts the ball in front of the slider at x
      // -6 m, the next one behind it.
      slider.update({-5.5f, ringY, dz}, 0.02f);
      EXPECT_EQ(slider.update({-6.5f, ringY, dz}, 0.02f), passes) << dz;
      EXPECT_FALSE(slider.isArmed());
    }
    slider.unload();
  }
}

TEST_F(Aids, TheArrowsPulseOverTheirDurationAndBob) {
  DirectionArrows arrows;
  ASSERT_EQ(arrows.load(pack), 0);
  arrows.bind(nullptr, nullptr);
  arrows.show({300, 100, -200}, 1.0f);
  float peak = 0, low = 1000, high = -1000;
  // Sixty steps of 0.02 s cover 1.2 s, past the duration of 1 s; step 25 is at 0.5 s, the middle,
  // where the pulse peaks.
  for (int i = 1; i <= 60; ++i) {
    arrows.update(0.02f);
    const Matrix* m = GetFrameModelMatrix(GetGroupFrame(arrows.arrow().group()));
    low = std::min(low, m->pos.y), high = std::max(high, m->pos.y);
    EXPECT_FLOAT_EQ(m->pos.x, 300);
    if (i == 25) {
      EXPECT_NEAR(arrows.pulse(), 1, 1e-3) << "full in the middle";
    }
    peak = std::max(peak, arrows.pulse());
    EXPECT_LE(arrows.shadowValue(), 1);
  }
  EXPECT_NEAR(peak, 1, 1e-3);
  EXPECT_EQ(arrows.pulse(), 0) << "over after its duration";
  EXPECT_EQ(arrows.alphaByte(), 0);
  // The bob stays within 50 to 80 although show was given a height of 100; the small margin allows
  // for float rounding.
  EXPECT_GE(low, 50 - 1e-3);
  EXPECT_LE(high, 80 + 1e-3);
  EXPECT_LT(low, 70);
  arrows.unload();
}

}  // namespace
