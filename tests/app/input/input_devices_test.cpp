// The device classes against a scripted DirectInput: the re-acquire rule,
// neutral lost devices, POV scaling, properties by axis number, enumeration.
#include <gtest/gtest.h>

#include "app/input/input_devices.h"
#include "tests/support/fake_dinput.h"

namespace {

// Builds a filler for the 256-byte key state, with the high bit set for each key that is down. The
// codes are copied into a vector because the filler runs later, when the initializer list's
// elements no longer exist.
std::function<void(void*)> Keys(std::initializer_list<int> codes) {
  return [scanCodes = std::vector<int>(codes)](void* data) {
    auto* keys = static_cast<BYTE*>(data);
    std::memset(keys, 0, 256);
    for (int c : scanCodes) keys[c] = 0x80;
  };
}

// One row: the device answers to a single read and what must come out of it. The acquires field
// counts attempts, including refused ones.
struct ReacquireCase {
  const char* name;
  std::vector<HRESULT> reads;  // GetDeviceState answers in turn; a success fills key B
  HRESULT acquire;
  HRESULT read;        // what read() returns
  HRESULT readDirect;  // what readDirect() returns
  bool keyB;           // key B down afterwards (else no key down at all)
  int acquires;
};

TEST(KeyboardDeviceRead, ReacquireTable) {
  // Only a lost or not acquired device is acquired again, and just once: in the fifth row the
  // second loss is final. If the device stays lost, read() answers 0 with no key down, while
  // readDirect() passes on the error, such as DIERR_OTHERAPPHASPRIO from the refused acquire. Any
  // other failure comes back from both without an acquire.
  const ReacquireCase cases[] = {
      {"read succeeds", {DI_OK}, DI_OK, 0, 0, true, 0},
      {"lost, re-acquired", {DIERR_INPUTLOST, DI_OK}, DI_OK, 0, 0, true, 1},
      {"not acquired, re-acquired", {DIERR_NOTACQUIRED, DI_OK}, DI_OK, 0, 0, true, 1},
      {"lost, acquire refused", {DIERR_INPUTLOST}, DIERR_OTHERAPPHASPRIO, 0, DIERR_OTHERAPPHASPRIO, false, 1},
      {"second read lost too", {DIERR_NOTACQUIRED, DIERR_INPUTLOST}, DI_OK, 0, DIERR_INPUTLOST, false, 1},
      {"other failure", {DIERR_INVALIDPARAM}, DI_OK, DIERR_INVALIDPARAM, DIERR_INVALIDPARAM, false, 0},
  };
  for (bool direct : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (direct ? " (direct)" : ""));
      // Fresh for each row. The keyboard is declared after the fake, so it is destroyed first and
      // releases its device while the fake still exists.
      FakeDirectInput di;
      KeyboardDevice kb;
      ASSERT_EQ(kb.create(&di, nullptr), 0);
      // Key A held from an earlier frame: a failed read must not keep it.
      di.keyboard->reads = {{DI_OK, Keys({0x1E})}};
      ASSERT_EQ(kb.read(), 0);
      ASSERT_TRUE(kb.keyDown(1));
      di.keyboard->reads.clear();
      // Good answers are given key B (0x30) and failed ones key A (0x1E), so a state wrongly taken
      // from a failed read would show as key A.
      for (HRESULT r : c.reads) di.keyboard->reads.push_back({r, SUCCEEDED(r) ? Keys({0x30}) : Keys({0x1E})});
      di.keyboard->acquireResult = c.acquire;
      // The count starts at zero here, so it covers only the read under test.
      di.keyboard->acquires = 0;
      EXPECT_EQ(direct ? kb.readDirect() : kb.read(), direct ? c.readDirect : c.read);
      EXPECT_EQ(kb.keyDown(2), c.keyB);
      EXPECT_FALSE(kb.keyDown(1));
      EXPECT_EQ(di.keyboard->acquires, c.acquires);
    }
  }
}

TEST(KeyboardDevice, KeyIndexesAndCharacters) {
  FakeDirectInput di;
  KeyboardDevice kb;
  ASSERT_EQ(kb.create(&di, nullptr), 0);
  EXPECT_EQ(di.keyboard->levels, std::vector<DWORD>{DISCL_NONEXCLUSIVE | DISCL_FOREGROUND});
  EXPECT_EQ(di.keyboard->acquires, 0);  // created unacquired
  // Scan code 0 "pressed" by a device still leaves index 0 up; out-of-range indexes are up.
  di.keyboard->reads = {{DI_OK, Keys({0x00, 0x37, 0xDD})}};
  ASSERT_EQ(kb.read(), 0);
  EXPECT_FALSE(kb.keyDown(0));
  EXPECT_FALSE(kb.keyDown(106));
  EXPECT_FALSE(kb.keyDown(-1));
  // Indexes are not scan codes: 60 and 91 share the code 0x37, so one key sets both, and 0xDD is
  // index 105, the last one.
  EXPECT_TRUE(kb.keyDown(60));
  EXPECT_TRUE(kb.keyDown(91));
  EXPECT_TRUE(kb.keyDown(105));

  EXPECT_EQ(kb.keyChar(1), 'A');
  EXPECT_EQ(kb.keyChar(63), ',');
  EXPECT_EQ(kb.keyChar(67), ' ');
  EXPECT_EQ(kb.keyChar(100), '\xB4');
  // Index 37 is a valid key without a character. It gets the same placeholder as the indexes out
  // of range.
  EXPECT_EQ(kb.keyChar(37), '#');
  EXPECT_EQ(kb.keyChar(106), '#');
  EXPECT_EQ(kb.keyChar(-3), '#');
  struct CharCase {
    char c;
    int index;
  };
  // The lookup gives the first match: '*' is found at 60 although 91 carries it too. It takes
  // capitals only, so 'a' gives 0, and '#' gives 0 because it is the placeholder and not a key's
  // character.
  const CharCase chars[] = {{'A', 1},   {'Z', 26}, {'1', 27}, {'0', 36}, {'/', 59},    {'*', 60},
                            {'-', 61},  {'+', 62}, {',', 63}, {' ', 67}, {'=', 94},    {'[', 96},
                            {'.', 102}, {'#', 0},  {'a', 0},  {'!', 0},  {'\xB4', 100}};
  for (const auto& c : chars) EXPECT_EQ(kb.keyIndexOfChar(c.c), c.index) << c.c;
}

TEST(KeyboardDevice, SetCooperationRebindsAndAcquires) {
  FakeDirectInput di;
  KeyboardDevice kb;
  ASSERT_EQ(kb.create(&di, nullptr), 0);
  EXPECT_EQ(kb.setCooperation(nullptr, true), 0);
  EXPECT_EQ(kb.setCooperation(nullptr, false), 0);
  // 6 is non-exclusive (2) plus foreground (4), and 5 is exclusive (1) plus foreground. The first
  // entry comes from create.
  const std::vector<DWORD> levels = {6, 5, 6};
  EXPECT_EQ(di.keyboard->levels, levels);
  // One acquire for each setCooperation call, none from create.
  EXPECT_EQ(di.keyboard->acquires, 2);
  di.keyboard->acquireResult = DIERR_OTHERAPPHASPRIO;
  EXPECT_EQ(kb.setCooperation(nullptr, false), DIERR_OTHERAPPHASPRIO);

  KeyboardDevice missing;  // never created: nothing to bind, nothing to read
  // Binding a device that does not exist counts as done, while reading or acquiring it fails.
  EXPECT_EQ(missing.setCooperation(nullptr, false), 0);
  EXPECT_TRUE(FAILED(missing.read()));
  EXPECT_TRUE(FAILED(missing.acquire()));
}

TEST(KeyboardDevice, FailedFormatLeavesNoInterface) {
  FakeDirectInput di;
  di.keyboard->formatResult = DIERR_INVALIDPARAM;
  KeyboardDevice kb;
  EXPECT_EQ(kb.create(&di, nullptr), DIERR_INVALIDPARAM);
  EXPECT_FALSE(kb.hasInterface());
  // The one reference left is the fake's own.
  EXPECT_EQ(di.keyboard->refs, 1u);  // the half-made device was released
}

TEST(MouseDevice, ButtonsMovementAndLevel) {
  FakeDirectInput di;
  MouseDevice mouse;
  ASSERT_EQ(mouse.create(&di, nullptr), 0);
  EXPECT_EQ(di.mouse->levels, std::vector<DWORD>{DISCL_EXCLUSIVE | DISCL_FOREGROUND});
  di.mouse->reads = {{DI_OK,
                      [](void* data) {
                        // The fields are x, y, z and four button bytes. Bytes 0, 2 and 3 are down.
                        DIMOUSESTATE s{-4, 7, 120, {0x80, 0, 0x80, 0x80}};
                        std::memcpy(data, &s, sizeof s);
                      }},
                     {DIERR_INPUTLOST, nullptr}};
  ASSERT_EQ(mouse.read(), 0);
  EXPECT_EQ(mouse.x(), -4);
  EXPECT_EQ(mouse.y(), 7);
  EXPECT_EQ(mouse.z(), 120);
  // Buttons are numbered from 1, so button 1 is byte 0 and button 3 is byte 2. Number 0 is no
  // button.
  EXPECT_TRUE(mouse.button(1));
  EXPECT_FALSE(mouse.button(2));
  EXPECT_TRUE(mouse.button(3));
  EXPECT_FALSE(mouse.button(0));
  EXPECT_FALSE(mouse.button(4));  // the fourth button byte is not a button here
  // The second scripted read is a loss, and with the acquire refused the mouse follows the
  // keyboard's rule: answer 0, with movement and buttons cleared.
  di.mouse->acquireResult = DIERR_OTHERAPPHASPRIO;
  EXPECT_EQ(mouse.read(), 0);
  EXPECT_EQ(mouse.x(), 0);
  EXPECT_FALSE(mouse.button(1));
}

// One joystick created on the scripted DirectInput. The device under test is the last member, so
// it is destroyed before the fakes it refers to.
class JoystickDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = di_.addJoystick(1);
    // The capabilities are set before create, which reads the counts from them.
    fake_->caps.dwAxes = 8;
    fake_->caps.dwPOVs = 1;
    fake_->caps.dwButtons = 12;
    ASSERT_EQ(stick_.create(&di_, di_.entries[0].instance.guidInstance, nullptr), 0);
  }
  FakeDirectInput di_;
  std::shared_ptr<FakeDevice> fake_;
  JoystickDevice stick_;
};

TEST_F(JoystickDeviceTest, CreationReadsCountsAndInstance) {
  EXPECT_EQ(stick_.axisCount(), 8);
  EXPECT_EQ(stick_.povCount(), 1);
  EXPECT_EQ(stick_.buttonCount(), 12);
  EXPECT_STREQ(stick_.productName(), "Stick 1");
  GUID g{};
  stick_.guid(&g);
  EXPECT_TRUE(g == di_.entries[0].instance.guidInstance);
  EXPECT_EQ(fake_->levels, std::vector<DWORD>{DISCL_NONEXCLUSIVE | DISCL_FOREGROUND});
  // Before any read the device is neutral.
  EXPECT_EQ(stick_.pov(0), -1);
  EXPECT_EQ(stick_.axis(0), 32768);
}

TEST_F(JoystickDeviceTest, PovTable) {
  struct PovCase {
    DWORD word;
    int scale;
    int expected;
  };
  // The word is an angle in hundredths of a degree and the scale is the number of steps in a full
  // circle, so the result is word * scale / 36000, cut down: 31500 * 8 / 36000 = 7. 35999 at scale
  // 8 stays 7 and does not wrap to 0. A low word of 0xFFFF is enough for centred. In the last row
  // the product 3599900000 is beyond a signed 32-bit integer, yet the result must be 99997.
  const PovCase cases[] = {
      {0xFFFFFFFFu, 36000, -1},
      {0xFFFFFFFFu, 8, -1},
      {0xFFFFFFFFu, 4, -1},
      {0xFFFFFFFFu, 1, -1},
      {0x0000FFFFu, 8, -1},
      {0, 8, 0},
      {4500, 8, 1},
      {9000, 8, 2},
      {9000, 36000, 9000},
      {18000, 8, 4},
      {31500, 8, 7},
      {35999, 8, 7},
      {9000, 4, 1},
      {35999, 100000, 99997},
  };
  for (const auto& c : cases) {
    stick_.setPovScale(0, c.scale);
    fake_->reads = {{DI_OK, FillPov(c.word)}};
    ASSERT_EQ(stick_.read(), 0);
    EXPECT_EQ(stick_.pov(0), c.expected) << c.word << " at scale " << c.scale;
  }
  // A POV that does not exist reads like a centred one.
  EXPECT_EQ(stick_.pov(1), -1);
  EXPECT_EQ(stick_.pov(-1), -1);
  stick_.setPovScale(1, 8);  // no such POV: ignored, nothing breaks
}

TEST_F(JoystickDeviceTest, LostDeviceReadsNeutralNotForwardAndFullDeflection) {
  stick_.setAxisRange(0, 0, 10);
  stick_.setAxisRange(1, -10, 10);
  fake_->reads = {{DI_OK,
                   [](void* data) {
                     DIJOYSTATE s{};
                     // Both axes at the top of their range, the POV forward and a button down, so
                     // each value has to change when the device is lost.
                     s.lX = 10;
                     s.lY = 10;
                     s.rgdwPOV[0] = 0;
                     s.rgbButtons[0] = 0x80;
                     std::memcpy(data, &s, sizeof s);
                   }},
                  {DIERR_INPUTLOST, [](void* data) { std::memset(data, 0, sizeof(DIJOYSTATE)); }}};
  ASSERT_EQ(stick_.read(), 0);
  ASSERT_EQ(stick_.pov(0), 0);
  ASSERT_TRUE(stick_.button(0));
  // Keeps the device lost, so the next read cannot fetch a new state and has to fall back on the
  // neutral one.
  fake_->acquireResult = DIERR_OTHERAPPHASPRIO;
  EXPECT_EQ(stick_.read(), 0);
  EXPECT_EQ(stick_.axis(0), 0);      // an action axis (0..10) rests unpressed, not half way
  EXPECT_EQ(stick_.axis(1), 0);      // centre of -10..10
  EXPECT_EQ(stick_.axis(2), 32768);  // centre of the default range
  EXPECT_EQ(stick_.pov(0), -1);      // centred, not "forward"
  EXPECT_FALSE(stick_.button(0));
  // The same loss seen through readAndLog: the acquire error comes out where read() answers 0.
  EXPECT_EQ(stick_.readAndLog(), DIERR_OTHERAPPHASPRIO);
  EXPECT_GE(fake_->polls, 2);
}

TEST_F(JoystickDeviceTest, PropertiesByAxisNumber) {
  stick_.setAxisRange(2, -10, 10);
  stick_.setAxisRange(5, 0, 10);
  stick_.setDeadZone(0, 150);
  stick_.setDeadZone(3, -5);
  stick_.setDeadZone(7, 20);
  stick_.setDeadZone(8, 20);  // no axis 8
  stick_.setAxisRange(-1, 0, 1);
  // Seven calls but five properties: axes 8 and -1 do not exist, so their calls never reach the
  // device.
  ASSERT_EQ(fake_->properties.size(), 5u);
  // Property 4 is the range and 5 the dead zone, each followed by the byte offset of the axis in
  // DIJOYSTATE: axis 2 is lRz at 20, axis 5 is lZ at 8. Dead zones are clamped to 0..100 percent
  // and sent in hundredths of a percent, so 150 gives 10000, -5 gives 0 and 20 gives 2000.
  const FakeDevice::Property expected[] = {
      {4, 20, -10, 10}, {4, 8, 0, 10}, {5, 0, 10000, 0}, {5, 24, 0, 0}, {5, 16, 2000, 0}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(fake_->properties[i].property, expected[i].property) << i;
    EXPECT_EQ(fake_->properties[i].offset, expected[i].offset) << i;
    EXPECT_EQ(fake_->properties[i].a, expected[i].a) << i;
    EXPECT_EQ(fake_->properties[i].b, expected[i].b) << i;
  }
  fake_->reads = {{DI_OK, [](void* data) {
                     DIJOYSTATE s{};
                     // The eight fields hold 1 to 8 in the order of the structure, so the value an
                     // axis returns tells which field it reads.
                     s.lX = 1, s.lY = 2, s.lZ = 3, s.lRx = 4, s.lRy = 5, s.lRz = 6;
                     s.rglSlider[0] = 7, s.rglSlider[1] = 8;
                     std::memcpy(data, &s, sizeof s);
                   }}};
  ASSERT_EQ(stick_.read(), 0);
  // Axis numbers run X, Y, Rz, slider 0, slider 1, Z, Rx, Ry. The range and dead-zone offsets
  // above follow the same order.
  const int axes[] = {1, 2, 6, 7, 8, 3, 4, 5};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(stick_.axis(n), axes[n]) << n;
  EXPECT_EQ(stick_.axis(8), -1);
}

TEST(JoystickDevice, CountsAreCutToTheStateAndFailuresLeaveNothing) {
  FakeDirectInput di;
  auto big = di.addJoystick(1);
  big->caps.dwButtons = 128;
  big->caps.dwPOVs = 6;
  big->caps.dwAxes = 12;
  JoystickDevice stick;
  ASSERT_EQ(stick.create(&di, di.entries[0].instance.guidInstance, nullptr), 0);
  // DIJOYSTATE has room for 32 buttons, 4 POVs and 8 axes. Larger counts from the device are cut
  // so that no index goes past the state.
  EXPECT_EQ(stick.buttonCount(), 32);
  EXPECT_EQ(stick.povCount(), 4);
  EXPECT_EQ(stick.axisCount(), 8);
  // Every byte reads as pressed, so button 32 can only be up because of the limit, while 31, the
  // last one, is down.
  big->reads = {{DI_OK, [](void* data) { std::memset(data, 0x80, sizeof(DIJOYSTATE)); }}};
  ASSERT_EQ(stick.read(), 0);
  EXPECT_TRUE(stick.button(31));
  EXPECT_FALSE(stick.button(32));

  auto broken = di.addJoystick(2);
  broken->formatResult = DIERR_INVALIDPARAM;
  JoystickDevice failed;
  EXPECT_EQ(failed.create(&di, di.entries[1].instance.guidInstance, nullptr), DIERR_INVALIDPARAM);
  EXPECT_FALSE(failed.hasInterface());
  EXPECT_EQ(failed.axisCount(), 0);
  // Without an interface there are no axes, so the answer is -1 for a missing axis and not the
  // neutral 32768.
  EXPECT_EQ(failed.axis(0), -1);
}

}  // namespace
