// DirectInput on SDL, headless: virtual joysticks, pushed key, mouse and focus events.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dinput/dinput.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/windows.h"
#include "tests/support/input_windows.h"

namespace {

// Adds a DirectInput object to the windows, keys and sticks of the base fixture. Devices made by
// create() belong to the fixture and are released in TearDown, before the object that made them.
class DirectInputTest : public test_support::InputWindowsTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base's SetUp returns only from that function; the macro makes this
    // one stop as well.
    ASSERT_NO_FATAL_FAILURE(InputWindowsTest::SetUp());
    ASSERT_EQ(DirectInputCreateEx(nullptr, 0x0700, IID_IDirectInput7A, reinterpret_cast<void**>(&di_), nullptr), DI_OK);
  }
  void TearDown() override {
    for (auto* d : devices_) d->Release();
    // Null when SetUp stopped before the object was made.
    if (di_) di_->Release();
    InputWindowsTest::TearDown();
  }

  // Gaining goes through the window layer's activation, losing through the
  // SDL event the window layer translates; both are read by pumping.
  void Focus(SDL_Window* w, bool gained) {
    if (gained) {
      SetForegroundWindow(hwnd(w));
    } else {
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      // The window layer finds the window by this id, so the event counts as a loss for w and not
      // for the other window.
      e.window.windowID = SDL_GetWindowID(w);
      SDL_PushEvent(&e);
    }
    Pump();
  }

  // Returns a device with its data format set, which must be in place before it is acquired, or
  // null on failure. Callers must not release it: TearDown does.
  IDirectInputDevice7A* create(const GUID& guid, const DIDATAFORMAT& format) {
    IDirectInputDevice7A* d = nullptr;
    EXPECT_EQ(di_->CreateDeviceEx(guid, IID_IDirectInputDevice7A, reinterpret_cast<void**>(&d), nullptr), DI_OK);
    if (d == nullptr) return nullptr;
    devices_.push_back(d);
    EXPECT_EQ(d->SetDataFormat(&format), DI_OK);
    return d;
  }

  // The callback is a plain function pointer, so the list travels through the context argument.
  // Entries are copied because the pointer is good only during the callback.
  static std::vector<DIDEVICEINSTANCEA> Joysticks(IDirectInput7A* di) {
    std::vector<DIDEVICEINSTANCEA> list;
    EXPECT_EQ(di->EnumDevices(
                  DIDEVTYPE_JOYSTICK,
                  [](LPCDIDEVICEINSTANCEA d, LPVOID ctx) -> BOOL {
                    static_cast<std::vector<DIDEVICEINSTANCEA>*>(ctx)->push_back(*d);
                    return DIENUM_CONTINUE;
                  },
                  &list, DIEDFL_ATTACHEDONLY),
              DI_OK);
    return list;
  }

  IDirectInput7A* di_ = nullptr;
  std::vector<IDirectInputDevice7A*> devices_;
};

TEST_F(DirectInputTest, FactoryAcceptsOnlyVersion7AndItsInterface) {
  // Starts as non-null so that the check shows the failed call cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(DirectInputCreateEx(nullptr, 0x0800, IID_IDirectInput7A, &out, nullptr), DIERR_OLDDIRECTINPUTVERSION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DirectInputCreateEx(nullptr, 0x0700, IID_IDirectInputDevice7A, &out, nullptr), DIERR_NOINTERFACE);
  EXPECT_EQ(DirectInputCreateEx(nullptr, 0x0700, IID_IDirectInput7A, nullptr, nullptr), DIERR_INVALIDPARAM);
  IDirectInputDevice7A* d = nullptr;
  const GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(di_->CreateDeviceEx(unknown, IID_IDirectInputDevice7A, reinterpret_cast<void**>(&d), nullptr),
            DIERR_DEVICENOTREG);
  EXPECT_EQ(d, nullptr);
}

TEST_F(DirectInputTest, EnumerationFollowsSdlOrderWithDistinctStableGuids) {
  // Three sticks share name and shape, so nothing but the instance GUID can tell them apart.
  const char* names[] = {"Pad A", "Pad B", "Pad B", "Pad B", "Pad C"};
  for (const char* n : names) ASSERT_GE(AttachStick(n, 2, 8, 1), 0);

  const auto first = Joysticks(di_);
  ASSERT_EQ(first.size(), 5u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(GET_DIDEVICE_TYPE(first[i].dwDevType), static_cast<DWORD>(DIDEVTYPE_JOYSTICK));
    EXPECT_STREQ(first[i].tszProductName, names[i]);
    // Comparing each entry with the ones before it covers every pair once.
    for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(first[i].guidInstance == first[j].guidInstance) << i << " " << j;
  }

  // The same devices get the same identities from a second enumeration and
  // from another DirectInput object.
  IDirectInput7A* again = nullptr;
  ASSERT_EQ(DirectInputCreateEx(nullptr, 0x0700, IID_IDirectInput7A, reinterpret_cast<void**>(&again), nullptr), DI_OK);
  const auto second = Joysticks(again);
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(second[i].guidInstance == first[i].guidInstance);

  // An instance GUID opens that very device.
  IDirectInputDevice7A* d = nullptr;
  // Entry 3 is the last of the three "Pad B", so a lookup by name would not be enough to find it.
  // The GUID came from the first object and is opened through the second.
  ASSERT_EQ(
      again->CreateDeviceEx(first[3].guidInstance, IID_IDirectInputDevice7A, reinterpret_cast<void**>(&d), nullptr),
      DI_OK);
  DIDEVICEINSTANCEA info{};
  // The caller states the structure's size first; DirectInput uses it to tell which version of the
  // structure it is given.
  info.dwSize = sizeof info;
  ASSERT_EQ(d->GetDeviceInfo(&info), DI_OK);
  EXPECT_TRUE(info.guidInstance == first[3].guidInstance);
  EXPECT_STREQ(info.tszProductName, "Pad B");
  // Made without create(), so the fixture doesn't know it and it is released here.
  d->Release();
  again->Release();

  // A callback that stops ends the enumeration.
  int seen = 0;
  // The callback returns 1 < 2, go on, and then 2 < 2, stop, so it runs twice although five sticks
  // are attached.
  di_->EnumDevices(
      DIDEVTYPE_JOYSTICK, [](LPCDIDEVICEINSTANCEA, LPVOID ctx) -> BOOL { return ++*static_cast<int*>(ctx) < 2; }, &seen,
      DIEDFL_ATTACHEDONLY);
  EXPECT_EQ(seen, 2);
}

TEST_F(DirectInputTest, KeyboardStateByScanCodeOnlyWhileFocusedWindowIsForeground) {
  auto* kb = create(GUID_SysKeyboard, c_dfDIKeyboard);
  ASSERT_NE(kb, nullptr);
  ASSERT_EQ(kb->SetCooperativeLevel(hwnd(game_), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  std::array<BYTE, 256> keys{};

  // Another window has the focus: no acquisition, no key state.
  Focus(other_, true);
  // The key stays down through the change of focus below and then reads as pressed, although it
  // went down before the device was acquired.
  Key(SDL_SCANCODE_A, true);
  EXPECT_EQ(kb->Acquire(), DIERR_OTHERAPPHASPRIO);
  // The filler shows that even a refused read clears the caller's buffer, so a caller that ignores
  // the error sees no keys down.
  keys.fill(0x55);
  EXPECT_EQ(kb->GetDeviceState(256, keys.data()), DIERR_NOTACQUIRED);
  EXPECT_EQ(keys[DIK_A], 0);

  Focus(game_, true);
  EXPECT_EQ(kb->Acquire(), DI_OK);
  // Acquiring twice is harmless but reported, so DI_NOEFFECT has to count as success for callers.
  EXPECT_EQ(kb->Acquire(), DI_NOEFFECT);
  Key(SDL_SCANCODE_KP_MULTIPLY, true);
  Key(SDL_SCANCODE_RCTRL, true);
  ASSERT_EQ(kb->GetDeviceState(256, keys.data()), DI_OK);
  EXPECT_EQ(keys[DIK_A], 0x80);
  EXPECT_EQ(keys[DIK_MULTIPLY], 0x80);
  EXPECT_EQ(keys[DIK_RCONTROL], 0x80);
  Key(SDL_SCANCODE_A, false);
  ASSERT_EQ(kb->GetDeviceState(256, keys.data()), DI_OK);
  EXPECT_EQ(keys[DIK_A], 0);
  // The size must match the data format's 256 bytes; one less is refused.
  EXPECT_EQ(kb->GetDeviceState(255, keys.data()), DIERR_INVALIDPARAM);

  // Losing the focus: lost once, then not acquired; the keys are forgotten.
  Focus(game_, false);
  keys.fill(0x55);
  EXPECT_EQ(kb->GetDeviceState(256, keys.data()), DIERR_INPUTLOST);
  EXPECT_EQ(keys[DIK_MULTIPLY], 0);
  // DIERR_INPUTLOST is given once for a loss. The device is then no longer acquired, and later
  // reads say so until Acquire succeeds.
  EXPECT_EQ(kb->GetDeviceState(256, keys.data()), DIERR_NOTACQUIRED);
  EXPECT_EQ(kb->Acquire(), DIERR_OTHERAPPHASPRIO);
  // SDL's focus event on the shown window gives it back.
  ShowWindow(gameHwnd_, SW_SHOWNOACTIVATE);
  SDL_Event gained{};
  gained.type = SDL_WINDOWEVENT;
  gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  gained.window.windowID = SDL_GetWindowID(game_);
  SDL_PushEvent(&gained);
  Pump();
  ASSERT_EQ(GetForegroundWindow(), gameHwnd_);
  ASSERT_EQ(kb->Acquire(), DI_OK);
  ASSERT_EQ(kb->GetDeviceState(256, keys.data()), DI_OK);
  // The multiply key got no release event, yet it reads as up: a key held when the focus went
  // doesn't stay stuck.
  EXPECT_EQ(keys[DIK_MULTIPLY], 0);
  // Another window activated by the program itself also takes the input away.
  SetForegroundWindow(otherHwnd_);
  // No events are pumped after the activation, so the read itself has to notice the change.
  EXPECT_EQ(kb->GetDeviceState(256, keys.data()), DIERR_INPUTLOST);
}

// Every key of the default keyboard binding reaches its DIK index, the
// extended arrow keys of player 1's movement among them.
TEST_F(DirectInputTest, EveryDefaultBindingKeyReadsAtItsIndex) {
  auto* kb = create(GUID_SysKeyboard, c_dfDIKeyboard);
  ASSERT_NE(kb, nullptr);
  ASSERT_EQ(kb->SetCooperativeLevel(hwnd(game_), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  Focus(game_, true);
  ASSERT_EQ(kb->Acquire(), DI_OK);
  const struct {
    SDL_Scancode key;
    int dik;
  } keys[] = {{SDL_SCANCODE_Z, DIK_Z},         {SDL_SCANCODE_X, DIK_X},           {SDL_SCANCODE_A, DIK_A},
              {SDL_SCANCODE_S, DIK_S},         {SDL_SCANCODE_LSHIFT, DIK_LSHIFT}, {SDL_SCANCODE_SPACE, DIK_SPACE},
              {SDL_SCANCODE_UP, DIK_UP},       {SDL_SCANCODE_DOWN, DIK_DOWN},     {SDL_SCANCODE_LEFT, DIK_LEFT},
              {SDL_SCANCODE_RIGHT, DIK_RIGHT}, {SDL_SCANCODE_BACKSPACE, DIK_BACK}};
  std::array<BYTE, 256> state{};
  for (const auto& k : keys) {
    Key(k.key, true);
    ASSERT_EQ(kb->GetDeviceState(256, state.data()), DI_OK);
    // All 256 entries are checked, so a key that lands at a second or a wrong index shows too.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(state[i], i == k.dik ? 0x80 : 0) << SDL_GetScancodeName(k.key) << " " << i;
    // Released before the next round, as the check above allows a single key down at a time.
    Key(k.key, false);
  }
}

// A tap pressed and released between two reads (a long frame) reads as down
// once; a key held reads down until released; a tap before the focus is lost
// is forgotten with the rest.
TEST_F(DirectInputTest, ATapBetweenTwoReadsReadsAsDownOnce) {
  auto* kb = create(GUID_SysKeyboard, c_dfDIKeyboard);
  ASSERT_NE(kb, nullptr);
  ASSERT_EQ(kb->SetCooperativeLevel(hwnd(game_), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  Focus(game_, true);
  ASSERT_EQ(kb->Acquire(), DI_OK);
  std::array<BYTE, 256> keys{};
  // Each call is one read of the device and uses up any tap noted since the last one, so the order
  // and number of calls matter.
  auto read = [&](int dik) {
    EXPECT_EQ(kb->GetDeviceState(256, keys.data()), DI_OK);
    return keys[dik];
  };
  Key(SDL_SCANCODE_RIGHT, true);
  Key(SDL_SCANCODE_RIGHT, false);
  EXPECT_EQ(read(DIK_RIGHT), 0x80);
  EXPECT_EQ(read(DIK_RIGHT), 0);
  // Held over several reads, then released: up at the next read.
  Key(SDL_SCANCODE_DOWN, true);
  EXPECT_EQ(read(DIK_DOWN), 0x80);
  EXPECT_EQ(read(DIK_DOWN), 0x80);
  Key(SDL_SCANCODE_DOWN, false);
  EXPECT_EQ(read(DIK_DOWN), 0);
  // The system's own repeats of a held key are not taps of their own.
  Key(SDL_SCANCODE_UP, true);
  EXPECT_EQ(read(DIK_UP), 0x80);
  // Built by hand to set the repeat flag. Counted as a new press, it would make the read after the
  // release below return 0x80.
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.state = SDL_PRESSED;
  repeat.key.repeat = 1;
  repeat.key.keysym.scancode = SDL_SCANCODE_UP;
  repeat.key.windowID = SDL_GetWindowID(game_);
  SDL_PushEvent(&repeat);
  Key(SDL_SCANCODE_UP, false);
  EXPECT_EQ(read(DIK_UP), 0);
  // A tap and then a loss of focus: nothing left over once acquired again.
  Key(SDL_SCANCODE_LEFT, true);
  Key(SDL_SCANCODE_LEFT, false);
  // No read comes between the tap and the loss, so the tap is still pending when the focus goes.
  Focus(game_, false);
  Focus(game_, true);
  ASSERT_EQ(kb->Acquire(), DI_OK);
  EXPECT_EQ(read(DIK_LEFT), 0);
}

// A loss of focus that only a read notices (the program activated another
// window itself) releases the device: the exclusive mouse gives the pointer
// back, and once the focus returns it is acquired and captured again.
TEST_F(DirectInputTest, AFocusLossNoticedByAReadReleasesTheDevice) {
  auto* mouse = create(GUID_SysMouse, c_dfDIMouse);
  ASSERT_NE(mouse, nullptr);
  ASSERT_EQ(mouse->SetCooperativeLevel(hwnd(game_), DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  SDL_SetWindowFullscreen(game_, SDL_WINDOW_FULLSCREEN);
  Focus(game_, true);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  // Noted rather than required, since relative mode may be unavailable under the video driver in
  // use. After the focus returns, the state must be the same as here.
  const bool captures = SDL_GetRelativeMouseMode() == SDL_TRUE;
  SetForegroundWindow(otherHwnd_);
  DIMOUSESTATE s{};
  EXPECT_EQ(mouse->GetDeviceState(sizeof s, &s), DIERR_INPUTLOST);
  // By the failed read the pointer must be free already, without a call to Unacquire.
  EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
  EXPECT_EQ(mouse->GetDeviceState(sizeof s, &s), DIERR_NOTACQUIRED);
  EXPECT_EQ(mouse->Acquire(), DIERR_OTHERAPPHASPRIO);
  Focus(game_, true);
  EXPECT_EQ(mouse->Acquire(), DI_OK);
  EXPECT_EQ(SDL_GetRelativeMouseMode() == SDL_TRUE, captures);
  EXPECT_EQ(mouse->GetDeviceState(sizeof s, &s), DI_OK);
  // Gives the pointer back before the window leaves fullscreen; game_ belongs to the base fixture.
  mouse->Unacquire();
  SDL_SetWindowFullscreen(game_, 0);
}

TEST_F(DirectInputTest, BackgroundLevelReadsWithoutFocus) {
  auto* kb = create(GUID_SysKeyboard, c_dfDIKeyboard);
  ASSERT_NE(kb, nullptr);
  // A background device needs no window. The foreground level does, since its focus is what
  // decides, as the last check shows.
  ASSERT_EQ(kb->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
  ASSERT_EQ(kb->Acquire(), DI_OK);
  Key(SDL_SCANCODE_SPACE, true);
  std::array<BYTE, 256> keys{};
  ASSERT_EQ(kb->GetDeviceState(256, keys.data()), DI_OK);
  EXPECT_EQ(keys[DIK_SPACE], 0x80);
  // A level change needs the device released first.
  EXPECT_EQ(kb->SetCooperativeLevel(hwnd(game_), DISCL_EXCLUSIVE | DISCL_FOREGROUND), DIERR_ACQUIRED);
  EXPECT_EQ(kb->Unacquire(), DI_OK);
  EXPECT_EQ(kb->Unacquire(), DI_NOEFFECT);
  // Exclusive and non-exclusive contradict each other; exactly one of the two must be given.
  EXPECT_EQ(kb->SetCooperativeLevel(hwnd(game_), DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(kb->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DIERR_INVALIDPARAM);
}

// The events are only pushed, not pumped, so GetDeviceState has to collect them itself. Three
// motions of (5, -2) add up to (15, -6), and one wheel notch becomes 120.
TEST_F(DirectInputTest, MouseMovementAccumulatesUntilRead) {
  auto* mouse = create(GUID_SysMouse, c_dfDIMouse);
  ASSERT_NE(mouse, nullptr);
  ASSERT_EQ(mouse->SetCooperativeLevel(hwnd(game_), DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
  Focus(game_, true);
  ASSERT_EQ(mouse->Acquire(), DI_OK);
  for (int i = 0; i < 3; ++i) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 5;
    e.motion.yrel = -2;
    SDL_PushEvent(&e);
  }
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  SDL_PushEvent(&wheel);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&press);

  DIMOUSESTATE s{};
  ASSERT_EQ(mouse->GetDeviceState(sizeof s, &s), DI_OK);
  EXPECT_EQ(s.lX, 15);
  EXPECT_EQ(s.lY, -6);
  EXPECT_EQ(s.lZ, 120);
  EXPECT_EQ(s.rgbButtons[0], 0);
  // SDL numbers the right button 3, after the middle one, while DirectInput has it at index 1, so
  // the numbers have to be translated.
  EXPECT_EQ(s.rgbButtons[1], 0x80);
  ASSERT_EQ(mouse->GetDeviceState(sizeof s, &s), DI_OK);
  // Reading takes the sums away: without new motion the second read gives zeros and not the same
  // movement again.
  EXPECT_EQ(s.lX, 0);
  EXPECT_EQ(s.lY, 0);
  EXPECT_EQ(s.lZ, 0);
}

// Drives a virtual stick from the SDL side and reads it back through DirectInput. open() does the
// attaching, focusing and acquiring, so a test can set values on sdl_ and call Read at once.
class JoystickTest : public DirectInputTest {
 protected:
  // The first enumerated joystick, opened on our side and on SDL's.
  IDirectInputDevice7A* open(int axes, int buttons, int hats) {
    const int index = AttachStick("Pad", axes, buttons, hats);
    EXPECT_GE(index, 0);
    sdl_ = OpenStick(index);
    const auto list = Joysticks(di_);
    // Expects the new stick to be the only one, since entry 0 is taken as the stick that was just
    // attached.
    EXPECT_EQ(list.size(), 1u);
    if (list.empty()) return nullptr;
    auto* d = create(list[0].guidInstance, c_dfDIJoystick);
    EXPECT_EQ(d->SetCooperativeLevel(hwnd(game_), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    Focus(game_, true);
    EXPECT_EQ(d->Acquire(), DI_OK);
    return d;
  }
  // Polls and reads, and returns the state even if the read fails, so tests can check what a lost
  // device leaves in it. The filler makes fields that weren't written stand out. Poll's own result
  // is ignored; expected is for GetDeviceState.
  static DIJOYSTATE Read(IDirectInputDevice7A* d, HRESULT expected = DI_OK) {
    DIJOYSTATE s;
    std::memset(&s, 0x55, sizeof s);
    d->Poll();
    EXPECT_EQ(d->GetDeviceState(sizeof s, &s), expected);
    return s;
  }
  // The header gives the size of the whole property, its own size, the object and how the object
  // is named: here by its offset in DIJOYSTATE, as in the DIJOFS_ constants.
  static HRESULT SetRange(IDirectInputDevice7A* d, DWORD offset, LONG min, LONG max) {
    DIPROPRANGE r{};
    r.diph = {sizeof r, sizeof r.diph, offset, DIPH_BYOFFSET};
    r.lMin = min;
    r.lMax = max;
    return d->SetProperty(DIPROP_RANGE, &r.diph);
  }
  // The dead zone is in ten-thousandths of the way from the centre to the end, so 2000 is 20% and
  // 10000 the highest value.
  static HRESULT SetDeadZone(IDirectInputDevice7A* d, DWORD offset, DWORD value) {
    DIPROPDWORD p{};
    p.diph = {sizeof p, sizeof p.diph, offset, DIPH_BYOFFSET};
    p.dwData = value;
    return d->SetProperty(DIPROP_DEADZONE, &p.diph);
  }
  SDL_Joystick* sdl_ = nullptr;
};

TEST_F(JoystickTest, CapabilitiesCountTheDeviceAndItsAxesComeFirst) {
  auto* d = open(4, 10, 1);
  ASSERT_NE(d, nullptr);
  DIDEVCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(d->GetCapabilities(&caps), DI_OK);
  EXPECT_EQ(caps.dwAxes, 4u);
  EXPECT_EQ(caps.dwButtons, 10u);
  EXPECT_EQ(caps.dwPOVs, 1u);
  EXPECT_TRUE(caps.dwFlags & DIDC_ATTACHED);

  // SDL axes 0..3 land in x, y, z rotation and slider 0; z, x and y rotation stay 0.
  const Sint16 values[] = {-32768, 32767, 0, 16384};
  for (int k = 0; k < 4; ++k) SDL_JoystickSetVirtualAxis(sdl_, k, values[k]);
  const DIJOYSTATE s = Read(d);
  EXPECT_EQ(s.lX, 0);
  EXPECT_EQ(s.lY, 65535);
  EXPECT_EQ(s.lRz, 32768);
  EXPECT_EQ(s.rglSlider[0], 16384 + 32768);
  EXPECT_EQ(s.rglSlider[1], 0);
  EXPECT_EQ(s.lZ, 0);
  EXPECT_EQ(s.lRx, 0);
  // Properties reach only the axes that exist.
  EXPECT_EQ(SetRange(d, DIJOFS_SLIDER(0), -10, 10), DI_OK);
  // With four axes there is no z axis, so its offset names no object.
  EXPECT_EQ(SetRange(d, DIJOFS_Z, -10, 10), DIERR_OBJECTNOTFOUND);
  EXPECT_EQ(SetRange(d, DIJOFS_X, 10, -10), DIERR_INVALIDPARAM);
}

TEST_F(JoystickTest, HatsButtonsRangesAndDeadZones) {
  auto* d = open(2, 4, 2);
  ASSERT_NE(d, nullptr);
  // A hat's direction is in hundredths of a degree, clockwise from up: right is 90 x 100 = 9000.
  // Up is 0, so centred needs a value of its own, 0xFFFFFFFF.
  struct HatCase {
    Uint8 hat;
    DWORD pov;
  };
  const HatCase hats[] = {
      {SDL_HAT_CENTERED, 0xFFFFFFFFu}, {SDL_HAT_UP, 0},       {SDL_HAT_RIGHTUP, 4500},   {SDL_HAT_RIGHT, 9000},
      {SDL_HAT_RIGHTDOWN, 13500},      {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000},
      {SDL_HAT_LEFTUP, 31500}};
  for (const auto& c : hats) {
    SDL_JoystickSetVirtualHat(sdl_, 0, c.hat);
    const DIJOYSTATE s = Read(d);
    EXPECT_EQ(s.rgdwPOV[0], c.pov) << int(c.hat);
    EXPECT_EQ(s.rgdwPOV[2], 0xFFFFFFFFu);  // a POV the device lacks reads centred
  }
  SDL_JoystickSetVirtualButton(sdl_, 2, 1);
  DIJOYSTATE s = Read(d);
  EXPECT_EQ(s.rgbButtons[2], 0x80);
  EXPECT_EQ(s.rgbButtons[1], 0);
  // The device has four buttons, 0 to 3, so index 4 has nothing behind it and reads as up.
  EXPECT_EQ(s.rgbButtons[4], 0);

  // Range -10..10 with a 20% dead zone on x; y keeps the default range.
  ASSERT_EQ(SetRange(d, DIJOFS_X, -10, 10), DI_OK);
  ASSERT_EQ(SetDeadZone(d, DIJOFS_X, 2000), DI_OK);
  EXPECT_EQ(SetDeadZone(d, DIJOFS_X, 10001), DIERR_INVALIDPARAM);
  // An empty or reversed range has no centre: refused, the range stays.
  EXPECT_EQ(SetRange(d, DIJOFS_X, 5, 5), DIERR_INVALIDPARAM);
  EXPECT_EQ(SetRange(d, DIJOFS_X, 10, -10), DIERR_INVALIDPARAM);
  struct AxisCase {
    Sint16 raw;
    LONG value;
  };
  // 20% of 32768 is about 6554, so 6000 still reads as the centre. The rest is stretched over the
  // full range: (19661 - 6554) / (32768 - 6554) is about 0.5, which gives 5 of 10. The value
  // doesn't jump at the edge of the dead zone.
  const AxisCase axes[] = {{0, 0}, {6000, 0}, {-6000, 0}, {32767, 10}, {-32768, -10}, {19661, 5}, {-19661, -5}};
  for (const auto& c : axes) {
    SDL_JoystickSetVirtualAxis(sdl_, 0, c.raw);
    SDL_JoystickSetVirtualAxis(sdl_, 1, c.raw);
    s = Read(d);
    EXPECT_EQ(s.lX, c.value) << c.raw;
    // y gets the same raw value and keeps the plain mapping, so the properties set on x don't
    // spill over.
    EXPECT_EQ(s.lY, c.raw + 32768) << c.raw;
  }
}

TEST_F(JoystickTest, UnpluggedDeviceIsLostOnceAndReadsNeutral) {
  auto* d = open(3, 4, 1);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(SetRange(d, DIJOFS_Y, 0, 10), DI_OK);
  // Axis, hat and button are moved away from rest first, so the neutral values after the loss
  // can't be mere leftovers.
  SDL_JoystickSetVirtualAxis(sdl_, 0, 32767);
  SDL_JoystickSetVirtualHat(sdl_, 0, SDL_HAT_UP);
  SDL_JoystickSetVirtualButton(sdl_, 0, 1);
  DIJOYSTATE s = Read(d);
  ASSERT_EQ(s.rgdwPOV[0], 0u);

  // The test's own SDL handle is closed before the stick is detached, and opened_ is emptied so
  // that no closed handle stays in it.
  SDL_JoystickClose(sdl_);
  opened_.clear();
  ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
  SDL_PumpEvents();
  s = Read(d, DIERR_INPUTLOST);
  EXPECT_EQ(s.lX, 32768);  // centre of the default range
  EXPECT_EQ(s.lY, 5);      // centre of 0..10
  EXPECT_EQ(s.lRz, 32768);
  EXPECT_EQ(s.rgdwPOV[0], 0xFFFFFFFFu);
  EXPECT_EQ(s.rgbButtons[0], 0);
  // As with the focus, the loss is reported once. Acquire keeps failing because the stick is gone.
  Read(d, DIERR_NOTACQUIRED);
  EXPECT_TRUE(FAILED(d->Acquire()));
}

TEST_F(JoystickTest, TheSameControllerPluggedBackIsTheSameDeviceAgain) {
  auto* d = open(2, 8, 1);
  ASSERT_NE(d, nullptr);
  DIDEVICEINSTANCEA before{};
  before.dwSize = sizeof before;
  ASSERT_EQ(d->GetDeviceInfo(&before), DI_OK);
  SDL_JoystickClose(sdl_);
  opened_.clear();
  ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
  SDL_PumpEvents();
  Read(d, DIERR_INPUTLOST);
  EXPECT_EQ(d->Acquire(), DIERR_INPUTLOST) << "a device that is gone";
  DIDEVCAPS caps{};
  caps.dwSize = sizeof caps;
  // Capabilities can be asked of a device that isn't there, which is how a caller learns that it
  // is unplugged.
  ASSERT_EQ(d->GetCapabilities(&caps), DI_OK);
  EXPECT_FALSE(caps.dwFlags & DIDC_ATTACHED);

  // Another controller plugged in meanwhile is not taken for it.
  ASSERT_GE(AttachStick("Wheel", 3, 10, 0), 0);
  SDL_PumpEvents();
  // The new stick now has the index the old one had, so the device must not be found again by
  // index alone.
  EXPECT_EQ(d->Acquire(), DIERR_INPUTLOST);

  // Back: the same identity, read live again through the same interface.
  const int index = AttachStick("Pad", 2, 8, 1);
  ASSERT_GE(index, 0);
  SDL_PumpEvents();
  // The old handle was closed with the old stick, so setting values below needs a new one. The
  // DirectInput device d is not created again.
  sdl_ = OpenStick(index);
  ASSERT_EQ(d->Acquire(), DI_OK);
  ASSERT_EQ(d->GetCapabilities(&caps), DI_OK);
  EXPECT_TRUE(caps.dwFlags & DIDC_ATTACHED);
  DIDEVICEINSTANCEA after{};
  after.dwSize = sizeof after;
  ASSERT_EQ(d->GetDeviceInfo(&after), DI_OK);
  EXPECT_TRUE(after.guidInstance == before.guidInstance);
  SDL_JoystickSetVirtualButton(sdl_, 5, 1);
  SDL_JoystickSetVirtualHat(sdl_, 0, SDL_HAT_RIGHT);
  const DIJOYSTATE s = Read(d);
  EXPECT_EQ(s.rgbButtons[5], 0x80);
  EXPECT_EQ(s.rgdwPOV[0], 9000u);
}

TEST_F(JoystickTest, OfTwoIdenticalControllersTheOneLeftIsNotTakenForTheOnePulledOut) {
  ASSERT_GE(AttachStick("Twin", 2, 8, 1), 0);
  ASSERT_GE(AttachStick("Twin", 2, 8, 1), 0);
  const auto list = Joysticks(di_);
  ASSERT_EQ(list.size(), 2u);
  IDirectInputDevice7A* first = create(list[0].guidInstance, c_dfDIJoystick);
  IDirectInputDevice7A* second = create(list[1].guidInstance, c_dfDIJoystick);
  ASSERT_FALSE(list[0].guidInstance == list[1].guidInstance);
  Focus(game_, true);
  for (auto* d : {first, second}) {
    ASSERT_EQ(d->SetCooperativeLevel(hwnd(game_), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    ASSERT_EQ(d->Acquire(), DI_OK);
  }
  // Enumeration follows SDL's order, so SDL index 0 is list[0], the stick behind first.
  ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
  SDL_PumpEvents();
  Read(first, DIERR_INPUTLOST);
  // Something else plugged in: the twin left now comes first in their order.
  ASSERT_GE(AttachStick("Other", 2, 8, 1), 0);
  SDL_PumpEvents();
  // The remaining twin matches in name and shape but already belongs to second, so first must stay
  // lost.
  EXPECT_EQ(first->Acquire(), DIERR_INPUTLOST);
  // The device of the twin still plugged in must go on reading without being acquired again.
  Read(second);
}

TEST_F(JoystickTest, FocusLossLosesForegroundJoystick) {
  auto* d = open(2, 4, 0);
  ASSERT_NE(d, nullptr);
  Read(d);
  // The other window is activated first, then the game window's loss arrives as an event. The two
  // together must count as one loss: a single DIERR_INPUTLOST, then DIERR_NOTACQUIRED.
  Focus(other_, true);
  Focus(game_, false);
  Read(d, DIERR_INPUTLOST);
  Read(d, DIERR_NOTACQUIRED);
  EXPECT_EQ(d->Acquire(), DIERR_OTHERAPPHASPRIO);
}

}  // namespace

namespace {

// Static objects may release their devices after SDL has shut down; nothing
// of SDL may be touched then. Run in a child process, so that shutting SDL
// down here leaves the other tests' SDL alone.
TEST(DirectInputShutdown, DevicesOutlivingSdlReleaseWithoutTouchingIt) {
  // In this style the child starts the test program afresh instead of going on from a bare fork,
  // so it doesn't inherit a half-used SDL or its threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells how far the child came: 2 for SDL, 3 for the virtual stick, 4 for creating
  // the devices, 5 for acquiring, 6 for the read after SDL_Quit, which must report a loss and a
  // centred hat. Zero needs all three releases to return. The child has no window, hence the
  // background level. _Exit skips static destructors, so nothing else runs after the releases.
  EXPECT_EXIT(
      {
        if (SDL_Init(SDL_INIT_JOYSTICK) != 0) std::_Exit(2);
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.naxes = 2;
        desc.nbuttons = 4;
        desc.nhats = 1;
        if (SDL_JoystickAttachVirtualEx(&desc) < 0) std::_Exit(3);
        IDirectInput7A* di = nullptr;
        DirectInputCreateEx(nullptr, 0x0700, IID_IDirectInput7A, reinterpret_cast<void**>(&di), nullptr);
        GUID stick{};
        di->EnumDevices(
            DIDEVTYPE_JOYSTICK,
            [](LPCDIDEVICEINSTANCEA d, LPVOID ctx) -> BOOL {
              *static_cast<GUID*>(ctx) = d->guidInstance;
              // The first stick is enough, so the enumeration stops with its GUID stored in stick.
              return DIENUM_STOP;
            },
            &stick, DIEDFL_ATTACHEDONLY);
        IDirectInputDevice7A* joystick = nullptr;
        IDirectInputDevice7A* keyboard = nullptr;
        di->CreateDeviceEx(stick, IID_IDirectInputDevice7A, reinterpret_cast<void**>(&joystick), nullptr);
        di->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A, reinterpret_cast<void**>(&keyboard), nullptr);
        if (!joystick || !keyboard) std::_Exit(4);
        joystick->SetDataFormat(&c_dfDIJoystick);
        joystick->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
        if (joystick->Acquire() != DI_OK) std::_Exit(5);
        SDL_Quit();
        DIJOYSTATE s;
        if (joystick->GetDeviceState(sizeof s, &s) != DIERR_INPUTLOST || s.rgdwPOV[0] != 0xFFFFFFFFu) std::_Exit(6);
        joystick->Release();
        keyboard->Release();
        di->Release();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
