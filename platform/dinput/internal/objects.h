// Inside the DirectInput layer: the event hub every device listens through,
// and the device objects behind IDirectInputDevice7A.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dinput/dinput.h"
#include "platform/win32/com_object.h"

namespace platform::dinput {

class Device;

// SDL axis k fills the state field of program axis k: x, y, z rotation,
// slider 0, slider 1, z, x rotation, y rotation.
inline constexpr int kAxisSlots = 8;
inline constexpr std::array<DWORD, kAxisSlots> kProgramAxisOffset = {
    DIJOFS_X, DIJOFS_Y, DIJOFS_RZ, DIJOFS_SLIDER(0), DIJOFS_SLIDER(1), DIJOFS_Z, DIJOFS_RX, DIJOFS_RY};
inline constexpr int kButtonSlots = 32;
inline constexpr int kPovSlots = 4;

// The SDL scan code's keyboard scan code, 0 for a key the keyboard state has no byte for.
BYTE ScancodeToDik(SDL_Scancode code);

// A hat position as a POV: hundredths of a degree clockwise from up, 0xFFFFFFFF centred.
DWORD HatToPov(Uint8 hat);

// SDL axis value -32768..32767 mapped onto [min, max] after the dead zone (0..10000).
LONG MapAxis(Sint16 value, LONG min, LONG max, DWORD deadZone);

// The instance GUID of SDL joystick device index: SDL's GUID made unique by the
// device path or, without one, by its ordinal among earlier devices sharing the GUID.
GUID JoystickInstanceGuid(int deviceIndex);
GUID JoystickProductGuid(int deviceIndex);

// One per process while any DirectInput object lives. It watches SDL's event
// queue (pushed events included), so it sees keys, mouse movement, focus
// losses and unplugged joysticks whoever drains the queue.
class Hub {
 public:
  static Hub& Get();
  // Reference counted by the DirectInput objects.
  static void Retain();
  static void Unretain();

  void add(Device* device);
  void remove(Device* device);

  const std::array<BYTE, 256>& keys() const { return keys_; }
  const std::array<BYTE, 4>& mouseButtons() const { return mouseButtons_; }
  // Counts the joysticks SDL reported plugged in, so that a device that is
  // gone looks for itself again only when one came.
  std::uint32_t joysticksAdded() const { return joysticksAdded_; }
  // Whether a device of another identity reads the SDL joystick of that instance id.
  bool readByAnother(SDL_JoystickID id, const GUID& identity) const;

 private:
  static int SDLCALL OnEvent(void* self, SDL_Event* event);
  void handle(const SDL_Event& event);
  void start();
  void stop();

  int refs_ = 0;
  std::uint32_t joysticksAdded_ = 0;
  std::array<BYTE, 256> keys_{};
  std::array<BYTE, 4> mouseButtons_{};
  double motionRestX_ = 0.0, motionRestY_ = 0.0;  // movement below one pixel not yet handed on
  std::vector<Device*> devices_;
};

class DirectInput;

enum class DeviceKind { Keyboard, Mouse, Joystick };

class Device : public platform::ComObject<Device, IDirectInputDevice7A> {
 public:
  Device(DirectInput* parent, DeviceKind kind);
  static std::span<const Row> Interfaces();
  HRESULT GetCapabilities(DIDEVCAPS* caps) override;
  HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) override;
  HRESULT Acquire() override;
  HRESULT Unacquire() override;
  HRESULT GetDeviceState(DWORD size, LPVOID data) override;
  HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA info) override;
  HRESULT Poll() override;

  DeviceKind kind() const { return kind_; }

  // Hub notifications.
  void onFocusLost(Uint32 windowId);
  void onMouseMotion(int dx, int dy);
  void onMouseWheel(int notches);
  void onKeyPressed(BYTE dik);
  void onJoystickRemoved(SDL_JoystickID id);
  bool readsJoystick(SDL_JoystickID id) const { return kind_ == DeviceKind::Joystick && !gone_ && joystickId_ == id; }
  const GUID& identity() const { return instanceGuid_; }

  // Joystick set-up, by DirectInput::CreateDeviceEx.
  bool openJoystick(int deviceIndex);

 protected:
  ~Device() override;

 private:
  const DIDATAFORMAT* expectedFormat() const;
  bool present() const;
  bool foreground() const { return (coop_ & DISCL_FOREGROUND) != 0; }
  // The window layer's foreground window is the one with keyboard focus.
  bool hasFocus() const;
  SDL_Window* window() const;
  HRESULT checkInput(bool reading);
  // An unplugged joystick becomes itself again when a device of its identity is back.
  void reattach();
  void loseAcquisition();
  void fillState(void* data);
  void fillNeutral(void* data) const;
  SDL_Joystick* joystick() const;
  int axisForOffset(DWORD offset) const;

  DirectInput* parent_;
  DeviceKind kind_;
  const DIDATAFORMAT* format_ = nullptr;
  DWORD coop_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  HWND window_ = nullptr;
  bool acquired_ = false;
  bool lostPending_ = false;  // DIERR_INPUTLOST still to be reported once
  bool relativeMouse_ = false;

  // Mouse movement since the last read.
  LONG mouseX_ = 0, mouseY_ = 0, mouseZ_ = 0;
  // Keys pressed since the last read: a tap released before the read still
  // reads as down once, so that a long frame does not swallow it.
  std::array<bool, 256> pressedSinceRead_{};

  // Joystick.
  SDL_Joystick* sdlJoystick_ = nullptr;
  SDL_JoystickID joystickId_ = -1;
  bool gone_ = false;
  std::uint32_t addedSeen_ = 0;  // the hub's count of added joysticks when last looked
  int axes_ = 0, buttons_ = 0, povs_ = 0;
  bool gamepad_ = false;
  std::array<LONG, 8> rangeMin_{}, rangeMax_{};
  std::array<DWORD, 8> deadZone_{};
  GUID instanceGuid_{};
  GUID productGuid_{};
  std::string name_;
};

class DirectInput : public platform::ComObject<DirectInput, IDirectInput7A> {
 public:
  DirectInput();
  static std::span<const Row> Interfaces();
  HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD flags) override;
  HRESULT CreateDeviceEx(REFGUID instance, REFIID iid, LPVOID* device, LPUNKNOWN outer) override;

 private:
  ~DirectInput() override;
  bool ownsSdl_ = false;
};

}  // namespace platform::dinput
