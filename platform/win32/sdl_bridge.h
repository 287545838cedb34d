// How the other platform APIs (Direct3D 8, DirectInput, dialogs) reach the SDL
// window behind a Win32 window handle.
#pragma once

#include "platform/win32/wintypes.h"

struct SDL_Window;

// The SDL window of a window made by CreateWindowExA; null for anything else.
// Windows are created with SDL_WINDOW_OPENGL so a GL context can live on them.
SDL_Window* PlatformSdlWindow(HWND hwnd);
// The window handle of an SDL window made by CreateWindowExA; null otherwise.
HWND PlatformWindowFromSdl(SDL_Window* window);
