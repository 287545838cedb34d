// How the other platform APIs (Direct3D 8, DirectInput, dialogs) reach the SDL
// window behind a Win32 window handle, and the SDL events the window layer reads.
#pragma once

#include "platform/win32/wintypes.h"

struct SDL_Window;
union SDL_Event;

// The SDL window of a window made by CreateWindowExA; null for anything else.
// Windows are created with SDL_WINDOW_OPENGL so a GL context can live on them.
SDL_Window* PlatformSdlWindow(HWND hwnd);
// The window handle of an SDL window made by CreateWindowExA; null otherwise.
HWND PlatformWindowFromSdl(SDL_Window* window);

// A Direct3D device draws through the SDL window of its window and holds it
// while it lives: a window destroyed before its device is released (as when a
// program's window closes before it stops its engine) is hidden and taken
// off the window list at once, and its SDL window goes with the last hold.
void PlatformHoldSdlWindow(SDL_Window* window);
void PlatformReleaseSdlWindow(SDL_Window* window);

// Where a full-screen device's back buffer lands in its window: the largest
// rectangle of the buffer's aspect that fits the window, centred, so that a
// mode the display does not switch to still shows the whole picture. Top-down,
// in the window's units; empty when either size is.
RECT PlatformFitPicture(LONG bufferWidth, LONG bufferHeight, LONG windowWidth, LONG windowHeight);
// While a full-screen device shows a picture of that size in the window, the
// program sees a window of the picture's size, as on a display switched to
// its mode: GetClientRect, WM_SIZE and mouse positions are in the picture's
// pixels, whatever size the window system gave. 0 x 0 ends it.
void PlatformSetWindowPicture(SDL_Window* window, int width, int height);
// The picture's size and where it lies in the SDL window's own units (those
// of its mouse events); false when the window shows none.
bool PlatformWindowPicture(SDL_Window* window, int& width, int& height, RECT& inWindow);

// Lays a full-screen window over its whole display. A window manager does
// that when asked; a desktop without one leaves the window where it was.
void PlatformCoverDisplay(SDL_Window* window);

// The window layer is the only reader of SDL's event queue (PeekMessageA,
// GetMessageA, PlatformPumpEvents). Code that needs raw events (keyboard
// state, joysticks) listens here: every event is handed to the listeners, in
// the order read, before it becomes a message.
using PlatformEventListener = void (*)(const SDL_Event& event, void* user);
void PlatformAddEventListener(PlatformEventListener listener, void* user);
void PlatformRemoveEventListener(PlatformEventListener listener, void* user);
// Reads the waiting SDL events now (listeners run, messages are queued).
void PlatformPumpEvents();

// Pins the GL libraries loaded now (driver, EGL/GL, LLVM) for the life of the
// process. SDL unloads them with its last window and loads them again later;
// unmapped, the driver's own caches lose their roots and look leaked to a leak
// checker. Idempotent per library.
void PlatformPinLoadedGlLibraries();
