// IDirectInputDevice7A for the system keyboard, the system mouse and SDL joysticks.
#include <algorithm>
#include <cstring>

#include "platform/dinput/internal/objects.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/winuser.h"

namespace platform::dinput {

namespace {

constexpr LONG kDefaultMin = 0;
constexpr LONG kDefaultMax = 65535;

// Cuts a long name to MAX_PATH - 1 characters, so there is always room for the terminator.
void CopyName(CHAR (&dst)[MAX_PATH], const std::string& src) {
  const std::size_t n = std::min<std::size_t>(src.size(), MAX_PATH - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

}  // namespace

// Holds a reference to the parent until the end of the destructor. The hub keeps a plain entry for
// the device, which the destructor must remove.
Device::Device(DirectInput* parent, DeviceKind kind) : parent_(parent), kind_(kind) {
  parent_->AddRef();
  rangeMin_.fill(kDefaultMin);
  rangeMax_.fill(kDefaultMax);
  deadZone_.fill(0);
  Hub::Get().add(this);
}

Device::~Device() {
  // Dropping the acquisition first also gives the cursor back if this device had switched SDL to
  // relative mouse mode.
  if (acquired_) loseAcquisition();
  Hub::Get().remove(this);
  // After SDL has shut down its joysticks are gone already; closing one then
  // would touch freed memory, so only a joystick SDL still knows is closed.
  if (sdlJoystick_ != nullptr && SDL_WasInit(SDL_INIT_JOYSTICK) != 0 &&
      SDL_JoystickFromInstanceID(joystickId_) == sdlJoystick_) {
    SDL_JoystickClose(sdlJoystick_);
  }
  parent_->Release();
}

std::span<const Device::Row> Device::Interfaces() {
  // The rows are static because the returned span only points at them.
  static constexpr Row kRows[] = {Offer<IDirectInputDevice7A>(IID_IUnknown),
                                  Offer<IDirectInputDevice7A>(IID_IDirectInputDevice7A)};
  return kRows;
}

bool Device::openJoystick(int deviceIndex) {
  sdlJoystick_ = SDL_JoystickOpen(deviceIndex);
  if (sdlJoystick_ == nullptr) return false;
  // A device index shifts as controllers come and go, while an instance id stays with one
  // connection. Later lookups therefore use the id.
  joystickId_ = SDL_JoystickInstanceID(sdlJoystick_);
  // The clamps keep every later loop inside the fixed slot arrays, and turn SDL's negative error
  // result into 0.
  axes_ = std::clamp(SDL_JoystickNumAxes(sdlJoystick_), 0, kAxisSlots);
  buttons_ = std::clamp(SDL_JoystickNumButtons(sdlJoystick_), 0, kButtonSlots);
  povs_ = std::clamp(SDL_JoystickNumHats(sdlJoystick_), 0, kPovSlots);
  gamepad_ = SDL_JoystickGetType(sdlJoystick_) == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  instanceGuid_ = JoystickInstanceGuid(deviceIndex);
  productGuid_ = JoystickProductGuid(deviceIndex);
  const char* name = SDL_JoystickName(sdlJoystick_);
  name_ = name ? name : "Joystick";
  return true;
}

// SetDataFormat compares against this address, so each kind of device accepts exactly one format
// object.
const DIDATAFORMAT* Device::expectedFormat() const {
  switch (kind_) {
    case DeviceKind::Keyboard: return &c_dfDIKeyboard;
    case DeviceKind::Mouse: return &c_dfDIMouse;
    case DeviceKind::Joystick: return &c_dfDIJoystick;
  }
  return nullptr;
}

// Gives the handle only while SDL still maps the stored id to the same pointer. The stored pointer
// is compared, not followed, so a handle left over from an SDL shutdown does no harm.
SDL_Joystick* Device::joystick() const {
  if (sdlJoystick_ == nullptr || gone_ || SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return nullptr;
  return SDL_JoystickFromInstanceID(joystickId_) == sdlJoystick_ ? sdlJoystick_ : nullptr;
}

// Keyboard and mouse count as present at all times; only a joystick can be unplugged.
bool Device::present() const {
  if (kind_ != DeviceKind::Joystick) return true;
  SDL_Joystick* j = joystick();
  return j != nullptr && SDL_JoystickGetAttached(j) == SDL_TRUE;
}

SDL_Window* Device::window() const { return window_ ? PlatformSdlWindow(window_) : nullptr; }

bool Device::hasFocus() const {
  // The same activation that sends the program WM_ACTIVATEAPP: shown,
  // raised or focused windows, and SDL's focus events as the window layer
  // reads them. Foreground levels only take top-level windows.
  return window_ != nullptr && GetForegroundWindow() == window_;
}

// Shared by every way of losing the device. It leaves lostPending_ alone, because the callers
// differ: Unacquire clears it, while a lost focus or a removed joystick sets it.
void Device::loseAcquisition() {
  acquired_ = false;
  // Key presses from before the loss must not show up after the next Acquire.
  pressedSinceRead_.fill(false);
  if (relativeMouse_) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_SetRelativeMouseMode(SDL_FALSE);
    relativeMouse_ = false;
  }
}

// Finds an unplugged controller again by its instance GUID and takes over the new SDL handle. It
// does not acquire: the program still has to call Acquire. The axis, button and hat counts stay
// those of the first open.
void Device::reattach() {
  if (kind_ != DeviceKind::Joystick || sdlJoystick_ == nullptr || present() || SDL_WasInit(SDL_INIT_JOYSTICK) == 0)
    return;
  // The controllers are searched only when one has been added since the last search, so the
  // frequent calls from checkInput stay cheap while the joystick is away.
  const std::uint32_t added = Hub::Get().joysticksAdded();
  if (added == addedSeen_) return;
  addedSeen_ = added;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    // With one of identical controllers unplugged the other takes its
    // place in their order; it stays the device it was.
    if (!(JoystickInstanceGuid(i) == instanceGuid_) ||
        Hub::Get().readByAnother(SDL_JoystickGetDeviceInstanceID(i), instanceGuid_))
      continue;
    SDL_Joystick* j = SDL_JoystickOpen(i);
    if (j == nullptr) return;
    // SDL keeps the unplugged one until it is closed.
    if (SDL_JoystickFromInstanceID(joystickId_) == sdlJoystick_) SDL_JoystickClose(sdlJoystick_);
    sdlJoystick_ = j;
    joystickId_ = SDL_JoystickInstanceID(j);
    // Without this joystick() would go on answering null for the new handle.
    gone_ = false;
    return;
  }
}

// Common gate of Poll and GetDeviceState; reading is true for the latter. After a loss, Poll
// answers DIERR_INPUTLOST, the next GetDeviceState does so once more, and calls after that get
// DIERR_NOTACQUIRED until Acquire succeeds.
HRESULT Device::checkInput(bool reading) {
  reattach();
  // Tested before acquired_, which the loss has already cleared; the other way round the program
  // would never hear DIERR_INPUTLOST.
  if (lostPending_) {
    // The read that follows a poll still hears of the loss.
    if (reading) lostPending_ = false;
    return DIERR_INPUTLOST;
  }
  if (!acquired_) return DIERR_NOTACQUIRED;
  // Catches a loss that no event has reported yet.
  if (!present() || (foreground() && !hasFocus())) {
    loseAcquisition();
    // A read reports the loss itself, so nothing stays pending. A poll leaves it for the read that
    // follows.
    lostPending_ = !reading;
    return DIERR_INPUTLOST;
  }
  return DI_OK;
}

// Background devices keep their input. A foreground device gives up when its own window lost
// focus, or when that window can no longer be found.
void Device::onFocusLost(Uint32 windowId) {
  if (!acquired_ || !foreground()) return;
  SDL_Window* w = window();
  if (w == nullptr || SDL_GetWindowID(w) == windowId) {
    loseAcquisition();
    lostPending_ = true;
  }
}

// Remembers the press until the next read, so a key pressed and released between two reads is
// still seen once.
void Device::onKeyPressed(BYTE dik) {
  if (kind_ == DeviceKind::Keyboard && acquired_) pressedSinceRead_[dik] = true;
}

// Movement adds up between reads; fillState hands over the sum and starts again from zero.
void Device::onMouseMotion(int dx, int dy) {
  if (kind_ != DeviceKind::Mouse || !acquired_) return;
  mouseX_ += dx;
  mouseY_ += dy;
}

void Device::onMouseWheel(int notches) {
  if (kind_ != DeviceKind::Mouse || !acquired_) return;
  // Two notches in the negative direction add -240.
  mouseZ_ += notches * 120;  // one wheel notch, as Windows counts it
}

void Device::onJoystickRemoved(SDL_JoystickID id) {
  if (kind_ != DeviceKind::Joystick || sdlJoystick_ == nullptr || id != joystickId_) return;
  // Set even when the device is not acquired, so that joystick() stops using the handle until
  // reattach finds the controller again.
  gone_ = true;
  if (acquired_) {
    loseAcquisition();
    lostPending_ = true;
  }
}

// Takes the current structure size or the shorter DirectX 3 one; any other dwSize is refused.
HRESULT Device::GetCapabilities(DIDEVCAPS* caps) {
  if (caps == nullptr || (caps->dwSize != sizeof(DIDEVCAPS) && caps->dwSize != DIDEVCAPS_DX3_SIZE))
    return DIERR_INVALIDPARAM;
  DIDEVCAPS c{};
  c.dwSize = caps->dwSize;
  switch (kind_) {
    case DeviceKind::Keyboard:
      c.dwFlags = DIDC_ATTACHED;
      c.dwDevType = DIDEVTYPE_KEYBOARD;
      c.dwButtons = 128;
      break;
    case DeviceKind::Mouse:
      c.dwFlags = DIDC_ATTACHED;
      c.dwDevType = DIDEVTYPE_MOUSE;
      c.dwAxes = 3;
      c.dwButtons = 4;
      break;
    case DeviceKind::Joystick:
      // A controller plugged in again is picked up first, so DIDC_ATTACHED reflects the present
      // state.
      reattach();
      c.dwFlags = DIDC_POLLEDDEVICE | (present() ? DIDC_ATTACHED : 0);
      // The low byte holds the device type and the next byte the subtype.
      c.dwDevType = DIDEVTYPE_JOYSTICK | ((gamepad_ ? DIDEVTYPEJOYSTICK_GAMEPAD : DIDEVTYPEJOYSTICK_TRADITIONAL) << 8);
      c.dwAxes = static_cast<DWORD>(axes_);
      c.dwButtons = static_cast<DWORD>(buttons_);
      c.dwPOVs = static_cast<DWORD>(povs_);
      break;
  }
  // The answer is built at full size, but only the caller's dwSize bytes are copied, so a short
  // structure is not overrun.
  std::memcpy(caps, &c, caps->dwSize);
  return DI_OK;
}

// Searches only the axes the controller has; the offset of a missing axis gives -1.
int Device::axisForOffset(DWORD offset) const {
  for (int k = 0; k < axes_; ++k)
    if (static_cast<DWORD>(kProgramAxisOffset[k]) == offset) return k;
  return -1;
}

// Sets the range or dead zone of one joystick axis or of all of them. Every test comes before the
// first write, so a refused call changes nothing.
HRESULT Device::SetProperty(REFGUID property, LPCDIPROPHEADER header) {
  if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
  const bool range = property == DIPROP_RANGE;
  const bool deadZone = property == DIPROP_DEADZONE;
  if (!range && !deadZone) return DIERR_UNSUPPORTED;
  if (kind_ != DeviceKind::Joystick) return DIERR_UNSUPPORTED;
  // The header is cast to the larger structure below, so its stated size must match that structure
  // first.
  if (header->dwSize != (range ? sizeof(DIPROPRANGE) : sizeof(DIPROPDWORD))) return DIERR_INVALIDPARAM;

  // Covers all axes unless an offset narrows it to one. With no axes last is -1 and the loops do
  // not run.
  int first = 0, last = axes_ - 1;
  if (header->dwHow == DIPH_BYOFFSET) {
    // An offset has meaning only within a data format, so one must have been set.
    if (format_ == nullptr) return DIERR_NOTINITIALIZED;
    const int k = axisForOffset(header->dwObj);
    if (k < 0) return DIERR_OBJECTNOTFOUND;
    first = last = k;
  } else if (header->dwHow != DIPH_DEVICE || header->dwObj != 0) {
    return DIERR_INVALIDPARAM;
  }

  if (range) {
    const auto* r = reinterpret_cast<const DIPROPRANGE*>(header);
    if (r->lMin >= r->lMax) return DIERR_INVALIDPARAM;
    for (int k = first; k <= last; ++k) {
      rangeMin_[k] = r->lMin;
      rangeMax_[k] = r->lMax;
    }
  } else {
    const auto* d = reinterpret_cast<const DIPROPDWORD*>(header);
    // The dead zone is in ten-thousandths of the axis travel: 2500 means a quarter and 10000 all
    // of it.
    if (d->dwData > 10000) return DIERR_INVALIDPARAM;
    for (int k = first; k <= last; ++k) deadZone_[k] = d->dwData;
  }
  return DI_OK;
}

// Needs a data format, a device that is present and, at the foreground level, focus. An already
// acquired device returns early, so its gathered mouse movement is kept.
HRESULT Device::Acquire() {
  if (format_ == nullptr) return DIERR_INVALIDPARAM;
  if (acquired_) return DI_NOEFFECT;
  reattach();
  if (!present()) return DIERR_INPUTLOST;
  if (foreground() && !hasFocus()) return DIERR_OTHERAPPHASPRIO;
  acquired_ = true;
  // A fresh start: an old loss is no longer reported, and movement from before does not appear in
  // the first read.
  lostPending_ = false;
  mouseX_ = mouseY_ = mouseZ_ = 0;
  // Only an exclusive mouse on a fullscreen window captures the cursor. SDL's desktop fullscreen
  // mode contains the same flag bit, so it counts too. relativeMouse_ is set only if SDL agreed,
  // and loseAcquisition undoes the mode only then.
  if (kind_ == DeviceKind::Mouse && (coop_ & DISCL_EXCLUSIVE) != 0) {
    SDL_Window* w = window();
    if (w != nullptr && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0)
      relativeMouse_ = SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
  }
  return DI_OK;
}

HRESULT Device::Unacquire() {
  // Letting go on purpose also drops an unreported loss, even when the device is no longer
  // acquired.
  lostPending_ = false;
  if (!acquired_) return DI_NOEFFECT;
  loseAcquisition();
  return DI_OK;
}

// Writes the state of an untouched device, for failed reads and as the base for joystick reads.
// The buffer must have the full size of the kind's state.
void Device::fillNeutral(void* data) const {
  switch (kind_) {
    case DeviceKind::Keyboard: std::memset(data, 0, 256); break;
    case DeviceKind::Mouse: std::memset(data, 0, sizeof(DIMOUSESTATE)); break;
    case DeviceKind::Joystick: {
      DIJOYSTATE s{};
      auto* bytes = reinterpret_cast<unsigned char*>(&s);
      for (int k = 0; k < axes_; ++k) {
        // A resting axis is computed from its range, because a plain 0 would be the far end of the
        // default range 0 to 65535.
        const LONG centre = MapAxis(0, rangeMin_[k], rangeMax_[k], 0);
        std::memcpy(bytes + kProgramAxisOffset[k], &centre, sizeof centre);
      }
      // All bits set means a centred hat; 0 would mean pushed up.
      for (DWORD& pov : s.rgdwPOV) pov = 0xFFFFFFFFu;
      std::memcpy(data, &s, sizeof s);
      break;
    }
  }
}

// Expects checkInput to have succeeded. Reading uses up the remembered key presses and the mouse
// movement, so a second read right away returns only what is new.
void Device::fillState(void* data) {
  switch (kind_) {
    case DeviceKind::Keyboard: {
      auto* keys = static_cast<BYTE*>(data);
      std::memcpy(keys, Hub::Get().keys().data(), 256);
      // Laid over the current key state, so a key that is already up again still reads as down
      // this once.
      for (int k = 0; k < 256; ++k)
        if (pressedSinceRead_[k]) keys[k] = 0x80;
      pressedSinceRead_.fill(false);
      break;
    }
    case DeviceKind::Mouse: {
      DIMOUSESTATE s{};
      s.lX = mouseX_;
      s.lY = mouseY_;
      s.lZ = mouseZ_;
      // Buttons are reported as they are now, but movement only since the last read, so the sums
      // restart here.
      mouseX_ = mouseY_ = mouseZ_ = 0;
      std::memcpy(s.rgbButtons, Hub::Get().mouseButtons().data(), 4);
      std::memcpy(data, &s, sizeof s);
      break;
    }
    case DeviceKind::Joystick: {
      SDL_Joystick* j = joystick();
      // Filled first so that hats the controller lacks stay centred, and so that a missing handle
      // still leaves a valid state.
      fillNeutral(data);
      if (j == nullptr) break;
      DIJOYSTATE s;
      std::memcpy(&s, data, sizeof s);
      auto* bytes = reinterpret_cast<unsigned char*>(&s);
      // SDL axis k is program axis k, so the axes that exist are always 0..count-1.
      for (int k = 0; k < axes_; ++k) {
        const LONG v = MapAxis(SDL_JoystickGetAxis(j, k), rangeMin_[k], rangeMax_[k], deadZone_[k]);
        std::memcpy(bytes + kProgramAxisOffset[k], &v, sizeof v);
      }
      for (int h = 0; h < povs_; ++h) s.rgdwPOV[h] = HatToPov(SDL_JoystickGetHat(j, h));
      for (int b = 0; b < buttons_; ++b) s.rgbButtons[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0x00;
      std::memcpy(data, &s, sizeof s);
      break;
    }
  }
}

// The size must match the chosen format exactly, since fillState writes a whole state. Joystick
// values are as fresh as SDL's last update, which Poll triggers.
HRESULT Device::GetDeviceState(DWORD size, LPVOID data) {
  if (format_ == nullptr) return DIERR_NOTINITIALIZED;
  if (data == nullptr || size != format_->dwDataSize) return DIERR_INVALIDPARAM;
  const HRESULT hr = checkInput(true);
  if (FAILED(hr)) {
    // A program that ignores the error sees released keys and centred axes, not its old buffer
    // contents.
    fillNeutral(data);
    return hr;
  }
  fillState(data);
  return DI_OK;
}

// Compares addresses, so even an identical copy of the format is refused. The format cannot change
// while the device is acquired.
HRESULT Device::SetDataFormat(LPCDIDATAFORMAT format) {
  if (acquired_) return DIERR_ACQUIRED;
  if (format != expectedFormat()) return DIERR_INVALIDPARAM;
  format_ = format;
  return DI_OK;
}

// Needs exactly one flag of each pair: exclusive or nonexclusive, foreground or background. Both
// of a pair, neither, or an unknown flag is refused. A null window is accepted only for
// nonexclusive background use.
HRESULT Device::SetCooperativeLevel(HWND hwnd, DWORD flags) {
  if (acquired_) return DIERR_ACQUIRED;
  const DWORD share = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
  const DWORD when = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
  if ((flags & ~(DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NOWINKEY)) != 0 ||
      (share != DISCL_EXCLUSIVE && share != DISCL_NONEXCLUSIVE) ||
      (when != DISCL_FOREGROUND && when != DISCL_BACKGROUND))
    return DIERR_INVALIDPARAM;
  // Foreground and exclusive levels are tied to a window that must exist.
  if ((when == DISCL_FOREGROUND || share == DISCL_EXCLUSIVE) && (hwnd == nullptr || PlatformSdlWindow(hwnd) == nullptr))
    return DIERR_INVALIDPARAM;
  // An exclusive keyboard in the background would take the keys from every other program.
  if (kind_ == DeviceKind::Keyboard && share == DISCL_EXCLUSIVE && when == DISCL_BACKGROUND) return DIERR_UNSUPPORTED;
  coop_ = flags;
  window_ = hwnd;
  return DI_OK;
}

// Handles dwSize as GetCapabilities does: two sizes are known, and only that many bytes are
// written back.
HRESULT Device::GetDeviceInfo(LPDIDEVICEINSTANCEA info) {
  if (info == nullptr || (info->dwSize != sizeof(DIDEVICEINSTANCEA) && info->dwSize != DIDEVICEINSTANCE_DX3A_SIZE))
    return DIERR_INVALIDPARAM;
  DIDEVICEINSTANCEA d{};
  d.dwSize = info->dwSize;
  switch (kind_) {
    case DeviceKind::Keyboard:
      d.guidInstance = d.guidProduct = GUID_SysKeyboard;
      d.dwDevType = DIDEVTYPE_KEYBOARD;
      CopyName(d.tszInstanceName, "Keyboard");
      CopyName(d.tszProductName, "Keyboard");
      break;
    case DeviceKind::Mouse:
      d.guidInstance = d.guidProduct = GUID_SysMouse;
      d.dwDevType = DIDEVTYPE_MOUSE;
      CopyName(d.tszInstanceName, "Mouse");
      CopyName(d.tszProductName, "Mouse");
      break;
    case DeviceKind::Joystick:
      d.guidInstance = instanceGuid_;
      d.guidProduct = productGuid_;
      d.dwDevType = DIDEVTYPE_JOYSTICK | ((gamepad_ ? DIDEVTYPEJOYSTICK_GAMEPAD : DIDEVTYPEJOYSTICK_TRADITIONAL) << 8);
      CopyName(d.tszInstanceName, name_);
      CopyName(d.tszProductName, name_);
      break;
  }
  std::memcpy(info, &d, info->dwSize);
  return DI_OK;
}

// Reports a loss without using it up, so the read after it hears of it too. Keyboard and mouse
// need no polling and answer DI_NOEFFECT, which is a success code.
HRESULT Device::Poll() {
  if (format_ == nullptr) return DIERR_NOTINITIALIZED;
  const HRESULT hr = checkInput(false);
  if (FAILED(hr)) return hr;
  if (kind_ != DeviceKind::Joystick) return DI_NOEFFECT;
  // Refreshes the axis, hat and button values that the next GetDeviceState reads from SDL.
  SDL_JoystickUpdate();
  return DI_OK;
}

}  // namespace platform::dinput
