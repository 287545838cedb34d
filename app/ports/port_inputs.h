// One input mapper per port, filled once per frame from the port's bound device.
#pragma once

#include <array>

#include "controls.h"
#include "game/sim/input_mapper.h"

class InputManager;
class KeyboardDevice;
class JoystickDevice;

class PortInputs {
 public:
  // Remembers the manager; every mapper cleared and numbered, every port unbound, menu mode.
  void attach(InputManager* inputManager);
  void detach() { manager_ = nullptr; }

  // The port's flags become 1 (keyboard) or 3 (joystick) when all three pointers are given,
  // else 0 (unbound). -1 for a bad port.
  int bindKeyboard(int port, KeyboardDevice* device, const KeyboardBinding* defaults, const KeyboardBinding* binding);
  int bindJoystick(int port, JoystickDevice* device, const JoystickBinding* defaults, const JoystickBinding* binding);
  int unbind(int port);

  // Reads every bound device and fills its port's mapper; nothing without a manager.
  void readAll(int milliseconds);

  InputMapper* mapper(int port);
  const InputMapper* mapper(int port) const;
  bool isConnected(int port) const;
  int connectedCount() const;
  bool isBound(int port) const;
  bool isJoystick(int port) const;

  void setMode(int mode) { mode_ = mode; }
  int mode() const { return mode_; }

  static constexpr int kBound = 1;
  static constexpr int kJoystick = 2;

 private:
  struct Port {
    KeyboardDevice* keyboard = nullptr;
    JoystickDevice* joystick = nullptr;
    const KeyboardBinding* keyboardBinding = nullptr;
    const JoystickBinding* joystickBinding = nullptr;
    const void* defaults = nullptr;
    int flags = 0;
  };

  static bool validPort(int port) { return port >= 0 && port < kPortCount; }

  InputManager* manager_ = nullptr;
  std::array<InputMapper, kPortCount> mappers_;
  std::array<Port, kPortCount> ports_;
  int mode_ = 0;
};
