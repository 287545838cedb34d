/*
 * Collects what the input manager knows of each joystick into plain records and hands them to
 * matchJoysticks, so the matching itself needs no live device. setCooperativeLevels works on the
 * configuration's own joysticks_ list instead, and skips entries without a device.
 */
#include <cstring>
#include <vector>

#include "app/config/configuration.h"
#include "app/input/input_manager.h"

int Configuration::matchDevices(InputManager& inputManager) {
  std::vector<AttachedJoystick> attached;
  const int count = inputManager.joystickCount();
  for (int i = 0; i < count && i < kJoystickSlots; ++i) {
    AttachedJoystick j;
    if (JoystickDevice* device = inputManager.joystick(i)) {
      j.device = device;
      GUID guid{};
      device->guid(&guid);
      static_assert(sizeof guid == sizeof j.guid);
      std::memcpy(j.guid.data(), &guid, sizeof guid);
      const char* name = device->productName();
      j.productName.assign(name, strnlen(name, sizeof device->instance().tszProductName));
      j.buttonCount = inputManager.joystickInfo(i, 0);
      j.povCount = inputManager.joystickInfo(i, 1);
      j.axisCount = inputManager.joystickInfo(i, 2);
    }
    // An index without a device still gets a blank entry, so a record's position stays equal to
    // its joystick index.
    attached.push_back(j);
  }
  return matchJoysticks(attached);
}

int Configuration::setCooperativeLevels(HWND window, InputManager& inputManager) {
  if (KeyboardDevice* keyboard = inputManager.keyboard()) keyboard->setCooperation(window, false);
  for (int i = 0; i < joystickCount_; ++i)
    if (joysticks_[i].device) joysticks_[i].device->setCooperation(window, false);
  return 0;
}
