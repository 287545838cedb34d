// The DirectInput object: the factory, device enumeration and device creation.
#include <new>
#include <vector>

#include "platform/dinput/internal/objects.h"

// Each format gives its state size in dwDataSize: 256 bytes here, 16 for the mouse and 80 for the
// joystick. The object count is 0 to agree with the null object list.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, sizeof(DIMOUSESTATE), 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, sizeof(DIJOYSTATE), 0, nullptr};

namespace platform::dinput {

namespace {

constexpr Uint32 kSdlParts = SDL_INIT_JOYSTICK | SDL_INIT_EVENTS;

// Copies at most MAX_PATH - 1 characters, so a longer name is cut and the terminator still fits. A
// null source gives an empty string.
void FillName(CHAR (&dst)[MAX_PATH], const char* src) {
  std::size_t i = 0;
  if (src != nullptr)
    for (; src[i] != '\0' && i < MAX_PATH - 1; ++i) dst[i] = src[i];
  dst[i] = '\0';
}

DIDEVICEINSTANCEA SystemInstance(bool keyboard) {
  DIDEVICEINSTANCEA d{};
  d.dwSize = sizeof d;
  d.guidInstance = d.guidProduct = keyboard ? GUID_SysKeyboard : GUID_SysMouse;
  d.dwDevType = keyboard ? DIDEVTYPE_KEYBOARD : DIDEVTYPE_MOUSE;
  FillName(d.tszInstanceName, keyboard ? "Keyboard" : "Mouse");
  FillName(d.tszProductName, keyboard ? "Keyboard" : "Mouse");
  return d;
}

// The index is SDL's current device index, which can shift when joysticks come and go; the GUID
// stored here is what a caller keeps.
DIDEVICEINSTANCEA JoystickInstance(int index) {
  DIDEVICEINSTANCEA d{};
  d.dwSize = sizeof d;
  d.guidInstance = JoystickInstanceGuid(index);
  d.guidProduct = JoystickProductGuid(index);
  const bool pad = SDL_JoystickGetDeviceType(index) == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // A game controller gets 4 | 5 << 8 = 0x504; every other SDL type, unknown included, gets 4 | 2
  // << 8 = 0x204.
  d.dwDevType = DIDEVTYPE_JOYSTICK | ((pad ? DIDEVTYPEJOYSTICK_GAMEPAD : DIDEVTYPEJOYSTICK_TRADITIONAL) << 8);
  const char* name = SDL_JoystickNameForIndex(index);
  FillName(d.tszInstanceName, name ? name : "Joystick");
  FillName(d.tszProductName, name ? name : "Joystick");
  return d;
}

}  // namespace

DirectInput::DirectInput() {
  // SDL counts subsystem references, so success means one reference that the destructor must
  // return. A failure does not stop construction; the joystick paths below test SDL for
  // themselves.
  ownsSdl_ = SDL_InitSubSystem(kSdlParts) == 0;
  // Foreground gating is this layer's business; SDL must not drop joystick
  // input on its own while no window has focus (headless runs have none).
  SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_DEFAULT);
  // Comes after the SDL start because the hub adds its event watch only while the events part is
  // running.
  Hub::Retain();
}

DirectInput::~DirectInput() {
  // Goes before SDL is quit, while the hub can still remove its watch.
  Hub::Unretain();
  if (ownsSdl_ && SDL_WasInit(kSdlParts) == kSdlParts) SDL_QuitSubSystem(kSdlParts);
}

std::span<const DirectInput::Row> DirectInput::Interfaces() {
  // Static, because the returned span only points at these rows.
  static constexpr Row kRows[] = {Offer<IDirectInput7A>(IID_IUnknown), Offer<IDirectInput7A>(IID_IDirectInput7A)};
  return kRows;
}

HRESULT DirectInput::EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD flags) {
  // Type 1 (DIDEVTYPE_DEVICE) passes this test but matches no list below, so it ends in DI_OK
  // without a callback.
  if (callback == nullptr || devType > DIDEVTYPE_JOYSTICK || (flags & ~DIEDFL_ATTACHEDONLY) != 0)
    return DIERR_INVALIDPARAM;
  // Taken before the first callback, so devices created from inside it do not
  // change what is listed.
  std::vector<DIDEVICEINSTANCEA> list;
  if (devType == 0 || devType == DIDEVTYPE_KEYBOARD) list.push_back(SystemInstance(true));
  if (devType == 0 || devType == DIDEVTYPE_MOUSE) list.push_back(SystemInstance(false));
  if ((devType == 0 || devType == DIDEVTYPE_JOYSTICK) && SDL_WasInit(SDL_INIT_JOYSTICK) != 0) {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) list.push_back(JoystickInstance(i));
  }
  // The pointer handed to the callback is good only until this function returns, as the list is
  // local. Stopping early still counts as success.
  for (const DIDEVICEINSTANCEA& d : list)
    if (callback(&d, context) == DIENUM_STOP) break;
  return DI_OK;
}

HRESULT DirectInput::CreateDeviceEx(REFGUID instance, REFIID iid, LPVOID* device, LPUNKNOWN outer) {
  if (device == nullptr) return DIERR_INVALIDPARAM;
  *device = nullptr;
  if (outer != nullptr || !(iid == IID_IDirectInputDevice7A)) return DIERR_NOINTERFACE;
  Device* created = nullptr;
  if (instance == GUID_SysKeyboard) {
    created = new (std::nothrow) Device(this, DeviceKind::Keyboard);
  } else if (instance == GUID_SysMouse) {
    created = new (std::nothrow) Device(this, DeviceKind::Mouse);
  } else {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return DIERR_DEVICENOTREG;
    const int count = SDL_NumJoysticks();
    int index = -1;
    // Finds the GUID afresh instead of relying on an index from an earlier enumeration. The first
    // match ends the loop: a hit at 2 of 4 leaves 3 unvisited.
    for (int i = 0; i < count && index < 0; ++i)
      if (JoystickInstanceGuid(i) == instance) index = i;
    if (index < 0) return DIERR_DEVICENOTREG;
    created = new (std::nothrow) Device(this, DeviceKind::Joystick);
    if (created != nullptr && !created->openJoystick(index)) {
      // Release, not delete: the destructor is protected and the object is reference counted.
      created->Release();
      return DIERR_GENERIC;
    }
  }
  if (created == nullptr) return DIERR_OUTOFMEMORY;
  *device = static_cast<IDirectInputDevice7A*>(created);
  return DI_OK;
}

}  // namespace platform::dinput

HRESULT WINAPI DirectInputCreateEx(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN outer) {
  if (out == nullptr) return DIERR_INVALIDPARAM;
  *out = nullptr;
  // Versions 0x0300 to 0x0700 pass. 0x0800 gets the "old" error, since the caller wants more than
  // this layer has, and 0x0200 gets the "beta" error.
  if (version > DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (version < 0x0300) return DIERR_BETADIRECTINPUTVERSION;
  if (outer != nullptr || !(iid == IID_IDirectInput7A)) return DIERR_NOINTERFACE;
  auto* di = new (std::nothrow) platform::dinput::DirectInput();
  if (di == nullptr) return DIERR_OUTOFMEMORY;
  *out = static_cast<IDirectInput7A*>(di);
  return DI_OK;
}
