// The configuration over a real input manager on a scripted DirectInput.
#include "app/config/configuration.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/input/input_manager.h"
#include "tests/support/fake_dinput.h"

namespace {

// Gives the 16 GUID bytes as the four 32-bit words that a mapping keeps from kWordGuid on.
std::array<int32_t, 4> guidWords(const GUID& g) {
  std::array<int32_t, 4> w{};
  std::memcpy(w.data(), &g, sizeof g);
  return w;
}

}  // namespace

// The stored mapping belongs to the stick attached second, so matching has to move it from slot 2
// to slot 3 and take the port along.
TEST(ConfigurationDevices, MatchDevicesReadsIdentityNameAndCapsFromTheManager) {
  FakeDirectInput di;
  di.addJoystick(1);
  auto second = di.addJoystick(2);
  // Unlike counts for buttons, hats and axes let the binding checks below tell which number went
  // where.
  second->caps.dwButtons = 12;
  second->caps.dwPOVs = 0;
  second->caps.dwAxes = 4;
  InputManager manager;
  ASSERT_EQ(manager.attach(&di, nullptr), 0);
  ASSERT_EQ(manager.joystickCount(), 2);

  // Stored: the second stick's mapping in slot 2, on port 1.
  ConfigImage image;
  image.tag = kConfigTag;
  for (auto& slot : image.slots) slot = kUndefinedMapping;
  image.slots[0] = kDefaultKeyboardMapping;
  const auto id2 = guidWords(di.entries[1].instance.guidInstance);
  // Words 1 to 4 carry the GUID that matching compares; the buttons, axes, movement kind and
  // special button follow.
  image.slots[2] = {0, id2[0], id2[1], id2[2], id2[3], 0, 1, 2, 3, 4, 6, 0, 1, -1, -1, kMoveAxes, 8};
  image.ports = {1, 3, 0, 0};
  struct Accept : DisplayChoiceStore {
    int restoreChoice(const DisplayChoice&) override { return 0; }
    int saveChoice(DisplayChoice&) override { return 0; }
  } chooser;
  Configuration config;
  ASSERT_EQ(config.loadBytes(encodeConfigImage(image), chooser), 0);

  EXPECT_EQ(config.matchDevices(manager), 0);
  // Two keyboard mappings always come first, then one per attached stick.
  EXPECT_EQ(config.mappingCount(), 4);
  EXPECT_STREQ(config.mappingName(2), "Stick 1");
  EXPECT_STREQ(config.mappingName(3), "Stick 2");
  // Port 1 held 3, for slot 2; its mapping now sits in slot 3, so the port reads 4.
  EXPECT_EQ(config.portMapping(1), 4);
  EXPECT_EQ(config.mapping(3)->at(kWordNormal), 0);
  // The first stick had nothing stored. It gets undefined controls but its own GUID, so that a
  // later match can recognise it.
  EXPECT_EQ(config.mapping(2)->at(kWordNormal), -1);
  const auto id1 = guidWords(di.entries[0].instance.guidInstance);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(config.mapping(2)->at(kWordGuid + k), id1[k]);
  EXPECT_EQ(config.joystick(1)->device, manager.joystick(1));

  JoystickBinding b;
  ASSERT_EQ(config.joystickBinding(3, b), 0);
  // 0x11E is 0x1E plus 0x100, the bit that appears when movement comes from two usable axes.
  EXPECT_EQ(b.flags, 0x11E);
  EXPECT_EQ(b.buttonCount, 12);
  EXPECT_EQ(b.povCount, 0);
  EXPECT_EQ(b.axisCount, 4);

  // Non-exclusive foreground on the keyboard and on every joystick held.
  di.keyboard->levels.clear();
  di.entries[0].device->levels.clear();
  second->levels.clear();
  // The recorded levels were emptied just above, so each list must hold exactly the one call made
  // here.
  EXPECT_EQ(config.setCooperativeLevels(nullptr, manager), 0);
  const std::vector<DWORD> nonExclusiveForeground = {DISCL_NONEXCLUSIVE | DISCL_FOREGROUND};
  EXPECT_EQ(di.keyboard->levels, nonExclusiveForeground);
  EXPECT_EQ(di.entries[0].device->levels, nonExclusiveForeground);
  EXPECT_EQ(second->levels, nonExclusiveForeground);
  manager.close();
}
