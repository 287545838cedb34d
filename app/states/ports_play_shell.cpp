/*
 * Passes the play modes' port calls on to the bound PortInputs; with none bound, ports count as
 * unbound and unconnected, mode changes are dropped and controls are null.
 */
#include "app/states/ports_play_shell.h"

#include "app/ports/port_inputs.h"

bool PortsPlayShell::isPortBound(int port) const { return inputs_ != nullptr && inputs_->isBound(port); }

bool PortsPlayShell::isPortConnected(int port) const { return inputs_ != nullptr && inputs_->isConnected(port); }

void PortsPlayShell::setPortMode(int mode) {
  if (inputs_ != nullptr) inputs_->setMode(mode);
}

const PlayerControls* PortsPlayShell::portControls(int port) const {
  return inputs_ != nullptr ? inputs_->mapper(port) : nullptr;
}
