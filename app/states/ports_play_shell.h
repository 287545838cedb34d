// The play modes' view of the shell: the controller ports of the aggregate,
// the fixed step of the simulation and the build's switches.
#pragma once

#include "game/sim/play_shell.h"

class PortInputs;

class PortsPlayShell final : public PlayShell {
 public:
  static constexpr float kFrameStep = 0.02f;

  void bind(PortInputs* inputs) { inputs_ = inputs; }

  bool isPortBound(int port) const override;
  bool isPortConnected(int port) const override;
  void setPortMode(int mode) override;
  float frameStep() const override { return kFrameStep; }
  // Switch 0 (a match opens with the intro) is on; there are no others.
  bool buildSwitch(int index) const override { return index == 0; }
  const PlayerControls* portControls(int port) const override;

 private:
  PortInputs* inputs_ = nullptr;
};
