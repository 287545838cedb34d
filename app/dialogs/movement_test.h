// What the movement-test dialog shows, apart from the dialog: where the
// stick marker sits and which colour each action lamp has.
#pragma once

#include <functional>

#include "controls.h"
#include "platform/win32/dialogs.h"

struct StickOffset {
  int x = 0;
  int y = 0;  // grows downwards
  bool usable = true;
};

inline constexpr int kStickReach = 32;

// Keyboard: up -32, down +32, right +32, left -32 (opposite keys cancel);
// unusable when any direction is undefined.
StickOffset KeyboardStickOffset(const MappingWords& mapping, const std::function<bool(int)>& keyDown);
// A POV read at scale 8: direction 0..7 clockwise from forward, -1 centred.
StickOffset PovStickOffset(int direction);
// Two axes at the device's raw range 0..65535.
StickOffset AxisStickOffset(int rawX, int rawY);

inline constexpr COLORREF kLampUndefined = RGB(255, 70, 70);
inline constexpr COLORREF kLampDown = RGB(70, 70, 255);
inline constexpr COLORREF kLampUp = RGB(120, 120, 120);
inline constexpr COLORREF kStickMarker = RGB(70, 255, 70);

COLORREF LampColour(int binding, const std::function<bool(int)>& down);
