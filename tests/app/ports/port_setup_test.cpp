/*
 * Checks how the saved configuration becomes bound ports. The test fills a Configuration with
 * joysticks, key and button mappings and a device choice for each port, then
 * BindPortsFromConfiguration writes the binding records in ControllerPorts, sets up the devices
 * and binds PortInputs. The configuration numbers the attached joysticks while ControllerPorts
 * numbers the usable ones, so the first attached stick is made unusable to keep the two apart.
 */
#include "app/ports/port_setup.h"

#include <gtest/gtest.h>

#include "app/config/configuration.h"
#include "app/ports/controller_ports.h"
#include "app/ports/port_inputs.h"
#include "fake_input.h"

using namespace ports_test;

namespace {

AttachedJoystick attach(FakeJoystick& stick, int32_t id) {
  AttachedJoystick a;
  a.device = &stick;
  // A different first word for each stick keeps the identifiers distinct for matchJoysticks.
  a.guid = {id, 0, 0, 0};
  a.productName = "Pad";
  a.buttonCount = stick.buttons;
  a.povCount = stick.povs;
  a.axisCount = stick.axes;
  return a;
}

}  // namespace

TEST(PortSetup, ConfigurationValuesFollowTheDevice) {
  FakeKeyboard keys;
  FakeJoystick small(5, 2, 1);   // attached joystick 0: not usable
  FakeJoystick pad(10, 4, 1);    // attached joystick 1: usable joystick 0
  FakeJoystick other(10, 2, 0);  // attached joystick 2: usable joystick 1
  FakeJoystick fourth(8, 2, 1);  // attached joystick 3: usable joystick 2
  FakeManager manager;
  manager.keys = &keys;
  manager.sticks = {&small, &pad, &other, &fourth};

  Configuration config;
  const AttachedJoystick sticks[] = {attach(small, 1), attach(pad, 2), attach(other, 3), attach(fourth, 4)};
  config.matchJoysticks(sticks);
  MappingWords second = kDefaultKeyboardMapping;
  second[kWordLeft] = kKeyA;
  // Mapping slots 0 and 1 are the two keyboard layouts, and slot 2 onwards the attached joysticks.
  // A port's choice is the slot plus one: choice 4 is slot 3, attached joystick 1, and choice 6 is
  // slot 5, attached joystick 3.
  config.setMapping(kDefaultKeyboardMapping, 0);
  config.setMapping(second, 1);
  // The pad moves with axes 2 and 3; Special on button 5.
  config.setMapping({0, 2, 0, 0, 0, 0, 1, 2, 3, 4, 6, 2, 3, -1, -1, kMoveAxes, 5}, 3);
  config.setMapping({0, 4, 0, 0, 0, 9, 1, 2, 3, 4, 6, -1, -1, -1, 0, kMovePov, 7}, 5);
  config.setPortMapping(0, 2);
  config.setPortMapping(1, 4);  // attached joystick 1
  config.setPortMapping(2, 3);  // attached joystick 0, which cannot serve a port
  config.setPortMapping(3, 6);  // the fourth attached joystick

  ControllerPorts ports;
  ASSERT_EQ(ports.init(nullptr, &manager), 0);
  ASSERT_EQ(ports.joystickCount(), 3);
  // init has already logged the default settings; clear them so that only those made from the
  // configuration are compared.
  pad.calls.clear();
  fourth.calls.clear();
  PortInputs inputs;
  inputs.attach(&manager);
  // Start from play mode to show that binding puts the mode back to menus.
  inputs.setMode(1);
  ASSERT_EQ(BindPortsFromConfiguration(config, ports, inputs), 0);
  EXPECT_EQ(inputs.mode(), 0);

  EXPECT_EQ(ports.portKind(0), kDeviceKeyboard);
  EXPECT_EQ(ports.portIndex(0), 1);
  const KeyboardBinding& kb = *ports.keyboardBinding(1);
  EXPECT_EQ(kb.left, kKeyA);
  EXPECT_EQ(kb.normal, kKeyZ);
  EXPECT_EQ(kb.back, kKeyBackspace);  // from the layout's default

  EXPECT_EQ(ports.portKind(1), kDeviceJoystick);
  EXPECT_EQ(ports.portIndex(1), 0);
  const JoystickBinding& jb = *ports.joystickBindingAt(0);
  // The pad has a hat, but its mapping moves with the axes, so the hat bit 0x01 is off.
  EXPECT_EQ(jb.flags, 0x11E);
  EXPECT_EQ(jb.axisX, 2);
  EXPECT_EQ(jb.axisY, 3);
  EXPECT_EQ(jb.special, 5);
  // The mapping holds no 7, so this button keeps its default.
  EXPECT_EQ(jb.extra, 7);
  using Call = std::tuple<std::string, int, int, int>;
  // The device follows the configured axes, not the default ones.
  EXPECT_EQ(pad.calls,
            (std::vector<Call>{{"range", 2, -10, 10}, {"dead", 2, 20, 0}, {"range", 3, -10, 10}, {"dead", 3, 20, 0}}));

  // A choice that cannot be served leaves its port unbound and does not make the whole call fail.
  EXPECT_FALSE(inputs.isBound(2));
  EXPECT_EQ(ports.portKind(2), kDeviceNone);

  EXPECT_EQ(ports.portKind(3), kDeviceJoystick);
  // Attached joystick 3 is usable joystick 2, because the first attached one does not count.
  EXPECT_EQ(ports.portIndex(3), 2);
  EXPECT_EQ(ports.joystickBindingAt(2)->normal, 9);
  // This mapping moves with the hat, so the stick's two axes are not set up at all.
  EXPECT_EQ(fourth.calls, (std::vector<Call>{{"scale", 0, 8, 0}}));

  // Axis 2 goes through unchanged as -6; axis 3 is turned round, so 4 becomes -4.
  pad.axisValues = {0, 0, -6, 4};
  pad.pressed = {5};
  inputs.readAll(20);
  EXPECT_EQ(inputs.mapper(1)->moveX(), -6);
  EXPECT_EQ(inputs.mapper(1)->moveY(), -4);
  EXPECT_EQ(inputs.mapper(1)->special(), 10);
}
