// The front-end state in the game on the virtual clock: the logo's hold, the
// frames around a start that comes back, the quit flag, the sound library's
// rate and the menu music.
#include <memory>

#include "app/states/boot_state.h"
#include "app/states/front_end_state.h"
#include "app/states/match_load_state.h"
#include "app/states/training_states.h"
#include "frontend/root/front_end_menu.h"
#include "frontend/root/menu_globals.h"
#include "frontend/start_request.h"
#include "game_fixture.h"
#include "sound/sondrel.h"

using namespace game_test;

namespace {

// Counts the library's steps and its music calls.
class CountingSondrel : public Sondrel {
 public:
  using Sondrel::Sondrel;
  static inline int updates = 0;
  static inline int lastTrack = -1;
  static inline int stops = 0;
  SondrelResult update() override {
    ++updates;
    return Sondrel::update();
  }
  SondrelResult playMusic(int track, bool loop) override {
    lastTrack = track;
    return Sondrel::playMusic(track, loop);
  }
  SondrelResult stopMusic() override {
    ++stops;
    lastTrack = -1;
    return Sondrel::stopMusic();
  }
};

class FrontEndStateTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (IsSkipped()) return;
    GetBootState().setFollowingState(&GetFrontEndState());
    // A start comes straight back, as after a match that ended at once.
    GetFrontEndState().setMatchState(nullptr);
    GetFrontEndState().setTrainingState(nullptr);
    startRequest.reset();
    CountingSondrel::updates = 0;
    CountingSondrel::lastTrack = -1;
    CountingSondrel::stops = 0;
  }
  void TearDown() override {
    GetFrontEndState().setMatchState(&GetMatchLoadState());
    GetFrontEndState().setTrainingState(&GetTrainingLoadState());
    startRequest.reset();
    careerMusicPending = 0;
    GameTest::TearDown();
  }
  static bool FrontEndOnTop(TestGame& g) { return g.topState() == &GetFrontEndState(); }
  void countSound(TestGame& game) {
    game.beforeOpen = [](TestGame& g) {
      g.audio().setLibraryFactory([] { return std::make_unique<CountingSondrel>(); });
    };
  }
};

}  // namespace

TEST_F(FrontEndStateTest, TheLogoStaysTwoAndAHalfSecondsFromEntryAndQuitPopsInTheFrameTheFlagIsSeen) {
  TestGame game;
  useBuiltData(game);
  DWORD entered = 0, firstUpdate = 0;
  int frames = 0, quitFrame = -1, bootBackFrame = -1;
  game.rewrite = [&](const std::string& name, int, std::string&) {
    if (name == "menu\\stad01.dff" && entered == 0) entered = timeGetTime();
  };
  game.onFrame = [&](TestGame& g) {
    ++frames;
    if (FrontEndOnTop(g)) {
      if (firstUpdate == 0) firstUpdate = timeGetTime();
      if (frames > 20 && quitFrame < 0) {
        quitFlag = 1;
        quitFrame = frames;
      }
    } else if (quitFrame > 0 && bootBackFrame < 0) {
      bootBackFrame = frames;
    }
  };
  EXPECT_EQ(game.run(), 0) << game.allReports();
  ASSERT_GT(entered, 0u) << "the menus loaded";
  // Loads cost nothing on this clock: the hold is the sleeps alone.
  EXPECT_GE(firstUpdate - entered, 2500u);
  EXPECT_LT(firstUpdate - entered, 2550u);
  EXPECT_EQ(bootBackFrame, quitFrame + 1) << "the front end pops at the end of the frame that saw the flag";
  EXPECT_TRUE(game.reports.empty()) << game.allReports();
}

TEST_F(FrontEndStateTest, AMenuLoadSlowerThanTheHoldShowsTheMenuAtOnce) {
  TestGame game;
  useBuiltData(game);
  game.slow["menu\\trophy01.dff"] = 3000;
  DWORD entered = 0, firstUpdate = 0;
  game.rewrite = [&](const std::string& name, int, std::string&) {
    if (name == "menu\\stad01.dff" && entered == 0) entered = timeGetTime();
  };
  game.onFrame = [&](TestGame& g) {
    if (!FrontEndOnTop(g)) return;
    if (firstUpdate == 0) firstUpdate = timeGetTime();
    quitFlag = 1;
  };
  EXPECT_EQ(game.run(), 0) << game.allReports();
  EXPECT_EQ(firstUpdate - entered, 3000u) << "no sleep once the hold has passed";
}

TEST_F(FrontEndStateTest, AStartThatComesBackReloadsInItsFirstFrameDrawingNothingAndRunsInTheSecond) {
  TestGame game;
  useBuiltData(game);
  countSound(game);
  // The state reads the frame time only in frames that run the menus, so the
  // frame that reloads them is the gap between two calls.
  int calls = 0;
  std::vector<int> drawn;  // frames drawn so far, at each call
  std::vector<bool> loaded;
  int stopsAfterStart = -1, trackAfterReload = -2, trackWhilePending = -2;
  game.onFrame = [&](TestGame& g) {
    if (!FrontEndOnTop(g)) return;
    GameContext& ctx = *g.gameContext();
    drawn.push_back(ctx.frameCounter.count());
    loaded.push_back(ctx.frontEnd.isLoaded());
    ++calls;
    if (calls == 10) startRequest.post(-1);
    if (calls == 11) {
      stopsAfterStart = CountingSondrel::stops;
      trackAfterReload = CountingSondrel::lastTrack;
    }
    if (calls == 13) {
      // Back again with the career's music asked for: the menu track waits.
      careerMusicPending = 1;
      startRequest.post(-1);
    }
    if (calls == 15) trackWhilePending = CountingSondrel::lastTrack;
    if (calls == 20) quitFlag = 1;
  };
  EXPECT_EQ(game.run(), 0) << game.allReports();
  ASSERT_GE(drawn.size(), 13u);
  EXPECT_EQ(drawn[9] - drawn[8], 1) << "frames before the start draw";
  // Call 10 took the start (its frame drew nothing); the next frame reloaded
  // the menus (drawing nothing) without reading the frame time; call 11 is
  // the frame after.
  EXPECT_TRUE(loaded[10]);
  EXPECT_EQ(drawn[10], drawn[9]) << "neither the start's frame nor the reload's drew";
  EXPECT_EQ(drawn[11] - drawn[10], 1) << "the second frame back runs and draws the menus";
  EXPECT_GE(stopsAfterStart, 1) << "the music stops for play";
  EXPECT_EQ(trackAfterReload, FrontEndState::kMenuTrack) << "track 13 again after the return";
  EXPECT_EQ(trackWhilePending, 5) << "not the menu track while the career's is pending: the main menu starts that";
}

// The menus refused at their start: the program ends as a failure, and the
// state (a static object, destroyed after the engine has stopped) keeps no
// engine object of its own.
TEST_F(FrontEndStateTest, AStartThatFailsUndoesWhatItMadeBeforeTheEngineStops) {
  for (const char* name : {"menu\\quest.dff", "player\\maleh.chr"}) {
    SCOPED_TRACE(name);
    TestGame game;
    useBuiltData(game);
    game.missing.insert(name);
    // Menus that ran after all are left at once.
    game.onFrame = [](TestGame& g) {
      if (FrontEndOnTop(g)) quitFlag = 1;
    };
    EXPECT_EQ(game.run(), -1) << game.allReports();
    EXPECT_TRUE(game.reported("FrontEndState could not start")) << game.allReports();
    EXPECT_GE(game.askedCount(name), 1);
    const FrontEndState& state = GetFrontEndState();
    EXPECT_FALSE(state.menuCamera().isValid());
    EXPECT_FALSE(state.subCamera().isValid());
    EXPECT_FALSE(state.overlayCamera().isValid());
    EXPECT_EQ(sharedMenuCamera, nullptr);
    expectAllReleased(name);
    ClearSharedPointers();
  }
}

TEST_F(FrontEndStateTest, TheSoundLibraryRunsOnEveryThirdFrontEndFrame) {
  TestGame game;
  useBuiltData(game);
  countSound(game);
  int frames = 0, before = 0;
  game.onFrame = [&](TestGame& g) {
    if (!FrontEndOnTop(g)) return;
    if (frames == 0) before = CountingSondrel::updates;
    if (++frames == 31) quitFlag = 1;
  };
  EXPECT_EQ(game.run(), 0) << game.allReports();
  EXPECT_EQ(CountingSondrel::updates - before, 10) << "30 whole frames, 10 steps";
}
