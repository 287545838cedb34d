// The play frame on the shell's real ports: a controller of SDL's virtual
// joysticks, read through DirectInput and the controller ports, pulled out
// during a match and plugged back in.
#include <gtest/gtest.h>

#include "app/input/input_manager.h"
#include "app/ports/controller_ports.h"
#include "app/ports/port_inputs.h"
#include "app/states/ports_play_shell.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/game_rules.h"
#include "play_fixture.h"
#include "tests/support/input_windows.h"

namespace {

// Each hook except updateMode is empty, so whatever reaches the log in this test comes from the
// menu and the listener, and modeSteps alone tells played frames from held ones.
class ModeCountingSteps : public PlayMode {
 public:
  int modeSteps = 0;
  void onBallBounce(int) override {}
  void onBallHitObject(int, int) override {}
  void onBallHitBox(int, int) override {}
  void onBallHitStadium(int) override {}
  void onBallHitProp(int, int) override {}
  void onBallHitByPlayer(int, int) override {}
  void onBoxContact(void*) override {}
  int updateMode(float) override {
    ++modeSteps;
    return 0;
  }
  void onPointOver() override {}
  void afterPoint() override {}
  int onPauseMenu() override { return 0; }
  int onPauseResult(bool) override { return 0; }
  int onGameOverResult(bool) override { return 0; }
  void onReplayStart() override {}
  void onReplayFinished() override {}
};

class PlayOnRealPorts : public test_support::InputWindowsTest {
 protected:
  void SetUp() override {
    InputWindowsTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so this one has to stop
    // by itself.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(engine.ok());
    // The stick is plugged in before the manager attaches, because one joystick is expected right
    // after the attach.
    stickIndex = AttachStick("Pad", 2, 10, 1);
    ASSERT_GE(stickIndex, 0);
    IDirectInput7A* di = nullptr;
    ASSERT_EQ(
        DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput7A, reinterpret_cast<void**>(&di), nullptr),
        DI_OK);
    ASSERT_EQ(manager.attach(di, gameHwnd_), 0);
    ASSERT_EQ(manager.joystickCount(), 1);
    SetForegroundWindow(gameHwnd_);
    Pump();
    JoystickDevice* stick = manager.joystick(0);
    ASSERT_EQ(stick->setCooperation(gameHwnd_, false), 0);
    // The defaults take the stick's own button, hat and axis counts, and have to be filled before
    // binding is copied from them.
    ControllerPorts::setJoystickCaps(defaults, stick->buttonCount(), stick->povCount(), stick->axisCount());
    binding = defaults;
    ports.attach(&manager);
    ASSERT_EQ(ports.bindJoystick(0, stick, &defaults, &binding), 0);
    // From here the mode's questions about port 0 are answered by the real ports instead of the
    // flags of a TestShell.
    shell.bind(&ports);

    menu.log = &log;
    listener.log = &log;
    listener.menuDouble = &menu;
    ASSERT_EQ(replay.allocate(64 * 1024), 0);
    physics.addBody(&ball.body);
    for (TestPlayer& p : players) ASSERT_EQ(p.init(&replay, &listener), 0);
    // Port 0 is the one the stick is bound to. The stick supplies the connection state, while the
    // presses still come from the scripted pad.
    players[0].pad.portNumber = 0;   // the controller's player
    players[1].pad.portNumber = -1;  // a computer
    mode.setListener(&listener);
    ASSERT_EQ(mode.init(&rules, &stadium, nullptr, nullptr, &physics, &shell, nullptr, nullptr), 0);
    ASSERT_EQ(mode.addBall(&ball.body), 0);
    ASSERT_EQ(mode.addPlayer(&players[0].player, &players[0].pad), 0);
    ASSERT_EQ(mode.addPlayer(&players[1].player, &players[1].pad), 0);
    players[0].player.takeReceivePosition(mode.context(0), 0, 0);
    players[1].player.takeReceivePosition(mode.context(1), 1, 0);
    ASSERT_EQ(mode.start(1), 0);
    log.clear();
  }
  void TearDown() override {
    // The manager was attached to the base fixture's window, so it is closed before the base class
    // tears down.
    manager.close();
    InputWindowsTest::TearDown();
  }
  // A frame of the match state: the ports read, then one step.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      Pump();
      // The ports are read before the step, so a pulled stick is seen by the step of the same
      // frame.
      ports.readAll(20);
      mode.update(0.02f);
    }
  }

  // Declared first, so it is constructed before the other members here and destroyed after them.
  test_support::StartedGameEngine engine;
  InputManager manager;
  JoystickBinding defaults{}, binding{};
  PortInputs ports;
  PortsPlayShell shell;
  int stickIndex = -1;
  EventLog log;
  TestMenu menu;
  LogListener listener;
  GameRules rules;
  Stadium stadium;
  PhysicsWorld physics;
  ReplayBuffer replay;
  TestBall ball;
  TestPlayer players[2];
  ModeCountingSteps mode;
};

TEST_F(PlayOnRealPorts, APulledControllerHoldsTheMatchOnItsPromptUntilItIsBackAndPressed) {
  frames(3);
  EXPECT_EQ(Count(log, "continue"), 0);
  EXPECT_EQ(mode.modeSteps, 3) << "the match plays";

  ASSERT_EQ(SDL_JoystickDetachVirtual(stickIndex), 0);
  frames(3);
  // The prompt is shown again on each held frame, not once when the controller goes missing.
  EXPECT_EQ(log, (std::vector<std::string>{"continue 0", "continue 0", "continue 0"}));
  EXPECT_TRUE(mode.isContinuePromptShown());
  EXPECT_EQ(mode.missingPort(), 0);
  EXPECT_EQ(mode.modeSteps, 3) << "the match waits";

  // Plugged back: the same port is connected again; its player's Special closes the prompt.
  log.clear();
  // The test does not bind the port again: the running reads have to find the new stick for port 0
  // by themselves.
  ASSERT_GE(AttachStick("Pad", 2, 10, 1), 0);
  frames(2);
  // Port -1 means that nothing is missing any more, yet the prompt stays up and waits for the
  // press.
  EXPECT_EQ(log, (std::vector<std::string>{"continue -1", "continue -1"}));
  EXPECT_TRUE(ports.isConnected(0));
  players[0].pad.specialValue = 10;
  log.clear();
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"continue hidden"}));
  EXPECT_FALSE(mode.isContinuePromptShown());
  players[0].pad.specialValue = 0;
  frames(3);
  // Three steps before the pull and three now make 6: neither the frames under the prompt nor the
  // one that closed it reached updateMode.
  EXPECT_EQ(mode.modeSteps, 6) << "play goes on";
}

}  // namespace
