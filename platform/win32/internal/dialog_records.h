// The records behind dialogs and controls, shared by the dialog manager, the
// control classes and the painter.
#pragma once

#include "platform/win32/dialogs.h"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::dialogs {

enum class Kind { PushButton, CheckBox, GroupBox, Combo, Edit, Static, Bitmap, OwnerDraw };

struct ComboItem {
  std::string text;
  LPARAM data = 0;
};

struct Control {
  HWND hwnd = nullptr;
  HWND dialog = nullptr;
  Kind kind = Kind::Static;
  int id = -1;
  DWORD style = 0;
  RECT rect{};         // in the dialog's client area, pixels
  int dropHeight = 0;  // a combo's list height below the field
  std::string text;
  bool isDefault = false;
  bool checked = false;
  bool pressed = false;  // a button held down by mouse or space
  std::vector<ComboItem> items;
  int selected = -1;
  bool dropped = false;
  int hot = -1;  // the list entry under the mouse or the arrow keys
  int top = 0;   // the first entry an open list shows
  int bitmapId = 0;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT interval;
  DWORD due;
};

struct Dialog {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  DLGPROC proc = nullptr;
  int templateId = 0;
  bool ended = false;
  INT_PTR result = 0;
  bool initialised = false;
  std::vector<HWND> controls;  // template order, which is also the tab order
  HWND lastFocus = nullptr;
  SDL_Surface* canvas = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool rendererTried = false;
};

// A modal dialog of that template (its id goes to the dialog hook), centred
// on the screen, or over the owner's top-level window when asked and the
// owner is shown; the end code, or -1 when no window could be made.
INT_PTR RunModalDialog(const DialogTemplate t, int id, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM initParam,
                       bool overOwner);
// Where a window of that outer size goes: centred over the rectangle given
// (else the screen), moved as far as it must to lie on the screen.
RECT PlaceWindow(int width, int height, const RECT* over, const RECT& desk);

// Dialog of a dialog window (not of its controls); null otherwise.
Dialog* FindDialog(HWND hwnd);
// The dialog a window belongs to: itself or its parent dialog.
Dialog* DialogOf(HWND hwnd);
Control* FindControl(HWND hwnd);
// Creates the control record and its child window. Null on failure.
HWND CreateControl(Dialog& dialog, const DialogControlTemplate& t);
void DestroyControlRecord(HWND hwnd);
void RegisterControlClasses();
// Sends WM_COMMAND(id, code) to the control's dialog.
void Notify(const Control& c, WORD code);

// Painting.
// A dialog's picture, as drawing sees it.
struct Canvas {
  SDL_Surface* s;
  RECT clip;  // in picture pixels
};
// The picture of the dialog's client size, made or remade as needed.
bool EnsureCanvas(Dialog& d);
void FillCanvas(Canvas& cv, RECT r, std::uint32_t rgb);
// DrawTextA's layout in picture pixels; a background colour fills behind the text. Returns the height.
int DrawCanvasText(Canvas cv, std::string text, RECT r, UINT format, std::uint32_t textRgb, const std::uint32_t* bkRgb);
// Device contexts of gdi.cpp, for owner-drawn controls and for a dialog going away.
HDC OpenDialogDC(HWND window);
void CloseDialogDC(HDC dc);
void ForgetDialogDCs(HWND dialog);

void RenderDialog(Dialog& d);   // the whole picture, owner-drawn controls included
void PresentDialog(Dialog& d);  // the picture onto the window
void ReleaseSurfaces(Dialog& d);
int TextWidth(const std::string& text, int px);
// Base font size in pixels for the dialog text (MS Sans Serif 8 at 96 dpi).
inline constexpr int kFontPx = 11;

// Bitmap table.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};
const Image* FindBitmap(int id);
const Image* ProgramIcon();

// Dialog units to pixels with base units 6 x 13.
inline int DluX(int x) { return (x * 6 + 2) / 4; }
inline int DluY(int y) { return (y * 13 + 4) / 8; }

// Rows an open list shows, and its first row, moved so that the hot entry stays in view.
int ListRows(const Control& c);
int ListFirst(Control& c);

// Closed height of a drop-down list field.
inline constexpr int kComboFieldHeight = 21;

}  // namespace platform::dialogs
