/*
 * Checks how ControllerPorts picks usable devices, fills their default binding records and ties
 * them to the four ports. init takes the keyboard and joysticks from a manager, bindPort and
 * resetBinding then work on a port, and applyTo passes the result to PortInputs, which does the
 * reading. Usable joysticks get their own numbering, separate from the manager's. Scripted devices
 * record the settings they receive, so the tests can compare those as well as the return codes.
 */
#include "app/ports/controller_ports.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/ports/binding_stream.h"
#include "app/ports/port_inputs.h"
#include "fake_input.h"

using namespace ports_test;

TEST(ControllerPorts, JoystickUsabilityAndDefaultRecords) {
  struct Case {
    int buttons, axes, povs;
    bool usable;
    int32_t flags;
  };
  // A stick is usable with at least six buttons and either two axes or a hat. In the flags, bit
  // 0x01 comes with a hat and bit 0x100 with two axes: 6 buttons, 1 axis and 1 hat give 0x1F,
  // while 2 axes without a hat give 0x11E.
  const Case cases[] = {
      {5, 2, 1, false, 0},   {6, 1, 0, false, 0},   {6, 0, 0, false, 0},     {6, 2, 0, true, 0x11E},
      {6, 0, 1, true, 0x1F}, {6, 1, 1, true, 0x1F}, {12, 4, 2, true, 0x11F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buttons << "," << c.axes << "," << c.povs);
    FakeJoystick stick(c.buttons, c.axes, c.povs);
    FakeManager manager;
    manager.sticks = {&stick};
    ControllerPorts ports;
    EXPECT_EQ(ports.init(nullptr, &manager), c.usable ? 0 : -1);
    EXPECT_EQ(ports.joystickCount(), c.usable ? 1 : 0);
    EXPECT_EQ(ports.bindPort(0, kDeviceJoystick, 0), c.usable ? 0 : -1);
    if (!c.usable) {
      // A rejected stick must not have had its scale, range or dead zone touched.
      EXPECT_TRUE(stick.calls.empty());
      continue;
    }
    const JoystickBinding& b = *ports.joystickBindingAt(0);
    EXPECT_EQ(b.ops, &kJoystickBindingOps);
    EXPECT_EQ(b.flags, c.flags);
    EXPECT_EQ(b.buttonCount, c.buttons);
    EXPECT_EQ(b.povCount, c.povs);
    EXPECT_EQ(b.axisCount, c.axes);
    // The default numbers are the same for every usable stick, whatever its button count, and they
    // leave out button 5.
    const int want[] = {0, 1, 2, 3, 4, 6, 7, 8};
    const int got[] = {b.normal, b.lob, b.topSpin, b.backSpin, b.curveLeft, b.curveRight, b.extra, b.special};
    EXPECT_TRUE(std::equal(std::begin(want), std::end(want), std::begin(got)));

    using Call = std::tuple<std::string, int, int, int>;
    // The settings are compared in order: the hat's scale first, then range and dead zone for axis
    // 0, then for axis 1. A stick with both a hat and two axes gets all five calls.
    std::vector<Call> props;
    if (c.flags & kFlagPovMove) props.emplace_back("scale", 0, 8, 0);
    if (c.flags & kFlagAxisMove)
      props.insert(props.end(), {Call{"range", 0, -10, 10}, Call{"dead", 0, 20, 0}, Call{"range", 1, -10, 10},
                                 Call{"dead", 1, 20, 0}});
    EXPECT_EQ(stick.calls, props);
  }
}

TEST(ControllerPorts, DeviceCountsAndTheFourUsableJoystickLimit) {
  // With neither keyboard nor joystick init fails, and the object still answers queries with 0 and
  // null. A null manager fails in the same way.
  FakeManager none;
  ControllerPorts empty;
  EXPECT_EQ(empty.init(nullptr, &none), -1);
  EXPECT_EQ(empty.deviceCount(), 0);
  EXPECT_EQ(empty.keyboardBinding(0), nullptr);
  EXPECT_EQ(empty.init(nullptr, nullptr), -1);

  FakeKeyboard keys;
  // Four buttons are too few. Standing first in the manager's list, this stick shifts the
  // numbering: good[0] is the manager's joystick 1 but usable joystick 0.
  FakeJoystick bad(4, 2, 0);
  std::vector<std::unique_ptr<FakeJoystick>> good;
  FakeManager manager;
  manager.keys = &keys;
  manager.sticks.push_back(&bad);
  for (int i = 0; i < 5; ++i) {
    good.push_back(std::make_unique<FakeJoystick>(8, 2, 0));
    manager.sticks.push_back(good.back().get());
  }
  ControllerPorts ports;
  ASSERT_EQ(ports.init(nullptr, &manager), 0);
  EXPECT_EQ(ports.keyboardLayoutCount(), 2);
  EXPECT_EQ(ports.joystickCount(), 4);
  // Two keyboard layouts and four joysticks; the fifth good stick is over the limit and not
  // counted.
  EXPECT_EQ(ports.deviceCount(), 6);
  EXPECT_EQ(ports.portCount(), 4);
  EXPECT_EQ(ports.joystickDevice(0), good[0].get());
  EXPECT_EQ(ports.joystickIndexOf(good[3].get()), 3);
  EXPECT_EQ(ports.joystickIndexOf(good[4].get()), -1);
  EXPECT_EQ(ports.joystickIndexOf(&bad), -1);
  // The stick over the limit is not set up either.
  EXPECT_TRUE(good[4]->calls.empty());
  EXPECT_EQ(ports.joystickBindingAt(4), nullptr);
  EXPECT_EQ(ports.joystickBindingAt(-1), nullptr);
  EXPECT_EQ(ports.keyboardBinding(2), nullptr);
}

TEST(ControllerPorts, BindPortChecksPortKindAndIndex) {
  FakeKeyboard keys;
  FakeJoystick stick(8, 2, 1);
  FakeManager manager;
  manager.keys = &keys;
  manager.sticks = {&stick};
  ControllerPorts ports;
  ASSERT_EQ(ports.init(nullptr, &manager), 0);

  struct Case {
    int port, kind, index, result;
  };
  // The rows run in order on one object and the checks after the loop depend on them. Ports go
  // from 0 to 3, layouts from 0 to 1, and there is one joystick. Kind 3 is refused, while kind 0
  // leaves the port without a device and accepts index 5, which has no meaning there.
  const Case cases[] = {
      {0, kDeviceKeyboard, 1, 0},
      {1, kDeviceJoystick, 0, 0},
      {4, kDeviceKeyboard, 0, -1},
      {-1, kDeviceKeyboard, 0, -1},
      {2, kDeviceKeyboard, 2, -1},
      {2, kDeviceKeyboard, -1, -1},
      {2, kDeviceJoystick, 1, -1},
      {2, 3, 0, -1},
      {2, 0, 5, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ports.bindPort(c.port, c.kind, c.index), c.result) << c.port << " " << c.kind << " " << c.index;
  EXPECT_EQ(ports.portKind(0), kDeviceKeyboard);
  EXPECT_EQ(ports.portIndex(0), 1);
  EXPECT_EQ(ports.portKind(1), kDeviceJoystick);
  EXPECT_EQ(ports.portKind(2), kDeviceNone);

  // Reset puts the default back over the current record, operations word included as it was.
  KeyboardBinding& current = *ports.keyboardBinding(1);
  // Port 0 is bound to layout 1, so its reset must restore layout 1's own left key, D.
  current.left = kKeyZ;
  EXPECT_EQ(ports.resetBinding(0), 0);
  EXPECT_EQ(current.left, kKeyD);
  EXPECT_EQ(current.ops, &kKeyboardBindingOps);
  JoystickBinding& pad = *ports.joystickBindingAt(0);
  pad.flags = 0;
  pad.special = 3;
  EXPECT_EQ(ports.resetBinding(1), 0);
  EXPECT_EQ(pad.flags, 0x11F);
  EXPECT_EQ(pad.special, 8);
  // A valid port without a device has nothing to restore and still reports success; only a port
  // number out of range fails.
  EXPECT_EQ(ports.resetBinding(2), 0);
  EXPECT_EQ(ports.resetBinding(4), -1);
  EXPECT_EQ(ports.resetBinding(-1), -1);
}

TEST(ControllerPorts, KeyboardLayoutOneReadsDGRF) {
  FakeKeyboard keys;
  FakeJoystick stick(8, 2, 1);
  FakeManager manager;
  manager.keys = &keys;
  manager.sticks = {&stick};
  ControllerPorts ports;
  ASSERT_EQ(ports.init(nullptr, &manager), 0);
  ASSERT_EQ(ports.bindPort(2, kDeviceKeyboard, 1), 0);
  ASSERT_EQ(ports.bindPort(3, kDeviceJoystick, 0), 0);
  PortInputs inputs;
  // attach has to come before applyTo, because attaching a manager unbinds the ports.
  inputs.attach(&manager);
  ASSERT_EQ(ports.applyTo(inputs), 0);
  EXPECT_FALSE(inputs.isBound(0));
  EXPECT_TRUE(inputs.isBound(2));
  EXPECT_TRUE(inputs.isJoystick(3));

  // Mode 1 is play mode.
  inputs.setMode(1);
  struct Case {
    int key, x, y;
  };
  // The Left key belongs to the other layout, so here it must move nothing.
  const Case cases[] = {{kKeyD, -10, 0}, {kKeyG, 10, 0}, {kKeyR, 0, 10}, {kKeyF, 0, -10}, {kKeyLeft, 0, 0}};
  for (const Case& c : cases) {
    keys.down = {c.key};
    inputs.readAll(20);
    EXPECT_EQ(inputs.mapper(2)->moveX(), c.x) << c.key;
    EXPECT_EQ(inputs.mapper(2)->moveY(), c.y) << c.key;
    EXPECT_EQ(inputs.mapper(2)->port(), 2);
  }
  // Hat value 2 is full right and reads as +10; button 8 is the default Special.
  stick.hat = 2;
  stick.pressed = {8};
  inputs.readAll(20);
  EXPECT_EQ(inputs.mapper(3)->moveX(), 10);
  EXPECT_EQ(inputs.mapper(3)->special(), 10);
}
