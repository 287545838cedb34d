/*
 * Carries the configured device of each port into ControllerPorts and from there into PortInputs.
 * It relies on ControllerPorts::init having found the devices. PortInputs is touched at the very
 * end, so a port that bindPort refuses leaves it as it was.
 */
#include "app/ports/port_setup.h"

#include "app/config/configuration.h"
#include "app/input/input_devices.h"
#include "app/ports/controller_ports.h"
#include "app/ports/port_inputs.h"

int BindPortsFromConfiguration(const Configuration& configuration, ControllerPorts& ports, PortInputs& portInputs) {
  for (int port = 0; port < kPortCount; ++port) {
    const int value = configuration.portMapping(port);
    if (value >= kPortKeyboard1 && value <= kPortKeyboard2) {
      const int layout = value - kPortKeyboard1;
      if (ports.bindPort(port, kDeviceKeyboard, layout) != 0) return -1;
      ports.resetBinding(port);
      // Keyboards and joysticks share one numbering of bindings from 0: value 2 reads binding 1
      // into layout 1, value 3 reads binding 2 for attached joystick 0.
      configuration.keyboardBinding(value - 1, *ports.keyboardBinding(layout));
    } else if (value >= kPortJoystick1 && value <= kPortValueMax) {
      // Configuration values count attached joysticks, the ports usable ones: go by device.
      const AttachedJoystick* attached = configuration.joystick(value - kPortJoystick1);
      const int index = ports.joystickIndexOf(attached ? attached->device : nullptr);
      if (index < 0) continue;
      if (ports.bindPort(port, kDeviceJoystick, index) != 0) return -1;
      ports.resetBinding(port);
      // bindPort has accepted the index, so neither lookup from here on gives null.
      JoystickBinding& record = *ports.joystickBindingAt(index);
      if (configuration.joystickBinding(value - 1, record) == 0)
        ControllerPorts::configureJoystick(record, *ports.joystickDevice(index));
    }
  }
  if (ports.applyTo(portInputs) != 0) return -1;
  portInputs.setMode(0);
  return 0;
}
