/*
 * Loads DirectInput 7 at run time, builds the game's devices on that one interface and hands them
 * out as pointers, null for a device that could not be made. open gets the library and the
 * interface, then attach enumerates the joysticks and creates the keyboard and mouse. close works
 * backwards: the devices use the interface, and the interface runs code in the library, so the
 * library goes last. GetInputManager and ReleaseInputManager do this for one static manager.
 */
#include "app/input/input_manager.h"

namespace {

InputManager g_inputManager;

}  // namespace

InputManager::~InputManager() {
  if (isOpen() || library_ != nullptr) close();
}

KeyboardDevice* InputManager::keyboard() { return keyboard_.hasInterface() ? &keyboard_ : nullptr; }

MouseDevice* InputManager::mouse() { return mouse_.hasInterface() ? &mouse_ : nullptr; }

JoystickDevice* InputManager::joystick(int index) {
  if (index < 0 || index >= joystickCount_) return nullptr;
  return &joysticks_[index];
}

int InputManager::joystickInfo(int index, int kind) {
  JoystickDevice* j = joystick(index);
  if (j == nullptr) return -1;
  switch (kind) {
    case 0: return j->buttonCount();
    case 1: return j->povCount();
    case 2: return j->axisCount();
    case 3:
    case 4: return 0;
    default: return -1;
  }
}

HRESULT InputManager::open(HINSTANCE instance, HWND window) {
  // attach can be called without open and leaves library_ null, so both members are tested.
  if (library_ != nullptr || directInput_ != nullptr) return E_FAIL;
  library_ = LoadLibraryA("dinput");
  if (library_ == nullptr) return E_FAIL;
  // A module export comes back as a generic function pointer, as on Windows.
  const auto create =
      reinterpret_cast<DirectInputCreateExFn>(reinterpret_cast<void*>(GetProcAddress(library_, "DirectInputCreateEx")));
  IDirectInput7A* directInput = nullptr;
  if (create == nullptr ||
      FAILED(
          create(instance, DIRECTINPUT_VERSION, IID_IDirectInput7A, reinterpret_cast<void**>(&directInput), nullptr)) ||
      directInput == nullptr) {
    // Clearing the handle puts the manager back in its closed state, so a later open passes the
    // guard above and can try again.
    FreeLibrary(library_);
    library_ = nullptr;
    return E_FAIL;
  }
  return attach(directInput, window);
}

HRESULT InputManager::attach(IDirectInput7A* directInput, HWND window) {
  if (directInput_ != nullptr || directInput == nullptr) return E_FAIL;
  // Both members must be set before EnumDevices, whose callback reads them to create each
  // joystick.
  directInput_ = directInput;
  window_ = window;
  joystickCount_ = 0;
  directInput_->EnumDevices(DIDEVTYPE_JOYSTICK, &InputManager::EnumJoystickCallback, this, DIEDFL_ATTACHEDONLY);
  // The results are dropped on purpose of the null answers: a device that failed has no interface,
  // so keyboard() or mouse() gives null while attach still succeeds.
  keyboard_.create(directInput_, window);
  mouse_.create(directInput_, window);
  return 0;
}

BOOL CALLBACK InputManager::EnumJoystickCallback(LPCDIDEVICEINSTANCEA device, LPVOID self) {
  auto* manager = static_cast<InputManager*>(self);
  if (manager->joystickCount_ >= kMaxJoysticks) return DIENUM_STOP;
  if (GET_DIDEVICE_TYPE(device->dwDevType) != DIDEVTYPE_JOYSTICK) return DIENUM_CONTINUE;
  // Only a joystick that could be made counts; a failed one leaves its slot
  // to the next device.
  JoystickDevice& slot = manager->joysticks_[manager->joystickCount_];
  if (slot.create(manager->directInput_, device->guidInstance, manager->window_) == 0 && slot.hasInterface())
    ++manager->joystickCount_;
  // The joystick that raises the count from 3 to 4 ends the enumeration at once.
  return manager->joystickCount_ < kMaxJoysticks ? DIENUM_CONTINUE : DIENUM_STOP;
}

void InputManager::close() {
  mouse_.releaseDevice();
  keyboard_.releaseDevice();
  for (JoystickDevice& j : joysticks_) j.releaseDevice();
  joystickCount_ = 0;
  if (directInput_ != nullptr) {
    directInput_->Release();
    directInput_ = nullptr;
  }
  if (library_ != nullptr) {
    FreeLibrary(library_);
    library_ = nullptr;
  }
}

void InputManager::acquireDevices() {
  if (KeyboardDevice* k = keyboard()) k->acquire();
  if (MouseDevice* m = mouse()) m->acquire();
  for (int i = 0; i < joystickCount_; ++i) joysticks_[i].acquire();
}

void InputManager::unacquireDevices() {
  if (KeyboardDevice* k = keyboard()) k->unacquire();
  if (MouseDevice* m = mouse()) m->unacquire();
  for (int i = 0; i < joystickCount_; ++i) joysticks_[i].unacquire();
}

InputManager* GetInputManager(HINSTANCE instance, HWND window) {
  // The arguments count only on a call that opens; later calls get the same manager, whatever
  // window they pass.
  if (!g_inputManager.isOpen() && g_inputManager.open(instance, window) != 0) return nullptr;
  return &g_inputManager;
}

void ReleaseInputManager() { g_inputManager.close(); }
