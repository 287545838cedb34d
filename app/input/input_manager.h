// The one owner of DirectInput and of the game's input devices.
#pragma once

#include <array>

#include "app/framework/focus_targets.h"
#include "app/input/input_devices.h"
#include "platform/win32/windows.h"

class InputManager : public InputFocus {
 public:
  static constexpr int kMaxJoysticks = 4;

  InputManager() = default;
  InputManager(const InputManager&) = delete;
  InputManager& operator=(const InputManager&) = delete;
  virtual ~InputManager();  // closes the manager when it is open

  // Slot order as the ports and dialogs call them.
  virtual int update() { return 0; }  // devices are read by their owners
  virtual int available() { return 1; }
  virtual KeyboardDevice* keyboard();  // null when the keyboard has no interface
  virtual int reserved() { return 0; }
  virtual MouseDevice* mouse();  // null when the mouse has no interface
  virtual int joystickCount() { return joystickCount_; }
  // For joystick 0..count-1: kind 0 buttons, 1 POVs, 2 axes, 3 and 4 give 0,
  // other kinds -1; -1 for a bad index.
  virtual int joystickInfo(int index, int kind);
  virtual JoystickDevice* joystick(int index);  // 0..count-1, else null

  // Loads "dinput", creates DirectInput 7 and the devices. E_FAIL when already
  // open or when the library, its factory or the interface fails.
  HRESULT open(HINSTANCE instance, HWND window);
  // The second half of open: takes over one reference to directInput,
  // enumerates the joysticks and creates the keyboard and the mouse.
  HRESULT attach(IDirectInput7A* directInput, HWND window);
  // Releases the mouse, the keyboard, the joysticks, DirectInput and the library.
  void close();
  bool isOpen() const { return directInput_ != nullptr; }
  HWND window() const { return window_; }

  // What the application does when its window gains or loses the focus: the
  // keyboard, the mouse and every joystick, each when present.
  void acquireDevices() override;
  void unacquireDevices() override;

 private:
  static BOOL CALLBACK EnumJoystickCallback(LPCDIDEVICEINSTANCEA device, LPVOID self);

  HMODULE library_ = nullptr;
  HWND window_ = nullptr;
  IDirectInput7A* directInput_ = nullptr;
  int joystickCount_ = 0;
  KeyboardDevice keyboard_;
  MouseDevice mouse_;
  std::array<JoystickDevice, kMaxJoysticks> joysticks_;
};

// The static manager, opened on the first call that finds it without
// DirectInput; null when opening fails.
InputManager* GetInputManager(HINSTANCE instance, HWND window);

// Closes the static manager. Its SDL devices must be gone before SDL shuts
// down, which happens before static objects are destroyed, so the program's
// teardown calls this; the destructor at exit then has nothing left to do.
void ReleaseInputManager();
