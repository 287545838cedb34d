// The message queue: posted messages, the quit flag, pending paints, and SDL
// events turned into the messages a window procedure expects.
#include "platform/win32/input_script.h"
#include "platform/win32/internal/window_records.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/win32_testhooks.h"
#include "platform/win32/winbase.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace platform::user {
namespace {

// Allocated once and never deleted, so the queue outlives static destructors that may still post
// or drop messages at exit.
std::deque<MSG>& queue() {
  static auto* q = new std::deque<MSG>();
  return *q;
}
// Quit is a flag rather than a queued message, so peekMessage can hold it back until no posted
// message matches.
bool g_quitPending = false;
int g_quitCode = 0;

struct Listener {
  PlatformEventListener fn;
  void* user;
};
std::vector<Listener>& listeners() {
  static auto* l = new std::vector<Listener>();
  return *l;
}

// Calls the window procedure directly, past the queue, and returns its result. An unknown window
// or one without a procedure gives 0.
LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, msg, wParam, lParam);
}

void post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  PostToQueue(m);
}

// A null hwnd accepts messages for every window, and 0, 0 means no range. Otherwise both bounds
// are inclusive.
bool matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// SDL keys to virtual keys; letters and digits are their upper-case ASCII.
WPARAM virtualKey(const SDL_Keysym& k) {
  SDL_Keycode c = k.sym;
  // Letters and digits go by keycode, which follows the keyboard layout: 'a' (0x61) becomes 0x41.
  // The tests below go by scancode, the key's position.
  if (c >= 'a' && c <= 'z') return static_cast<WPARAM>(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return static_cast<WPARAM>(c);
  if (k.scancode >= SDL_SCANCODE_F1 && k.scancode <= SDL_SCANCODE_F12) return VK_F1 + (k.scancode - SDL_SCANCODE_F1);
  // SDL numbers keypad 1 to 9 in a row but puts 0 after 9, while the virtual keys start at 0;
  // hence the separate case for KP_0.
  if (k.scancode >= SDL_SCANCODE_KP_1 && k.scancode <= SDL_SCANCODE_KP_9)
    return VK_NUMPAD1 + (k.scancode - SDL_SCANCODE_KP_1);
  switch (k.scancode) {
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    // Zero makes translateKey drop the key without a message.
    default: return 0;
  }
}

// The deepest visible, enabled child of `hwnd` under client point p, with p
// made relative to it.
HWND childAt(HWND hwnd, POINT* p) {
  // Goes down one level per pass: finds the topmost child under p, moves p into that child's
  // client area, and stops when no child is hit.
  for (;;) {
    HWND hit = nullptr;
    for (HWND c : AllWindows()) {
      Window* w = Find(c);
      if (!w || w->parent != hwnd || !w->visible) continue;
      RECT f = FrameInsets(w->frameStyle, w->frameExStyle, false);
      int ow = w->clientW + f.left + f.right, oh = w->clientH + f.top + f.bottom;
      // The test covers the outer rectangle, frame included, and leaves out the right and bottom
      // edges. There is no break, so the last match wins.
      if (p->x >= w->x && p->x < w->x + ow && p->y >= w->y && p->y < w->y + oh) hit = c;  // later ones lie on top
    }
    if (!hit) return hwnd;
    Window* w = Find(hit);
    RECT f = FrameInsets(w->frameStyle, w->frameExStyle, false);
    // With a child at x 10 and a left inset of 2, a point at 15 becomes 15 - 10 - 2 = 3. A point
    // on the frame itself comes out negative.
    p->x -= w->x + f.left;
    p->y -= w->y + f.top;
    hwnd = hit;
  }
}

// Reads SDL's present button and modifier state, not a state stored in the event being translated.
WPARAM mouseKeys() {
  Uint32 b = SDL_GetMouseState(nullptr, nullptr);
  SDL_Keymod mod = SDL_GetModState();
  WPARAM k = 0;
  if (b & SDL_BUTTON_LMASK) k |= MK_LBUTTON;
  if (b & SDL_BUTTON_RMASK) k |= MK_RBUTTON;
  if (b & SDL_BUTTON_MMASK) k |= MK_MBUTTON;
  if (mod & KMOD_SHIFT) k |= MK_SHIFT;
  if (mod & KMOD_CTRL) k |= MK_CONTROL;
  return k;
}

void translateWindowEvent(const SDL_WindowEvent& e) {
  Window* w = FindBySdlId(e.windowID);
  if (!w) return;
  HWND h = w->handle;
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (w->visible) ActivateTopLevel(h);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Only the window still recorded as active ends the program's activation; a loss reported
      // for another window changes nothing.
      if (ActiveTopLevel() == h) DeactivateProgram();
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      // The flag keeps a second report from sending WM_SIZE again. It is set before the send, so
      // the window procedure already sees the new state.
      if (!w->minimized) {
        w->minimized = true;
        send(h, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (w->minimized) {
        w->minimized = false;
        // Must come before the send, because the message carries the client size read here.
        RefreshGeometry(w);
        send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientW, w->clientH));
      }
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      w->minimized = false;
      RefreshGeometry(w);
      send(h, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(w->clientW, w->clientH));
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // Our own SetWindowPos already sent WM_SIZE for the size it set; a
      // full-screen picture keeps its own size whatever the screen gave.
      if (w->pictureW == 0 && e.data1 > 0 && e.data2 > 0 && (e.data1 != w->clientW || e.data2 != w->clientH)) {
        // Stored before the send, so that code called from WM_SIZE sees the new size. While
        // minimized the size is only recorded, and WM_SIZE waits for the restore.
        w->clientW = e.data1;
        w->clientH = e.data2;
        if (!w->minimized) send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientW, w->clientH));
      }
      break;
    case SDL_WINDOWEVENT_MOVED: {
      // SDL reports where the client area lies, while x and y hold the outer corner. With a left
      // inset of 4, a reported 104 is stored as 100.
      RECT f = FrameInsets(w->frameStyle, w->frameExStyle, false);
      w->x = e.data1 - f.left;
      w->y = e.data2 - f.top;
      break;
    }
    // Only marks the window; peekMessage makes the WM_PAINT once nothing else is waiting.
    case SDL_WINDOWEVENT_EXPOSED: w->needsPaint = true; break;
    case SDL_WINDOWEVENT_CLOSE:
      // A disabled window ignores its close box. The message is posted, so the window procedure
      // decides later, from the message loop, whether to close.
      if (w->enabled) post(h, WM_CLOSE, 0, 0);
      break;
    default: break;
  }
}

void translateKey(const SDL_KeyboardEvent& e) {
  HWND target = FocusWindow();
  if (!target) return;  // keys go to the focus window only, as on Windows
  WPARAM vk = virtualKey(e.keysym);
  if (!vk) return;
  bool alt = (e.keysym.mod & KMOD_ALT) != 0;
  bool down = e.type == SDL_KEYDOWN;
  // lParam: repeat count 1, scan code, context (Alt), previous state, transition.
  LPARAM lp = 1 | (static_cast<LPARAM>(e.keysym.scancode & 0xff) << 16);
  if (alt) lp |= 1L << 29;
  // Bit 30 says that the key was down before this event, which holds for each release and for
  // auto-repeat.
  if (!down || e.repeat) lp |= 1L << 30;
  // For the A key, SDL scancode 4, a first press gives 0x00040001 and the release adds bits 30 and
  // 31.
  if (!down) lp |= 1L << 31;
  // VK_MENU is tested by itself because the modifier state may no longer show Alt when Alt is
  // released; F10 counts as a system key even without Alt.
  bool sys = alt || vk == VK_F10 || vk == VK_MENU;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  post(target, msg, vk, lp);
}

void translateMouse(const SDL_Event& e) {
  // Motion and button events are different members of the SDL union, so the window id and the
  // position must be read from the one that matches the type.
  Uint32 id = e.type == SDL_MOUSEMOTION ? e.motion.windowID : e.button.windowID;
  Window* w = FindBySdlId(id);
  if (!w || !w->enabled) return;
  POINT p{e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x, e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y};
  int pw = 0, ph = 0;
  RECT shown{};
  if (PlatformWindowPicture(w->sdl, pw, ph, shown)) {
    // Into the picture's pixels, as the program sees its window.
    const long long sx = shown.right - shown.left, sy = shown.bottom - shown.top;
    // A 640 pixel wide picture shown from 240 to 1680 turns x 960 into (960 - 240) * 640 / 1440 =
    // 320. Points on the bars beside the picture are clamped to its edge, so x 100 gives 0.
    p.x = LONG(std::clamp<long long>((p.x - shown.left) * pw / sx, 0, pw - 1));
    p.y = LONG(std::clamp<long long>((p.y - shown.top) * ph / sy, 0, ph - 1));
  }
  // childAt rewrites p into the target's client coordinates, so lParam can only be built after it.
  HWND target = childAt(w->handle, &p);
  LPARAM lp = MAKELPARAM(p.x, p.y);
  if (e.type == SDL_MOUSEMOTION) {
    // As on Windows, the window chooses the cursor on every move.
    send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    post(target, WM_MOUSEMOVE, mouseKeys(), lp);
    return;
  }
  bool down = e.type == SDL_MOUSEBUTTONDOWN;
  UINT msg;
  switch (e.button.button) {
    case SDL_BUTTON_LEFT: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    // Other buttons, such as the side buttons, produce no message.
    default: return;
  }
  post(target, msg, mouseKeys(), lp);
}

}  // namespace

void PostToQueue(const MSG& msg) { queue().push_back(msg); }

// Takes out every queued message for this window and keeps the rest in order, so none reaches a
// later window that gets the same handle value.
void DropMessagesFor(HWND hwnd) {
  auto& q = queue();
  q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == hwnd; }), q.end());
}

void TranslateSdlEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: translateWindowEvent(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: translateKey(e.key); break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: translateMouse(e); break;
    case SDL_MOUSEWHEEL:
      // Goes to the focus window, not the one under the pointer. One notch is 120 in the high
      // word, negative when y is, and the low word holds the mouse keys; no position is given.
      if (HWND f = FocusWindow()) post(f, WM_MOUSEWHEEL, MAKEWPARAM(mouseKeys(), e.wheel.y * 120), 0);
      break;
    case SDL_QUIT: {
      // The program is asked to end: its main window is closed.
      HWND target = ActiveTopLevel();
      // Without an active window the first top-level one is asked; with no window at all the
      // request is dropped. The quit flag is not touched here.
      if (!target) {
        auto tops = TopLevelWindows();
        if (!tops.empty()) target = tops.front();
      }
      if (target) post(target, WM_CLOSE, 0, 0);
      break;
    }
    default: break;
  }
}

void PumpSdlEvents() {
  // SDL events may not be initialized yet, for instance before the first window; then there is
  // nothing to poll.
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event e;
  // Drains SDL's queue. Translation may call window procedures through send, and these may pump
  // again, so no state is kept across events here.
  while (SDL_PollEvent(&e)) {
    auto copy = listeners();  // a listener may remove itself
    for (const auto& l : copy) l.fn(e, l.user);
    TranslateSdlEvent(e);
  }
}

}  // namespace platform::user

using platform::user::Find;
using platform::user::Window;

// A null listener is ignored. The same pair added twice is called twice for each event, and one
// removal takes out both entries.
void PlatformAddEventListener(PlatformEventListener listener, void* user) {
  if (listener) platform::user::listeners().push_back({listener, user});
}

void PlatformRemoveEventListener(PlatformEventListener listener, void* user) {
  auto& l = platform::user::listeners();
  l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& x) { return x.fn == listener && x.user == user; }),
          l.end());
}

void PlatformPumpEvents() { platform::user::PumpSdlEvents(); }

// The fallback for messages a window procedure leaves alone. Close requests from the system menu
// or Alt+F4 go back through SendMessageA, so the program's own procedure can still catch them
// before the window is destroyed.
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    // Without clearing the flag, peekMessage would hand out WM_PAINT for this window again and
    // again.
    case WM_PAINT: w->needsPaint = false; return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && w->classCursor) SetCursor(w->classCursor);
      return FALSE;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved for the system, so they are masked off:
      // 0xF063 compares as 0xF060.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        default: return 0;
      }
    case WM_SYSKEYDOWN:
      // Bit 29 is the Alt bit set by translateKey. The command goes to the top-level window,
      // because the focus may be on a child.
      if (wParam == VK_F4 && (lParam & (1L << 29)))
        SendMessageA(platform::user::TopLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      w->text = text ? text : "";
      // A window without an SDL window of its own just keeps the text.
      if (w->sdl) SDL_SetWindowTitle(w->sdl, w->text.c_str());
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam is the buffer's size with the terminator: "Hello" into 5 bytes copies "Hell" and
      // returns 4.
      size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::memcpy(out, w->text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_POWERBROADCAST: return TRUE;
    default: return 0;
  }
}

namespace {
// Looks in a fixed order: posted messages first, then the quit flag, then pending paints. SDL is
// pumped beforehand so that fresh input takes part in the search.
BOOL peekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  platform::user::PumpSdlEvents();
  auto& q = platform::user::queue();
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!platform::user::matches(*it, hwnd, filterMin, filterMax)) continue;
    *msg = *it;
    // The erase invalidates the iterator, which is harmless only because the function returns at
    // once.
    if (removeMsg & PM_REMOVE) q.erase(it);
    return TRUE;
  }
  bool quitInRange = (filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
  if (platform::user::g_quitPending && quitInRange) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(platform::user::g_quitCode);
    msg->time = GetTickCount();
    // A peek without PM_REMOVE leaves the quit pending, so the next call reports it again.
    if (removeMsg & PM_REMOVE) platform::user::g_quitPending = false;
    return TRUE;
  }
  bool paintInRange = (filterMin == 0 && filterMax == 0) || (WM_PAINT >= filterMin && WM_PAINT <= filterMax);
  if (paintInRange) {
    for (HWND h : platform::user::AllWindows()) {
      Window* w = Find(h);
      // The hwnd filter matches that very window, not its children.
      if (!w->needsPaint || !IsWindowVisible(h) || (hwnd && h != hwnd)) continue;
      // A paint stays pending until BeginPaint or ValidateRect clears it.
      *msg = MSG{};
      msg->hwnd = h;
      msg->message = WM_PAINT;
      msg->time = GetTickCount();
      return TRUE;
    }
  }
  return FALSE;
}
}  // namespace

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  if (!msg) return FALSE;
  if (peekMessage(msg, hwnd, filterMin, filterMax, removeMsg)) return TRUE;
  // Nothing waiting for a loop that takes every message: the loop runs its
  // frame now, and a scripted run takes its next steps beside it.
  if ((removeMsg & PM_REMOVE) && !hwnd && filterMin == 0 && filterMax == 0) platform::script::OnIdleFrame();
  return FALSE;
}

namespace {
bool g_failGetMessage = false;
}  // namespace

void win32test::FailGetMessage(bool failing) { g_failGetMessage = failing; }

// Has three results: nonzero for a message, 0 for WM_QUIT and -1 for an error, so a loop that only
// tests for nonzero would go on after an error.
BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (g_failGetMessage) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (!msg || (hwnd && !Find(hwnd))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  for (;;) {
    if (peekMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message != WM_QUIT;
    // Waiting needs SDL's event subsystem, which may not be running when no window was ever
    // created.
    if (!SDL_WasInit(SDL_INIT_EVENTS) && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return -1;
    // A bounded wait, so that anything queued outside SDL is seen soon.
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 50)) {
      // The wait has already taken this event out of SDL's queue, so it must reach the listeners
      // and the translation here or be lost. The next peekMessage pass reads any others.
      auto copy = platform::user::listeners();
      for (const auto& l : copy) l.fn(e, l.user);
      platform::user::TranslateSdlEvent(e);
    }
  }
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  WPARAM vk = msg->wParam;
  SDL_Keymod mod = SDL_GetModState();
  bool shift = (mod & KMOD_SHIFT) != 0;
  bool caps = (mod & KMOD_CAPS) != 0;
  int ch = 0;
  // Shift and Caps Lock cancel each other out, so with both on 'A' gives 'a'. Shifted digits index
  // a US layout string: Shift with '2' picks '@'. The keypad ignores both.
  if (vk >= 'A' && vk <= 'Z')
    ch = (shift != caps) ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  else if (vk >= '0' && vk <= '9')
    ch = shift ? ")!@#$%^&*("[vk - '0'] : static_cast<int>(vk);
  else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
    ch = static_cast<int>('0' + (vk - VK_NUMPAD0));
  else
    switch (vk) {
      case VK_SPACE: ch = ' '; break;
      case VK_RETURN: ch = '\r'; break;
      case VK_ESCAPE: ch = 0x1B; break;
      case VK_TAB: ch = '\t'; break;
      case VK_BACK: ch = 0x08; break;
      case VK_OEM_MINUS: ch = shift ? '_' : '-'; break;
      case VK_OEM_PLUS: ch = shift ? '+' : '='; break;
      case VK_OEM_COMMA: ch = shift ? '<' : ','; break;
      case VK_OEM_PERIOD: ch = shift ? '>' : '.'; break;
      // Keys without a character, such as arrows and function keys, queue nothing.
      default: return FALSE;
    }
  // The character is read next, before any later key message.
  MSG c{};
  c.hwnd = msg->hwnd;
  c.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  c.wParam = static_cast<WPARAM>(ch);
  c.lParam = msg->lParam;
  c.time = msg->time;
  platform::user::queue().push_front(c);
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  // A message posted without a window has no procedure to run, so the loop must handle it before
  // dispatching.
  if (!msg || !msg->hwnd) return 0;
  return platform::user::send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null hwnd is accepted and queued; only a search without a window filter finds such a
  // message.
  if (hwnd && !Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  platform::user::post(hwnd, message, wParam, lParam);
  return TRUE;
}

// Runs the procedure before returning, ahead of anything queued. Unlike PostMessageA it sets no
// error for an unknown window and just returns 0.
LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return platform::user::send(hwnd, message, wParam, lParam);
}

// Messages already posted are still delivered before WM_QUIT. A second call before then replaces
// the exit code.
void WINAPI PostQuitMessage(int exitCode) {
  platform::user::g_quitPending = true;
  platform::user::g_quitCode = exitCode;
}
