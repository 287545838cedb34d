// What the capture dialog does on each 50 ms tick, apart from the dialog:
// a key, button, axis pair or POV is taken on press and confirmed on release.
#pragma once

#include <array>
#include <functional>

enum class CaptureStep { Waiting, Captured, Cancelled };

// Results: index 0..3 hold the captured keys (movement: up, down, right,
// left); for a joystick 0 and 1 the axes (or 0 the button) and 2 the POV.
// -1 is nothing.
using CaptureResults = std::array<int, 4>;
inline constexpr int kCapturePov = 2;

class KeyboardCapture {
 public:
  // The latch starts set: keys held when the dialog opens (the key that
  // pressed the button) count only once they have all been let go.
  explicit KeyboardCapture(bool movement) : movement_(movement) {}

  // keyDown answers for key indexes 0..105.
  CaptureStep tick(const std::function<bool(int)>& keyDown);
  const char* prompt() const;
  const CaptureResults& results() const { return results_; }
  int position() const { return position_; }

 private:
  bool movement_;
  bool latch_ = true;
  int position_ = 0;
  CaptureResults results_{-1, -1, -1, -1};
};

// What the joystick capture reads of the device on a tick.
struct JoystickFrame {
  std::function<bool(int)> button;  // 0..31
  std::function<int(int)> pov;      // -1 centred or absent
  std::function<int(int)> axis;     // raw value, -1 absent
  int buttonCount = 0;
  int povCount = 0;
  int axisCount = 0;
};

class JoystickCapture {
 public:
  // Movement is measured from `rest`: each axis's value when the dialog
  // opened (the centre of the default range, 32768, where none was read).
  static constexpr int kDeflection = 8192;
  JoystickCapture(bool movement, const std::array<int, 8>& rest) : movement_(movement), rest_(rest) {}

  CaptureStep tick(const JoystickFrame& frame);
  const char* prompt() const;
  const CaptureResults& results() const { return results_; }

 private:
  CaptureStep tickButton(const JoystickFrame& frame);
  CaptureStep tickMovement(const JoystickFrame& frame);

  bool movement_;
  std::array<int, 8> rest_;
  bool latch_ = false;
  CaptureResults results_{-1, -1, -1, -1};
};
