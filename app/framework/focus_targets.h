// What the focus handlers touch in the input manager and the audio facade.
// Those subsystems implement these when they join GameApp.
#pragma once

class InputFocus {
 public:
  // The keyboard, the mouse and every joystick, each when present.
  virtual void acquireDevices() = 0;
  virtual void unacquireDevices() = 0;

 protected:
  ~InputFocus() = default;
};

class MusicFocus {
 public:
  virtual bool hasSoundLibrary() const = 0;
  virtual bool isMusicPlaying() const = 0;
  virtual void pauseMusic() = 0;
  virtual void resumeMusic() = 0;

 protected:
  ~MusicFocus() = default;
};
