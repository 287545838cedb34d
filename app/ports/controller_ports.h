// Which input devices can serve a player port (two keyboard layouts and up to four usable
// joysticks), one binding record per device, and which device each port uses.
#pragma once

#include <array>

#include "controls.h"

class GameApp;
class InputManager;
class KeyboardDevice;
class JoystickDevice;
class PortInputs;

class ControllerPorts {
 public:
  ControllerPorts();

  // 0 when at least one keyboard layout or usable joystick exists, else -1.
  int init(GameApp* application, InputManager* inputManager);

  static void keyboardLayout(KeyboardBinding& record, int layout);
  // At least 6 buttons and either two axes or a POV.
  static bool isUsable(int buttons, int povs, int axes);
  static void setJoystickCaps(JoystickBinding& record, int buttons, int povs, int axes);
  // Device properties as the record's flags ask: POV scale 8 for hat movement, -10..10 with a
  // 20 percent dead zone for stick movement, 0..10 with 10 percent for analogue actions.
  static void configureJoystick(const JoystickBinding& record, JoystickDevice& device);

  int keyboardLayoutCount() const { return keyboard_ ? kKeyboardSlots : 0; }
  int joystickCount() const { return joystickCount_; }
  int deviceCount() const { return keyboardLayoutCount() + joystickCount(); }
  int portCount() const { return portCount_; }

  KeyboardBinding* keyboardBinding(int layout);
  JoystickBinding* joystickBindingAt(int joystick);
  JoystickDevice* joystickDevice(int joystick) const;
  // The usable-joystick index of an attached device, -1 when it is not usable.
  int joystickIndexOf(const JoystickDevice* device) const;

  // Kind 1 keyboard layout, 2 joystick; 0 changes nothing. -1 for a bad port, index or kind.
  int bindPort(int port, int kind, int index);
  int portKind(int port) const;
  int portIndex(int port) const;
  // The default record of the port's device over its current one (operations word kept).
  int resetBinding(int port);
  int applyTo(PortInputs& portInputs) const;

 private:
  GameApp* application_ = nullptr;
  KeyboardDevice* keyboard_ = nullptr;
  std::array<JoystickDevice*, kJoystickSlots> joysticks_{};
  int joystickCount_ = 0;
  std::array<KeyboardBinding, kKeyboardSlots> keyboardBindings_;
  std::array<JoystickBinding, kJoystickSlots> joystickBindings_;
  std::array<KeyboardBinding, kKeyboardSlots> defaultKeyboard_;
  std::array<JoystickBinding, kJoystickSlots> defaultJoystick_;
  int portCount_ = 0;
  std::array<int, kPortCount> kinds_{};
  std::array<int, kPortCount> indexes_{};
};
