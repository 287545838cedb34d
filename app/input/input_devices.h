// The game's input devices over DirectInput: the keyboard by key index, the
// mouse, and joysticks by the program's axis, POV and button numbers. Key
// indexes and axis numbers are those of Include/controls.h.
#pragma once

#include <array>

#include "controls.h"
#include "platform/dinput/dinput.h"

class InputDevice {
 public:
  InputDevice() = default;
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;
  virtual ~InputDevice();

  virtual bool available() const { return true; }
  // Forward to the device; a device without an interface does nothing (DIERR_NOTINITIALIZED).
  virtual HRESULT acquire();
  virtual HRESULT unacquire();
  virtual HRESULT read() = 0;

  // Unacquires and releases the device interface.
  void releaseDevice();
  bool hasInterface() const { return device_ != nullptr; }
  IDirectInputDevice7A* deviceInterface() const { return device_; }

 protected:
  // The shared creation steps: the device, its data format and cooperative
  // level. On failure the interface is released again, so a device is either
  // fully made or absent; returns the first failing result, else 0.
  HRESULT createDevice(IDirectInput7A* directInput, const GUID& guid, const DIDATAFORMAT& format, HWND window,
                       DWORD level);
  // Unacquire, new level, acquire; the first failing result, else 0.
  HRESULT rebind(HWND window, DWORD level);
  // One read of the device state with the single re-acquire after
  // DIERR_INPUTLOST or DIERR_NOTACQUIRED. `retried` tells whether that happened.
  HRESULT readState(void* state, DWORD size, bool poll, bool& retried);

  IDirectInput7A* directInput_ = nullptr;   // borrowed from the manager
  IDirectInputDevice7A* device_ = nullptr;  // owned; null when creation failed
};

class KeyboardDevice : public InputDevice {
 public:
  // The system keyboard, standard keyboard format, non-exclusive foreground. Not acquired.
  HRESULT create(IDirectInput7A* directInput, HWND window);
  // Re-binds to a window: exclusive + foreground when exclusive, else
  // non-exclusive + foreground, and acquires. 0 without an interface.
  HRESULT setCooperation(HWND window, bool exclusive);

  // A lost device reads as nothing pressed and 0 is returned; other failures are returned.
  HRESULT read() override;
  // As read, but a failed re-acquire or second read is returned too (the dialogs skip that tick).
  HRESULT readDirect();

  virtual bool keyDown(int index) const;     // false outside 1..105
  virtual char keyChar(int index) const;     // '#' for keys that type none and outside 0..105
  virtual int keyIndexOfChar(char c) const;  // first index with that character, 0 for none

  void clearState() { state_.fill(0); }

 private:
  HRESULT readWith(bool direct);
  std::array<BYTE, 256> state_{};
};

class MouseDevice : public InputDevice {
 public:
  // The system mouse, standard mouse format, exclusive foreground. Not acquired.
  HRESULT create(IDirectInput7A* directInput, HWND window);
  HRESULT read() override;

  virtual bool button(int n) const;  // n 1..3
  virtual int x() const { return state_.lX; }
  virtual int y() const { return state_.lY; }
  virtual int z() const { return state_.lZ; }

  void clearState() { state_ = {}; }

 private:
  DIMOUSESTATE state_{};
};

class JoystickDevice : public InputDevice {
 public:
  JoystickDevice();

  // The joystick of that instance GUID: standard joystick format,
  // non-exclusive foreground, counts from the capabilities, POV scales 36000,
  // the instance record. The first failing result (and no interface), else 0.
  HRESULT create(IDirectInput7A* directInput, const GUID& instance, HWND window);
  HRESULT setCooperation(HWND window, bool exclusive);

  // Polls and reads. A lost device reads neutral (axes centred, POVs centred,
  // buttons up) and 0 is returned; other failures are returned.
  HRESULT read() override;
  // False once a read found the controller unplugged (lost, and refused when
  // acquired again as a device that is gone is), true again after a read
  // finds it back. A device kept from its input by the focus stays available.
  bool available() const override { return !unplugged_; }
  // As read, with every failing result returned.
  HRESULT readAndLog();

  virtual bool button(int n) const;
  // -1 when centred or outside the POVs, else the POV in hundredths of a
  // degree scaled: x scale / 36000, truncated (scale 8 gives 0..7 clockwise from forward).
  virtual int pov(int n) const;
  virtual int axis(int n) const;  // the axis value, -1 outside the axes
  virtual void setPovScale(int n, int scale);
  virtual void setAxisRange(int n, int minimum, int maximum);
  virtual void setDeadZone(int n, int percent);

  int buttonCount() const { return buttonCount_; }
  int povCount() const { return povCount_; }
  int axisCount() const { return axisCount_; }
  const char* productName() const { return instance_.tszProductName; }
  void guid(GUID* out) const;
  const DIDEVICEINSTANCEA& instance() const { return instance_; }

  // Every axis at rest (a stick at the centre of its range, an action axis
  // given a range from 0 at 0), every POV centred, every button up.
  void clearState();

 private:
  HRESULT readWith(bool log);

  int buttonCount_ = 0;
  int povCount_ = 0;
  int axisCount_ = 0;
  std::array<int, kJoystickPovCount> povScale_{};
  DIDEVICEINSTANCEA instance_{};
  DIJOYSTATE state_{};
  // The range last given to each axis, so that a neutral state can centre it.
  std::array<LONG, kJoystickAxisCount> rangeMin_{};
  std::array<LONG, kJoystickAxisCount> rangeMax_{};
  // Given a range from 0 (0..n): an action axis, which rests unpressed at 0.
  std::array<bool, kJoystickAxisCount> restsAtZero_{};
  bool unplugged_ = false;
};
