// Modal dialogs, their controls and the small GDI subset that dialog
// procedures paint with. Templates are C++ tables the game registers (what a
// resource script would hold); controls are child windows of the dialog,
// drawn by our own code onto the dialog's SDL window with DejaVu Sans.
#pragma once

#include "platform/win32/wingdi.h"
#include "platform/win32/winuser.h"

#include <cstdint>
#include <vector>

// ---- messages and notifications ------------------------------------------
#define WM_SETICON 0x0080
#define WM_DRAWITEM 0x002B
#define WM_NEXTDLGCTL 0x0028
#define DM_GETDEFID (WM_USER + 0)

#define BN_CLICKED 0
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0
#define BST_CHECKED 1

#define CB_ERR (-1)
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_ADDSTRING 0x0143
#define CB_GETLBTEXT 0x0148
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETDROPPEDSTATE 0x0157
#define CBN_SELCHANGE 1
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8

#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define IMAGE_BITMAP 0

#define DLGC_BUTTON 0x2000

// ---- styles -----------------------------------------------------------------
#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L
#define DS_CENTER 0x0800L

#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_GROUPBOX 0x00000007L
#define BS_TYPEMASK 0x0000000FL

#define CBS_DROPDOWNLIST 0x0003L

#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_BITMAP 0x0000000EL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BLACKFRAME 0x00000007L
#define SS_TYPEMASK 0x0000001FL
#define SS_CENTERIMAGE 0x00000200L

// ---- owner drawing ----------------------------------------------------------
#define ODT_STATIC 5
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 1

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// ---- templates --------------------------------------------------------------
// One control of a template. Rectangles are in dialog units. A bitmap static
// (SS_BITMAP) names its bitmap with MAKEINTRESOURCEA(id) as its text.
struct DialogControlTemplate {
  const char* className;  // "BUTTON", "COMBOBOX", "EDIT", "STATIC"
  int id;
  const char* text;
  DWORD style;  // WS_CHILD and WS_VISIBLE are implied
  short x, y, cx, cy;
};

struct DialogTemplate {
  int id;
  const char* caption;
  DWORD style;
  short cx, cy;          // client size in dialog units
  const char* fontName;  // shown in DejaVu Sans whatever is named
  int fontPoints;
  std::vector<DialogControlTemplate> controls;
};

// Registers (or replaces) the template of that id.
void RegisterDialogTemplate(const DialogTemplate& dialogTemplate);

// Bitmaps and icons the game draws itself and registers by resource id;
// pixels are 0x00RRGGBB, rows top-down.
void RegisterBitmapResource(int id, int width, int height, std::vector<std::uint32_t> pixels);
// The program icon: every dialog window shows it.
void RegisterIconResource(int id, int width, int height, std::vector<std::uint32_t> pixels);
HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);

// ---- dialogs ------------------------------------------------------------------
using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// Runs the dialog modally: the owner is disabled, WM_INITDIALOG gets
// `initParam`, and the loop runs until EndDialog; returns EndDialog's code,
// or -1 when the template is unknown or the window cannot be made.
// Under CM_AUTODIALOG=1 the dialog is pressed with its default button right
// after WM_INITDIALOG (and cancelled if that does not end it) without being shown.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
HWND WINAPI GetDlgItem(HWND dialog, int id);
int WINAPI GetDlgCtrlID(HWND control);
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount);
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND hwnd);

// Timers: WM_TIMER(id) is sent to the window by the modal dialog loop once
// the interval has passed (timeGetTime, so the virtual clock drives it too).
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void* timerProc);
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id);
