// MessageBoxA as a modal dialog of the layer's own, with a plain stderr line
// where nothing can be shown and a hook that tests use instead.
#include "platform/win32/dialogs.h"
#include "platform/win32/internal/dialog_records.h"
#include "platform/win32/internal/window_records.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/settings.h"
#include "platform/win32/win32_testhooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

win32test::MessageBoxHook g_hook;
bool g_dialogsHeadless = false;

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

// The box as a dialog of our own, so that it opens centred over its owner's
// window (or the screen) and shows in the dialogs' font on any display.
struct BoxState {
  const std::vector<Button>* buttons;
  size_t def;
};

bool hasButton(const std::vector<Button>& buttons, int id) {
  for (const Button& b : buttons)
    if (b.id == id) return true;
  return false;
}

INT_PTR CALLBACK BoxProc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
  static std::vector<std::pair<HWND, BoxState>> open;  // boxes may nest
  auto state = [&]() -> BoxState* {
    for (auto& [h, st] : open)
      if (h == box) return &st;
    return nullptr;
  };
  switch (msg) {
    case WM_INITDIALOG: {
      const BoxState& st = *reinterpret_cast<const BoxState*>(lp);
      open.emplace_back(box, st);
      SetFocus(GetDlgItem(box, (*st.buttons)[st.def].id));
      return FALSE;
    }
    case WM_COMMAND: {
      BoxState* st = state();
      if (!st) return FALSE;
      int id = LOWORD(wp);
      // Escape and the close box: Cancel where there is one, else the one
      // button of a box that has only one; a Yes/No box waits for an answer.
      if (id == IDCANCEL && !hasButton(*st->buttons, IDCANCEL)) {
        if (st->buttons->size() != 1) return TRUE;
        id = (*st->buttons)[0].id;
      }
      if (!hasButton(*st->buttons, id)) return FALSE;
      EndDialog(box, id);
      return TRUE;
    }
    case WM_DESTROY:
      for (auto it = open.begin(); it != open.end(); ++it)
        if (it->first == box) {
          open.erase(it);
          break;
        }
      return FALSE;
    default: return FALSE;
  }
}

int ShowMessageDialog(HWND owner, const std::string& text, const std::string& caption,
                      const std::vector<Button>& buttons, size_t def) {
  using platform::dialogs::kFontPx;
  using platform::dialogs::TextWidth;
  // Laid out in pixels, then given in dialog units (6 x 13 pixels to 4 x 8).
  constexpr int kMargin = 11, kGap = 6, kButtonW = 75, kButtonH = 23, kLineH = 13, kMaxTextW = 420;
  int textW = 0, lines = 0;
  size_t from = 0;
  while (from <= text.size()) {
    size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    const int w = TextWidth(text.substr(from, to - from), kFontPx);
    textW = std::max(textW, std::min(w, kMaxTextW));
    lines += std::max(1, (w + kMaxTextW - 1) / kMaxTextW);
    from = to + 1;
  }
  const int buttonsW = int(buttons.size()) * kButtonW + (int(buttons.size()) - 1) * kGap;
  const int clientW = std::max({textW + 8, buttonsW, 160}) + 2 * kMargin;
  const int textH = lines * kLineH;
  const int clientH = kMargin + textH + kMargin + kButtonH + kMargin;
  const auto dluX = [](int px) { return short((px * 4 + 5) / 6); };
  const auto dluY = [](int px) { return short((px * 8 + 12) / 13); };

  DialogTemplate t{0, caption.c_str(), DS_MODALFRAME, dluX(clientW), dluY(clientH), "MS Sans Serif", 8, {}};
  t.controls.push_back({"STATIC", -1, text.c_str(), SS_LEFT, dluX(kMargin), dluY(kMargin), dluX(clientW - 2 * kMargin),
                        dluY(textH + 4)});
  int x = (clientW - buttonsW) / 2;
  for (size_t i = 0; i < buttons.size(); ++i) {
    const DWORD style = (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
    t.controls.push_back({"BUTTON", buttons[i].id, buttons[i].label, style, dluX(x), dluY(clientH - kMargin - kButtonH),
                          dluX(kButtonW), dluY(kButtonH)});
    x += kButtonW + kGap;
  }
  BoxState state{&buttons, def};
  const INT_PTR result =
      platform::dialogs::RunModalDialog(t, 0, nullptr, owner, BoxProc, reinterpret_cast<LPARAM>(&state), true);
  return result < 0 ? -1 : int(result);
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
void SetMessageBoxesShownHeadless(bool shown) { g_dialogsHeadless = shown; }
}  // namespace win32test

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "Error";  // Windows' caption for a null one
  if (g_hook) return g_hook(t, c, type);

  std::vector<Button> buttons = buttonsFor(type);
  size_t def = (type & MB_DEFMASK) >> 8;
  if (def >= buttons.size()) def = 0;
  if (platform::SettingOn(platform::Setting::AutoDialog) || (!haveDisplay() && !g_dialogsHeadless)) {
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
    std::fflush(stderr);
    return buttons[def].id;
  }

  const int pressed = ShowMessageDialog(owner, t, c, buttons, def);
  if (pressed < 0) {
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
    return buttons[def].id;
  }
  return pressed;
}
