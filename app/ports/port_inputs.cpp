/*
 * Connects each port to a device and a binding record and turns the device's state into the port's
 * mapper. attach comes first and clears all ports, the bind functions then fill single ports, and
 * readAll refreshes the bound ones. The kBound flag guards the rest: it is set when all three
 * pointers of a binding are given, so readAll follows them without testing, and the queries about
 * one port answer null or false without it.
 */
#include "app/ports/port_inputs.h"

#include "app/input/input_manager.h"
#include "app/ports/device_sources.h"

void PortInputs::attach(InputManager* inputManager) {
  manager_ = inputManager;
  for (int p = 0; p < kPortCount; ++p) {
    mappers_[p].clear();
    mappers_[p].setPort(p);
    ports_[p] = Port{};
  }
  mode_ = 0;
}

int PortInputs::bindKeyboard(int port, KeyboardDevice* device, const KeyboardBinding* defaults,
                             const KeyboardBinding* binding) {
  if (!validPort(port)) return -1;
  mappers_[port].clear();
  Port& p = ports_[port];
  // Starting from an empty Port drops the joystick pointers of an earlier binding.
  p = Port{};
  p.keyboard = device;
  p.keyboardBinding = binding;
  p.defaults = defaults;
  p.flags = device && defaults && binding ? kBound : 0;
  return 0;
}

int PortInputs::bindJoystick(int port, JoystickDevice* device, const JoystickBinding* defaults,
                             const JoystickBinding* binding) {
  if (!validPort(port)) return -1;
  mappers_[port].clear();
  Port& p = ports_[port];
  p = Port{};
  p.joystick = device;
  p.joystickBinding = binding;
  p.defaults = defaults;
  p.flags = device && defaults && binding ? kBound | kJoystick : 0;
  return 0;
}

// Three null pointers leave the flags at 0, which is what unbound means here.
int PortInputs::unbind(int port) { return bindKeyboard(port, nullptr, nullptr, nullptr); }

void PortInputs::readAll(int milliseconds) {
  // Without a manager the mappers keep the values of the last read.
  if (!manager_) return;
  manager_->update();
  // The keys every menu answers to belong to the first keyboard port alone:
  // a second keyboard player's panel must not confirm with the first's Return.
  bool menuKeysTaken = false;
  for (int i = 0; i < kPortCount; ++i) {
    const Port& p = ports_[i];
    if (!(p.flags & kBound)) continue;
    if (p.flags & kJoystick) {
      p.joystick->read();
      mappers_[i].readJoystick(JoystickSource(*p.joystick), *p.joystickBinding, milliseconds);
    } else {
      p.keyboard->read();
      mappers_[i].readKeyboard(KeyboardSource(*p.keyboard), *p.keyboardBinding, mode_ != 0, milliseconds,
                               !menuKeysTaken);
      menuKeysTaken = true;
    }
  }
}

// A bound joystick that is no longer available still has its mapper; isConnected is the test for
// that.
InputMapper* PortInputs::mapper(int port) {
  return validPort(port) && (ports_[port].flags & kBound) ? &mappers_[port] : nullptr;
}

const InputMapper* PortInputs::mapper(int port) const {
  return validPort(port) && (ports_[port].flags & kBound) ? &mappers_[port] : nullptr;
}

bool PortInputs::isBound(int port) const { return validPort(port) && (ports_[port].flags & kBound); }

bool PortInputs::isJoystick(int port) const { return isBound(port) && (ports_[port].flags & kJoystick); }

bool PortInputs::isConnected(int port) const {
  if (!isBound(port)) return false;
  const Port& p = ports_[port];
  // A bound keyboard counts as connected without asking the device.
  return !(p.flags & kJoystick) || p.joystick->available();
}

int PortInputs::connectedCount() const {
  int n = 0;
  for (int p = 0; p < kPortCount; ++p) n += isConnected(p) ? 1 : 0;
  return n;
}
