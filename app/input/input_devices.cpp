/*
 * Reads keyboard, mouse and joystick through DirectInput 7 as snapshots. A device's create goes
 * through createDevice; after that each read refills state_, and the key, button, hat and axis
 * queries only look at that copy. Input lost to another window is acquired again once inside
 * readState. A failed read puts the snapshot back to rest, so callers see released controls, and
 * the plain reads answer 0 if a reacquire was tried. Joystick scales, ranges and dead zones must
 * be set after create, which resets the first two and supplies the counts that guard them.
 */
#include "app/input/input_devices.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr DWORD kNonExclusiveForeground = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;  // 6
constexpr DWORD kExclusiveForeground = DISCL_EXCLUSIVE | DISCL_FOREGROUND;        // 5
constexpr int kFullCircle = 36000;
constexpr LONG kDefaultMin = 0;
constexpr LONG kDefaultMax = 65535;

// The two failures that acquiring the device again may cure; other errors are passed on without a
// retry.
bool IsLost(HRESULT hr) { return hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED; }

// What a centred axis reads with that range.
LONG AxisCentre(LONG min, LONG max) {
  // Worked in double so that max - min cannot overflow a LONG. Halves round up: 0 and 65535 give
  // 32767.5, which becomes 32768.
  return static_cast<LONG>(std::floor(static_cast<double>(min) + (static_cast<double>(max) - min) / 2.0 + 0.5));
}

}  // namespace

// ---- InputDevice ------------------------------------------------------------

InputDevice::~InputDevice() { releaseDevice(); }

HRESULT InputDevice::acquire() { return device_ ? device_->Acquire() : DIERR_NOTINITIALIZED; }

HRESULT InputDevice::unacquire() { return device_ ? device_->Unacquire() : DIERR_NOTINITIALIZED; }

void InputDevice::releaseDevice() {
  if (device_ == nullptr) return;
  device_->Unacquire();
  device_->Release();
  device_ = nullptr;
}

// Any earlier device is released first, even if the new one then fails. device_ is set only when
// both the data format and the cooperative level were accepted, so a non-null device_ is ready to
// acquire; it is not acquired here, and the first read does that through its retry.
HRESULT InputDevice::createDevice(IDirectInput7A* directInput, const GUID& guid, const DIDATAFORMAT& format,
                                  HWND window, DWORD level) {
  releaseDevice();
  directInput_ = directInput;
  if (directInput == nullptr) return DIERR_INVALIDPARAM;
  IDirectInputDevice7A* device = nullptr;
  HRESULT hr = directInput->CreateDeviceEx(guid, IID_IDirectInputDevice7A, reinterpret_cast<void**>(&device), nullptr);
  if (FAILED(hr) || device == nullptr) return FAILED(hr) ? hr : DIERR_GENERIC;
  hr = device->SetDataFormat(&format);
  if (SUCCEEDED(hr)) hr = device->SetCooperativeLevel(window, level);
  if (FAILED(hr)) {
    device->Release();
    return hr;
  }
  device_ = device;
  return 0;
}

// The caller must have checked device_. DirectInput refuses a new cooperative level while the
// device is acquired, hence the order. A failing step does not stop the later ones; the first
// failure is the one reported.
HRESULT InputDevice::rebind(HWND window, DWORD level) {
  HRESULT first = 0;
  const auto note = [&first](HRESULT hr) {
    if (FAILED(hr) && first == 0) first = hr;
  };
  note(device_->Unacquire());
  note(device_->SetCooperativeLevel(window, level));
  note(device_->Acquire());
  return first;
}

// Tries at most twice. `retried` tells the caller that input was lost and a reacquire attempted,
// whether or not it worked; if Acquire fails, its error is the result.
HRESULT InputDevice::readState(void* state, DWORD size, bool poll, bool& retried) {
  retried = false;
  if (device_ == nullptr) return DIERR_NOTINITIALIZED;
  // Some devices deliver new data only when polled. The result can be ignored because
  // GetDeviceState reports a loss as well.
  if (poll) device_->Poll();
  HRESULT hr = device_->GetDeviceState(size, state);
  if (IsLost(hr)) {
    retried = true;
    hr = device_->Acquire();
    if (SUCCEEDED(hr)) {
      if (poll) device_->Poll();
      hr = device_->GetDeviceState(size, state);
    }
  }
  return hr;
}

// ---- KeyboardDevice ---------------------------------------------------------

HRESULT KeyboardDevice::create(IDirectInput7A* directInput, HWND window) {
  const HRESULT hr = createDevice(directInput, GUID_SysKeyboard, c_dfDIKeyboard, window, kNonExclusiveForeground);
  // Cleared on failure too, so no key of a former device stays down.
  clearState();
  return hr;
}

HRESULT KeyboardDevice::setCooperation(HWND window, bool exclusive) {
  clearState();
  if (device_ == nullptr) return 0;
  const HRESULT hr = rebind(window, exclusive ? kExclusiveForeground : kNonExclusiveForeground);
  clearState();
  return hr;
}

HRESULT KeyboardDevice::readWith(bool direct) {
  bool retried = false;
  const HRESULT hr = readState(state_.data(), static_cast<DWORD>(state_.size()), false, retried);
  if (SUCCEEDED(hr)) return hr;
  // A failed read never leaves the keys of an earlier frame held down.
  clearState();
  // After a lost device the ordinary read answers 0 with all keys up, so losing the focus is no
  // error; the direct read hands on the real code.
  return retried && !direct ? 0 : hr;
}

HRESULT KeyboardDevice::read() { return readWith(false); }

HRESULT KeyboardDevice::readDirect() { return readWith(true); }

bool KeyboardDevice::keyDown(int index) const {
  // Index 0 never counts as down. keyIndexOfChar answers 0 for an unknown character, so looking
  // one up and testing it gives false.
  if (index <= 0 || index >= kKeyIndexCount) return false;
  // DirectInput sets the high bit of a key's byte while the key is down.
  return (state_[kKeyTable[index].scanCode] & 0x80) != 0;
}

char KeyboardDevice::keyChar(int index) const {
  if (index < 0 || index >= kKeyIndexCount) return '#';
  return kKeyTable[index].character;
}

int KeyboardDevice::keyIndexOfChar(char c) const {
  for (int i = 0; i < kKeyIndexCount; ++i)
    if (kKeyTable[i].character == c) return i;
  return 0;
}

// ---- MouseDevice ------------------------------------------------------------

HRESULT MouseDevice::create(IDirectInput7A* directInput, HWND window) {
  const HRESULT hr = createDevice(directInput, GUID_SysMouse, c_dfDIMouse, window, kExclusiveForeground);
  clearState();
  return hr;
}

HRESULT MouseDevice::read() {
  bool retried = false;
  const HRESULT hr = readState(&state_, sizeof state_, false, retried);
  if (SUCCEEDED(hr)) return hr;
  // Drops the last movement and buttons, which would otherwise be read again each frame while the
  // input is lost.
  clearState();
  return retried ? 0 : hr;
}

bool MouseDevice::button(int n) const {
  // Buttons are numbered from 1 here, so button 1 reads rgbButtons[0]; the joystick's count from
  // 0.
  if (n < 1 || n > 3) return false;
  return (state_.rgbButtons[n - 1] & 0x80) != 0;
}

// ---- JoystickDevice ---------------------------------------------------------

JoystickDevice::JoystickDevice() {
  povScale_.fill(kFullCircle);
  rangeMin_.fill(kDefaultMin);
  rangeMax_.fill(kDefaultMax);
  restsAtZero_.fill(false);
  clearState();
}

HRESULT JoystickDevice::create(IDirectInput7A* directInput, const GUID& instance, HWND window) {
  // Zeroed before anything can fail: with no counts, the button, hat and axis methods refuse every
  // index.
  buttonCount_ = povCount_ = axisCount_ = 0;
  unplugged_ = false;
  instance_ = {};
  rangeMin_.fill(kDefaultMin);
  rangeMax_.fill(kDefaultMax);
  restsAtZero_.fill(false);
  HRESULT hr = createDevice(directInput, instance, c_dfDIJoystick, window, kNonExclusiveForeground);
  if (SUCCEEDED(hr)) {
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    hr = device_->GetCapabilities(&caps);
    if (SUCCEEDED(hr)) {
      // The counts index the fixed-size state, so a device that reports more
      // than it can hold is cut to what the state has room for.
      buttonCount_ = static_cast<int>(std::min<DWORD>(caps.dwButtons, kJoystickButtonCount));
      povCount_ = static_cast<int>(std::min<DWORD>(caps.dwPOVs, kJoystickPovCount));
      axisCount_ = static_cast<int>(std::min<DWORD>(caps.dwAxes, kJoystickAxisCount));
      instance_.dwSize = sizeof instance_;
      hr = device_->GetDeviceInfo(&instance_);
    }
    // A device whose capabilities or identity cannot be read is given up whole, not kept half
    // described.
    if (FAILED(hr)) {
      releaseDevice();
      buttonCount_ = povCount_ = axisCount_ = 0;
      instance_ = {};
    }
  }
  povScale_.fill(kFullCircle);
  // Must follow the counts, since only axes below axisCount_ get a centred rest value.
  clearState();
  return SUCCEEDED(hr) ? 0 : hr;
}

HRESULT JoystickDevice::setCooperation(HWND window, bool exclusive) {
  clearState();
  if (device_ == nullptr) return 0;
  const HRESULT hr = rebind(window, exclusive ? kExclusiveForeground : kNonExclusiveForeground);
  clearState();
  return hr;
}

void JoystickDevice::clearState() {
  std::memset(&state_, 0, sizeof state_);
  auto* bytes = reinterpret_cast<unsigned char*>(&state_);
  for (int n = 0; n < kJoystickAxisCount; ++n) {
    // Centring an action axis would read as half pressed.
    const LONG rest = n < axisCount_ && !restsAtZero_[n] ? AxisCentre(rangeMin_[n], rangeMax_[n]) : 0;
    std::memcpy(bytes + kAxisStateOffset[n], &rest, sizeof rest);
  }
  // All bits set is DirectInput's centred hat, which pov() turns into -1; a zero would mean pushed
  // forward.
  for (DWORD& pov : state_.rgdwPOV) pov = 0xFFFFFFFFu;
}

HRESULT JoystickDevice::readWith(bool log) {
  bool retried = false;
  const HRESULT hr = readState(&state_, sizeof state_, true, retried);
  if (device_ != nullptr) {
    // Without the focus the acquire is refused for another reason.
    if (SUCCEEDED(hr))
      unplugged_ = false;
    else if (retried && IsLost(hr))
      unplugged_ = true;
  }
  if (SUCCEEDED(hr)) return hr;
  clearState();
  return retried && !log ? 0 : hr;
}

HRESULT JoystickDevice::read() { return readWith(false); }

HRESULT JoystickDevice::readAndLog() { return readWith(true); }

bool JoystickDevice::button(int n) const {
  if (n < 0 || n >= buttonCount_) return false;
  return (state_.rgbButtons[n] & 0x80) != 0;
}

int JoystickDevice::pov(int n) const {
  if (n < 0 || n >= povCount_) return -1;
  const DWORD word = state_.rgdwPOV[n];
  // Only the low word is tested, as some drivers report a centred hat as 65535 instead of all bits
  // set.
  if ((word & 0xFFFF) == 0xFFFF) return -1;
  // In 64 bits: a large scale must not overflow the product.
  return static_cast<int>(static_cast<std::int64_t>(word) * povScale_[n] / kFullCircle);
}

int JoystickDevice::axis(int n) const {
  if (n < 0 || n >= axisCount_) return -1;
  LONG value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&state_) + kAxisStateOffset[n], sizeof value);
  return value;
}

void JoystickDevice::setPovScale(int n, int scale) {
  if (n < 0 || n >= povCount_) return;
  povScale_[n] = scale;
}

void JoystickDevice::setAxisRange(int n, int minimum, int maximum) {
  if (n < 0 || n >= axisCount_ || device_ == nullptr) return;
  DIPROPRANGE range{};
  range.diph.dwSize = sizeof range;
  range.diph.dwHeaderSize = sizeof range.diph;
  // The axis is named by its byte offset in the joystick data format, the same offset axis() reads
  // from.
  range.diph.dwObj = static_cast<DWORD>(kAxisStateOffset[n]);
  range.diph.dwHow = DIPH_BYOFFSET;
  range.lMin = minimum;
  range.lMax = maximum;
  // Recorded only when the device accepted it, so the rest value in clearState matches what the
  // device really reports.
  if (SUCCEEDED(device_->SetProperty(DIPROP_RANGE, &range.diph))) {
    rangeMin_[n] = minimum;
    rangeMax_[n] = maximum;
    restsAtZero_[n] = minimum == 0;
  }
}

void JoystickDevice::setDeadZone(int n, int percent) {
  if (n < 0 || n >= axisCount_ || device_ == nullptr) return;
  DIPROPDWORD zone{};
  zone.diph.dwSize = sizeof zone;
  zone.diph.dwHeaderSize = sizeof zone.diph;
  zone.diph.dwObj = static_cast<DWORD>(kAxisStateOffset[n]);
  zone.diph.dwHow = DIPH_BYOFFSET;
  // DirectInput counts the dead zone in ten-thousandths of the range: 15 percent becomes 1500,
  // above 100 is held at 10000 and below 0 at 0.
  zone.dwData = percent > 100 ? 10000u : percent < 0 ? 0u : static_cast<DWORD>(percent) * 100u;
  device_->SetProperty(DIPROP_DEADZONE, &zone.diph);
}

void JoystickDevice::guid(GUID* out) const {
  // After a failed create this is the all-zero GUID, since instance_ was cleared.
  if (out != nullptr) *out = instance_.guidInstance;
}
