// The control classes: buttons (push, default, check box, group box),
// drop-down lists, read-only edits and statics (text, bitmap, owner-drawn).
// Each is a child window of its dialog; what it shows lives in its record.
#include "platform/win32/internal/dialog_records.h"
#include "platform/win32/internal/window_records.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform::dialogs {
namespace {

// Builds a dialog's child controls from template entries and handles the messages sent to them.
// CreateControl fills a record, creates the window and files the record in a map keyed by window
// handle; the window procedures look it up there on each message and use default handling when
// there is none. They change the record and invalidate the whole dialog, whose own painting draws
// the controls. User actions reach the dialog procedure as WM_COMMAND through Notify. The classes
// must be registered before the first control is created, and a record lives until its window's
// WM_NCDESTROY.
std::map<HWND, std::unique_ptr<Control>>& controls() {
  static auto* c = new std::map<HWND, std::unique_ptr<Control>>();
  return *c;
}

void invalidate(const Control& c) { InvalidateRect(c.dialog, nullptr, FALSE); }

LRESULT common(Control& c, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      // Controls are drawn with their dialog's picture.
      ValidateRect(h, nullptr);
      invalidate(c);
      return 0;
    case WM_SETTEXT: {
      const char* t = reinterpret_cast<const char*>(lp);
      c.text = t ? t : "";
      invalidate(c);
      return DefWindowProcA(h, msg, wp, lp);
    }
    case WM_SETFOCUS:
      // Remembered so that the dialog can hand the keyboard back to this control when it regains
      // the focus itself.
      if (Dialog* d = FindDialog(c.dialog)) d->lastFocus = h;
      invalidate(c);
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus closes an open list without choosing and drops a half-made press, so the
      // later release does not click.
      if (c.kind == Kind::Combo) c.dropped = false;
      c.pressed = false;
      invalidate(c);
      return 0;
    case WM_NCDESTROY: {
      LRESULT r = DefWindowProcA(h, msg, wp, lp);
      controls().erase(h);  // c is gone after this
      return r;
    }
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

// An automatic check box flips before the notification, so the dialog procedure already reads the
// new state. A plain BS_CHECKBOX keeps its state and leaves the change to the dialog.
void click(Control& c) {
  if (c.kind == Kind::CheckBox && (c.style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    c.checked = !c.checked;
    invalidate(c);
  }
  Notify(c, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Control* c = FindControl(h);
  if (!c) return DefWindowProcA(h, msg, wp, lp);
  // Group boxes share this class but take neither mouse nor keyboard clicks.
  bool clickable = c->kind == Kind::PushButton || c->kind == Kind::CheckBox;
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (!clickable || !IsWindowEnabled(h)) return 0;
      SetFocus(h);
      c->pressed = true;
      invalidate(*c);
      return 0;
    case WM_LBUTTONUP:
      if (!c->pressed) return 0;
      c->pressed = false;
      invalidate(*c);
      {
        // The point is relative to the control, so the test is against its size: a button 50 wide
        // accepts x from 0 to 49. Letting go outside cancels the click.
        RECT r = c->rect;
        int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
        if (x >= 0 && y >= 0 && x < r.right - r.left && y < r.bottom - r.top) click(*c);
      }
      return 0;
    case WM_KEYDOWN:
      if (clickable && wp == VK_SPACE && IsWindowEnabled(h)) {
        c->pressed = true;
        invalidate(*c);
      }
      return 0;
    case WM_KEYUP:
      if (clickable && wp == VK_SPACE && c->pressed) {
        c->pressed = false;
        invalidate(*c);
        click(*c);
      }
      return 0;
    case BM_CLICK:
      if (clickable && IsWindowEnabled(h)) click(*c);
      return 0;
    case BM_GETCHECK: return c->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      c->checked = wp == BST_CHECKED;
      invalidate(*c);
      return 0;
    default: return common(*c, h, msg, wp, lp);
  }
}

LRESULT CALLBACK ComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Control* c = FindControl(h);
  if (!c) return DefWindowProcA(h, msg, wp, lp);
  int count = static_cast<int>(c->items.size());
  // The cast to int turns a WPARAM of -1 into a negative index, which is rejected like one past
  // the end.
  auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
  switch (msg) {
    case CB_ADDSTRING: {
      const char* t = reinterpret_cast<const char*>(lp);
      c->items.push_back({t ? t : "", 0});
      invalidate(*c);
      // The count was taken before the insertion, so it is the new entry's index: the first string
      // added returns 0.
      return count;
    }
    case CB_RESETCONTENT:
      c->items.clear();
      c->selected = -1;
      c->hot = -1;
      invalidate(*c);
      return 0;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return c->selected;
    case CB_SETCURSEL:
      // Selection by the program never notifies.
      c->selected = valid(wp) ? static_cast<int>(wp) : -1;
      invalidate(*c);
      return valid(wp) ? static_cast<LRESULT>(wp) : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid(wp)) return CB_ERR;
      c->items[wp].data = lp;
      return 0;
    case CB_GETITEMDATA: return valid(wp) ? c->items[wp].data : CB_ERR;
    case CB_GETLBTEXT:
      if (!valid(wp)) return CB_ERR;
      // No length is passed, so the caller's buffer must hold the whole text and its terminator. A
      // null buffer just asks for the length.
      if (char* out = reinterpret_cast<char*>(lp)) std::strcpy(out, c->items[wp].text.c_str());
      return static_cast<LRESULT>(c->items[wp].text.size());
    case CB_SHOWDROPDOWN:
      // A disabled list stays closed. The highlight starts at the selection, and ListFirst then
      // scrolls that entry into view.
      c->dropped = wp != 0 && IsWindowEnabled(h);
      c->hot = c->selected;
      ListFirst(*c);
      invalidate(*c);
      return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped;
    case WM_LBUTTONDOWN:
      if (!IsWindowEnabled(h)) return 0;
      SetFocus(h);
      c->dropped = true;
      c->hot = c->selected;
      ListFirst(*c);
      Notify(*c, CBN_DROPDOWN);
      invalidate(*c);
      return 0;
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN: {
      // Up and Down (or the wheel) step through the list as the user's own choice.
      if (msg == WM_MOUSEWHEEL) wp = static_cast<short>(HIWORD(wp)) > 0 ? VK_UP : VK_DOWN;
      // With nothing selected (-1), Up and Down both arrive at entry 0. In an empty list Down
      // gives min(-1, 0) = -1, and the count test below stops every key from selecting anything.
      int to = c->selected;
      if (wp == VK_UP)
        to = std::max(0, c->selected - 1);
      else if (wp == VK_DOWN)
        to = std::min(count - 1, c->selected + 1);
      else if (wp == VK_HOME)
        to = 0;
      else if (wp == VK_END)
        to = count - 1;
      else if (wp == VK_F4) {
        SendMessageA(h, CB_SHOWDROPDOWN, TRUE, 0);
        return 0;
      }
      // A step that goes nowhere, such as Down on the last entry, sends no CBN_SELCHANGE.
      if (count > 0 && to != c->selected && to >= 0) {
        c->selected = to;
        invalidate(*c);
        Notify(*c, CBN_SELCHANGE);
      }
      return 0;
    }
    default: return common(*c, h, msg, wp, lp);
  }
}

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Control* c = FindControl(h);
  if (!c) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case STM_SETIMAGE: {
      int old = c->bitmapId;
      // The low 16 bits of the handle serve as the bitmap's resource id, the same number
      // CreateControl takes from a template. The control keeps its rectangle when the picture
      // changes.
      c->bitmapId = static_cast<int>(reinterpret_cast<uintptr_t>(reinterpret_cast<HBITMAP>(lp)) & 0xFFFF);
      invalidate(*c);
      return static_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: return c->bitmapId;
    default: return common(*c, h, msg, wp, lp);
  }
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Control* c = FindControl(h);
  if (!c) return DefWindowProcA(h, msg, wp, lp);
  if (msg == WM_LBUTTONDOWN) {
    // An edit takes the focus on a click just when its template made it a tab stop.
    if (IsWindowEnabled(h) && (c->style & WS_TABSTOP)) SetFocus(h);
    return 0;
  }
  return common(*c, h, msg, wp, lp);
}

}  // namespace

// Whole rows that fit in the list. With rows of 16 pixels a list 100 high gives (100 - 2) / 16 =
// 6. The minimum of one keeps the scrolling arithmetic valid.
int ListRows(const Control& c) { return std::max(1, (c.dropHeight - 2) / (kFontPx + 4)); }

// Scrolls no further than needed to show the highlighted entry, or the selected one if none is
// highlighted. With 8 entries, 5 rows, top 0 and entry 7 highlighted, top becomes 7 - 5 + 1 = 3.
// The last clamp also pulls top back after the list has shrunk.
int ListFirst(Control& c) {
  const int n = static_cast<int>(c.items.size());
  const int rows = ListRows(c);
  const int anchor = c.hot >= 0 ? c.hot : c.selected;
  if (anchor >= 0 && anchor < c.top) c.top = anchor;
  if (anchor >= c.top + rows) c.top = anchor - rows + 1;
  c.top = std::clamp(c.top, 0, std::max(0, n - rows));
  return c.top;
}

// The pointer is owned by the map and dangles once the window is destroyed, so keep the handle and
// look it up again.
Control* FindControl(HWND hwnd) {
  auto it = controls().find(hwnd);
  return it == controls().end() ? nullptr : it->second.get();
}

void RegisterControlClasses() {
  struct {
    const char* name;
    WNDPROC proc;
  } const classes[] = {{"BUTTON", ButtonProc}, {"COMBOBOX", ComboProc}, {"STATIC", StaticProc}, {"EDIT", EditProc}};
  for (const auto& k : classes) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = k.proc;
    wc.lpszClassName = k.name;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
  }
}

// Returns null if the window cannot be made, in which case the record is dropped with it.
HWND CreateControl(Dialog& dialog, const DialogControlTemplate& t) {
  auto c = std::make_unique<Control>();
  c->dialog = dialog.hwnd;
  c->id = t.id;
  c->style = t.style;
  const char* cls = t.className ? t.className : "STATIC";
  // A numeric id travels in the pointer itself and must not be read as a string. A null text
  // passes this test too, as id 0.
  bool textIsId = IS_INTRESOURCE(t.text);
  if (!textIsId && t.text) c->text = t.text;
  if (::strcasecmp(cls, "BUTTON") == 0) {
    switch (t.style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX: c->kind = Kind::CheckBox; break;
      case BS_GROUPBOX: c->kind = Kind::GroupBox; break;
      default:
        c->kind = Kind::PushButton;
        c->isDefault = (t.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        break;
    }
  } else if (::strcasecmp(cls, "COMBOBOX") == 0) {
    c->kind = Kind::Combo;
  } else if (::strcasecmp(cls, "EDIT") == 0) {
    c->kind = Kind::Edit;
  } else {
    DWORD type = t.style & SS_TYPEMASK;
    // Any other static type, such as a frame, becomes Static and keeps its style bits in the
    // record.
    c->kind = type == SS_BITMAP ? Kind::Bitmap : type == SS_OWNERDRAW ? Kind::OwnerDraw : Kind::Static;
    if (c->kind == Kind::Bitmap && textIsId) c->bitmapId = static_cast<int>(reinterpret_cast<uintptr_t>(t.text));
  }
  int x = DluX(t.x), y = DluY(t.y), w = DluX(t.cx), h = DluY(t.cy);
  if (c->kind == Kind::Combo) {
    // A combo's template height covers field and list together. The field gets a fixed height and
    // the list the remainder, but at least two rows.
    c->dropHeight = std::max(h - kComboFieldHeight, 2 * (kFontPx + 4) + 2);
    h = kComboFieldHeight;
  }
  // With SS_CENTERIMAGE, or when the bitmap is not registered, the template's size stands.
  if (c->kind == Kind::Bitmap && !(t.style & SS_CENTERIMAGE))
    if (const Image* img = FindBitmap(c->bitmapId)) {
      // A bitmap static takes the size of its picture, as on Windows.
      w = img->width;
      h = img->height;
    }
  c->rect = RECT{x, y, x + w, y + h};

  // The button and static type bits stay out of the window style; they are read from the record
  // instead.
  DWORD style = WS_CHILD | WS_VISIBLE | (t.style & (WS_TABSTOP | WS_GROUP));
  HWND hwnd = CreateWindowExA(0, cls, textIsId ? "" : (t.text ? t.text : ""), style, x, y, w, h, dialog.hwnd,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(t.id)), nullptr, nullptr);
  if (!hwnd) return nullptr;
  c->hwnd = hwnd;
  // Messages sent during creation find no record and get default handling. The record must be
  // filed before EnableWindow below, which looks it up to repaint the dialog.
  controls()[hwnd] = std::move(c);
  if (t.style & WS_DISABLED) EnableWindow(hwnd, FALSE);
  return hwnd;
}

}  // namespace platform::dialogs
