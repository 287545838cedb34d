// The window records behind HWNDs, shared by the window, message and
// message-box code of platform/win32.
#pragma once

#include "platform/win32/winuser.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace platform::user {

struct Window {
  HWND handle = nullptr;
  std::string className;
  WNDPROC proc = nullptr;
  HCURSOR classCursor = nullptr;
  DWORD style = 0;  // without WS_VISIBLE and WS_MINIMIZE, which are kept below
  DWORD exStyle = 0;
  DWORD frameStyle = 0;  // the style the frame was last laid out for (SWP_FRAMECHANGED)
  DWORD frameExStyle = 0;
  HWND parent = nullptr;
  LONG_PTR id = 0;  // the menu argument of a child: its control id
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::string text;
  SDL_Window* sdl = nullptr;
  Uint32 sdlId = 0;
  int x = 0, y = 0;  // outer top-left: screen for top-level, parent client for children
  int clientW = 0, clientH = 0;
  // A full-screen device's picture size, which the program takes for the
  // client size; 0 when none is shown.
  int pictureW = 0, pictureH = 0;
  bool visible = false;
  bool minimized = false;
  bool needsPaint = false;
  bool destroying = false;
  bool enabled = true;
};

// The live window behind a handle, or null.
Window* Find(HWND hwnd);
Window* FindBySdlId(Uint32 id);
// Live top-level windows in creation order.
std::vector<HWND> TopLevelWindows();
// All live windows in creation order.
std::vector<HWND> AllWindows();
HWND TopLevelOf(HWND hwnd);

// Frame insets of a style: how far the outer rectangle reaches beyond the client.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
// The client size and the position as the window has them now (read from SDL
// for top-levels: a device may have sized and moved the window).
void RefreshGeometry(Window* w);

// Focus and activation, with their messages sent at once.
void ActivateTopLevel(HWND top);  // WM_ACTIVATEAPP(TRUE) if the program was inactive, WM_SETFOCUS
void DeactivateProgram();         // WM_KILLFOCUS, WM_ACTIVATEAPP(FALSE)
HWND FocusWindow();
HWND ActiveTopLevel();

// The message queue side.
void PostToQueue(const MSG& msg);
void DropMessagesFor(HWND hwnd);
// Reads every waiting SDL event, hands each to the listeners and turns it into messages.
void PumpSdlEvents();
void TranslateSdlEvent(const SDL_Event& event);

// SDL video started on first need (tests create windows without the process entry).
bool EnsureVideo();

}  // namespace platform::user
