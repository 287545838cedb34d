// The play modes' view of the shell: the controller ports of the aggregate,
// the fixed step of the simulation and the build's switches.
#pragma once

#include "build_switches.h"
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
  bool buildSwitch(int index) const override { return BuildSwitchOn(index); }
  const PlayerControls* portControls(int port) const override;

 private:
  PortInputs* inputs_ = nullptr;
};
