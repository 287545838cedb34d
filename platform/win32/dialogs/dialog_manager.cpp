// Modal dialogs: templates, the nested modal loop with its keyboard
// navigation (what IsDialogMessage does on Windows), timers and the dialog
// item calls.
#include "platform/win32/dialogs_testhooks.h"
#include "platform/win32/internal/dialog_records.h"
#include "platform/win32/internal/window_records.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/settings.h"
#include "platform/win32/win32_testhooks.h"
#include "platform/win32/winbase.h"

#include <algorithm>
#include <memory>

namespace platform::dialogs {
namespace {

// Runs modal dialogs from registered templates. RunModalDialog creates the window, its record and
// its controls, calls the dialog procedure with WM_INITDIALOG and pumps messages until EndDialog
// marks the record as ended. Each message passes preTranslate first, which handles open lists and
// dialog keys, and what it leaves is dispatched to the window procedures. Timers fire when the
// queue is empty. Dialog records and timers are shared by nested loops, so an inner dialog's loop
// also serves the timers of the outer one.
std::map<int, DialogTemplate>& templates() {
  static auto* t = new std::map<int, DialogTemplate>();
  return *t;
}

// Records are held by pointer, so a reference to an outer dialog stays valid while nested ones are
// added and removed.
std::map<HWND, std::unique_ptr<Dialog>>& dialogs() {
  static auto* d = new std::map<HWND, std::unique_ptr<Dialog>>();
  return *d;
}

std::vector<Timer>& timers() {
  static auto* t = new std::vector<Timer>();
  return *t;
}

win32test::DialogHook& hook() {
  static auto* h = new win32test::DialogHook();
  return *h;
}

const char kDialogClass[] = "#32770";
// While set, RunModalDialog behaves as if the window could not be created and returns -1.
bool g_windowsFail = false;

Control* controlOf(Dialog& d, HWND h) {
  Control* c = FindControl(h);
  return c && c->dialog == d.hwnd ? c : nullptr;
}

// Null is accepted, so callers can pass FindControl's result straight in.
bool focusable(const Control* c) {
  if (!c || !(c->style & WS_TABSTOP)) return false;
  auto* w = platform::user::Find(c->hwnd);
  return w && w->visible && w->enabled;
}

// The first default push button in template order, even if disabled; pressCommand then refuses to
// press it.
HWND defaultButton(Dialog& d) {
  for (HWND h : d.controls)
    if (Control* c = FindControl(h); c && c->kind == Kind::PushButton && c->isDefault) return h;
  return nullptr;
}

// A disabled control blocks its command. When no control has the id, the command is still sent, so
// Escape works in a dialog without a Cancel button.
void pressCommand(Dialog& d, int id) {
  HWND ctl = GetDlgItem(d.hwnd, id);
  if (ctl && !IsWindowEnabled(ctl)) return;
  SendMessageA(d.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
}

void moveFocus(Dialog& d, bool backwards) {
  std::vector<HWND> stops;
  for (HWND h : d.controls)
    if (focusable(FindControl(h))) stops.push_back(h);
  if (stops.empty()) return;
  HWND f = GetFocus();
  // If the focus is on none of the stops, Tab starts at the first and Shift+Tab at the last.
  auto it = std::find(stops.begin(), stops.end(), f);
  size_t i = 0;
  if (it != stops.end()) {
    size_t at = static_cast<size_t>(it - stops.begin());
    // Both directions wrap. Adding the size first keeps the unsigned value from going below zero:
    // backwards from 0 among 3 stops gives (0 + 3 - 1) % 3 = 2.
    i = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
  } else if (backwards) {
    i = stops.size() - 1;
  }
  SetFocus(stops[i]);
}

Control* droppedCombo(Dialog& d) {
  for (HWND h : d.controls)
    if (Control* c = FindControl(h); c && c->kind == Kind::Combo && c->dropped) return c;
  return nullptr;
}

void closeList(Control& c) {
  c.dropped = false;
  InvalidateRect(c.dialog, nullptr, FALSE);
}

// The list closes before the notification, so the dialog procedure sees it closed. Choosing the
// current entry, or passing -1, just closes it.
void pickItem(Control& c, int item) {
  closeList(c);
  if (item >= 0 && item < static_cast<int>(c.items.size()) && item != c.selected) {
    c.selected = item;
    Notify(c, CBN_SELCHANGE);
  }
}

// The list entry under a point of the dialog's client area, -1 outside the list.
int listItemAt(Control& c, POINT p) {
  const int row = kFontPx + 4;
  int top = c.rect.bottom;
  if (p.x < c.rect.left || p.x >= c.rect.right || p.y < top || p.y >= top + c.dropHeight) return -1;
  // With 16-pixel rows and the list starting at y 100, y 135 gives (135 - 100 - 1) / 16 = row 2,
  // and c.top then turns the row into an entry. The very first pixel gives -1 / 16, which
  // truncates to row 0.
  int item = (p.y - top - 1) / row;
  // Leftover pixels below the last full row belong to no entry.
  if (item >= ListRows(c)) return -1;
  item += c.top;
  return item < static_cast<int>(c.items.size()) ? item : -1;
}

// Mouse positions are relative to the window that received them. For a control at left 40, x 5
// becomes 45 in the dialog, the coordinates the list is measured in.
POINT toDialog(Dialog& d, HWND target, LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  if (target != d.hwnd)
    if (Control* c = controlOf(d, target)) {
      p.x += c->rect.left;
      p.y += c->rect.top;
    }
  return p;
}

bool belongs(Dialog& d, HWND h) { return h == d.hwnd || controlOf(d, h) != nullptr; }

// What the dialog takes before the message reaches its window. True when handled.
bool preTranslate(Dialog& d, const MSG& m) {
  // The loop pulls messages for every window, so those of other dialogs pass through untouched.
  if (!belongs(d, m.hwnd)) return false;
  if (Control* c = droppedCombo(d)) {
    switch (m.message) {
      case WM_LBUTTONDOWN: {
        POINT p = toDialog(d, m.hwnd, m.lParam);
        int item = listItemAt(*c, p);
        // A click outside the list closes it and is swallowed, so a button under the pointer is
        // not pressed. The combo's own field counts as outside, which makes a second click there
        // close the list.
        if (item >= 0)
          pickItem(*c, item);
        else
          closeList(*c);
        return true;
      }
      // This is the release of a press that opened or closed a list, and must not reach the
      // control beneath.
      case WM_LBUTTONUP: return true;
      case WM_MOUSEMOVE: {
        int item = listItemAt(*c, toDialog(d, m.hwnd, m.lParam));
        // Outside the entries the last highlight stays.
        if (item >= 0 && item != c->hot) {
          c->hot = item;
          InvalidateRect(d.hwnd, nullptr, FALSE);
        }
        return true;
      }
      case WM_KEYDOWN:
        // While a list is open, Enter takes the highlighted entry and does not press the default
        // button.
        if (m.wParam == VK_RETURN) {
          pickItem(*c, c->hot);
          return true;
        }
        // The first Escape or Tab just closes the list; the dialog stays open and the focus stays
        // put.
        if (m.wParam == VK_ESCAPE || m.wParam == VK_TAB) {
          closeList(*c);
          return true;
        }
        if (m.wParam == VK_UP || m.wParam == VK_DOWN) {
          int n = static_cast<int>(c->items.size());
          // The arrows move the highlight and leave the selection alone until Enter. From no
          // highlight (-1), Down gives 0, and Up gives -2, which is clamped to 0.
          if (n > 0) c->hot = std::clamp(c->hot + (m.wParam == VK_UP ? -1 : 1), 0, n - 1);
          ListFirst(*c);
          InvalidateRect(d.hwnd, nullptr, FALSE);
          return true;
        }
        break;
      case WM_MOUSEWHEEL: {
        // The wheel scrolls the open list by one entry a notch.
        int n = static_cast<int>(c->items.size());
        int rows = ListRows(*c);
        int step = static_cast<short>(HIWORD(m.wParam)) > 0 ? -1 : 1;
        // With 8 entries and 5 rows, top stops at 3, so the last page stays full.
        c->top = std::clamp(c->top + step, 0, std::max(0, n - rows));
        c->hot = std::clamp(c->hot, c->top, std::min(n - 1, c->top + rows - 1));
        InvalidateRect(d.hwnd, nullptr, FALSE);
        return true;
      }
      default: break;
    }
  }
  // The window that receives the release is skipped, because ButtonProc still needs its pressed
  // flag to recognise the click.
  if (m.message == WM_LBUTTONUP) {
    // A button pressed with the mouse springs back wherever the button is let go.
    for (HWND h : d.controls)
      if (Control* c = FindControl(h); c && c->pressed && h != m.hwnd) {
        c->pressed = false;
        InvalidateRect(d.hwnd, nullptr, FALSE);
      }
  }
  // These keys are acted on as WM_KEYDOWN, so their characters are dropped before a control sees
  // them.
  if (m.message == WM_CHAR && (m.wParam == '\t' || m.wParam == '\r' || m.wParam == 0x1B)) return true;
  if (m.message != WM_KEYDOWN) return false;
  switch (m.wParam) {
    case VK_TAB: moveFocus(d, (SDL_GetModState() & KMOD_SHIFT) != 0); return true;
    case VK_RETURN: {
      // Enter presses the focused push button even if another one is the default. With the focus
      // elsewhere it presses the default button, or sends IDOK if the dialog has none.
      Control* f = controlOf(d, GetFocus());
      if (f && f->kind == Kind::PushButton && IsWindowEnabled(f->hwnd)) {
        pressCommand(d, f->id);
      } else {
        HWND def = defaultButton(d);
        pressCommand(d, def ? FindControl(def)->id : IDOK);
      }
      return true;
    }
    case VK_ESCAPE: pressCommand(d, IDCANCEL); return true;
    default: return false;
  }
}

void fireTimers() {
  DWORD now = timeGetTime();
  // Due timers are copied first, because a handler may call SetTimer or KillTimer and change the
  // list during the sends.
  std::vector<Timer> due;
  // The signed difference survives the wrap of the 32-bit clock: due 0xFFFFFFF0 and now 0x10
  // differ by 32, so the timer is due. The next time counts from now, so intervals missed during a
  // delay merge into one message.
  for (Timer& t : timers())
    if (static_cast<int32_t>(now - t.due) >= 0) {
      t.due = now + t.interval;
      due.push_back(t);
    }
  for (const Timer& t : due) {
    // An earlier handler in this round may have killed the timer or destroyed its window.
    bool alive =
        std::any_of(timers().begin(), timers().end(), [&](const Timer& x) { return x.hwnd == t.hwnd && x.id == t.id; });
    if (alive && IsWindow(t.hwnd)) SendMessageA(t.hwnd, WM_TIMER, t.id, 0);
  }
}

// Capped at 20 ms, so the loop wakes regularly even without timers; an overdue timer gives 0.
DWORD msUntilNextTimer() {
  DWORD now = timeGetTime();
  int32_t best = 20;
  for (const Timer& t : timers()) best = std::min(best, std::max<int32_t>(0, static_cast<int32_t>(t.due - now)));
  return static_cast<DWORD>(best);
}

// Covers the dialog and its direct children. It has to run while the children still exist, since
// GetParent finds their dialog.
void killTimersOf(HWND h) {
  auto& list = timers();
  list.erase(
      std::remove_if(list.begin(), list.end(), [&](const Timer& t) { return t.hwnd == h || GetParent(t.hwnd) == h; }),
      list.end());
}

LRESULT CALLBACK DialogWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Dialog* d = FindDialog(h);
  // No record exists yet while the window is being created, so those messages get default handling
  // and a close request is ignored.
  if (!d) return msg == WM_CLOSE ? 0 : DefWindowProcA(h, msg, wp, lp);
  // The procedure sees no messages until the controls exist and WM_INITDIALOG is about to be sent.
  // A nonzero answer replaces the handling below. EndDialog inside it leaves the record in place,
  // so d stays usable afterwards.
  if (d->proc && d->initialised) {
    INT_PTR r = d->proc(h, msg, wp, lp);
    if (r) return r;
  }
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      RenderDialog(*d);
      PresentDialog(*d);
      EndPaint(h, &ps);
      return 0;
    }
    // Closing counts as Cancel and does not destroy the window; a disabled Cancel button therefore
    // blocks it.
    case WM_CLOSE: pressCommand(*d, IDCANCEL); return 0;
    case WM_SETFOCUS:
      // The dialog passes the focus on to the control that last had it, provided it is still one
      // of its children.
      if (d->lastFocus && IsWindow(d->lastFocus) && GetParent(d->lastFocus) == h) SetFocus(d->lastFocus);
      return 0;
    case DM_GETDEFID: {
      HWND def = defaultButton(*d);
      return MAKELRESULT(def ? FindControl(def)->id : IDOK, 0x534B);
    }
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

bool g_classesRegistered = false;

void ensureClasses() {
  if (g_classesRegistered) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DialogWndProc;
  wc.lpszClassName = kDialogClass;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
  RegisterControlClasses();
  g_classesRegistered = true;
}

void autoEnd(Dialog& d) {
  // Unattended: the default button, then Cancel, then a plain end, so that a
  // dialog refusing its default can never hold the program.
  HWND def = defaultButton(d);
  // The commands are sent synchronously, so each check sees whether the step before has ended the
  // dialog.
  if (!d.ended) pressCommand(d, def ? FindControl(def)->id : IDOK);
  if (!d.ended) pressCommand(d, IDCANCEL);
  if (!d.ended) EndDialog(d.hwnd, IDCANCEL);
}

}  // namespace

Dialog* FindDialog(HWND hwnd) {
  auto it = dialogs().find(hwnd);
  return it == dialogs().end() ? nullptr : it->second.get();
}

// Accepts the handle of a dialog or of one of its controls.
Dialog* DialogOf(HWND hwnd) {
  if (Dialog* d = FindDialog(hwnd)) return d;
  if (Control* c = FindControl(hwnd)) return FindDialog(c->dialog);
  return nullptr;
}

// The id goes in the low word and the code in the high word: id 1005 with CBN_SELCHANGE gives
// 0x000103ED. The dialog procedure has run by the time this returns.
void Notify(const Control& c, WORD code) {
  SendMessageA(c.dialog, WM_COMMAND, MAKEWPARAM(c.id, code), reinterpret_cast<LPARAM>(c.hwnd));
}

}  // namespace platform::dialogs

using namespace platform::dialogs;

void RegisterDialogTemplate(const DialogTemplate& dialogTemplate) { templates()[dialogTemplate.id] = dialogTemplate; }

namespace win32test {
void SetDialogHook(DialogHook h) { hook() = std::move(h); }
void SetDialogWindowsFail(bool fail) { g_windowsFail = fail; }

RECT ControlRect(HWND control) {
  Control* c = FindControl(control);
  return c ? c->rect : RECT{};
}

bool ComboDropped(HWND combo) {
  Control* c = FindControl(combo);
  return c && c->dropped;
}
}  // namespace win32test

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam) {
  // Templates are found by number, so a name given as a string fails at once.
  if (!IS_INTRESOURCE(templateName)) return -1;
  int id = static_cast<int>(reinterpret_cast<uintptr_t>(templateName));
  auto found = templates().find(id);
  if (found == templates().end()) {
    SetLastError(1812);  // ERROR_RESOURCE_DATA_NOT_FOUND
    return -1;
  }
  // A copy: the table may change while the dialog runs.
  return RunModalDialog(found->second, id, instance, owner, proc, initParam, false);
}

namespace platform::dialogs {

RECT PlaceWindow(int width, int height, const RECT* over, const RECT& desk) {
  const RECT& r = over ? *over : desk;
  // Centres over the given window or the desktop, then limits the result. On an 800-wide desktop,
  // a 300-wide dialog over an owner at 700 that is 100 wide gets x = 700 - 100 = 600, which is
  // limited to 500.
  int x = r.left + (r.right - r.left - width) / 2;
  int y = r.top + (r.bottom - r.top - height) / 2;
  // On the screen, its caption first where it cannot all be.
  x = std::max(desk.left, std::min(x, desk.right - width));
  y = std::max(desk.top, std::min(y, desk.bottom - height));
  return RECT{x, y, x + width, y + height};
}

INT_PTR RunModalDialog(const DialogTemplate t, int id, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM initParam,
                       bool overOwner) {
  ensureClasses();

  // The window stays hidden until WM_INITDIALOG has prepared it.
  DWORD style = (t.style | WS_POPUP | WS_CAPTION | WS_SYSMENU) & ~WS_VISIBLE;
  DWORD exStyle = WS_EX_DLGMODALFRAME;
  RECT r{0, 0, DluX(t.cx), DluY(t.cy)};
  // Grows the client size to the outer size. Left and top may become negative, so the differences
  // are used from here on.
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  RECT desk{}, ownerRect{};
  GetClientRect(GetDesktopWindow(), &desk);
  const HWND top = platform::user::TopLevelOf(owner);
  const bool over = overOwner && top && IsWindowVisible(top) && GetWindowRect(top, &ownerRect);
  const RECT at = PlaceWindow(r.right - r.left, r.bottom - r.top, over ? &ownerRect : nullptr, desk);
  HWND dlg = g_windowsFail ? nullptr
                           : CreateWindowExA(exStyle, kDialogClass, t.caption ? t.caption : "", style, at.left, at.top,
                                             at.right - at.left, at.bottom - at.top, owner, nullptr, instance, nullptr);
  // Failure leaves nothing to undo, because the owner is disabled further down.
  if (!dlg) return -1;

  auto record = std::make_unique<Dialog>();
  Dialog& d = *record;
  d.hwnd = dlg;
  d.proc = proc;
  d.templateId = id;
  d.owner = platform::user::TopLevelOf(owner);
  // The object stays where it is when its pointer moves, so d remains valid. The controls find
  // their dialog through this table.
  dialogs()[dlg] = std::move(record);

  if (const Image* icon = ProgramIcon(); icon && PlatformSdlWindow(dlg)) {
    // The surface borrows the icon's pixels, so freeing it leaves them intact.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon->pixels.data()), icon->width,
                                                        icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_RGB888);
    if (s) {
      SDL_SetWindowIcon(PlatformSdlWindow(dlg), s);
      SDL_FreeSurface(s);
    }
  }

  // A control that cannot be created is left out and the dialog goes on without it. The order kept
  // here is also the tab order.
  for (const DialogControlTemplate& c : t.controls)
    if (HWND ch = CreateControl(d, c)) d.controls.push_back(ch);

  // An owner that was already disabled must not be enabled when this dialog closes.
  bool ownerWasEnabled = d.owner && IsWindowEnabled(d.owner);
  if (ownerWasEnabled) EnableWindow(d.owner, FALSE);

  HWND firstStop = nullptr;
  for (HWND ch : d.controls)
    if (focusable(FindControl(ch))) {
      firstStop = ch;
      break;
    }
  d.initialised = true;
  // A zero answer means the procedure has set the focus itself. A missing procedure counts as
  // nonzero.
  INT_PTR wantFocus = proc ? proc(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstStop), initParam) : TRUE;
  if (wantFocus && !d.ended) {
    // The first tab stop that can still take the focus after the procedure's set-up.
    for (HWND ch : d.controls)
      if (focusable(FindControl(ch))) {
        SetFocus(ch);
        break;
      }
  }

  // autoEnd leaves the dialog ended, so the message loop below is skipped.
  if (platform::SettingOn(platform::Setting::AutoDialog)) {
    autoEnd(d);
  } else if (!d.ended) {
    ShowWindow(dlg, SW_SHOW);
    if (d.lastFocus && IsWindow(d.lastFocus) && GetFocus() != d.lastFocus) SetFocus(d.lastFocus);
    // The first picture is drawn directly, and the windows are then validated so that it is not
    // painted again straight away.
    RenderDialog(d);
    PresentDialog(d);
    ValidateRect(dlg, nullptr);
    for (HWND ch : d.controls) ValidateRect(ch, nullptr);
    if (hook()) hook()(dlg, id, win32test::DialogEvent::Opened);
  }

  while (!d.ended) {
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // The quit message is posted again so that the loop outside this dialog ends as well.
        PostQuitMessage(static_cast<int>(m.wParam));
        EndDialog(dlg, IDCANCEL);
        break;
      }
      if (!preTranslate(d, m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
      continue;
    }
    fireTimers();
    // A timer handler, or the hook below, may have ended the dialog; waiting then would delay its
    // closing.
    if (d.ended) break;
    if (hook()) hook()(dlg, id, win32test::DialogEvent::Idle);
    if (d.ended) break;
    // Handlers may have posted messages, and these must be served before sleeping.
    if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) continue;
    // Passing null leaves the arriving event in SDL's queue for the next PeekMessageA. Under the
    // virtual clock the loop does not sleep.
    if (!win32test::VirtualClockEngaged() && SDL_WasInit(SDL_INIT_EVENTS))
      SDL_WaitEventTimeout(nullptr, static_cast<int>(std::max<DWORD>(1, msUntilNextTimer())));
  }

  // Result and owner are copied out because the record is erased below.
  INT_PTR result = d.result;
  killTimersOf(dlg);
  // The owner must accept input again before it gets the focus back.
  if (ownerWasEnabled && IsWindow(d.owner)) EnableWindow(d.owner, TRUE);
  HWND ownerWindow = d.owner;
  ReleaseSurfaces(d);
  DestroyWindow(dlg);
  dialogs().erase(dlg);
  // The owner takes the keyboard back, at the control that had it.
  if (ownerWindow && IsWindowVisible(ownerWindow)) {
    // If the owner is itself a dialog, the focus returns to the control it last had there.
    Dialog* od = FindDialog(ownerWindow);
    HWND target = od && od->lastFocus && IsWindow(od->lastFocus) ? od->lastFocus : ownerWindow;
    SetFocus(target);
  }
  return result;
}

}  // namespace platform::dialogs

// Marks and hides the dialog; RunModalDialog destroys it once its loop notices. This makes the
// call usable inside any handler, WM_INITDIALOG included. A second call keeps the first result.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  Dialog* d = FindDialog(dialog);
  if (!d) return FALSE;
  if (!d->ended) {
    d->ended = true;
    d->result = result;
    ShowWindow(dialog, SW_HIDE);
  }
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  Dialog* d = FindDialog(dialog);
  if (!d) return nullptr;
  // If several controls share an id, the first in template order is returned.
  for (HWND h : d->controls)
    if (Control* c = FindControl(h); c && c->id == id) return h;
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
  Control* c = FindControl(control);
  return c ? c->id : 0;
}

// A missing control gives 0, which cannot be told from a control that answered 0.
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageA(c, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    // A missing control leaves an empty string, so the caller does not read an unset buffer.
    if (text && maxCount > 0) text[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(c, text, maxCount));
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
// WM_ENABLE and the repaint happen just when the state changes.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  platform::user::Window* w = platform::user::Find(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = !w->enabled;
  if (w->enabled != (enable != FALSE)) {
    w->enabled = enable != FALSE;
    SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if (Control* c = FindControl(hwnd)) InvalidateRect(c->dialog, nullptr, FALSE);
  }
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  platform::user::Window* w = platform::user::Find(hwnd);
  return w && w->enabled;
}

// The callback argument is ignored; expiry is reported as WM_TIMER. A timer with the same window
// and id is restarted rather than duplicated, and an interval of 0 becomes 10 ms.
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void*) {
  if (!hwnd || !IsWindow(hwnd)) return 0;
  elapse = std::max<UINT>(elapse, 10);  // the smallest interval Windows grants
  DWORD due = timeGetTime() + elapse;
  for (Timer& t : timers())
    if (t.hwnd == hwnd && t.id == id) {
      t.interval = elapse;
      t.due = due;
      return id;
    }
  timers().push_back({hwnd, id, elapse, due});
  return id;
}

// A timer killed while fireTimers is delivering is also skipped in that round, since it checks
// this list before each send.
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  auto& list = timers();
  auto it = std::find_if(list.begin(), list.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == list.end()) return FALSE;
  list.erase(it);
  return TRUE;
}
