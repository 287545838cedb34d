/*
 * Keeps the table of usable devices and of which one each port uses, with a default and a current
 * binding record per device. init must run first: it finds the devices, fills the defaults and
 * copies them over the current records. Then bindPort picks a device for a port, resetBinding
 * restores its record, and applyTo hands the devices and pointers to the records to PortInputs. A
 * joystick is known by its place among the usable ones, not among the attached ones.
 */
#include "app/ports/controller_ports.h"

#include "app/input/input_manager.h"
#include "app/ports/binding_stream.h"
#include "app/ports/port_inputs.h"

namespace {

constexpr int kMinButtons = 6;
constexpr int kMinAxes = 2;
constexpr int kHatScale = 8;
constexpr int kStickRange = 10;
constexpr int kStickDeadZone = 20;
constexpr int kActionRange = 10;
constexpr int kActionDeadZone = 10;

// Everything but the operations word.
void copyData(KeyboardBinding& to, const KeyboardBinding& from) {
  // The stream functions set by the constructor must survive the copy, whatever from.ops holds.
  const BindingStreamOps* ops = to.ops;
  to = from;
  to.ops = ops;
}

void copyData(JoystickBinding& to, const JoystickBinding& from) {
  const BindingStreamOps* ops = to.ops;
  to = from;
  to.ops = ops;
}

void actionAxis(JoystickDevice& device, int axis) {
  device.setAxisRange(axis, 0, kActionRange);
  device.setDeadZone(axis, kActionDeadZone);
}

}  // namespace

ControllerPorts::ControllerPorts() {
  for (auto* set : {&keyboardBindings_, &defaultKeyboard_})
    for (KeyboardBinding& b : *set) b.ops = &kKeyboardBindingOps;
  for (auto* set : {&joystickBindings_, &defaultJoystick_})
    for (JoystickBinding& b : *set) b.ops = &kJoystickBindingOps;
}

void ControllerPorts::keyboardLayout(KeyboardBinding& record, int layout) {
  if (layout < 0 || layout >= static_cast<int>(kKeyboardLayouts.size())) return;
  const KeyboardLayout& l = kKeyboardLayouts[layout];
  record.left = l.left;
  record.right = l.right;
  record.up = l.up;
  record.down = l.down;
  record.normal = l.normal;
  record.lob = l.lob;
  record.curveLeft = l.curveLeft;
  record.curveRight = l.curveRight;
  record.topSpin = l.topSpin;
  record.backSpin = l.backSpin;
  record.back = l.back;
  record.special = l.special;
}

bool ControllerPorts::isUsable(int buttons, int povs, int axes) {
  return buttons >= kMinButtons && (axes >= kMinAxes || povs >= 1);
}

void ControllerPorts::setJoystickCaps(JoystickBinding& record, int buttons, int povs, int axes) {
  record.buttonCount = buttons;
  record.povCount = povs;
  record.axisCount = axes;
  // Starts the flags afresh, then adds a movement flag for each kind of control the device has; a
  // pad with two axes and a POV gets both.
  record.flags = kFlagAllButtons;
  if (axes >= kMinAxes) {
    record.flags |= kFlagAxisMove;
    record.axisX = 0;
    record.axisY = 1;
  }
  if (povs >= 1) {
    record.flags |= kFlagPovMove;
    record.pov = 0;
  }
  record.normal = 0;
  record.lob = 1;
  record.topSpin = 2;
  record.backSpin = 3;
  record.curveLeft = 4;
  record.curveRight = 6;
  record.extra = 7;
  record.special = 8;
}

void ControllerPorts::configureJoystick(const JoystickBinding& record, JoystickDevice& device) {
  const int32_t flags = record.flags;
  if (flags & kFlagPovMove) device.setPovScale(record.pov, kHatScale);
  if (flags & kFlagAxisMove) {
    for (int axis : {record.axisX, record.axisY}) {
      device.setAxisRange(axis, -kStickRange, kStickRange);
      device.setDeadZone(axis, kStickDeadZone);
    }
  }
  // With one of these flags set, the record's field is used as an axis number. setJoystickCaps
  // sets none of them, so the default records skip these steps.
  if (flags & kFlagNormalAxis) actionAxis(device, record.normal);
  if (flags & kFlagLobAxis) actionAxis(device, record.lob);
  if (flags & kFlagCurveAxes) {
    actionAxis(device, record.curveLeft);
    actionAxis(device, record.curveRight);
  }
  if (flags & kFlagSpinAxes) {
    actionAxis(device, record.topSpin);
    actionAxis(device, record.backSpin);
  }
}

int ControllerPorts::init(GameApp* application, InputManager* inputManager) {
  application_ = application;
  keyboard_ = inputManager ? inputManager->keyboard() : nullptr;
  // Filled even without a keyboard; keyboardLayoutCount is what hides the layouts then.
  for (int l = 0; l < kKeyboardSlots; ++l) keyboardLayout(defaultKeyboard_[l], l);

  joystickCount_ = 0;
  joysticks_.fill(nullptr);
  const int attached = inputManager ? inputManager->joystickCount() : 0;
  for (int i = 0; i < attached && joystickCount_ < kJoystickSlots; ++i) {
    const int buttons = inputManager->joystickInfo(i, 0);
    const int povs = inputManager->joystickInfo(i, 1);
    const int axes = inputManager->joystickInfo(i, 2);
    JoystickDevice* device = inputManager->joystick(i);
    // Skipping without counting closes the gaps: if attached joystick 0 has 4 buttons and joystick
    // 1 qualifies, joystick 1 gets usable index 0.
    if (!device || !isUsable(buttons, povs, axes)) continue;
    joysticks_[joystickCount_] = device;
    setJoystickCaps(defaultJoystick_[joystickCount_], buttons, povs, axes);
    configureJoystick(defaultJoystick_[joystickCount_], *device);
    ++joystickCount_;
  }

  // The current records start as the defaults; later edits to them leave the defaults intact for
  // resetBinding.
  for (int l = 0; l < kKeyboardSlots; ++l) copyData(keyboardBindings_[l], defaultKeyboard_[l]);
  for (int j = 0; j < kJoystickSlots; ++j) copyData(joystickBindings_[j], defaultJoystick_[j]);

  kinds_.fill(kDeviceNone);
  indexes_.fill(0);
  // Zero until now, so bindPort refuses any port before init.
  portCount_ = kPortCount;
  return deviceCount() > 0 ? 0 : -1;
}

// Null when there is no keyboard, even for a layout within range. The pointer leads into this
// object, so writing through it changes the current record.
KeyboardBinding* ControllerPorts::keyboardBinding(int layout) {
  return layout >= 0 && layout < keyboardLayoutCount() ? &keyboardBindings_[layout] : nullptr;
}

JoystickBinding* ControllerPorts::joystickBindingAt(int joystick) {
  return joystick >= 0 && joystick < joystickCount_ ? &joystickBindings_[joystick] : nullptr;
}

JoystickDevice* ControllerPorts::joystickDevice(int joystick) const {
  return joystick >= 0 && joystick < joystickCount_ ? joysticks_[joystick] : nullptr;
}

int ControllerPorts::joystickIndexOf(const JoystickDevice* device) const {
  if (!device) return -1;
  for (int j = 0; j < joystickCount_; ++j)
    if (joysticks_[j] == device) return j;
  return -1;
}

int ControllerPorts::bindPort(int port, int kind, int index) {
  if (port < 0 || port >= portCount_) return -1;
  if (kind == kDeviceNone) return 0;
  // A kind other than keyboard or joystick gets a count of 0, so any index fails the next test.
  // Two ports may name the same device and then share its record.
  const int count = kind == kDeviceKeyboard ? keyboardLayoutCount() : kind == kDeviceJoystick ? joystickCount_ : 0;
  if (index < 0 || index >= count) return -1;
  kinds_[port] = kind;
  indexes_[port] = index;
  return 0;
}

int ControllerPorts::portKind(int port) const { return port >= 0 && port < portCount_ ? kinds_[port] : kDeviceNone; }

// After init an unbound port gives 0 here, the same as a port on device 0, so portKind has to be
// asked as well.
int ControllerPorts::portIndex(int port) const { return port >= 0 && port < portCount_ ? indexes_[port] : -1; }

// A port without a device is left alone and still gives 0.
int ControllerPorts::resetBinding(int port) {
  if (port < 0 || port >= portCount_) return -1;
  const int index = indexes_[port];
  if (kinds_[port] == kDeviceKeyboard && index >= 0 && index < kKeyboardSlots)
    copyData(keyboardBindings_[index], defaultKeyboard_[index]);
  else if (kinds_[port] == kDeviceJoystick && index >= 0 && index < kJoystickSlots)
    copyData(joystickBindings_[index], defaultJoystick_[index]);
  return 0;
}

// PortInputs keeps the pointers passed here, so this object must outlive the binding, and a later
// change to a current record counts from the next readAll without another call. On -1 the ports
// before the bad one are already applied.
int ControllerPorts::applyTo(PortInputs& portInputs) const {
  for (int p = 0; p < kPortCount; ++p) {
    const int kind = p < portCount_ ? kinds_[p] : kDeviceNone;
    const int index = indexes_[p];
    if (kind == kDeviceKeyboard) {
      if (index < 0 || index >= keyboardLayoutCount()) return -1;
      portInputs.bindKeyboard(p, keyboard_, &defaultKeyboard_[index], &keyboardBindings_[index]);
    } else if (kind == kDeviceJoystick) {
      if (index < 0 || index >= joystickCount_) return -1;
      portInputs.bindJoystick(p, joysticks_[index], &defaultJoystick_[index], &joystickBindings_[index]);
    } else {
      portInputs.unbind(p);
    }
  }
  return 0;
}
