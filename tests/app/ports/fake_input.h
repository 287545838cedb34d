// Input devices and a manager that tests script directly, without DirectInput.
#pragma once

#include <array>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/input/input_manager.h"

namespace ports_test {

// Tests fill the set of held keys directly. A change to down therefore shows in keyDown at once,
// and read only counts how often it was asked.
class FakeKeyboard : public KeyboardDevice {
 public:
  std::set<int> down;
  int reads = 0;
  HRESULT read() override {
    ++reads;
    return 0;
  }
  bool keyDown(int index) const override { return down.count(index) != 0; }
};

// The state is public for tests to script, and the three setters only log their arguments.
class FakeJoystick : public JoystickDevice {
 public:
  FakeJoystick(int buttons, int axes, int povs) : buttons(buttons), axes(axes), povs(povs) {}
  int buttons, axes, povs;
  bool attached = true;
  std::set<int> pressed;
  // -1 means the hat is centred.
  int hat = -1;
  std::array<int, 8> axisValues{};
  int reads = 0;
  // Each entry is the setting's name, the hat or axis number and up to two values, with 0 filling
  // an unused one: a 20 percent dead zone on axis 1 is "dead", 1, 20, 0.
  std::vector<std::tuple<std::string, int, int, int>> calls;

  bool available() const override { return attached; }
  HRESULT read() override {
    ++reads;
    return 0;
  }
  bool button(int n) const override { return pressed.count(n) != 0; }
  int pov(int n) const override { return n == 0 ? hat : -1; }
  // Axes the stick lacks read -1. The axes count must not exceed the eight entries of axisValues.
  int axis(int n) const override { return n >= 0 && n < axes ? axisValues[n] : -1; }
  void setPovScale(int n, int scale) override { calls.emplace_back("scale", n, scale, 0); }
  void setAxisRange(int n, int lo, int hi) override { calls.emplace_back("range", n, lo, hi); }
  void setDeadZone(int n, int percent) override { calls.emplace_back("dead", n, percent, 0); }
};

// Holds plain pointers to devices owned by the test, which must outlive their use here. A null
// keys stands for no keyboard.
class FakeManager : public InputManager {
 public:
  FakeKeyboard* keys = nullptr;
  std::vector<FakeJoystick*> sticks;
  int updates = 0;

  int update() override {
    ++updates;
    return 0;
  }
  KeyboardDevice* keyboard() override { return keys; }
  int joystickCount() override { return static_cast<int>(sticks.size()); }
  int joystickInfo(int index, int kind) override {
    if (index < 0 || index >= joystickCount()) return -1;
    const FakeJoystick* j = sticks[index];
    // The kinds run buttons, hats, axes, which is not the order of the FakeJoystick constructor;
    // an unknown kind gives 0.
    return kind == 0 ? j->buttons : kind == 1 ? j->povs : kind == 2 ? j->axes : 0;
  }
  JoystickDevice* joystick(int index) override {
    return index >= 0 && index < joystickCount() ? sticks[index] : nullptr;
  }
};

}  // namespace ports_test
