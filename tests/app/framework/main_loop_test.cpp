/*
 * Runs the whole main loop, from start-up to exit, with a real window but a virtual clock and
 * scripted states. TestGame replaces the graphics start-up and logs the hooks as the loop calls
 * them; LoopState runs a test's own function once per frame, and that function advances the clock,
 * injects window events or asks for a state change. After run returns, the tests compare the log,
 * the frame times, the leave counts and the recorded message boxes. Checks on the window sit
 * inside the step, because the handle is null once the run is over.
 */
#include "app/framework/game_app.h"
#include "framework_fixture.h"
#include "platform/win32/sdl_bridge.h"

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using win32test::Clock;

// A game whose start-up is a test double: it starts (or fails) as told and
// requests the first state, as the game's openGame will.
class TestGame : public GameApp {
 public:
  explicit TestGame(GameState* first) : GameApp(nullptr, "", SW_SHOWNORMAL), first_(first) {}
  int startResult = 0;
  bool fullScreen = false;
  std::vector<std::string> log;

  // A non-zero result returns before the first state is requested, so a failed start leaves no
  // state waiting to be entered. On success it fills in what the real start-up would: the started
  // flag, the mode and the size.
  int startGraphics() override {
    log.push_back("start");
    if (startResult != 0) return startResult;
    started_ = true;
    fullScreen_ = fullScreen;
    width_ = 800;
    height_ = 600;
    requestPush(first_);
    return 0;
  }
  // Logs first, then lets the real shutdown run, so these tests cover that code too.
  int stopGraphics() override {
    log.push_back("stop");
    return SystemSetup::stopGraphics();
  }
  // The tests still get 0 or -1 from run, so this 1 does not become the program's result.
  int exitHook() override {
    log.push_back("exit");
    return 1;
  }
  int onFocusLost() override {
    log.push_back("focus lost");
    return GameApp::onFocusLost();
  }
  int onFocusGained() override {
    log.push_back("focus gained");
    return GameApp::onFocusGained();
  }

 private:
  GameState* first_;
};

// A state that runs a scripted step each frame.
class LoopState : public GameState {
 public:
  // Returns the result of update; when no step is set, update returns 0.
  std::function<int(int frame, StateMachine*)> step;
  std::vector<float> frameTimes;
  int frames = 0;
  int leaves = 0;
  // Must be set before run, since update reads the frame time through it without a null check.
  AppCallbacks* app = nullptr;

  int enter(GameContext*) override { return 0; }
  int leave(GameContext*) override {
    ++leaves;
    return 0;
  }
  // Counts first, so the step sees its first frame as 1, and notes the frame time before the step
  // can move the clock.
  int update(GameContext*, StateMachine* m) override {
    ++frames;
    frameTimes.push_back(app->frameTime());
    return step ? step(frames, m) : 0;
  }
  int render(GameContext*) override { return 0; }
  int onEvent(GameContext*, int) override { return 0; }
  const char* name() const override { return "LoopState"; }
};

class MainLoopTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // Set after the base SetUp, which switches to the virtual clock. The counter runs at 1 MHz, so
    // 20 ms are 20000 ticks.
    Clock() = {100, 0, 1000000, true};
  }
};

TEST_F(MainLoopTest, RunsFramesUntilTheStatesPopAndExitsWithZero) {
  // Declared before the game, so it outlives the game, which keeps a bare pointer to it.
  LoopState s;
  TestGame game(&s);
  s.app = &game;
  s.step = [&](int frame, StateMachine* m) {
    win32test::AdvanceVirtualClock(20);
    if (frame == 3) m->requestPop();
    return 0;
  };
  EXPECT_EQ(game.run(), 0);
  EXPECT_EQ(s.frames, 3);
  EXPECT_EQ(s.leaves, 1);
  EXPECT_EQ(game.windowHandle(), nullptr);
  // Each frame measures the 20 ms of the one before it (the first: since the clock started).
  ASSERT_EQ(s.frameTimes.size(), 3u);
  // The clock moves only inside the step, so nothing has passed before frame 1.
  EXPECT_EQ(s.frameTimes[0], 0.0f);
  // 20000 ticks in 16.16 are (20000 << 16) / 1000000 = 1310.72, truncated to 1310.
  EXPECT_EQ(s.frameTimes[1], 1310.0f / 65536.0f);
  // Frames 2 and 3 add 20 ms each.
  EXPECT_GE(game.clockMilliseconds(), 40u);
  EXPECT_EQ(game.log.front(), "start");
  EXPECT_EQ(game.log[game.log.size() - 2], "stop");
  EXPECT_EQ(game.log.back(), "exit");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainLoopTest, WindowedRunKeepsTheChosenClientSizeAndShowsTheWindow) {
  LoopState s;
  TestGame game(&s);
  s.app = &game;
  s.step = [&](int, StateMachine* m) {
    EXPECT_EQ(game.clientWidth(), 800);
    EXPECT_EQ(game.clientHeight(), 600);
    EXPECT_TRUE(IsWindowVisible(game.windowHandle()));
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the masked value is compared with
    // the whole constant; a non-zero test would accept a plain border.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(game.windowHandle(), GWL_STYLE)) & WS_CAPTION,
              static_cast<DWORD>(WS_CAPTION));
    m->requestPop();
    return 0;
  };
  EXPECT_EQ(game.run(), 0);
  EXPECT_EQ(s.frames, 1);
}

TEST_F(MainLoopTest, FullScreenRunTurnsTheWindowIntoAPopUp) {
  LoopState s;
  TestGame game(&s);
  game.fullScreen = true;
  s.app = &game;
  s.step = [&](int, StateMachine* m) {
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(game.windowHandle(), GWL_STYLE)) & WS_POPUP,
              static_cast<DWORD>(WS_POPUP));
    EXPECT_EQ(game.width(), game.clientWidth());
    m->requestPop();
    return 0;
  };
  EXPECT_EQ(game.run(), 0);
}

TEST_F(MainLoopTest, NoFramesWhileMinimisedAndOneLongFrameAfter) {
  LoopState s;
  TestGame game(&s);
  s.app = &game;
  std::vector<std::string> seenAtFrame;
  s.step = [&](int frame, StateMachine* m) {
    // Notes the latest log entry as the frame begins, which shows what the loop did between two
    // frames.
    seenAtFrame.push_back(std::to_string(frame) + ":" + game.log.back());
    win32test::AdvanceVirtualClock(20);
    if (frame == 2) {
      // Minimised now; five seconds pass before the window comes back.
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      // The event carries the SDL id of this game's window, since SDL events name their window by
      // id and not by handle.
      e.window.windowID = SDL_GetWindowID(PlatformSdlWindow(game.windowHandle()));
      e.window.event = SDL_WINDOWEVENT_MINIMIZED;
      SDL_PushEvent(&e);
      e.window.event = SDL_WINDOWEVENT_RESTORED;
      SDL_PushEvent(&e);
      // Both events are already queued, so the five seconds pass on the virtual clock and the test
      // does not wait for them.
      win32test::AdvanceVirtualClock(5000);
    }
    if (frame == 3) m->requestPop();
    return 0;
  };
  EXPECT_EQ(game.run(), 0);
  ASSERT_EQ(seenAtFrame.size(), 3u);
  // Frame 3 only ran after the window was restored.
  EXPECT_EQ(seenAtFrame[2], "3:focus gained");
  auto lost = std::find(game.log.begin(), game.log.end(), "focus lost");
  ASSERT_NE(lost, game.log.end());
  EXPECT_EQ(*(lost + 1), "focus gained");
  ASSERT_EQ(s.frameTimes.size(), 3u);
  // 20 ms from the step of frame 2 plus 5000 ms minimised make 5.02 s; the tolerance covers the
  // 16.16 truncation.
  EXPECT_NEAR(s.frameTimes[2], 5.02f, 0.001f);
}

TEST_F(MainLoopTest, ClosingTheWindowMakesEveryRemainingStateLeave) {
  LoopState bottom, top;
  TestGame game(&bottom);
  bottom.app = top.app = &game;
  bottom.step = [&](int frame, StateMachine* m) {
    // Limited to frame 1, so that the same state is not requested a second time if bottom is
    // updated again.
    if (frame == 1) m->requestPush(&top);
    return 0;
  };
  top.step = [&](int, StateMachine*) {
    // Posted, not sent: the step returns first and the loop meets the message afterwards, with
    // both states still on the stack.
    PostMessageA(game.windowHandle(), WM_CLOSE, 0, 0);
    return 0;
  };
  EXPECT_EQ(game.run(), 0);
  EXPECT_EQ(top.leaves, 1);
  EXPECT_EQ(bottom.leaves, 1);
  EXPECT_EQ(game.stateCount(), 0);
}

TEST_F(MainLoopTest, FailuresEndTheRunWithMinusOne) {
  struct Case {
    const char* name;
    int startResult;
    bool failEnter;
    const char* report;  // null: no message at all
  } cases[] = {
      {"graphics fail", -1, false, "Failed to Initialise Graphics System"},
      {"EXIT in the start-up dialog", 1, false, nullptr},
      {"first state fails to enter", 0, true, "LoopState"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    // Inherits name() from LoopState, which is why the report for the third row is searched for
    // that name.
    struct FailingEnter : LoopState {
      bool fail = false;
      int enter(GameContext*) override { return fail ? 1 : 0; }
    } s;
    s.fail = c.failEnter;
    TestGame game(&s);
    s.app = &game;
    game.startResult = c.startResult;
    // The three rows share the result -1; what differs is the message, and a start result of 1
    // ends without one.
    EXPECT_EQ(game.run(), -1);
    EXPECT_EQ(game.windowHandle(), nullptr);
    EXPECT_EQ(game.log.back(), "exit");
    if (c.report) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(c.report), std::string::npos);
      EXPECT_EQ(boxes[0].caption, "Error");
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    MSG m;
    // Empties the queue between rows, so a message left by one game cannot reach the next; the
    // fixture does this only after the whole test.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

// While inactive the loop waits in GetMessageA; a failure there (-1) ends the
// run with a report instead of being taken for "no message" for ever.
TEST_F(MainLoopTest, AFailingMessageWaitEndsTheRunWithAReport) {
  LoopState s;
  TestGame game(&s);
  s.app = &game;
  s.step = [&](int, StateMachine*) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(PlatformSdlWindow(game.windowHandle()));
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&e);
    // Switched on inside the step, so frame 1 is reached normally and the failure strikes the wait
    // that follows the minimise event.
    win32test::FailGetMessage(true);
    return 0;
  };
  const int result = game.run();
  // Switched off before any check, because the fixture's TearDown does not reset it and an ASSERT
  // could leave the test early.
  win32test::FailGetMessage(false);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(s.frames, 1);
  EXPECT_EQ(s.leaves, 1) << "the states still leave";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(game.log.back(), "exit");
}

}  // namespace
