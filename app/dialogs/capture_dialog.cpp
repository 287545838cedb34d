// The capture dialog: polls the device every 50 ms until a key, button, axis
// pair or POV has been pressed and let go, or the user cancels.
#include <memory>
#include <optional>

#include "app/dialogs/dialog_state.h"
#include "app/input/input_devices.h"

namespace setup_dialogs {
namespace {

constexpr UINT_PTR kTimer = 1;

// init fills exactly one of these, and tick and finish tell the kind of capture by which one is
// filled. They are shared by the whole program, so only one capture dialog may be open at a time.
std::optional<KeyboardCapture> g_keys;
std::optional<JoystickCapture> g_stick;

// The functions refer to j rather than copy it, so the frame must not outlive the device; tick
// uses it up at once.
JoystickFrame frameOf(JoystickDevice& j) {
  return {[&j](int b) { return j.button(b); },
          [&j](int p) { return j.pov(p); },
          [&j](int a) { return j.axis(a); },
          j.buttonCount(),
          j.povCount(),
          j.axisCount()};
}

void finish(HWND dialog, bool captured) {
  State& s = Shared();
  KillTimer(dialog, kTimer);
  // A cancel copies nothing and leaves the four -1 values that init wrote.
  if (captured) s.results = g_keys ? g_keys->results() : g_stick->results();
  EndDialog(dialog, captured ? 1 : 0);
}

void init(HWND dialog) {
  State& s = Shared();
  CenterDialog(dialog);
  s.results = {-1, -1, -1, -1};
  s.keyPosition = 0;
  g_keys.reset();
  g_stick.reset();
  if (s.keyboardKind) {
    if (s.keyboard) s.keyboard->setCooperation(dialog, false);
    s.latch = true;
    g_keys.emplace(!s.single);
    SetDlgItemTextA(dialog, kPrompt, g_keys->prompt());
  } else {
    std::array<int, 8> rest;
    // The middle value stands in for an axis that could not be read. A stick resting at 20000
    // instead has to go above 28192 or below 11808 to count.
    rest.fill(32768);
    if (s.joystick) {
      s.joystick->setCooperation(dialog, false);
      // Sticks are measured from where they rest now, which need not be the middle.
      if (s.joystick->readAndLog() == 0)
        for (int a = 0; a < s.joystick->axisCount() && a < 8; ++a) rest[a] = s.joystick->axis(a);
    }
    s.latch = false;
    g_stick.emplace(!s.single, rest);
    SetDlgItemTextA(dialog, kPrompt, g_stick->prompt());
  }
  SetTimer(dialog, kTimer, 50, nullptr);
  // The focus set here holds because CaptureProc answers WM_INITDIALOG with FALSE; on TRUE Windows
  // would move it to the first control.
  SetFocus(GetDlgItem(dialog, kPrompt));
}

void tick(HWND dialog) {
  State& s = Shared();
  CaptureStep step = CaptureStep::Waiting;
  if (g_keys) {
    // A failed read skips the tick with the capture state untouched, and the next timer message
    // tries again.
    if (!s.keyboard || FAILED(s.keyboard->readDirect())) return;
    KeyboardDevice& k = *s.keyboard;
    const int before = g_keys->position();
    step = g_keys->tick([&k](int i) { return k.keyDown(i); });
    s.keyPosition = g_keys->position();
    if (step == CaptureStep::Waiting && g_keys->position() != before)
      SetDlgItemTextA(dialog, kPrompt, g_keys->prompt());
  } else if (g_stick) {
    if (!s.joystick || FAILED(s.joystick->readAndLog())) return;
    step = g_stick->tick(frameOf(*s.joystick));
  }
  if (step != CaptureStep::Waiting) finish(dialog, step == CaptureStep::Captured);
}

}  // namespace

INT_PTR CALLBACK CaptureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: init(dialog); return FALSE;
    case WM_TIMER:
      if (wParam == kTimer) tick(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        finish(dialog, false);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace setup_dialogs

int ShowCaptureDialog(HWND owner, bool single, bool keyboard) {
  using namespace setup_dialogs;
  State& s = Shared();
  s.single = single;
  s.keyboardKind = keyboard;
  // The two flags above must be set before this call, since init reads them while it runs. A
  // dialog that fails to open returns something other than 1 and so counts as a cancel.
  INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialogCapture), owner, CaptureProc, 0);
  return r == 1 ? 1 : 0;
}
