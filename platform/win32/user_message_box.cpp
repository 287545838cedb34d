// MessageBoxA on SDL's message box, with a plain stderr line where nothing
// can be shown and a hook that tests use instead.
#include "platform/win32/internal/window_records.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/settings.h"
#include "platform/win32/win32_testhooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

win32test::MessageBoxHook g_hook;

struct Button {
  int id;
  const char* label;
};

std::vector<Button> buttonsFor(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

// A display exists unless SDL runs headless or no display server is named.
bool haveDisplay() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

}  // namespace

namespace win32test {
void SetMessageBoxHook(MessageBoxHook hook) { g_hook = std::move(hook); }
}  // namespace win32test

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "Error";  // Windows' caption for a null one
  if (g_hook) return g_hook(t, c, type);

  std::vector<Button> buttons = buttonsFor(type);
  size_t def = (type & MB_DEFMASK) >> 8;
  if (def >= buttons.size()) def = 0;
  if (platform::SettingOn(platform::Setting::AutoDialog) || !haveDisplay()) {
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
    std::fflush(stderr);
    return buttons[def].id;
  }

  std::vector<SDL_MessageBoxButtonData> sdlButtons;
  for (size_t i = 0; i < buttons.size(); ++i) {
    Uint32 flags = 0;
    if (i == def) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (buttons[i].id == IDCANCEL || (buttons.size() == 1)) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    sdlButtons.push_back({flags, buttons[i].id, buttons[i].label});
  }
  Uint32 kind = SDL_MESSAGEBOX_INFORMATION;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: kind = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONEXCLAMATION: kind = SDL_MESSAGEBOX_WARNING; break;
    default: break;
  }
  SDL_MessageBoxData data{};
  data.flags = kind;
  // A hidden owner (a start-up failure before the window is shown) could keep
  // the box from appearing at all; such a box stands alone.
  data.window = IsWindowVisible(owner) ? PlatformSdlWindow(owner) : nullptr;
  data.title = c.c_str();
  data.message = t.c_str();
  data.numbuttons = static_cast<int>(sdlButtons.size());
  data.buttons = sdlButtons.data();
  int pressed = 0;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
    return buttons[def].id;
  }
  // Closing the box without a button counts as its escape choice.
  if (pressed < 0) return buttons.size() == 1 ? IDOK : IDCANCEL;
  return pressed;
}
