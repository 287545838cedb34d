// The GDI subset on the dialogs' pictures: device contexts and brushes as
// handles, drawing through the painter. Stock objects are tokens; the window
// class keeps the brush it is given, nothing else paints with it.
#include "platform/win32/wingdi.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/win32/internal/dialog_records.h"

namespace platform::dialogs {
namespace {

// Keeps device contexts and solid brushes in maps under made-up handles and turns GDI calls into
// painting on a dialog's canvas. A drawing call looks up its DC, shifts the rectangle from window
// to dialog coordinates and paints within the DC's clip. The DC stores the dialog's handle and not
// its surface, so a canvas replaced in the meantime is still found. ReleaseDC brings the result to
// the window; CloseDialogDC just drops the handle.
struct DC {
  HWND window;  // dialog or control
  HWND dialog;
  POINT origin;  // of the window in the dialog's picture
  RECT clip;
  COLORREF textColour = 0;
  COLORREF bkColour = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  bool released = false;
};

std::map<HDC, std::unique_ptr<DC>>& dcs() {
  static auto* m = new std::map<HDC, std::unique_ptr<DC>>();
  return *m;
}
// Handles are counted up and not reused, so a stale one is not found instead of reaching a newer
// DC.
uintptr_t g_nextDc = 0x7100000;

struct Brush {
  COLORREF colour;
};
std::map<HBRUSH, Brush>& brushes() {
  static auto* m = new std::map<HBRUSH, Brush>();
  return *m;
}
uintptr_t g_nextBrush = 0x7200000;

// COLORREF has red in the low byte, the canvas in the high one: RGB(10, 36, 106) is 0x6A240A and
// becomes 0x0A246A.
std::uint32_t rgbOf(COLORREF c) {
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}

HDC makeDC(HWND window) {
  Dialog* d = DialogOf(window);
  if (!d || !EnsureCanvas(*d)) return nullptr;
  auto dc = std::make_unique<DC>();
  dc->window = window;
  dc->dialog = d->hwnd;
  // A control's DC is limited to its rectangle as it is now; a later move does not change an open
  // DC.
  if (Control* c = FindControl(window)) {
    dc->origin = POINT{c->rect.left, c->rect.top};
    dc->clip = c->rect;
  } else {
    dc->origin = POINT{0, 0};
    dc->clip = RECT{0, 0, d->canvas->w, d->canvas->h};
  }
  HDC h = reinterpret_cast<HDC>(g_nextDc);
  g_nextDc += 0x10;
  dcs()[h] = std::move(dc);
  return h;
}

void freeDC(HDC h) { dcs().erase(h); }

DC* findDC(HDC h) {
  auto it = dcs().find(h);
  return it == dcs().end() ? nullptr : it->second.get();
}

// The surface is null once the dialog is gone, so callers test it before drawing.
Canvas canvasOf(DC& dc) {
  Dialog* d = FindDialog(dc.dialog);
  return Canvas{d ? d->canvas : nullptr, dc.clip};
}

void Shift(RECT* r, POINT by) {
  r->left += by.x;
  r->right += by.x;
  r->top += by.y;
  r->bottom += by.y;
}

}  // namespace

HDC OpenDialogDC(HWND window) { return makeDC(window); }
void CloseDialogDC(HDC dc) { freeDC(dc); }
void ForgetDialogDCs(HWND dialog) {
  for (auto it = dcs().begin(); it != dcs().end();) it = it->second->dialog == dialog ? dcs().erase(it) : std::next(it);
}

}  // namespace platform::dialogs

using namespace platform::dialogs;

HDC WINAPI GetDC(HWND hwnd) { return OpenDialogDC(hwnd); }

int WINAPI ReleaseDC(HWND, HDC dc) {
  DC* d = findDC(dc);
  if (!d) return 0;
  // Presenting comes first, because closing erases the DC that d points to.
  if (Dialog* dlg = FindDialog(d->dialog)) PresentDialog(*dlg);
  CloseDialogDC(dc);
  return 1;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
  HBRUSH h = reinterpret_cast<HBRUSH>(g_nextBrush);
  g_nextBrush += 0x10;
  brushes()[h] = Brush{colour};
  return h;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) { return brushes().erase(reinterpret_cast<HBRUSH>(object)) ? TRUE : FALSE; }

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DC* d = findDC(dc);
  if (!d || !rect) return 0;
  COLORREF colour;
  if (auto it = brushes().find(brush); it != brushes().end()) {
    colour = it->second.colour;
  } else {
    // Stock brushes (GetStockObject tokens).
    static const COLORREF stock[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                     RGB(0, 0, 0)};
    // The subtraction is unsigned, so a handle below the base wraps to a huge number and the one
    // test rejects both sides. 0x300002 gives index 2, the middle grey; the NULL_BRUSH token gives
    // 5 and paints nothing.
    uintptr_t k = reinterpret_cast<uintptr_t>(brush) - 0x300000;
    if (k > 4) return 0;
    colour = stock[k];
  }
  Canvas cv = canvasOf(*d);
  if (!cv.s) return 0;
  RECT r = *rect;
  Shift(&r, d->origin);
  FillCanvas(cv, r, rgbOf(colour));
  return 1;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
  DC* d = findDC(dc);
  return d ? std::exchange(d->textColour, colour) : 0xFFFFFFFF;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour) {
  DC* d = findDC(dc);
  return d ? std::exchange(d->bkColour, colour) : 0xFFFFFFFF;
}

int WINAPI SetBkMode(HDC dc, int mode) {
  DC* d = findDC(dc);
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(d->bkMode, mode);
}

int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  DC* d = findDC(dc);
  if (!d || !text || !rect) return 0;
  // The length is an upper limit: the text ends at an earlier zero byte, so nothing behind it is
  // read.
  std::string s = length < 0 ? std::string(text) : std::string(text, strnlen(text, static_cast<size_t>(length)));
  Canvas cv = canvasOf(*d);
  if (!cv.s) return 0;
  RECT r = *rect;
  Shift(&r, d->origin);
  const std::uint32_t bk = rgbOf(d->bkColour);
  // A null background pointer stands for TRANSPARENT and leaves the picture behind the text as it
  // is.
  return DrawCanvasText(cv, std::move(s), r, format, rgbOf(d->textColour), d->bkMode == OPAQUE ? &bk : nullptr);
}

HGDIOBJ WINAPI GetStockObject(int object) {
  if (object < WHITE_BRUSH || object > NULL_BRUSH) return nullptr;
  // The token is the base plus the object's number, which FillRect turns back into a colour.
  return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x300000 + object));
}
