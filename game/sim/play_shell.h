// What a play mode needs of the application shell: the controller ports'
// state and mode, the fixed simulation step and the build's feature
// switches. The shell implements it; the game folders never reach the shell.
#pragma once

class PlayerControls;

class PlayShell {
 public:
  virtual bool isPortBound(int port) const = 0;
  virtual bool isPortConnected(int port) const = 0;
  // 1 for play, 0 for menus.
  virtual void setPortMode(int mode) = 0;
  virtual float frameStep() const = 0;
  // Switch 0: a match opens with the intro camera.
  virtual bool buildSwitch(int index) const = 0;
  // The port's controller values this step; null for none.
  virtual const PlayerControls* portControls(int /*port*/) const { return nullptr; }

 protected:
  ~PlayShell() = default;
};
