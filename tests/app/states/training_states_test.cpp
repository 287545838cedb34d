// The training pair and the training quick start, started as a developer
// build starts them: the boot hands over to the quick start, which reads its
// choice of training from a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/states/boot_state.h"
#include "app/states/quick_start_states.h"
#include "app/states/training_states.h"
#include "game/scene/player_appearance.h"
#include "game/sim/training/training_mode.h"
#include "sound/audio_facade.h"
#include "tests/app/states/game_fixture.h"
#include "tests/app/states/short_training.h"

namespace {

using game_test::GameTest;
using game_test::ShortTraining;
using game_test::TestGame;

// Checks the venue and court tables at both ends of the mode range and just past them.
TEST(TrainingSteps, EachTrainingHasItsVenueAndCourt) {
  struct Case {
    int mode, stadium, court;
  };
  // In the valid rows the stadium is 24 plus the mode, so mode 6 gives 30. The modes next to the
  // range, -1 and 8, give -1 from both lookups.
  const Case cases[] = {{0, 24, 0}, {1, 25, 1}, {2, 26, 2},   {3, 27, 1},
                        {6, 30, 1}, {7, 31, 0}, {-1, -1, -1}, {8, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(TrainingStadium(c.mode), c.stadium) << c.mode;
    EXPECT_EQ(TrainingCourtType(c.mode), c.court) << c.mode;
  }
}

TEST(TrainingSteps, TheSoundLibraryRunsAtMostOnceAFrame) {
  // 0.02 s periods on frames of 0.01, 0.03 and 0.04 s: the time left carries.
  float stored = 0;
  // 0.01 s is short of one 0.02 s period, so nothing runs and 0.01 s stays in stored for the next
  // call.
  EXPECT_EQ(TrainingState::audioSteps(stored, 0.01f, 0.02f), 0);
  // The 0.01 s kept from before and the new 0.03 s make 0.04 s. One period is taken and 0.02 s is
  // left.
  EXPECT_EQ(TrainingState::audioSteps(stored, 0.03f, 0.02f), 1);
  EXPECT_NEAR(stored, 0.02f, 1e-6f);
  // 0.02 s kept plus 0.04 s is 0.06 s, three whole periods, yet one update is reported and 0.04 s
  // is carried on.
  EXPECT_EQ(TrainingState::audioSteps(stored, 0.04f, 0.02f), 1) << "one update, however long the frame";
  EXPECT_NEAR(stored, 0.04f, 1e-6f);
}

TEST(TrainingSteps, TheChoiceFileGivesADigitZeroToSevenAndAnythingElseZero) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "training-choice";
  std::filesystem::create_directories(folder);
  struct Case {
    const char* text;
    int mode;
  };
  // The first character decides: "7\r\n" and "5 boxes" are accepted for their leading digit, while
  // "8" is a digit out of range and falls back to 0 like the text that is no digit.
  const Case cases[] = {{"0", 0}, {"3", 3}, {"7\r\n", 7}, {"5 boxes", 5}, {"8", 0}, {"-", 0}, {"x", 0}, {"", 0}};
  for (const Case& c : cases) {
    const std::string path = (folder / "training.txt").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back. Binary mode keeps the "\r\n" case byte for byte.
    std::ofstream(path, std::ios::binary) << c.text;
    EXPECT_EQ(ReadTrainingChoice(path.c_str()), c.mode) << "\"" << c.text << "\"";
  }
  EXPECT_EQ(ReadTrainingChoice((folder / "none.txt").string().c_str()), 0) << "no file";
  EXPECT_EQ(ReadTrainingChoice(folder.string().c_str()), 0) << "a folder";
  std::filesystem::remove_all(folder);
}

// Fixture for whole runs of the game: a script feeds the clock, a context maker swaps in short
// trainings, and the boot hands over to the state under test.
class TrainingRun : public GameTest {
 protected:
  // The handover and the choice file are set on objects shared between tests, and a test may have
  // passed the address of one of its locals. Both are cleared so that the next test does not start
  // from them.
  void TearDown() override {
    SetBootHandover(nullptr);
    GetTrainingQuickStartState().setChoiceFile(nullptr);
    GameTest::TearDown();
  }
  // Parses the script and starts it with a fixed time per frame, 40 ms unless told otherwise. It
  // must run before the game does. A failed ASSERT here returns from this helper, not from the
  // calling test.
  static void clockedScript(const std::string& text, DWORD frameMs = 40) {
    std::vector<platform::script::Step> steps;
    std::string error;
    ASSERT_TRUE(platform::script::ParseScript(text, steps, error)) << error;
    platform::script::StartScriptedRun(std::move(steps), "", frameMs);
  }
  // The aggregate with the short training as training `mode`.
  static void withShortTraining(TestGame& game, int mode) {
    // The lambda is kept in the game and called after this function has returned, so it captures
    // the mode by value.
    game.contextMaker = [mode](TestGame& g) -> GameContext* {
      auto* c =
          new GameContext(&g, &g, g.inputManager(), g.storageDevice(), &g.audio(), &g.viewCamera(), &g.configuration());
      c->trainingModes[std::size_t(mode)] = std::make_unique<ShortTraining>();
      return c;
    };
  }
  std::string choiceFile(const std::string& text) {
    const std::string path = (folder_ / "training.txt").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(TrainingRun, AQuickStartedTrainingIsPlayedToItsEndAndLeavesItsResultInTheSetUp) {
  TestGame game;
  useBuiltData(game);
  withShortTraining(game, 7);
  // Held in a named string so that the pointer given to setChoiceFile stays valid for the whole
  // run.
  const std::string choice = choiceFile("7");
  GetTrainingQuickStartState().setChoiceFile(choice.c_str());
  // Counts the frames with the training state on top. At 40 ms a frame, two seconds of clock are
  // 50 frames, and the closing pause takes the count past that.
  int frames = 0;
  bool noInputSeen = false;
  std::string venueAsked;
  int passed = -1, score = -1;
  game.onFrame = [&](TestGame& g) {
    // Reads the result on the first frame that has the boot state on top after the training has
    // been seen: frames > 0 rules out the boot before the training, and passed < 0 makes it happen
    // once.
    if (g.stateCount() > 0 && g.topState() == &GetBootState() && frames > 0 && passed < 0) {
      passed = g.gameContext()->trainingSetup.passed;
      score = g.gameContext()->trainingSetup.score;
    }
    if (g.stateCount() == 0 || g.topState() != &GetTrainingState()) return;
    ++frames;
    // The trainee plays on port 1, which the default configuration binds.
    noInputSeen = noInputSeen || GetTrainingState().controls()->port() == -1;
  };
  SetBootHandover(&GetTrainingQuickStartState());
  // Should the training not end by itself, the close still ends the run, and passed keeps its -1.
  clockedScript("wait 60000\nclose\n");
  EXPECT_EQ(game.run(), 0) << game.allReports();
  EXPECT_EQ(GetTrainingQuickStartState().chosenMode(), 7);
  // The file number is one above the stadium number: 31 asks for stad32.bsp.
  EXPECT_GT(game.askedCount("stadium\\stad32.bsp"), 0) << "training 7 plays at stadium 31";
  // Two seconds of clock and the closing pause: on the frame time, once a frame.
  EXPECT_GT(frames, 50);
  EXPECT_FALSE(noInputSeen);
  EXPECT_EQ(passed, 1) << "no score needed";
  EXPECT_EQ(score, 0);
  expectAllReleased("after the training");
}

// Tries the training states' enters as a front end would push them, then pops.
class EnterProbe final : public GameState {
 public:
  std::vector<std::pair<int, int>> loadEnters, playEnters;  // (mode, result)
  int enter(GameContext*) override { return 0; }
  int leave(GameContext*) override { return 0; }
  // Does all its tries in a single update by calling the enters directly instead of pushing the
  // states, then asks to be popped.
  int update(GameContext* ctx, StateMachine* machine) override {
    // The first three modes are out of range, 0 is the training the test builds, and 5 is in range
    // but has an empty slot.
    for (const int mode : {-1, 8, 100, 0, 5}) {
      ctx->trainingSetup.mode = mode;
      loadEnters.push_back({mode, GetTrainingLoadState().enter(ctx)});
      // A load that succeeded is left again at once, so that the next try starts without its
      // resources. Failed enters get no leave.
      if (loadEnters.back().second == 0) GetTrainingLoadState().leave(ctx);
      playEnters.push_back({mode, GetTrainingState().enter(ctx)});
    }
    machine->requestPop();
    return 0;
  }
  int render(GameContext*) override { return 0; }
  int onEvent(GameContext*, int) override { return 0; }
  const char* name() const override { return "EnterProbe"; }
};

TEST_F(TrainingRun, AModeOutsideZeroToSevenOrATrainingNotBuiltFailsBothEnters) {
  TestGame game;
  useBuiltData(game);
  // Only training 0 is built in this aggregate.
  game.contextMaker = [](TestGame& g) -> GameContext* {
    auto* c =
        new GameContext(&g, &g, g.inputManager(), g.storageDevice(), &g.audio(), &g.viewCamera(), &g.configuration());
    // Every slot is emptied before slot 0 is filled, which is what makes mode 5 a valid number
    // without a training behind it.
    for (auto& t : c->trainingModes) t.reset();
    c->trainingModes[0] = std::make_unique<ShortTraining>();
    return c;
  };
  EnterProbe probe;
  SetBootHandover(&probe);
  // The script has no close step, so the run relies on the probe's pop to end.
  clockedScript("wait 600000\n");
  EXPECT_EQ(game.run(), 0) << game.allReports();
  const std::vector<std::pair<int, int>> load = {{-1, 1}, {8, 1}, {100, 1}, {0, 0}, {5, 1}};
  EXPECT_EQ(probe.loadEnters, load);
  // The play state's enter with no trainee in the set-up fails for every mode.
  for (const auto& [mode, result] : probe.playEnters) EXPECT_NE(result, 0) << mode;
  expectAllReleased("after the probe");
}

// Stands in for the front end: a training on an unbound port, its first
// load failing for a missing venue.
class TrainingLaunch final : public GameState {
 public:
  // Number of load states pushed so far. It also steers update: 0 launches, 1 runs the check and
  // launches again, 2 pops.
  int launched = 0;
  std::function<void(GameContext&)> afterFirst;
  // The set-up is given the addresses of trainee and look, so both are members, which live as long
  // as the launching state.
  PlayerAttributes trainee = GetPredefinedPlayer(12);
  PlayerAppearance look;
  int enter(GameContext*) override { return 0; }
  int leave(GameContext* ctx) override {
    ctx->igMenu.unload();
    ctx->igMenu.releaseCamera();
    return 0;
  }
  int update(GameContext* ctx, StateMachine* machine) override {
    if (launched == 1 && afterFirst) afterFirst(*ctx);
    if (launched == 2) {
      machine->requestPop();
      return 0;
    }
    look.set(trainee.character, trainee.outfit);
    TrainingSetup& t = ctx->trainingSetup;
    // The set-up is filled afresh for each launch, so the second try does not depend on what the
    // failed one left in it.
    t.reset();
    t.setRules(&ctx->rules);
    t.setMode(2);
    t.setLevel(3);
    t.setPort(3);
    t.setAttributes(&trainee);
    t.setAppearance(&look);
    if (PrepareTrainingPush(*ctx) != 0) return 1;
    machine->requestPush(&GetTrainingLoadState());
    ++launched;
    return 0;
  }
  int render(GameContext*) override { return 0; }
  int onEvent(GameContext*, int) override { return 0; }
  const char* name() const override { return "TrainingLaunch"; }
};

TEST_F(TrainingRun, AFailedTrainingLoadReleasesItAllAndATraineeWithoutAPortPlaysWithNoInput) {
  TestGame game;
  useBuiltData(game);
  withShortTraining(game, 2);
  // Makes the venue file unavailable for the first load. The afterFirst callback clears the set
  // again, so the second load finds it.
  game.missing.insert("stadium\\stad27.bsp");
  TrainingLaunch launch;
  // Runs on the first update after the failed load and before the second push, when nothing of the
  // first load may still be held.
  launch.afterFirst = [&](GameContext& c) {
    EXPECT_FALSE(c.stadium.isLoaded());
    EXPECT_FALSE(c.lowDetailModels[0].isBuilt());
    EXPECT_FALSE(c.rackets[0].model.isValid());
    EXPECT_EQ(c.physics.bodyCount(), 0);
    EXPECT_FALSE(GetTrainingLoadState().holdsTextureRef());
    game.missing.clear();
  };
  int frames = 0;
  bool noInput = false, replay = false;
  game.onFrame = [&](TestGame& g) {
    if (g.stateCount() == 0 || g.topState() != &GetTrainingState()) return;
    noInput = GetTrainingState().controls()->port() == -1;
    replay = g.gameContext()->replay.hasBuffer();
    // Closes the window after twenty frames of play. The message is posted, not sent, so the
    // current frame is finished first.
    if (++frames == 20) PostMessageA(g.setupWindow(), WM_CLOSE, 0, 0);
  };
  SetBootHandover(&launch);
  clockedScript("wait 600000\n");
  // The failed load is told and the program ends as a failure, once the
  // second load has played.
  EXPECT_EQ(game.run(), -1) << game.allReports();
  EXPECT_TRUE(game.reported("The game state TrainingLoadState failed")) << game.allReports();
  EXPECT_EQ(launch.launched, 2);
  EXPECT_EQ(frames, 20) << "the second load plays";
  EXPECT_TRUE(noInput);
  EXPECT_TRUE(replay) << "the training records into a replay buffer of its own";
  // One request for each load: the first is refused, the second is served.
  EXPECT_EQ(game.askedCount("stadium\\stad27.bsp"), 2) << "training 2 plays at stadium 26";
  expectAllReleased("after the close");
}

}  // namespace
