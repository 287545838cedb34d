/*
 * Checks how a game passes a focus change on to its input devices and its music, and which frame
 * step is in force before and after the 50 Hz switch. The focus test puts a game into a chosen
 * active state, fires one handler and compares the calls that reached a recorder. The frame step
 * test does its work in a child process, since the switch cannot be undone.
 */
#include "app/framework/frame_step.h"
#include "app/framework/game_app.h"
#include "framework_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One object plays both roles, so calls to devices and music land in a single list and their
// relative order is checked too.
struct Recorder : InputFocus, MusicFocus {
  std::vector<std::string> calls;
  bool soundLibrary = true, playing = true;
  void acquireDevices() override { calls.push_back("acquire"); }
  void unacquireDevices() override { calls.push_back("unacquire"); }
  bool hasSoundLibrary() const override { return soundLibrary; }
  bool isMusicPlaying() const override { return playing; }
  void pauseMusic() override { calls.push_back("pause"); }
  void resumeMusic() override { calls.push_back("resume"); }
};

class FocusGame : public GameApp {
 public:
  FocusGame() : GameApp(nullptr, "", SW_SHOWNORMAL) {}
  // Sets the starting state directly, without going through the handlers under test.
  void setActive(bool a) { active_ = a; }
};

class FocusHandlersTest : public FrameworkTest {};

TEST_F(FocusHandlersTest, DevicesAndMusicFollowFocusOnlyOnARealChange) {
  struct Case {
    const char* name;
    bool lost;  // else gained
    bool active, soundLibrary, playing;
    std::vector<std::string> calls;
  } cases[] = {
      {"lost while active", true, true, true, true, {"unacquire", "pause"}},
      {"lost while active, music stopped", true, true, true, false, {"unacquire"}},
      {"lost while active, no sound library", true, true, false, true, {"unacquire"}},
      {"lost while inactive", true, false, true, true, {}},
      {"gained while inactive", false, false, true, false, {"acquire", "resume"}},
      {"gained while inactive, no sound library", false, false, false, false, {"acquire"}},
      {"gained while active", false, true, true, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FocusGame game;
    Recorder r;
    r.soundLibrary = c.soundLibrary;
    r.playing = c.playing;
    game.setFocusTargets(&r, &r);
    game.setActive(c.active);
    // The handlers answer 1 whether or not the state changed, so the recorded calls are what tells
    // the rows apart.
    EXPECT_EQ(c.lost ? game.onFocusLost() : game.onFocusGained(), 1);
    EXPECT_EQ(r.calls, c.calls);
  }
  FocusGame bare;  // nothing attached yet: nothing to do
  bare.setActive(true);
  EXPECT_EQ(bare.onFocusLost(), 1);
}

// The 50 Hz flag is process-wide and nothing clears it: the check runs in a
// fresh run of this test program, whatever ran before it in this one.
TEST(FrameStepTest, SixtyHertzUntilFiftyHertzIsSet) {
  // The style is a global flag of the test program, so it is saved here and put back for the tests
  // that follow.
  const std::string style = ::testing::GTEST_FLAG(death_test_style);
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  // The child reports through its exit code: 0 needs a step of 1/60 s at first, a successful
  // switch, and 1/50 s afterwards.
  EXPECT_EXIT(
      {
        const bool sixty = FrameStep() == 0.016666668f;
        const bool set = SetFiftyHertz() == 0;
        std::exit(sixty && set && FrameStep() == 0.02f ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ::testing::GTEST_FLAG(death_test_style) = style;
}

}  // namespace
