// The controller ports as the game modules above the shell see them: how
// many are connected, which one drives a single-player menu, and which are
// kept out of it. The shell's active-port selector implements it.
#pragma once

class PlayerControls;

class PortSelector {
 public:
  virtual int connectedCount() const = 0;
  virtual int activePort() const = 0;  // -1 when none
  virtual int disablePort(int port) = 0;
  virtual int enablePort(int port) = 0;
  virtual bool isDisabled(int port) const = 0;
  // The usable connected port that last gave input, -1 when none.
  virtual int findActive() { return activePort(); }
  // The port's controller values this frame; null for a port without a binding.
  virtual const PlayerControls* portControls(int /*port*/) const { return nullptr; }
  // What the set-up pages ask of a port: its controller picture and whether
  // a claimed port has lost its controller.
  virtual bool isConnected(int /*port*/) const { return false; }
  virtual bool isKeyboard(int /*port*/) const { return false; }
  virtual bool isDisconnectedDisabled(int port) const { return isDisabled(port) && !isConnected(port); }

 protected:
  ~PortSelector() = default;
};
