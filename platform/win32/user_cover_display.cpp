// Full screen on an X desktop without a window manager: nobody acts on the
// full-screen request, so the window is moved over the display here. Apart
// from the other window code because the X headers' names clash with ours.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "platform/win32/sdl_bridge.h"

void PlatformCoverDisplay(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return;
  // SDL has loaded the X library for its X11 driver; it is only looked up.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using MoveResize = int (*)(Display*, ::Window, int, int, unsigned, unsigned);
  using Raise = int (*)(Display*, ::Window);
  using Flush = int (*)(Display*);
  auto* moveResize = reinterpret_cast<MoveResize>(dlsym(x11, "XMoveResizeWindow"));
  auto* raise = reinterpret_cast<Raise>(dlsym(x11, "XRaiseWindow"));
  auto* flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
  if (moveResize != nullptr && raise != nullptr && flush != nullptr) {
    // Where a window manager made it full screen, this is where it is already.
    moveResize(info.info.x11.display, info.info.x11.window, bounds.x, bounds.y, unsigned(bounds.w), unsigned(bounds.h));
    raise(info.info.x11.display, info.info.x11.window);
    flush(info.info.x11.display);
  }
  dlclose(x11);
#else
  (void)window;
#endif
}
