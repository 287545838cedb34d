// The input devices as the simulation's mapper reads them.
#pragma once

#include "app/input/input_devices.h"
#include "controls.h"

// Lets InputMapper read a keyboard through KeyStateSource. PortInputs::readAll builds one as a
// temporary right after reading the device, so it keeps no state of its own.
class KeyboardSource : public KeyStateSource {
 public:
  explicit KeyboardSource(const KeyboardDevice& device) : device_(device) {}
  bool keyDown(int index) const override { return device_.keyDown(index); }

 private:
  const KeyboardDevice& device_;
};

class JoystickSource : public JoystickStateSource {
 public:
  explicit JoystickSource(const JoystickDevice& device) : device_(device) {}
  bool button(int n) const override { return device_.button(n); }
  int pov(int n) const override { return device_.pov(n); }
  int axis(int n) const override { return device_.axis(n); }

 private:
  // Held by reference, so the device must outlive the source.
  const JoystickDevice& device_;
};
