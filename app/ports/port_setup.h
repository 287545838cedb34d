// Binds the four ports from the configuration when the game starts.
#pragma once

class Configuration;
class ControllerPorts;
class PortInputs;

// For every port with a configuration value: value 1 or 2 binds keyboard layout 0 or 1,
// values 3 to 6 the attached joystick 0 to 3, found among the usable joysticks by device
// (a joystick that cannot serve a port leaves it unbound). The default record is put back,
// the configuration's bindings written over it, and a joystick's device properties follow
// that final record. Then the ports are applied and the mode set to menus. 0, or -1 when a
// port cannot be bound.
int BindPortsFromConfiguration(const Configuration& configuration, ControllerPorts& ports, PortInputs& portInputs);
