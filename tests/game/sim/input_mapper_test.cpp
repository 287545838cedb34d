/*
 * Checks how held keys and joystick state turn into movement, shot, curve, spin and special
 * values. The usual path is to fill a fake device, choose a binding, pass both to a mapper in one
 * read call, then compare the values the mapper reports. A full press counts as 10, and opposite
 * actions share one signed value, so they can cancel. The binding decides what a physical input
 * means, so the same device state gives different results under another layout or set of flags.
 */
#include "game/sim/input_mapper.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <set>

namespace {

// Held keys are a set of indices. An index outside 0 to kKeyIndexCount - 1 reads as up even if it
// is in the set, so a binding may carry an undefined index.
struct FakeKeys : KeyStateSource {
  std::set<int> down;
  FakeKeys(std::initializer_list<int> keys) : down(keys) {}
  bool keyDown(int index) const override { return index >= 0 && index < kKeyIndexCount && down.count(index); }
};

struct FakeStick : JoystickStateSource {
  std::set<int> buttons;
  // -1 is the centred hat, and also what pov() answers for a hat other than 0; the directions used
  // below are 0 to 7.
  int hat = -1;
  std::array<int, 8> axes{};
  bool button(int n) const override { return buttons.count(n) != 0; }
  int pov(int n) const override { return n == 0 ? hat : -1; }
  int axis(int n) const override { return n >= 0 && n < 8 ? axes[n] : -1; }
};

// The braces fill KeyboardBinding by position, so this list has to follow the order of its fields;
// the leading pointer stays null. n indexes the table unchecked.
KeyboardBinding layout(int n) {
  const KeyboardLayout& l = kKeyboardLayouts[n];
  return KeyboardBinding{nullptr,     l.left,       l.right,   l.up,       l.down, l.normal, l.lob,
                         l.curveLeft, l.curveRight, l.topSpin, l.backSpin, l.back, l.special};
}

// Filled by position in the tables below. Left, down, curve left and back spin are the negative
// ends of their values.
struct Values {
  int x, y, normal, lob, curve, spin, special;
};

// EXPECT instead of ASSERT lets one bad row report each value that differs, not just the first.
void expectValues(const InputMapper& m, Values v) {
  EXPECT_EQ(m.moveX(), v.x);
  EXPECT_EQ(m.moveY(), v.y);
  EXPECT_EQ(m.normalShot(), v.normal);
  EXPECT_EQ(m.lobShot(), v.lob);
  EXPECT_EQ(m.curve(), v.curve);
  EXPECT_EQ(m.spin(), v.spin);
  EXPECT_EQ(m.special(), v.special);
}

}  // namespace

TEST(InputMapper, StartsUnnumberedAndClearKeepsThePort) {
  InputMapper m;
  EXPECT_EQ(m.port(), -1);
  expectValues(m, {0, 0, 0, 0, 0, 0, 0});
  m.setPort(2);
  // D is left in layout 1, so there is a movement for clear() to erase; without a held key the
  // zeros at the end would show nothing.
  FakeKeys keys{kKeyD, kKeyLControl};
  m.readKeyboard(keys, layout(1), true, 0);
  m.clear();
  EXPECT_EQ(m.port(), 2);
  expectValues(m, {0, 0, 0, 0, 0, 0, 0});
}

TEST(InputMapper, KeyboardTable) {
  struct Case {
    const char* what;
    int layout;
    // True reads the keys as in play, false as in a menu.
    bool play;
    std::initializer_list<int> keys;
    Values want;
  };
  // Opposite keys cancel, but two keys for the same direction do not add up past 10: in a menu, D
  // with Left gives -10 and D with Right gives 0. Return and Escape in play do not cancel.
  const Case cases[] = {
      {"nothing", 1, true, {}, {0, 0, 0, 0, 0, 0, 0}},
      {"layout 1 left", 1, true, {kKeyD}, {-10, 0, 0, 0, 0, 0, 0}},
      {"layout 1 right", 1, true, {kKeyG}, {10, 0, 0, 0, 0, 0, 0}},
      {"layout 1 up", 1, true, {kKeyR}, {0, 10, 0, 0, 0, 0, 0}},
      {"layout 1 down", 1, true, {kKeyF}, {0, -10, 0, 0, 0, 0, 0}},
      {"left and right cancel", 1, true, {kKeyD, kKeyG}, {0, 0, 0, 0, 0, 0, 0}},
      {"shots", 0, true, {kKeyRControl, kKeyRShift}, {0, 0, 10, 10, 0, 0, 0}},
      {"curve right", 0, true, {kKeyL}, {0, 0, 0, 0, 10, 0, 0}},
      {"curve left", 0, true, {kKeyK}, {0, 0, 0, 0, -10, 0, 0}},
      {"both curves", 0, true, {kKeyK, kKeyL}, {0, 0, 0, 0, 0, 0, 0}},
      {"top spin", 0, true, {kKeyO}, {0, 0, 0, 0, 0, 10, 0}},
      {"back spin", 0, true, {kKeyP}, {0, 0, 0, 0, 0, -10, 0}},
      {"back key is not read", 0, true, {kKeyBackspace}, {0, 0, 0, 0, 0, 0, 0}},
      // Menus: arrows move whatever the layout, clamped; Return confirms, Escape goes back.
      {"menu arrows with layout 1", 1, false, {kKeyLeft, kKeyUp}, {-10, 10, 0, 0, 0, 0, 0}},
      {"menu bound left plus arrow", 1, false, {kKeyD, kKeyLeft}, {-10, 0, 0, 0, 0, 0, 0}},
      {"menu layout 0 arrow counted once", 0, false, {kKeyRight, kKeyDown}, {10, -10, 0, 0, 0, 0, 0}},
      {"menu bound left with right arrow", 1, false, {kKeyD, kKeyRight}, {0, 0, 0, 0, 0, 0, 0}},
      {"menu return", 1, false, {kKeyReturn}, {0, 0, 10, 0, 0, 0, 10}},
      {"menu escape", 1, false, {kKeyEsc}, {0, 0, 0, 10, 0, 0, 0}},
      // Play: arrows are only what the layout binds; Return and Escape are Special.
      {"play arrows not bound", 1, true, {kKeyLeft, kKeyUp}, {0, 0, 0, 0, 0, 0, 0}},
      {"play return", 1, true, {kKeyReturn}, {0, 0, 0, 0, 0, 0, 10}},
      {"play escape", 1, true, {kKeyEsc}, {0, 0, 0, 0, 0, 0, -10}},
      {"play return wins over escape", 1, true, {kKeyEsc, kKeyReturn}, {0, 0, 0, 0, 0, 0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputMapper m;
    FakeKeys keys(c.keys);
    m.readKeyboard(keys, layout(c.layout), c.play, 20);
    expectValues(m, c.want);
  }
}

TEST(InputMapper, UndefinedKeyBindingReadsNothing) {
  KeyboardBinding b = layout(1);
  // 255 replaces the layout's key for the normal shot, so the held key has nothing to match.
  b.normal = 255;
  FakeKeys keys{kKeyLControl};
  InputMapper m;
  m.readKeyboard(keys, b, true, 0);
  EXPECT_EQ(m.normalShot(), 0);
}

namespace {

// Gives each action its own button number, so a pressed button identifies one action. Hat 0 and
// axes 0 and 1 are the ones the tests fill in FakeStick; moveFlags alone selects which of them
// moves.
JoystickBinding buttonsBinding(int32_t moveFlags) {
  JoystickBinding b;
  b.flags = kFlagAllButtons | moveFlags;
  b.pov = 0;
  b.axisX = 0;
  b.axisY = 1;
  b.normal = 0;
  b.lob = 1;
  b.topSpin = 2;
  b.backSpin = 3;
  b.curveLeft = 4;
  b.curveRight = 6;
  b.extra = 7;
  b.special = 8;
  return b;
}

}  // namespace

TEST(InputMapper, JoystickPovDirections) {
  // Directions run clockwise from up. A diagonal gives 7 on both axes, close to 10 divided by the
  // square root of 2, so it is about as long as a straight 10.
  const int wantX[8] = {0, 7, 10, 7, 0, -7, -10, -7};
  const int wantY[8] = {10, 7, 0, -7, -10, -7, 0, 7};
  for (int d = 0; d < 8; ++d) {
    SCOPED_TRACE(d);
    FakeStick stick;
    stick.hat = d;
    InputMapper m;
    m.readJoystick(stick, buttonsBinding(kFlagPovMove), 0);
    EXPECT_EQ(m.moveX(), wantX[d]);
    EXPECT_EQ(m.moveY(), wantY[d]);
  }
}

TEST(InputMapper, JoystickMovementSources) {
  struct Case {
    const char* what;
    int32_t flags;
    int hat;
    int ax, ay;
    int wantX, wantY;
  };
  // The axes hold 6 and -4 in every row, so a result of 6, 4 means the stick was used, 10, 0 the
  // hat, and 0, 0 neither.
  const Case cases[] = {
      {"axes: y negated", kFlagAxisMove, -1, 6, -4, 6, 4},
      {"pov centred without axes", kFlagPovMove, -1, 6, -4, 0, 0},
      {"pov centred keeps the stick", kFlagPovMove | kFlagAxisMove, -1, 6, -4, 6, 4},
      {"pov direction wins over stick", kFlagPovMove | kFlagAxisMove, 2, 6, -4, 10, 0},
      {"no movement source", 0, 2, 6, -4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStick stick;
    stick.hat = c.hat;
    stick.axes[0] = c.ax;
    stick.axes[1] = c.ay;
    InputMapper m;
    m.readJoystick(stick, buttonsBinding(c.flags), 0);
    EXPECT_EQ(m.moveX(), c.wantX);
    EXPECT_EQ(m.moveY(), c.wantY);
  }
}

TEST(InputMapper, JoystickActions) {
  struct Case {
    const char* what;
    std::initializer_list<int> buttons;
    Values want;
  };
  // Default buttons: Normal 0, Lob 1, Top spin 2, Back spin 3, Curve left 4, Curve right 6, Special 8.
  const Case cases[] = {
      {"normal", {0}, {0, 0, 10, 0, 0, 0, 0}},
      {"lob", {1}, {0, 0, 0, 10, 0, 0, 0}},
      {"top spin", {2}, {0, 0, 0, 0, 0, 10, 0}},
      {"back spin", {3}, {0, 0, 0, 0, 0, -10, 0}},
      {"curve left", {4}, {0, 0, 0, 0, -10, 0, 0}},
      {"curve right", {6}, {0, 0, 0, 0, 10, 0, 0}},
      {"button 7 is not read", {7}, {0, 0, 0, 0, 0, 0, 0}},
      {"special", {8}, {0, 0, 0, 0, 0, 0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStick stick;
    stick.buttons = c.buttons;
    InputMapper m;
    // The hat is left centred, so movement stays 0 and the rows test the buttons alone.
    m.readJoystick(stick, buttonsBinding(kFlagPovMove), 0);
    expectValues(m, c.want);
  }
}

TEST(InputMapper, JoystickAnalogueActions) {
  JoystickBinding b = buttonsBinding(0);
  // The flags decide whether a binding number names an axis or a button: normal, curve and spin
  // are axis numbers here, lob is a button number.
  b.flags = kFlagNormalAxis | kFlagCurveAxes | kFlagSpinAxes | kFlagLobButton;
  b.normal = 2;
  b.curveRight = 3;
  b.curveLeft = 4;
  b.topSpin = 5;
  b.backSpin = 6;
  b.lob = 1;
  FakeStick stick;
  // By index: axis 2 is normal at 7, axes 3 and 4 are curve right 9 and left 2, axes 5 and 6 are
  // top spin 4 and back spin 10. Each pair becomes a difference, 7 and -6.
  stick.axes = {0, 0, 7, 9, 2, 4, 10, 0};
  stick.buttons = {1};
  InputMapper m;
  m.readJoystick(stick, b, 0);
  EXPECT_EQ(m.normalShot(), 7);
  EXPECT_EQ(m.lobShot(), 10);
  EXPECT_EQ(m.curve(), 9 - 2);
  EXPECT_EQ(m.spin(), 4 - 10);

  // Axis and button both flagged: the button form is applied last.
  b.flags = kFlagNormalAxis | kFlagNormalButton;
  // 2 now names both axis 2, still at 7, and button 2, which is up. The released button therefore
  // overwrites the 7 with 0.
  b.normal = 2;
  stick.buttons = {};
  m.readJoystick(stick, b, 0);
  EXPECT_EQ(m.normalShot(), 0);
}
