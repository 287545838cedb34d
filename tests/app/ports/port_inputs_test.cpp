/*
 * Checks the step from bound devices to the values a port delivers, and the choice of the one port
 * whose input counts. PortInputs needs a manager attached first, then bindings, then a readAll
 * before its mappers show anything. Mode 0 is for menus and mode 1 for play, and the mode decides
 * what Escape and Return do. ActivePortSelector sits on top of PortInputs: it looks at what the
 * last readAll left in the mappers and keeps a port active for a short time after its input ends.
 */
#include "app/ports/port_inputs.h"

#include <gtest/gtest.h>

#include <set>

#include "app/ports/active_port_selector.h"
#include "app/ports/controller_ports.h"
#include "fake_input.h"

using namespace ports_test;

namespace {

// keyboardLayout is static, so a default record can be made without a ControllerPorts object or
// any device.
KeyboardBinding layoutRecord(int layout) {
  KeyboardBinding b;
  ControllerPorts::keyboardLayout(b, layout);
  return b;
}

JoystickBinding padRecord() {
  JoystickBinding b;
  ControllerPorts::setJoystickCaps(b, 10, 1, 2);
  return b;
}

}  // namespace

TEST(PortInputs, BindingReadingAndConnection) {
  FakeKeyboard keys;
  FakeJoystick stick(10, 2, 1);
  FakeManager manager;
  const KeyboardBinding kb0 = layoutRecord(0);
  const JoystickBinding pad = padRecord();
  PortInputs inputs;

  // Without a manager nothing is read.
  EXPECT_EQ(inputs.bindKeyboard(0, &keys, &kb0, &kb0), 0);
  keys.down = {kKeyLeft};
  // Binding succeeds without a manager, but readAll then leaves the keyboard unread.
  inputs.readAll(20);
  EXPECT_EQ(keys.reads, 0);

  inputs.attach(&manager);
  EXPECT_FALSE(inputs.isBound(0));  // attach unbinds
  for (int p = 0; p < 4; ++p) EXPECT_EQ(inputs.mapper(p), nullptr);

  EXPECT_EQ(inputs.bindKeyboard(0, &keys, &kb0, &kb0), 0);
  EXPECT_EQ(inputs.bindKeyboard(1, &keys, &kb0, &kb0), 0);
  EXPECT_EQ(inputs.bindJoystick(2, &stick, &pad, &pad), 0);
  // The call returns 0 even with a null pointer, so a caller learns from isBound, not from the
  // result, that nothing was bound.
  EXPECT_EQ(inputs.bindJoystick(3, &stick, nullptr, &pad), 0);
  EXPECT_EQ(inputs.bindKeyboard(4, &keys, &kb0, &kb0), -1);
  EXPECT_EQ(inputs.bindJoystick(-1, &stick, &pad, &pad), -1);
  EXPECT_FALSE(inputs.isBound(3));  // a missing pointer leaves it unbound
  // Ports 0, 1 and 2. Two ports on one keyboard count as two.
  EXPECT_EQ(inputs.connectedCount(), 3);

  inputs.readAll(20);
  // The manager is updated once for each readAll, however many ports are bound.
  EXPECT_EQ(manager.updates, 1);
  EXPECT_EQ(keys.reads, 2);  // shared by two ports: read twice
  EXPECT_EQ(stick.reads, 1);
  // The Left key is still held from the first part, and both ports use the same layout, so both
  // read full left.
  EXPECT_EQ(inputs.mapper(0)->moveX(), -10);
  EXPECT_EQ(inputs.mapper(1)->moveX(), -10);

  // Play mode turns Escape into Special; menus into Lob shot.
  keys.down = {kKeyEsc};
  inputs.readAll(20);
  EXPECT_EQ(inputs.mapper(0)->lobShot(), 10);
  EXPECT_EQ(inputs.mapper(0)->special(), 0);
  inputs.setMode(1);
  inputs.readAll(20);
  EXPECT_EQ(inputs.mapper(0)->lobShot(), 0);
  // Escape gives a negative Special, while the layout's own Special key gives +10, so the sign
  // tells the two apart.
  EXPECT_EQ(inputs.mapper(0)->special(), -10);

  // An absent device ends the connection but not the binding: port 2 stays bound and is only left
  // out of the count.
  stick.attached = false;
  EXPECT_FALSE(inputs.isConnected(2));
  EXPECT_TRUE(inputs.isBound(2));
  EXPECT_EQ(inputs.connectedCount(), 2);
  EXPECT_FALSE(inputs.isConnected(4));
  EXPECT_FALSE(inputs.isConnected(-1));
  EXPECT_EQ(inputs.mapper(-1), nullptr);

  // Rebinding clears the port's mapper.
  EXPECT_EQ(inputs.bindKeyboard(0, &keys, &kb0, &kb0), 0);
  // It was -10 before; the fresh mapper stays at 0 until the next readAll.
  EXPECT_EQ(inputs.mapper(0)->special(), 0);
  EXPECT_EQ(inputs.mapper(0)->port(), 0);
}

TEST(PortInputs, TheMenuKeysBelongToTheFirstKeyboardPortAlone) {
  // Two players on one keyboard, each on a layout of his own; Return is both
  // layouts' Special.
  FakeKeyboard keys;
  FakeManager manager;
  const KeyboardBinding kb0 = layoutRecord(0), kb1 = layoutRecord(1);
  PortInputs inputs;
  inputs.attach(&manager);
  ASSERT_EQ(inputs.bindKeyboard(0, &keys, &kb0, &kb0), 0);
  ASSERT_EQ(inputs.bindKeyboard(1, &keys, &kb1, &kb1), 0);
  struct Case {
    std::set<int> down;
    int normal0, lob0, special0, normal1, lob1, special1;
  };
  // The mode is still 0, for menus. Return gives port 0 both its normal shot and its own Special,
  // and gives port 1 nothing, though Return is also in port 1's layout.
  const Case cases[] = {
      {{kKeyReturn}, 10, 0, 10, 0, 0, 0},   // the menus' confirm: the first port's
      {{kKeyEsc}, 0, 10, 0, 0, 0, 0},       // the menus' back likewise
      {{kKeyLControl}, 0, 0, 0, 10, 0, 0},  // the second player's own confirm
      {{kKeyLShift}, 0, 0, 0, 0, 10, 0},    // and his own back
  };
  for (const Case& c : cases) {
    // The set is replaced, not added to, so each row sees its own key alone.
    keys.down = c.down;
    inputs.readAll(20);
    const InputMapper &p0 = *inputs.mapper(0), &p1 = *inputs.mapper(1);
    EXPECT_EQ(p0.normalShot(), c.normal0) << *c.down.begin();
    EXPECT_EQ(p0.lobShot(), c.lob0) << *c.down.begin();
    EXPECT_EQ(p0.special(), c.special0) << *c.down.begin();
    EXPECT_EQ(p1.normalShot(), c.normal1) << *c.down.begin();
    EXPECT_EQ(p1.lobShot(), c.lob1) << *c.down.begin();
    EXPECT_EQ(p1.special(), c.special1) << *c.down.begin();
  }
  // In play both layouts keep Return as their Special.
  inputs.setMode(1);
  keys.down = {kKeyReturn};
  inputs.readAll(20);
  EXPECT_EQ(inputs.mapper(0)->special(), 10);
  EXPECT_EQ(inputs.mapper(1)->special(), 10);
}

namespace {

// Four keyboard ports on their own fake keyboards.
struct SelectorRig {
  FakeManager manager;
  // One keyboard for each port, all with the same layout, so the same key can be held on one port
  // and not on another.
  std::array<FakeKeyboard, 4> keys;
  KeyboardBinding layout = layoutRecord(1);
  PortInputs inputs;
  // Takes the address of inputs, which is declared before it and so already exists.
  ActivePortSelector selector{&inputs};

  SelectorRig() {
    // Attach before binding, since attaching would drop the bindings.
    inputs.attach(&manager);
    for (int p = 0; p < 4; ++p) inputs.bindKeyboard(p, &keys[p], &layout, &layout);
    selector.reset();
  }
  void press(int port, bool down) {
    // Sets the D key on one port and then reads all ports. The other keyboards keep their state,
    // so ports pressed earlier stay held.
    keys[port].down.clear();
    if (down) keys[port].down.insert(kKeyD);
    inputs.readAll(20);
  }
};

}  // namespace

TEST(ActivePortSelector, HoldsHalfASecondAfterTheLastInput) {
  SelectorRig rig;
  EXPECT_EQ(rig.selector.findActive(), -1);
  rig.press(2, true);
  EXPECT_EQ(rig.selector.findActive(), 2);
  // Finding a port starts its hold at half a second.
  EXPECT_FLOAT_EQ(rig.selector.timer(), 0.5f);
  rig.selector.update(0.1f);  // the update with the last input
  rig.press(2, false);
  // Five updates of 0.1 s use up the 0.5 s and the port is still active; the sixth goes past it
  // and clears the port.
  for (int i = 1; i <= 5; ++i) {
    rig.selector.update(0.1f);
    EXPECT_EQ(rig.selector.activePort(), 2) << "update " << i;
  }
  rig.selector.update(0.1f);
  EXPECT_EQ(rig.selector.activePort(), -1);
  EXPECT_EQ(rig.selector.findActive(), -1);
}

TEST(ActivePortSelector, LowestPortWithInputAndDisabledPorts) {
  SelectorRig rig;
  // Both keys stay held, so two ports have input at once and the lower number wins.
  rig.press(1, true);
  rig.press(3, true);
  EXPECT_EQ(rig.selector.findActive(), 1);
  EXPECT_EQ(rig.selector.disablePort(1), 0);
  // Disabling the active port clears it at once, without waiting for the hold to run out.
  EXPECT_EQ(rig.selector.activePort(), -1);
  EXPECT_TRUE(rig.selector.isDisabled(1));
  // Port 1 is disabled but its keyboard is still connected, so this second state does not apply.
  EXPECT_FALSE(rig.selector.isDisconnectedDisabled(1));
  EXPECT_EQ(rig.selector.findActive(), 3);
  // An active port stays the answer while connected, input or not.
  rig.press(3, false);
  EXPECT_EQ(rig.selector.findActive(), 3);
  rig.inputs.unbind(3);
  EXPECT_EQ(rig.selector.findActive(), -1);  // port 1 disabled, port 3 gone
  EXPECT_EQ(rig.selector.enablePort(1), 0);
  // Its D key has been held since the start of the test, so port 1 is found as soon as it is
  // enabled again.
  EXPECT_EQ(rig.selector.findActive(), 1);
  // Ports 0, 1 and 2; port 3 was unbound above.
  EXPECT_EQ(rig.selector.connectedCount(), 3);

  // Changing a port out of range fails, while asking about one simply gives false.
  EXPECT_EQ(rig.selector.disablePort(4), -1);
  EXPECT_EQ(rig.selector.enablePort(-1), -1);
  EXPECT_FALSE(rig.selector.isDisabled(7));
  EXPECT_EQ(rig.selector.portInput(3), nullptr);
  EXPECT_EQ(ActivePortSelector::portCount(), 4);
  EXPECT_FALSE(ActivePortSelector::hasInput(nullptr));

  rig.selector.reset();
  EXPECT_EQ(rig.selector.activePort(), -1);
  // -1 is the timer's value while no port is active.
  EXPECT_FLOAT_EQ(rig.selector.timer(), -1.0f);
}
