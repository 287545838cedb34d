/*
 * Turns a mapping and raw device readings into a marker offset within kStickReach or a lamp
 * colour, keeping no state between calls. Device access stays with the caller, which passes
 * readings or a key or button test.
 */
#include "app/dialogs/movement_test.h"

#include <algorithm>
#include <cmath>

namespace {

int clampReach(int v) { return std::clamp(v, -kStickReach, kStickReach); }

}  // namespace

StickOffset KeyboardStickOffset(const MappingWords& mapping, const std::function<bool(int)>& keyDown) {
  StickOffset o;
  // All four directions are checked before a key is asked for, so keyDown is not called with
  // kUnbound.
  for (int w : kDirectionWords)
    if (mapping[w] == kUnbound) o.usable = false;
  if (!o.usable) return o;
  if (keyDown(mapping[kWordUp])) o.y -= kStickReach;
  if (keyDown(mapping[kWordDown])) o.y += kStickReach;
  if (keyDown(mapping[kWordRight])) o.x += kStickReach;
  if (keyDown(mapping[kWordLeft])) o.x -= kStickReach;
  return o;
}

StickOffset PovStickOffset(int direction) {
  StickOffset o;
  if (direction < 0) return o;
  // The game's float maths, as the marker was always drawn.
  const float a = static_cast<float>(direction - 2) * 6.2832f * 0.125f;
  // Subtracting 2 turns forward to the top: direction 0 gives an angle of -90 degrees and (0,
  // -32), direction 1 gives (22, -22) after truncation, direction 2 gives (32, 0).
  o.x = clampReach(static_cast<int>(32.0f * std::cos(a)));
  o.y = clampReach(static_cast<int>(32.0f * std::sin(a)));
  return o;
}

StickOffset AxisStickOffset(int rawX, int rawY) {
  StickOffset o;
  // Raw 0 gives -32, 32768 gives 0 and 65535 gives 31, so the clamp matters only for readings
  // outside that range.
  o.x = clampReach((rawX - 32768) / 1024);
  o.y = clampReach((rawY - 32768) / 1024);
  return o;
}

COLORREF LampColour(int binding, const std::function<bool(int)>& down) {
  if (binding == kUnbound) return kLampUndefined;
  return down(binding) ? kLampDown : kLampUp;
}
