/*
 * Turns polled device state into a binding, one tick at a time, without a window or timer of its
 * own. A press is recorded in results_ at once, but Captured is returned only on a later tick that
 * finds the input let go. The latch marks a press as already dealt with, so holding a key or
 * button over many ticks counts once.
 */
#include "app/dialogs/capture.h"

#include <cstdlib>

#include "controls.h"

namespace {

const char* const kMovementPrompts[] = {
    "Press a key to assign to up movement.", "Press a key to assign to down movement.",
    "Press a key to assign to right movement.", "Press a key to assign to left movement."};

}  // namespace

CaptureStep KeyboardCapture::tick(const std::function<bool(int)>& keyDown) {
  int key = -1;
  for (int i = 0; i < kKeyIndexCount; ++i)
    if (keyDown(i)) {
      key = i;
      break;
    }
  // The lowest key index held stands for all of them. While any key stays down the latch stays
  // set, so a second key pressed before the first is let go is not taken.
  if (key >= 0) {
    if (!latch_) {
      latch_ = true;
      if (key == kKeyEsc) return CaptureStep::Cancelled;
      // Enter uses up its press like any other key but is never stored, so the capture goes on
      // waiting after it.
      if (key != kKeyReturn) results_[position_] = key;
    }
    return CaptureStep::Waiting;
  }
  latch_ = false;
  if (results_[position_] == -1) return CaptureStep::Waiting;
  if (!movement_) return CaptureStep::Captured;
  // The fourth release steps the position back to 3, which keeps prompt() inside its four strings.
  if (++position_ == 4) {
    position_ = 3;
    return CaptureStep::Captured;
  }
  return CaptureStep::Waiting;
}

const char* KeyboardCapture::prompt() const {
  return movement_ ? kMovementPrompts[position_] : "Press the key you wish to assign.";
}

CaptureStep JoystickCapture::tick(const JoystickFrame& frame) {
  return movement_ ? tickMovement(frame) : tickButton(frame);
}

const char* JoystickCapture::prompt() const {
  return movement_ ? "Move the directional pad or analog controller\nyou wish to assign to movement controls."
                   : "Press a button on the controller to assign it.";
}

CaptureStep JoystickCapture::tickButton(const JoystickFrame& frame) {
  bool anyDown = false;
  for (int b = 0; b < kJoystickButtonCount; ++b) {
    if (!frame.button(b)) continue;
    if (!anyDown && !latch_) {
      results_[0] = b;
      latch_ = true;
    }
    anyDown = true;
  }
  if (anyDown) return CaptureStep::Waiting;
  latch_ = false;
  return results_[0] != -1 ? CaptureStep::Captured : CaptureStep::Waiting;
}

CaptureStep JoystickCapture::tickMovement(const JoystickFrame& frame) {
  if (results_[kCapturePov] == -1)
    for (int p = 0; p < frame.povCount && p < kJoystickPovCount; ++p)
      if (frame.pov(p) != -1) {
        results_[kCapturePov] = p;
        latch_ = true;
        break;
      }
  if (results_[kCapturePov] != -1) {
    // A hat touched first makes the movement a POV; the sticks no longer count.
    for (int p = 0; p < frame.povCount && p < kJoystickPovCount; ++p)
      if (frame.pov(p) != -1) return CaptureStep::Waiting;
    return CaptureStep::Captured;
  }
  auto offset = [&](int a) { return std::abs(frame.axis(a) - rest_[a]); };
  int axes = frame.axisCount < kJoystickAxisCount ? frame.axisCount : kJoystickAxisCount;
  for (int a = 0; a < axes; ++a) {
    // With a rest value of 32768, a reading of 40960 is exactly 8192 away and does not count;
    // 40961 does.
    if (offset(a) <= kDeflection) continue;
    // The first axis found is kept, while the second can still be replaced: axes 0, 1 and 2 all
    // pushed in one tick leave 0 and 2.
    if (results_[0] == -1)
      results_[0] = a;
    else if (a != results_[0])
      results_[1] = a;
  }
  if (results_[0] == -1 || results_[1] == -1) return CaptureStep::Waiting;
  return offset(results_[0]) < kDeflection && offset(results_[1]) < kDeflection ? CaptureStep::Captured
                                                                                : CaptureStep::Waiting;
}
