#include "game/sim/input_mapper.h"

#include <algorithm>

namespace {

constexpr int kFull = 10;

int keyValue(const KeyStateSource& keyboard, int index) { return keyboard.keyDown(index) ? kFull : 0; }

int buttonValue(const JoystickStateSource& joystick, int button) { return joystick.button(button) ? kFull : 0; }

// Hat directions 0..7, clockwise from up.
constexpr int kPovX[8] = {0, 7, 10, 7, 0, -7, -10, -7};
constexpr int kPovY[8] = {10, 7, 0, -7, -10, -7, 0, 7};

}  // namespace

void InputMapper::clear() { moveX_ = moveY_ = normalShot_ = lobShot_ = curve_ = spin_ = special_ = 0; }

void InputMapper::readKeyboard(const KeyStateSource& keyboard, const KeyboardBinding& binding, bool playMode,
                               int /*milliseconds*/, bool menuKeys) {
  moveX_ = keyValue(keyboard, binding.right) - keyValue(keyboard, binding.left);
  moveY_ = keyValue(keyboard, binding.up) - keyValue(keyboard, binding.down);
  if (!playMode && menuKeys) {
    // Menus answer to the arrow keys even when the layout moves elsewhere; a layout that
    // already uses them must not move twice as far.
    moveX_ = std::clamp(moveX_ + keyValue(keyboard, kKeyRight) - keyValue(keyboard, kKeyLeft), -kFull, kFull);
    moveY_ = std::clamp(moveY_ + keyValue(keyboard, kKeyUp) - keyValue(keyboard, kKeyDown), -kFull, kFull);
  }

  normalShot_ = keyValue(keyboard, binding.normal);
  lobShot_ = keyValue(keyboard, binding.lob);
  if (!playMode && menuKeys) {
    if (keyboard.keyDown(kKeyReturn)) normalShot_ = kFull;
    if (keyboard.keyDown(kKeyEsc)) lobShot_ = kFull;
  }

  curve_ = keyValue(keyboard, binding.curveRight) - keyValue(keyboard, binding.curveLeft);
  spin_ = keyValue(keyboard, binding.topSpin) - keyValue(keyboard, binding.backSpin);

  // Return is every layout's Special: in the menus it confirms only for the
  // port that owns the menu keys.
  const bool menuKeyElsewhere = !playMode && !menuKeys;
  const auto own = [&](int key) {
    return menuKeyElsewhere && (key == kKeyReturn || key == kKeyEsc) ? 0 : keyValue(keyboard, key);
  };
  special_ = own(binding.special);
  if (menuKeyElsewhere) {
    normalShot_ = own(binding.normal);
    lobShot_ = own(binding.lob);
  }
  if (playMode) {
    if (keyboard.keyDown(kKeyReturn))
      special_ = kFull;
    else if (keyboard.keyDown(kKeyEsc))
      special_ = -kFull;
  }
}

void InputMapper::readJoystick(const JoystickStateSource& joystick, const JoystickBinding& binding,
                               int /*milliseconds*/) {
  const int32_t flags = binding.flags;

  // A binding without a movement source does not move.
  moveX_ = 0;
  moveY_ = 0;
  if (flags & kFlagAxisMove) {
    moveX_ = joystick.axis(binding.axisX);
    moveY_ = -joystick.axis(binding.axisY);
  }
  if (flags & kFlagPovMove) {
    const int d = joystick.pov(binding.pov);
    if (d >= 0 && d < 8) {
      moveX_ = kPovX[d];
      moveY_ = kPovY[d];
    } else if (!(flags & kFlagAxisMove)) {
      moveX_ = 0;
      moveY_ = 0;
    }
  }

  // Each action reads its axis when so flagged; a button flag is applied last and wins.
  auto action = [&](int control, int32_t axisFlag, int32_t buttonFlag) {
    int value = (flags & axisFlag) ? joystick.axis(control) : 0;
    if (flags & buttonFlag) value = buttonValue(joystick, control);
    return value;
  };
  normalShot_ = action(binding.normal, kFlagNormalAxis, kFlagNormalButton);
  lobShot_ = action(binding.lob, kFlagLobAxis, kFlagLobButton);
  curve_ = action(binding.curveRight, kFlagCurveAxes, kFlagCurveButtons) -
           action(binding.curveLeft, kFlagCurveAxes, kFlagCurveButtons);
  spin_ = action(binding.topSpin, kFlagSpinAxes, kFlagSpinButtons) -
          action(binding.backSpin, kFlagSpinAxes, kFlagSpinButtons);
  special_ = buttonValue(joystick, binding.special);
}
