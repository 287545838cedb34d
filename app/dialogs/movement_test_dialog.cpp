// The movement test: the mapping being edited, live, every 50 ms: a marker
// in the stick box and one lamp per action.
#include <array>

#include "app/dialogs/dialog_state.h"
#include "app/dialogs/movement_test.h"
#include "app/input/input_devices.h"

namespace setup_dialogs {
namespace {

constexpr UINT_PTR kTimer = 1;
// Lamp i takes its label here, its mapping word from kLampWords[i] and its control from kFirstLamp
// + i; the three orders have to change together.
const char* const kLampLabels[7] = {"Shot", "Lob", "Top spin", "Back spin", "Curve left", "Curve right", "Special"};
const int kLampWords[7] = {kWordNormal,    kWordLob,        kWordTopSpin, kWordBackSpin,
                           kWordCurveLeft, kWordCurveRight, kWordSpecial};

// One reading of the device, ready to paint. Drawing uses this copy and not the device, so a
// repaint between two ticks shows marker and lamps from the same moment.
struct View {
  StickOffset stick;
  std::array<COLORREF, 7> lamps{};
};
View g_view;

// Builds a View from the working mapping and the selected device. It does not ask for fresh device
// data itself; tick does that just before calling it.
View read() {
  State& s = Shared();
  const MappingWords& m = s.working;
  View v;
  if (s.keyboardKind) {
    KeyboardDevice* k = s.keyboard;
    // Without a keyboard the test answers false, so bound lamps show as up and unbound ones as
    // undefined. The joystick branch does the same.
    auto down = [k](int i) { return k && k->keyDown(i); };
    v.stick = KeyboardStickOffset(m, down);
    for (int i = 0; i < 7; ++i) v.lamps[i] = LampColour(m[kLampWords[i]], down);
    return v;
  }
  JoystickDevice* j = s.joystick;
  auto down = [j](int b) { return j && j->button(b); };
  for (int i = 0; i < 7; ++i) v.lamps[i] = LampColour(m[kLampWords[i]], down);
  if (!j) {
    v.stick.usable = false;
  } else if (m[kWordMoveKind] == kMovePov) {
    if (m[kWordPov] == kUnbound) {
      v.stick.usable = false;
    } else {
      // Scale 8 is set before the read so that the POV answers in the eighths of a turn that
      // PovStickOffset expects.
      j->setPovScale(m[kWordPov], 8);
      v.stick = PovStickOffset(j->pov(m[kWordPov]));
    }
  } else if (m[kWordMoveKind] == kMoveAxes) {
    if (m[kWordAxisX] == kUnbound || m[kWordAxisY] == kUnbound)
      v.stick.usable = false;
    else
      v.stick = AxisStickOffset(j->axis(m[kWordAxisX]), j->axis(m[kWordAxisY]));
  } else {
    // A movement kind that is neither POV nor axes counts as undefined movement.
    v.stick.usable = false;
  }
  return v;
}

// The brush is deleted after use because a refresh makes nine of them, two for the stick box and
// seven for the lamps, up to twenty times a second.
void fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void drawStick(const DRAWITEMSTRUCT& di) {
  const RECT& r = di.rcItem;
  // An unusable stick keeps offset 0, so the marker then rests in the middle of the box on the
  // undefined colour.
  fill(di.hDC, r, g_view.stick.usable ? kLampUp : kLampUndefined);
  const int cx = (r.left + r.right) / 2 + g_view.stick.x;
  const int cy = (r.top + r.bottom) / 2 + g_view.stick.y;
  // The marker is 4 pixels square around the offset point: at full right its edges lie 30 and 34
  // pixels from the centre.
  fill(di.hDC, RECT{cx - 2, cy - 2, cx + 2, cy + 2}, kStickMarker);
}

void drawLamp(const DRAWITEMSTRUCT& di, int lamp) {
  RECT r{di.rcItem.left + 1, di.rcItem.top + 1, di.rcItem.right - 1, di.rcItem.bottom - 1};
  fill(di.hDC, r, g_view.lamps[lamp]);
  SetTextColor(di.hDC, RGB(255, 255, 255));
  // Keeps DrawTextA from painting a background block over the lamp colour.
  SetBkMode(di.hDC, TRANSPARENT);
  RECT t{r.left, r.top + 3, r.right, r.bottom};
  DrawTextA(di.hDC, kLampLabels[lamp], -1, &t, DT_CENTER | DT_TOP | DT_SINGLELINE);
}

void refresh(HWND dialog) {
  // FALSE leaves out the background erase, which would flicker at this rate; the drawing fills the
  // area anyway.
  InvalidateRect(GetDlgItem(dialog, kStickBox), nullptr, FALSE);
  for (int i = 0; i < 7; ++i) InvalidateRect(GetDlgItem(dialog, kFirstLamp + i), nullptr, FALSE);
}

void init(HWND dialog) {
  State& s = Shared();
  CenterDialog(dialog);
  if (s.keyboardKind) {
    if (s.keyboard) s.keyboard->setCooperation(dialog, false);
  } else if (s.joystick) {
    s.joystick->setCooperation(dialog, false);
  }
  // The flip swaps the two axis words, so it is offered only for a joystick mapping that moves by
  // axes.
  EnableWindow(GetDlgItem(dialog, kFlipButton), !s.keyboardKind && s.working[kWordMoveKind] == kMoveAxes);
  // Taken before the first tick, so the first painting does not show what an earlier run left in
  // g_view.
  g_view = read();
  SetTimer(dialog, kTimer, 50, nullptr);
}

void tick(HWND dialog) {
  State& s = Shared();
  HRESULT r = s.keyboardKind ? (s.keyboard ? s.keyboard->readDirect() : E_FAIL)
                             : (s.joystick ? s.joystick->readAndLog() : E_FAIL);
  // SelectDevice leaves at most one device set. If it fails, the last picture stays; with no
  // device at all the result is E_FAIL too, but the tick goes on so that the view shows the
  // missing device.
  if (FAILED(r) && (s.keyboard || s.joystick)) return;  // a device that cannot be read skips the tick
  g_view = read();
  refresh(dialog);
}

}  // namespace

INT_PTR CALLBACK MovementTestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: init(dialog); return TRUE;
    case WM_TIMER:
      if (wParam == kTimer) tick(dialog);
      return TRUE;
    case WM_DRAWITEM: {
      const auto& di = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (static_cast<int>(di.CtlID) == kStickBox)
        drawStick(di);
      else if (static_cast<int>(di.CtlID) >= kFirstLamp && static_cast<int>(di.CtlID) < kFirstLamp + 7)
        drawLamp(di, static_cast<int>(di.CtlID) - kFirstLamp);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kFlipButton: {
          MappingWords& m = Shared().working;
          // Works on the shared mapping itself: the next tick shows the swapped axes, and closing
          // the dialog does not undo the swap.
          std::swap(m[kWordAxisX], m[kWordAxisY]);
          return TRUE;
        }
        case IDOK:
        case IDCANCEL:
          // The timer stops before the dialog ends, as its ticks would use a window that is going
          // away.
          KillTimer(dialog, kTimer);
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace setup_dialogs
