// The manager: enumeration against a scripted DirectInput, and the real
// layer with SDL virtual joysticks and pushed key events.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input/input_manager.h"
#include "app/ports/active_port_selector.h"
#include "app/ports/port_inputs.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/windows.h"
#include "tests/support/fake_dinput.h"
#include "tests/support/input_windows.h"

namespace {

TEST(InputManagerAttach, CountsOnlyJoysticksThatWereMadeAndAtMostFour) {
  FakeDirectInput di;
  di.addJoystick(1);
  di.addJoystick(2, false);                     // creation fails
  di.addJoystick(3, true, DIDEVTYPE_KEYBOARD);  // not a joystick
  di.addJoystick(4);
  di.addJoystick(5);
  di.addJoystick(6);
  di.addJoystick(7);  // the fifth usable one
  InputManager manager;
  ASSERT_EQ(manager.attach(&di, nullptr), 0);
  ASSERT_EQ(manager.joystickCount(), 4);
  const char* names[] = {"Stick 1", "Stick 4", "Stick 5", "Stick 6"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(manager.joystick(i)->productName(), names[i]);
  EXPECT_EQ(manager.joystick(4), nullptr);
  EXPECT_EQ(manager.joystick(-1), nullptr);
  EXPECT_NE(manager.keyboard(), nullptr);
  EXPECT_NE(manager.mouse(), nullptr);
  EXPECT_EQ(manager.update(), 0);
  EXPECT_EQ(manager.available(), 1);
  EXPECT_EQ(manager.reserved(), 0);

  // joystickInfo: buttons, POVs, axes, then 0, 0, then -1.
  const int info[] = {8, 1, 2, 0, 0, -1};
  for (int kind = 0; kind < 6; ++kind) EXPECT_EQ(manager.joystickInfo(0, kind), info[kind]) << kind;
  EXPECT_EQ(manager.joystickInfo(4, 0), -1);
  EXPECT_EQ(manager.joystickInfo(-1, 0), -1);

  EXPECT_EQ(manager.attach(&di, nullptr), E_FAIL);  // already open
  manager.close();
  EXPECT_FALSE(manager.isOpen());
  EXPECT_EQ(manager.keyboard(), nullptr);
  EXPECT_EQ(manager.joystickCount(), 0);
  EXPECT_EQ(di.refs, 0u);                     // DirectInput released
  EXPECT_EQ(di.entries[0].device->refs, 1u);  // devices released, only the test's reference left
}

TEST(InputManagerAttach, MissingKeyboardIsReportedAsMissing) {
  FakeDirectInput di;
  di.keyboard->formatResult = DIERR_INVALIDPARAM;
  InputManager manager;
  ASSERT_EQ(manager.attach(&di, nullptr), 0);
  EXPECT_EQ(manager.keyboard(), nullptr);
  EXPECT_NE(manager.mouse(), nullptr);
  manager.close();
}

// ---- on the real layer ---------------------------------------------------

class RealInputTest : public test_support::InputWindowsTest {
 protected:
  void TearDown() override {
    manager_.close();
    InputWindowsTest::TearDown();
  }
  void open() {
    IDirectInput7A* di = nullptr;
    ASSERT_EQ(
        DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput7A, reinterpret_cast<void**>(&di), nullptr),
        DI_OK);
    ASSERT_EQ(manager_.attach(di, gameHwnd_), 0);
  }
  // The window layer's activation: what gives a window the keyboard focus.
  void Focus(SDL_Window* w) {
    SetForegroundWindow(hwnd(w));
    Pump();
  }
  InputManager manager_;
};

TEST_F(RealInputTest, FiveVirtualJoysticksGiveFourDevicesInOrderWithStableGuids) {
  const char* names[] = {"Stick one", "Twin", "Twin", "Stick four", "Stick five"};
  for (const char* n : names) ASSERT_GE(AttachStick(n), 0);
  open();
  ASSERT_EQ(manager_.joystickCount(), 4);
  std::vector<GUID> guids;
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(manager_.joystick(i)->productName(), names[i]);
    GUID g{};
    manager_.joystick(i)->guid(&g);
    for (const GUID& earlier : guids) EXPECT_FALSE(g == earlier) << i;
    guids.push_back(g);
    EXPECT_EQ(manager_.joystickInfo(i, 0), 8);
    EXPECT_EQ(manager_.joystickInfo(i, 1), 1);
    EXPECT_EQ(manager_.joystickInfo(i, 2), 2);
  }
  // Opened again, the same devices come back with the same identities.
  manager_.close();
  open();
  ASSERT_EQ(manager_.joystickCount(), 4);
  for (int i = 0; i < 4; ++i) {
    GUID g{};
    manager_.joystick(i)->guid(&g);
    EXPECT_TRUE(g == guids[i]) << i;
  }
}

TEST_F(RealInputTest, StaticManagerOpensOnceThroughTheModuleTable) {
  ASSERT_GE(AttachStick("Only"), 0);
  InputManager* first = GetInputManager(nullptr, gameHwnd_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->joystickCount(), 1);
  KeyboardDevice* kb = first->keyboard();
  ASSERT_NE(kb, nullptr);
  EXPECT_NE(first->mouse(), nullptr);
  // A second request finds it open: same object, same devices, no second DirectInput.
  EXPECT_EQ(GetInputManager(nullptr, gameHwnd_), first);
  EXPECT_EQ(first->keyboard(), kb);
  EXPECT_EQ(first->open(nullptr, gameHwnd_), E_FAIL);
  EXPECT_EQ(first->joystickCount(), 1);
  // Released before SDL goes; a later request opens it again.
  ReleaseInputManager();
  EXPECT_FALSE(first->isOpen());
  EXPECT_EQ(first->keyboard(), nullptr);
  EXPECT_EQ(GetInputManager(nullptr, gameHwnd_), first);
  EXPECT_TRUE(first->isOpen());
  ReleaseInputManager();
}

TEST_F(RealInputTest, FocusChangesAcquireAndReleaseEveryDevice) {
  ASSERT_GE(AttachStick("Pad"), 0);
  open();
  Focus(game_);
  manager_.acquireDevices();
  // Acquired devices answer an acquire with "no effect".
  EXPECT_EQ(manager_.keyboard()->acquire(), DI_NOEFFECT);
  EXPECT_EQ(manager_.mouse()->acquire(), DI_NOEFFECT);
  EXPECT_EQ(manager_.joystick(0)->acquire(), DI_NOEFFECT);
  manager_.unacquireDevices();
  EXPECT_EQ(manager_.keyboard()->unacquire(), DI_NOEFFECT);
  EXPECT_EQ(manager_.mouse()->unacquire(), DI_NOEFFECT);
  EXPECT_EQ(manager_.joystick(0)->unacquire(), DI_NOEFFECT);
}

TEST_F(RealInputTest, KeysSharingAScanCodeAreDownTogether) {
  open();
  KeyboardDevice* kb = manager_.keyboard();
  ASSERT_NE(kb, nullptr);
  Focus(game_);
  ASSERT_EQ(kb->setCooperation(gameHwnd_, false), 0);
  Key(SDL_SCANCODE_KP_MULTIPLY, true);
  Key(SDL_SCANCODE_KP_PLUS, true);
  ASSERT_EQ(kb->read(), 0);
  EXPECT_TRUE(kb->keyDown(60));  // "NUM *"
  EXPECT_TRUE(kb->keyDown(91));  // "*"
  EXPECT_TRUE(kb->keyDown(62));  // "NUM +"
  EXPECT_TRUE(kb->keyDown(93));  // "+"
  Key(SDL_SCANCODE_KP_MULTIPLY, false);
  ASSERT_EQ(kb->read(), 0);
  EXPECT_FALSE(kb->keyDown(60));
  EXPECT_FALSE(kb->keyDown(91));
  EXPECT_TRUE(kb->keyDown(93));
  EXPECT_EQ(kb->keyIndexOfChar('*'), 60);
  EXPECT_EQ(kb->keyIndexOfChar('+'), 62);
}

TEST_F(RealInputTest, WindowWithoutKeyboardFocusGetsNoKeyState) {
  open();
  KeyboardDevice* kb = manager_.keyboard();
  ASSERT_NE(kb, nullptr);
  Focus(other_);
  // Binding needs the focus it does not have: the acquire fails and is reported.
  EXPECT_EQ(kb->setCooperation(gameHwnd_, false), DIERR_OTHERAPPHASPRIO);
  Key(SDL_SCANCODE_Z, true);
  EXPECT_EQ(kb->read(), 0);  // lost reads as nothing pressed
  EXPECT_FALSE(kb->keyDown(26));
  EXPECT_EQ(kb->readDirect(), DIERR_OTHERAPPHASPRIO);
  // With the focus back the held key shows.
  Focus(game_);
  ASSERT_EQ(kb->read(), 0);
  EXPECT_TRUE(kb->keyDown(26));
  // Losing it again while acquired: one lost read, nothing pressed.
  Focus(other_);
  EXPECT_EQ(kb->read(), 0);
  EXPECT_FALSE(kb->keyDown(26));
}

// A controller pulled out of the running program and plugged back, as the
// player set-up's disconnect box and the match's reconnect prompt see it
// through the ports; a focus loss is no unplugging.
TEST_F(RealInputTest, APulledControllerDisconnectsItsPortAndPluggedBackIsTheSameOneAgain) {
  const int index = AttachStick("Pad", 2, 8, 1);
  ASSERT_GE(index, 0);
  open();
  ASSERT_EQ(manager_.joystickCount(), 1);
  JoystickDevice* stick = manager_.joystick(0);
  Focus(game_);
  ASSERT_EQ(stick->setCooperation(gameHwnd_, false), 0);
  PortInputs ports;
  ports.attach(&manager_);
  JoystickBinding defaults{}, binding{};
  ASSERT_EQ(ports.bindJoystick(1, stick, &defaults, &binding), 0);
  ActivePortSelector selector(&ports);
  selector.reset();
  ASSERT_EQ(selector.disablePort(1), 0);  // claimed by a menu input, as the set-up does
  ports.readAll(20);
  EXPECT_TRUE(ports.isConnected(1));

  Focus(other_);
  ports.readAll(20);
  EXPECT_TRUE(ports.isConnected(1)) << "without the focus the controller is still there";
  Focus(game_);

  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  Pump();
  ports.readAll(20);
  EXPECT_FALSE(ports.isConnected(1));
  EXPECT_TRUE(selector.isDisconnectedDisabled(1));
  EXPECT_EQ(ports.connectedCount(), 0);
  ports.readAll(20);
  EXPECT_FALSE(ports.isConnected(1)) << "it stays away until it is back";

  // Another controller is not it; the same one back is the port's again and reads.
  ASSERT_GE(AttachStick("Other pad", 2, 8, 1), 0);
  Pump();
  ports.readAll(20);
  EXPECT_FALSE(ports.isConnected(1));
  const int again = AttachStick("Pad", 2, 8, 1);
  ASSERT_GE(again, 0);
  Pump();
  SDL_Joystick* sdl = OpenStick(again);
  ASSERT_NE(sdl, nullptr);
  SDL_JoystickSetVirtualButton(sdl, 5, 1);
  ports.readAll(20);
  EXPECT_TRUE(ports.isConnected(1));
  EXPECT_FALSE(selector.isDisconnectedDisabled(1));
  EXPECT_TRUE(stick->button(5));
}

TEST_F(RealInputTest, DeadZoneIsClampedAndRangesApply) {
  const int index = AttachStick("Pad", 4, 8, 1);
  ASSERT_GE(index, 0);
  SDL_Joystick* sdl = OpenStick(index);
  ASSERT_NE(sdl, nullptr);
  open();
  ASSERT_EQ(manager_.joystickCount(), 1);
  JoystickDevice* stick = manager_.joystick(0);
  Focus(game_);
  ASSERT_EQ(stick->setCooperation(gameHwnd_, false), 0);
  stick->setAxisRange(0, -10, 10);
  stick->setAxisRange(3, 0, 10);  // slider 0: the fourth axis exists as axis 3
  struct Case {
    int percent;
    Sint16 raw;
    int axis0;  // -10..10
  };
  // 150 percent is a full dead zone (not a rejected 15000), -5 none at all.
  const Case cases[] = {{0, 32767, 10},    {150, 32767, 0}, {150, -32768, 0}, {-5, 32767, 10},
                        {-5, -32768, -10}, {20, 19661, 5},  {20, 6000, 0},    {100, 32767, 0}};
  for (const auto& c : cases) {
    stick->setDeadZone(0, 0);
    stick->setDeadZone(0, c.percent);
    SDL_JoystickSetVirtualAxis(sdl, 0, c.raw);
    SDL_JoystickSetVirtualAxis(sdl, 3, 32767);
    ASSERT_EQ(stick->read(), 0);
    EXPECT_EQ(stick->axis(0), c.axis0) << c.percent << " " << c.raw;
    EXPECT_EQ(stick->axis(3), 10);
    EXPECT_EQ(stick->axis(1), 32768);  // untouched axis: the default range, centred
  }
  SDL_JoystickSetVirtualHat(sdl, 0, SDL_HAT_RIGHT);
  stick->setPovScale(0, 8);
  ASSERT_EQ(stick->read(), 0);
  EXPECT_EQ(stick->pov(0), 2);
  SDL_JoystickSetVirtualHat(sdl, 0, SDL_HAT_CENTERED);
  ASSERT_EQ(stick->read(), 0);
  EXPECT_EQ(stick->pov(0), -1);
}

}  // namespace
