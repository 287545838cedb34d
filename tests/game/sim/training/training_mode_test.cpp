// The shared flow of every training on a game of its own: the level and the
// trainee, the intro keys and their skip, the clock, the result, the points,
// glow and puff pools, and the fading training balls.
#include <gtest/gtest.h>

#include <set>

#include "game/scene/effects/sprite_batch_3d.h"
#include "game/sim/training/training_factory.h"
#include "tests/game/sim/training/training_fixture.h"

namespace {

using training_test::Say;

// Three keys of 1.0, 0.5 and 0.5 s; the second keeps the first's view.
constexpr IntroKey kKeys[] = {
    {0, 1, {0, 0, 0}, {-800, 100, -640}, {10, 0, 0}, 1.0f, {0, 0}},
    {0, 0, {0, 0, 0}, {0, 0, 0}, {0, 20, 0}, 0.5f, {0, 0}},
    {0, 1, {0, 60, 0}, {500, 300, 0}, {0, 0, 0}, 0.5f, {0, 0}},
    {1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0}},
};
// Levels 0 to 3 index the two four-entry lists, so level 2 needs 2000 points in 3.0 s. The 4.0 and
// 0.5 are the fade delay in seconds and the fade rate per second that the ball test counts on.
constexpr TrainingTable kTable{
    9, {1000, 1500, 2000, 2500}, {1.0f, 2.0f, 3.0f, 4.0f}, {0, 0}, 14, 4.0f, 0.5f, kKeys, false, false};

class TestTraining : public TrainingMode {
 public:
  TestTraining() : TrainingMode(kTable) {}
  // Logs before the shared handling, so the key's line stands ahead of what introKeyCommon makes
  // the listener log. The end of the intro arrives here as key -1.
  int onIntroKey(int key) override {
    if (log != nullptr) log->push_back(Say("key %d at %.2f", key, clock));
    introKeyCommon(key);
    return 0;
  }
  // The clock advances first, so a key that falls due in this step is logged with the step's end
  // time. While updateIntro returns nonzero the training clock stands still, but the ambience runs
  // on.
  int updateMode(float dt) override {
    clock += dt;
    ambienceStep(dt);
    if (updateIntro(dt)) return 0;
    runClock(dt);
    return 0;
  }
  // Sets the hit count directly, since no play happens here; each hit is worth 100 points in the
  // result.
  void setHits(int n) { hits_ = n; }
  using TrainingMode::updateBallFades;
  EventLog* log = nullptr;
  float clock = 0;
};

// The mode is declared last and so destroyed first, while the listener, rules, stadium and physics
// it was given still exist. A full start goes through setUpMode, addTrainee and start, in that
// order.
struct TrainingFlow : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(engine.ok());
    listener.log = &log;
    listener.menuDouble = &menu;
    mode.log = &log;
    // The buffer is allocated before the trainee is initialised with a pointer to it.
    ASSERT_EQ(replay.allocate(64 * 1024), 0);
    ASSERT_EQ(trainee.init(&replay, &listener), 0);
    trainee.pad.portNumber = 0;
    mode.setListener(&listener);
  }
  void setUpMode() {
    ASSERT_EQ(mode.setUp(&rules, &stadium, nullptr, nullptr, &physics, &shell, nullptr, nullptr, scene), 0);
  }
  void begin() {
    setUpMode();
    ASSERT_EQ(mode.addTrainee(&trainee.player, &trainee.pad), 0);
    ASSERT_EQ(mode.start(0), 0);
  }
  // The margin of 1e-4 keeps rounding in the summed time from adding a step: 0.5 s at 0.02 s is 25
  // updates. It also ends as soon as the mode stops by itself.
  void frames(float seconds, float dt) {
    for (float t = 0; t < seconds - 1e-4f && mode.isRunning(); t += dt) mode.update(dt);
  }

  test_support::StartedGameEngine engine;
  EventLog log;
  TestShell shell;
  TestMenu menu;
  training_test::TrainingListener listener;
  GameRules rules;
  Stadium stadium;
  PhysicsWorld physics;
  ReplayBuffer replay;
  TestPlayer trainee;
  SpriteBatch3D sprites;
  TrainingScene scene{nullptr, nullptr, nullptr, &sprites};
  TestTraining mode;
};

TEST_F(TrainingFlow, LevelsAreHeldInsideTheTableAndOneTraineeIsTaken) {
  // Numbers outside the table are clamped to its ends: -1 becomes 0 and 7 becomes 3.
  for (auto [given, kept] : {std::pair{-1, 0}, {0, 0}, {2, 2}, {3, 3}, {7, 3}}) EXPECT_EQ(mode.setLevel(given), kept);
  mode.setLevel(2);
  setUpMode();
  EXPECT_FLOAT_EQ(mode.timeLeft(), 3.0f);
  EXPECT_EQ(mode.requiredScore(), 2000);
  // No trainee yet: the start fails.
  EXPECT_EQ(mode.start(0), -1);
  EXPECT_EQ(mode.addTrainee(&trainee.player, &trainee.pad), 0);
  TestPlayer second;
  ASSERT_EQ(second.init(&replay, &listener), 0);
  // A refused trainee leaves the first one in place, so the count stays 1.
  EXPECT_EQ(mode.addTrainee(&second.player, &second.pad), -1);
  EXPECT_EQ(mode.getPlayerCount(), 1);
  EXPECT_EQ(mode.start(0), 0);
  // Set-up clears the trainee: the next training takes one again.
  mode.stop(0);
  setUpMode();
  EXPECT_EQ(mode.addTrainee(&trainee.player, &trainee.pad), 0);
}

TEST_F(TrainingFlow, TheIntroKeysComeInTimeAndItsEndStartsTheClock) {
  begin();
  // Key 0 comes from start itself, before an update has moved the clock.
  EXPECT_EQ(log.front(), "key 0 at 0.00");
  EXPECT_TRUE(mode.isIntroRunning());
  EXPECT_FALSE(mode.isCameraEnabled());
  EXPECT_FLOAT_EQ(mode.fov(), 60);
  EXPECT_TRUE(mode.isPauseDisabled());
  EXPECT_FALSE(mode.controlsEnabled(0));
  frames(2.1f, 0.02f);
  std::vector<std::string> keys;
  for (const std::string& e : log)
    if (e.rfind("key", 0) == 0 || e == "begin training" || e.rfind("briefing", 0) == 0 || e == "training play")
      keys.push_back(e);
  // The keys fall due after 1.0, 1.5 and 2.0 s, and each comes in the first 0.02 s step past its
  // time, hence 1.02, 1.52 and 2.02.
  const std::vector<std::string> expected = {"key 0 at 0.00", "begin training", "briefing 0",   "key 1 at 1.02",
                                             "key 2 at 1.52", "key -1 at 2.02", "training play"};
  EXPECT_EQ(keys, expected);
  EXPECT_FALSE(mode.isIntroRunning());
  EXPECT_TRUE(mode.isCameraEnabled());
  EXPECT_TRUE(mode.controlsEnabled(0));
  EXPECT_FALSE(mode.isPauseDisabled());
  // The clock waits out the short pause the intro ends with, then runs.
  EXPECT_FLOAT_EQ(mode.timeLeft(), 1.0f);
  frames(0.6f, 0.02f);
  EXPECT_LT(mode.timeLeft(), 1.0f);
  // The listener starts at -1, so 0 proves that a time was sent; less than one second left counts
  // as 0.
  EXPECT_EQ(listener.seconds, 0);
  EXPECT_EQ(listener.points, 0);
}

TEST_F(TrainingFlow, AButtonAfterTheFirstFourTenthsSkipsTheIntro) {
  begin();
  trainee.pad.normal = 1;
  frames(0.3f, 0.02f);
  EXPECT_TRUE(mode.isIntroRunning()) << "a press before 0.4 s is no skip";
  frames(0.2f, 0.02f);
  frames(0.04f, 0.02f);
  EXPECT_FALSE(mode.isIntroRunning());
  // The skip goes straight to key -1, well before key 1 would come at about 1 s.
  EXPECT_EQ(Count(log, "key 1"), 0);
  EXPECT_EQ(Count(log, "key -1"), 1);
  EXPECT_EQ(Count(log, "training play"), 1);
  // Play starts at once: no further pause before the clock.
  trainee.pad.normal = 0;
  const float before = mode.timeLeft();
  frames(0.1f, 0.02f);
  EXPECT_LT(mode.timeLeft(), before);
}

TEST_F(TrainingFlow, TheClockEndsBelowZeroAndExactlyTheRequiredScorePasses) {
  // Level 0 needs 1000 points: 10 hits give exactly that and pass, 9 give 900 and fail.
  for (const auto& [hits, passed] : {std::pair{10, 100}, {9, 0}}) {
    // The log is emptied for each run because the counts below expect one result and one end.
    log.clear();
    begin();
    trainee.pad.normal = 1;
    frames(0.5f, 0.02f);
    trainee.pad.normal = 0;
    frames(0.1f, 0.02f);
    ASSERT_FALSE(mode.isIntroRunning());
    mode.setHits(hits);
    // Quarter seconds are exact: after four the clock reads 0 and goes on.
    const float left = mode.timeLeft();
    for (int i = 0; i < 3; ++i) mode.update(0.25f);
    // Three quarters are gone, so this step takes exactly the rest. With 0.9 s left at the start
    // it would be 0.15 s, landing on 0 without passing it.
    mode.update(left - 0.75f);
    EXPECT_EQ(mode.timeLeft(), 0.0f);
    EXPECT_FALSE(mode.isFinished());
    mode.update(0.01f);
    EXPECT_TRUE(mode.isFinished());
    EXPECT_EQ(mode.timeLeft(), 0.0f);
    // Leaves time for the result phase; the loop returns early once the mode stops running.
    frames(10.5f, 0.04f);
    EXPECT_FALSE(mode.isRunning());
    EXPECT_EQ(mode.score(), hits * 100);
    EXPECT_EQ(mode.isPassed(), passed ? 1 : 0);
    EXPECT_EQ(Count(log, Say("result %d %d 1000", passed, hits * 100)), 1);
    EXPECT_EQ(Count(log, "end training"), 1);
  }
}

TEST_F(TrainingFlow, ANinthMarkerIsNotShownAndPuffsRunThroughTheirEightFrames) {
  setUpMode();
  // The return value tells them apart: 0 for a marker that got a slot, 1 for the ninth, which
  // finds none free.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(mode.spawnMarkerAt({float(i), 1, 0}, nullptr, 10, 8), 0);
  EXPECT_EQ(mode.spawnMarkerAt({9, 1, 0}, nullptr, 10, 8), 1);
  mode.updateSprites(0.01f);
  // Marker indices start at 0 but their sprites take slots 1 to 8.
  for (int slot = 1; slot <= 8; ++slot) EXPECT_TRUE(sprites.isVisible(slot)) << slot;
  EXPECT_FLOAT_EQ(mode.pointsMarker(0).position.x, 50 + 0.2f * 0.01f);
  EXPECT_FLOAT_EQ(mode.pointsMarker(0).sizeRate, 80);
  // They live 1.5 s.
  mode.updateSprites(1.5f);
  for (int slot = 1; slot <= 8; ++slot) EXPECT_FALSE(sprites.isVisible(slot)) << slot;

  // Several step lengths check that no rounding skips the last frame or reads past it. The set is
  // sorted, so its ends are the lowest and highest frame seen, including the one left when the
  // puff dies.
  for (float dt : {0.01f, 0.007f, 0.013f}) {
    mode.spawnPuff({1, 0, 0});
    std::set<int> frames;
    for (int i = 0; i < 100 && mode.puff(0).alive; ++i) {
      mode.updateSprites(dt);
      frames.insert(mode.puff(0).frame);
    }
    EXPECT_EQ(*frames.begin(), 0);
    EXPECT_EQ(*frames.rbegin(), 7) << dt;
    EXPECT_FALSE(mode.puff(0).alive);
  }
  mode.spawnPuff({2, 0.5f, 1});
  EXPECT_FLOAT_EQ(mode.puff(0).position.x, 210);
}

TEST_F(TrainingFlow, ABallFadesAfterItsDelayAtItsRateAndThenLeavesThePhysics) {
  setUpMode();
  TrainingBall& b = mode.trainingBall(3);
  EXPECT_EQ(b.body.active, 0);
  EXPECT_NEAR(b.body.position().z, 60, 1e-6);
  b.fading = 1;
  b.fadeTimer = 0;
  b.fade = 1;
  b.body.active = 1;
  // Forty steps of 0.1 s only reach the delay. The next one fades by 0.1 * 0.5 = 0.05, to 0.95,
  // and eighteen more leave 0.05.
  for (int i = 0; i < 40; ++i) mode.updateBallFades(0.1f);
  EXPECT_FLOAT_EQ(b.fade, 1) << "nothing before the delay of 4 s";
  mode.updateBallFades(0.1f);
  EXPECT_NEAR(b.fade, 0.95f, 1e-5);
  for (int i = 0; i < 18; ++i) mode.updateBallFades(0.1f);
  EXPECT_NEAR(b.fade, 0.05f, 1e-4);
  EXPECT_EQ(b.body.active, 1);
  // This step would take 0.1 from the 0.05 left, so the fade is held at 0, and the same update
  // deactivates the body and moves it below height 0.
  mode.updateBallFades(0.2f);
  EXPECT_EQ(b.fade, 0);
  EXPECT_EQ(b.body.active, 0);
  EXPECT_NEAR(b.body.position().y, -1, 1e-9);
}

TEST(TrainingFactory, GamesByTheirNumbers) {
  // The venue's court table has entries 0 to 7, so these are the first numbers beyond either end.
  for (int mode : {-1, 8}) EXPECT_EQ(MakeTrainingMode(mode), nullptr) << mode;
  for (int mode : {0, 2}) {
    const auto game = MakeTrainingMode(mode);
    ASSERT_NE(game, nullptr) << mode;
    EXPECT_EQ(game->mode(), mode);
  }
}

}  // namespace
