// Stand-ins for the window bridge until the window layer provides it: a
// window handle here is the SDL window itself. Weak, so the window layer's
// definitions replace them wherever it is linked.
#include <SDL2/SDL.h>

#include "platform/win32/sdl_bridge.h"

__attribute__((weak)) SDL_Window* PlatformSdlWindow(HWND hwnd) { return reinterpret_cast<SDL_Window*>(hwnd); }

__attribute__((weak)) HWND PlatformWindowFromSdl(SDL_Window* window) { return reinterpret_cast<HWND>(window); }
