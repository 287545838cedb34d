// Window classes and windows. A top-level window is an SDL window; children
// are records inside their parent. Handles are serial numbers, so a stale
// handle never reaches a newer window.
#include "platform/win32/internal/window_records.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/winbase.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace platform::user {
namespace {

// Emulates the Win32 window calls on top of SDL. Window creation copies a registered class's
// procedure into a record, files the record in a table keyed by handle, and backs it with a hidden
// SDL window unless it is a child. Later calls look the record up by handle, refresh its geometry
// from SDL, and send messages straight to its procedure. Since a procedure may destroy its own
// window, code that still needs the record after a message looks it up again. Focus, the active
// top-level window, the cursor state and the SDL windows held by devices are shared globals,
// updated without locking.
struct WindowClass {
  std::string name;
  UINT style;
  WNDPROC proc;
  HINSTANCE instance;
  HCURSOR cursor;
};

// Allocated once and never deleted, so the list stays usable while other static objects are torn
// down at exit. Adding or erasing a class can move the elements, so a pointer into the list must
// not be kept across either.
std::vector<WindowClass>& classes() {
  static auto* list = new std::vector<WindowClass>();
  return *list;
}

// Ordered by handle, which is creation order.
std::map<uintptr_t, std::unique_ptr<Window>>& windows() {
  static auto* table = new std::map<uintptr_t, std::unique_ptr<Window>>();
  return *table;
}
// Counts up in steps of 4 from 0x100, which keeps it clear of the desktop's handle, 0x10.
uintptr_t g_nextHandle = 0x100;
// The desktop is not a record; it answers the display's size.
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10));

// Also reported as SM_CYCAPTION, so a program that computes its own outer size agrees with
// FrameInsets.
const int kCaption = 19;  // caption bar height over the frame
const int kMenuBar = 19;

// Class names compare without regard to case. The pointer returned points into the class vector
// and is good only until a class is added or removed.
WindowClass* findClass(const char* name) {
  if (!name) return nullptr;
  for (auto& c : classes())
    if (::strcasecmp(c.name.c_str(), name) == 0) return &c;
  return nullptr;
}

// Calls the window procedure directly and synchronously; nothing is queued. An unknown handle or a
// null procedure gives 0. The procedure can run any code, DestroyWindow included, so record
// pointers held by the caller may dangle afterwards.
LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, msg, wParam, lParam);
}

// Screen position of a window's client origin.
POINT clientOrigin(const Window* w) {
  // A record stores its outer corner, so the left and top insets lead to the client origin. For a
  // child, that corner is relative to the parent's client area and the parent's origin is added
  // recursively: a frameless child at (10, 20) in a parent whose client starts at (104, 123) lands
  // at (114, 143).
  RECT f = FrameInsets(w->frameStyle, w->frameExStyle, false);
  POINT p{w->x + f.left, w->y + f.top};
  if (w->parent) {
    if (Window* parent = Find(w->parent)) {
      POINT o = clientOrigin(parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

// Falls back to 1920 by 1080 while SDL video is not running or when the mode query fails, so
// callers get a usable size even before the first window exists.
void displaySize(int* w, int* h) {
  *w = 1920;
  *h = 1080;
  SDL_DisplayMode mode;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    *w = mode.w;
    *h = mode.h;
  }
}

// WM_SIZE carries the client size packed into the two halves of lParam, or 0 when minimized. The
// handler may destroy the window, so w must be looked up again after this call.
void sendSize(Window* w, WPARAM kind) {
  HWND h = w->handle;
  send(h, WM_SIZE, kind, kind == SIZE_MINIMIZED ? 0 : MAKELPARAM(w->clientW, w->clientH));
}

// Moves and sizes the SDL window to the record's outer rectangle.
void applyGeometry(Window* w) {
  if (!w->sdl) return;
  // SDL places a window by its content area, while x and y hold the outer corner, hence the
  // insets. The size is kept at 1 or more because a client area may be 0 wide or high, which SDL
  // does not accept.
  RECT f = FrameInsets(w->frameStyle, w->frameExStyle, false);
  SDL_SetWindowPosition(w->sdl, w->x + f.left, w->y + f.top);
  SDL_SetWindowSize(w->sdl, std::max(1, w->clientW), std::max(1, w->clientH));
}

// Commands not listed here also raise the window and make it active. ShowWindow deals with hiding
// and minimizing before it asks.
bool activatingShow(int cmd) {
  return cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_SHOWMINNOACTIVE && cmd != SW_HIDE &&
         cmd != SW_MINIMIZE;
}

// True if the focus is on the window itself or on any descendant, since both resolve to the same
// top-level handle.
bool focusInside(HWND top) {
  HWND f = FocusWindow();
  return f && TopLevelOf(f) == top;
}

// The cursor is drawn only if it is non-null and the count is not negative. g_cursorSet tells a
// cursor deliberately set to null from one that was never set.
HCURSOR g_cursor = nullptr;
bool g_cursorSet = false;
int g_cursorCount = 0;

// SDL windows a device still draws through, with their hold counts, and those
// whose window was destroyed meanwhile.
std::map<SDL_Window*, int>& HeldSdlWindows() {
  static auto* held = new std::map<SDL_Window*, int>();
  return *held;
}
std::set<SDL_Window*>& PendingSdlDestroys() {
  static auto* pending = new std::set<SDL_Window*>();
  return *pending;
}

}  // namespace

// The pointer stays owned by the table and is valid until DestroyWindow erases the record. An
// unknown, stale or null handle gives nullptr.
Window* Find(HWND hwnd) {
  auto it = windows().find(reinterpret_cast<uintptr_t>(hwnd));
  return it == windows().end() ? nullptr : it->second.get();
}

Window* FindBySdlId(Uint32 id) {
  // SDL uses 0 for "no window", so it must not match a record that has no SDL window.
  if (!id) return nullptr;
  for (auto& [h, w] : windows())
    if (w->sdlId == id) return w.get();
  return nullptr;
}

// Returns a copy of the handles in creation order, so a caller can loop over it while message
// handlers create or destroy windows. Each handle may be stale by the time it is reached.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (auto& [h, w] : windows())
    if (!w->parent) out.push_back(w->handle);
  return out;
}

std::vector<HWND> AllWindows() {
  std::vector<HWND> out;
  for (auto& [h, w] : windows()) out.push_back(w->handle);
  return out;
}

// Climbs the parent links until a window has no parent. If a parent's record is already gone, the
// last window found stands in as the top; an unknown handle gives nullptr.
HWND TopLevelOf(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && w->parent) {
    Window* p = Find(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->handle : nullptr;
}

// Returns border widths, not a rectangle with corners. The thickest matching frame wins: 4 for a
// sizing frame, 3 for a dialog frame, 1 for a plain border. A sizing frame with a caption gives 4
// on the left, right and bottom and 4 + 19 = 23 on top; a menu makes the top 42.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu) {
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = 4;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    frame = 3;
  else if (style & WS_BORDER)
    frame = 1;
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  int top = frame;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be present; a plain
  // nonzero test would give every bordered window a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) top += kCaption;
  if (menu) top += kMenuBar;
  return RECT{frame, top, frame, frame};
}

// Pulls the size and position from SDL into the record, since the user or the window manager can
// change them at any time. Children have no SDL window and keep their stored values.
void RefreshGeometry(Window* w) {
  if (!w->sdl) return;
  // With a picture set, the program sees the picture's size as its client area, whatever size the
  // SDL window has. The stored position is left as it was.
  if (w->pictureW > 0) {
    w->clientW = w->pictureW;
    w->clientH = w->pictureH;
    return;
  }
  int cw = 0, ch = 0;
  SDL_GetWindowSize(w->sdl, &cw, &ch);
  // A zero size from SDL is ignored, and the last known client size stays.
  if (cw > 0 && ch > 0) {
    w->clientW = cw;
    w->clientH = ch;
  }
  int cx = 0, cy = 0;
  SDL_GetWindowPosition(w->sdl, &cx, &cy);
  RECT f = FrameInsets(w->frameStyle, w->frameExStyle, false);
  // Turns SDL's content position back into the outer corner. With insets of 4 and 23, content at
  // (104, 123) means a window at (100, 100).
  w->x = cx - f.left;
  w->y = cy - f.top;
}

// Can be called before each window creation: SDL video starts only if it is not yet running, and
// the pinning is tried once per process. A failed pin is ignored, as windows do not depend on it.
bool EnsureVideo() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // SDL unloads the GL library with the last window and loads it again with the
  // next; unmapped, the driver's own memory would look lost to a leak checker.
  // So the GL libraries are pinned in memory once, and SDL keeps its own count
  // (a hold of ours would outlive SDL_Quit and leak SDL's data instead).
  static const bool pinned = [] {
    // Loading the library here makes sure it is mapped when the pinning walks the loaded modules.
    // The matching unload gives back SDL's count.
    if (SDL_GL_LoadLibrary(nullptr) != 0) return false;
    PlatformPinLoadedGlLibraries();
    SDL_GL_UnloadLibrary();
    return true;
  }();
  (void)pinned;
  return true;
}

// ---- focus ---------------------------------------------------------------

namespace {
HWND g_focus = nullptr;
HWND g_activeTop = nullptr;
}  // namespace

// The stored handle is checked on each read, so a focus window that has since been destroyed reads
// as no focus.
HWND FocusWindow() { return Find(g_focus) ? g_focus : nullptr; }
HWND ActiveTopLevel() { return Find(g_activeTop) ? g_activeTop : nullptr; }

// Makes a top-level window active and gives it the focus. Nothing happens if the handle is unknown
// or the window is already active, so a focused child keeps its focus in that case.
void ActivateTopLevel(HWND top) {
  if (!Find(top)) return;
  HWND oldTop = ActiveTopLevel();
  if (oldTop == top) return;
  HWND oldFocus = FocusWindow();
  // Both globals change before any message goes out, so a handler that asks for the focus or the
  // active window sees the new state.
  g_activeTop = top;
  g_focus = top;
  if (oldFocus) send(oldFocus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(top), 0);
  // WM_ACTIVATEAPP marks the program as a whole becoming active. It is skipped when activation
  // only moves from one of the program's windows to another.
  if (!oldTop) send(top, WM_ACTIVATEAPP, TRUE, 0);
  // A handler above may have moved the focus elsewhere or destroyed the window; WM_SETFOCUS would
  // then be out of date.
  if (g_focus == top) send(top, WM_SETFOCUS, reinterpret_cast<WPARAM>(oldFocus), 0);
}

// The old handles are read first and the globals cleared before sending, so handlers see an
// inactive program and a repeated call sends nothing.
void DeactivateProgram() {
  HWND oldTop = ActiveTopLevel();
  HWND oldFocus = FocusWindow();
  g_activeTop = nullptr;
  g_focus = nullptr;
  if (oldFocus) send(oldFocus, WM_KILLFOCUS, 0, 0);
  if (oldTop) send(oldTop, WM_ACTIVATEAPP, FALSE, 0);
}

}  // namespace platform::user

using platform::user::Find;
using platform::user::Window;

// ---- classes ----------------------------------------------------------------

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (platform::user::findClass(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // The name is copied, so the caller's buffer need not outlive the call. The atom is 0xC000 plus
  // the number of classes, 0xC001 for the first one.
  platform::user::classes().push_back({wc->lpszClassName, wc->style, wc->lpfnWndProc, wc->hInstance, wc->hCursor});
  return static_cast<ATOM>(0xC000 + platform::user::classes().size());
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
  auto& list = platform::user::classes();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (::strcasecmp(it->name.c_str(), className ? className : "") == 0) {
      // A class cannot be removed while a window carries its name. Registered names are not empty,
      // so a null className never gets as far as this loop.
      for (HWND h : platform::user::AllWindows())
        if (::strcasecmp(Find(h)->className.c_str(), className) == 0) {
          SetLastError(ERROR_CLASS_DOES_NOT_EXIST);  // still in use
          return FALSE;
        }
      list.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

// ---- windows ----------------------------------------------------------------

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  using namespace platform::user;
  WindowClass* cls = findClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // Children need a live parent, because their position, visibility and focus all go through it. A
  // top-level window may name an owner, but its record stores no parent.
  bool child = (style & WS_CHILD) != 0;
  if (child && !Find(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (parent && !child && !Find(parent)) parent = nullptr;  // an owner we do not track

  auto w = std::make_unique<Window>();
  w->handle = reinterpret_cast<HWND>(g_nextHandle);
  g_nextHandle += 4;
  w->className = cls->name;
  w->proc = cls->proc;
  w->classCursor = cls->cursor;
  // Visibility and the minimized state live in fields of their own, and GetWindowLongA merges them
  // back in. Leaving the bits here would let the two disagree.
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE);
  w->exStyle = exStyle;
  // The frame style is the one the geometry is computed from. It is kept apart from style, so a
  // later style change moves the insets only when SetWindowPos is called with SWP_FRAMECHANGED.
  w->frameStyle = w->style;
  w->frameExStyle = exStyle;
  w->parent = child ? parent : nullptr;
  // For a child, Win32 passes the control id in the menu argument.
  w->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
  w->instance = instance;
  w->text = windowName ? windowName : "";

  RECT f = FrameInsets(w->frameStyle, exStyle, false);
  // CW_USEDEFAULT in width sets both dimensions, and in x both coordinates; the value in height or
  // y is then ignored.
  int outerW = width == CW_USEDEFAULT ? 640 : width;
  int outerH = width == CW_USEDEFAULT ? 480 : height;
  w->x = x == CW_USEDEFAULT ? 0 : x;
  w->y = x == CW_USEDEFAULT ? 0 : y;
  // The caller gives the outer size. A default 640 by 480 window with a caption and a sizing frame
  // has a client area of 632 by 453.
  w->clientW = std::max(0, outerW - f.left - f.right);
  w->clientH = std::max(0, outerH - f.top - f.bottom);

  if (!child) {
    if (!EnsureVideo()) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    // Created hidden, so nothing shows on screen before WM_CREATE has run; ShowWindow reveals it
    // at the end.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if ((w->style & WS_CAPTION) != WS_CAPTION && !(w->style & WS_THICKFRAME)) flags |= SDL_WINDOW_BORDERLESS;
    if (w->style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    int sx = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : w->x + f.left;
    int sy = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : w->y + f.top;
    w->sdl = SDL_CreateWindow(w->text.c_str(), sx, sy, std::max(1, w->clientW), std::max(1, w->clientH), flags);
    if (!w->sdl) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    w->sdlId = SDL_GetWindowID(w->sdl);
    // The window manager chose the spot, so the record takes its outer corner from where SDL
    // reports the window.
    if (x == CW_USEDEFAULT) {
      int px = 0, py = 0;
      SDL_GetWindowPosition(w->sdl, &px, &py);
      w->x = px - f.left;
      w->y = py - f.top;
    }
    RefreshGeometry(w.get());
  }
  HWND h = w->handle;
  // The record must be in the table before WM_CREATE, since send finds the procedure through it
  // and the handler will use the handle. From here on the table owns the record.
  windows()[reinterpret_cast<uintptr_t>(h)] = std::move(w);

  // The handler gets the caller's raw arguments, so CW_USEDEFAULT and the original style bits show
  // up unresolved.
  CREATESTRUCTA cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                   windowName, className, exStyle};
  // A handler that returns -1 refuses the creation. The window is then torn down in full, so its
  // procedure still gets WM_DESTROY and WM_NCDESTROY.
  if (send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  if (!Find(h)) return nullptr;  // destroyed by its own WM_CREATE
  if (style & WS_VISIBLE) ShowWindow(h, child ? SW_SHOWNA : SW_SHOW);
  return h;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  using namespace platform::user;
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Set before the first message, so a handler that destroys the same window again returns at
  // once. Only the outer call erases the record, which keeps w valid through the messages below.
  if (w->destroying) return TRUE;
  w->destroying = true;
  HWND focus = FocusWindow();
  // Finds out whether the focus is on this window or anywhere beneath it. The climb through the
  // parents covers a child that is being destroyed while one of its own descendants has the focus.
  bool hadFocus = focus && (focus == hwnd || TopLevelOf(focus) == hwnd || [&] {
                    for (Window* p = Find(focus); p && p->parent; p = Find(p->parent))
                      if (p->parent == hwnd) return true;
                    return false;
                  }());
  if (hadFocus) {
    // The focus leaves while the window still exists, so it can receive WM_KILLFOCUS. A top-level
    // window deactivates the program; a child passes the focus to its parent.
    if (!w->parent)
      DeactivateProgram();
    else
      SetFocus(w->parent);
  }
  if (w->sdl) SDL_HideWindow(w->sdl);
  w->visible = false;
  send(hwnd, WM_DESTROY, 0, 0);
  // Children go after their parent has seen WM_DESTROY, as on Windows.
  for (HWND c : AllWindows()) {
    // The loop runs over a copy of the handles, because each recursive call erases records. A
    // handle whose window went away earlier in the loop is skipped.
    Window* cw = Find(c);
    if (cw && cw->parent == hwnd) DestroyWindow(c);
  }
  send(hwnd, WM_NCDESTROY, 0, 0);
  // Comes after the last message, so anything the handlers queued for this window is dropped too.
  DropMessagesFor(hwnd);
  auto it = windows().find(reinterpret_cast<uintptr_t>(hwnd));
  if (it != windows().end()) {
    if (SDL_Window* sdl = it->second->sdl) {
      // A device may still be drawing through the SDL window. Its destruction then waits for the
      // last PlatformReleaseSdlWindow, while the record and the handle go now.
      if (HeldSdlWindows().count(sdl) != 0)
        PendingSdlDestroys().insert(sdl);
      else
        SDL_DestroyWindow(sdl);
    }
    windows().erase(it);
  }
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

// Returns whether the window was visible before the call, as Win32 does, not whether the call
// succeeded.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  using namespace platform::user;
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  BOOL wasVisible = w->visible;
  if (cmd == SW_HIDE) {
    if (!w->visible) return wasVisible;
    if (w->sdl) SDL_HideWindow(w->sdl);
    w->visible = false;
    // A hidden window must not keep the focus: a top-level window deactivates the program, and a
    // child hands the focus to its parent.
    if (!w->parent && focusInside(hwnd))
      DeactivateProgram();
    else if (w->parent && FocusWindow() == hwnd)
      SetFocus(w->parent);
    return wasVisible;
  }
  if (!w->visible) {
    w->visible = true;
    // A window that becomes visible needs painting in full, whatever was drawn before it was
    // hidden.
    w->needsPaint = true;
    if (w->sdl) SDL_ShowWindow(w->sdl);
  }
  if (w->parent) return wasVisible;  // children have no state beyond being shown

  bool minimize = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
  if (minimize) {
    if (!w->minimized) {
      if (w->sdl) SDL_MinimizeWindow(w->sdl);
      w->minimized = true;
      sendSize(w, SIZE_MINIMIZED);
    }
    // The WM_SIZE handler may have destroyed the window, hence the new lookup. Only SW_MINIMIZE
    // gives up activation here.
    if (cmd == SW_MINIMIZE && (w = Find(hwnd)) && focusInside(hwnd)) DeactivateProgram();
    return wasVisible;
  }
  // SW_SHOW and SW_SHOWNA leave a minimized window minimized; the other commands that get this far
  // restore it.
  if (w->minimized && cmd != SW_SHOWNA && cmd != SW_SHOW) {
    if (w->sdl) SDL_RestoreWindow(w->sdl);
    w->minimized = false;
    // The size is read back before WM_SIZE, so the message carries the restored client area.
    RefreshGeometry(w);
    sendSize(w, SIZE_RESTORED);
    if (!(w = Find(hwnd))) return wasVisible;
  }
  if (cmd == SW_SHOWMAXIMIZED && w->sdl) SDL_MaximizeWindow(w->sdl);
  if (activatingShow(cmd)) {
    if (w->sdl) SDL_RaiseWindow(w->sdl);
    ActivateTopLevel(hwnd);
  }
  return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  // A window counts as visible only if it and each of its ancestors are shown. A parent that no
  // longer exists ends the climb with FALSE.
  for (Window* w = Find(hwnd); w; w = Find(w->parent)) {
    if (!w->visible) return FALSE;
    if (!w->parent) return TRUE;
  }
  return FALSE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Sends WM_PAINT at once. The flag is not cleared here but by BeginPaint or ValidateRect, so a
  // handler that calls neither is asked to paint again next time.
  if (w->needsPaint && w->visible) platform::user::send(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND /*insertAfter*/, int x, int y, int cx, int cy, UINT flags) {
  using namespace platform::user;
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RefreshGeometry(w);
  // The outer size is worked out with the old frame, before SWP_FRAMECHANGED replaces it. Dropping
  // a caption and sizing frame with SWP_NOSIZE thus keeps 640 by 480 outside, while the client
  // area grows from 632 by 453 to 640 by 480.
  RECT oldF = FrameInsets(w->frameStyle, w->frameExStyle, false);
  int outerW = w->clientW + oldF.left + oldF.right;
  int outerH = w->clientH + oldF.top + oldF.bottom;
  if (flags & SWP_FRAMECHANGED) {
    w->frameStyle = w->style;
    w->frameExStyle = w->exStyle;
    if (w->sdl)
      SDL_SetWindowBordered(
          w->sdl, ((w->style & WS_CAPTION) == WS_CAPTION || (w->style & WS_THICKFRAME)) ? SDL_TRUE : SDL_FALSE);
  }
  if (!(flags & SWP_NOMOVE)) {
    w->x = x;
    w->y = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    outerW = std::max(0, cx);
    outerH = std::max(0, cy);
  }
  RECT f = FrameInsets(w->frameStyle, w->frameExStyle, false);
  int newW = std::max(0, outerW - f.left - f.right);
  int newH = std::max(0, outerH - f.top - f.bottom);
  bool resized = newW != w->clientW || newH != w->clientH;
  w->clientW = newW;
  w->clientH = newH;
  applyGeometry(w);
  if (resized) {
    // SDL or the window manager may not grant the requested size, so WM_SIZE reports what was read
    // back.
    RefreshGeometry(w);  // what SDL actually gave
    if (!w->minimized) sendSize(w, SIZE_RESTORED);
  }
  // The WM_SIZE handler may have destroyed the window.
  if ((w = Find(hwnd))) {
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  }
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  BOOL ok = SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (ok && repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return ok;
}

LONG WINAPI GetWindowLongA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_STYLE:
      // Visible, minimized and disabled are kept as separate fields and are added to the stored
      // style on each read.
      return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0) |
                               (w->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_ID: return static_cast<LONG>(w->id);
    case GWL_USERDATA: return static_cast<LONG>(w->userData);
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG old = GetWindowLongA(hwnd, index);
  switch (index) {
    case GWL_STYLE:
      // Writing WS_VISIBLE or WS_MINIMIZE has no effect here; ShowWindow is the way to change
      // those. The visible frame also stays as it is until SetWindowPos is called with
      // SWP_FRAMECHANGED.
      w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_DISABLED);
      w->enabled = !(static_cast<DWORD>(value) & WS_DISABLED);
      break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWL_ID: w->id = value; break;
    case GWL_USERDATA: w->userData = value; break;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
  return old;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Values that may hold a pointer are returned at full width here. Only the remaining indexes go
  // through the narrower GetWindowLongA.
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
    default: return GetWindowLongA(hwnd, index);
  }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    // The new procedure receives the very next message, since send reads it from the record each
    // time. The old one is returned so that a subclass can chain to it.
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWLP_USERDATA: w->userData = value; return old;
    case GWLP_ID: w->id = value; return old;
    default: return SetWindowLongA(hwnd, index, static_cast<LONG>(value));
  }
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == platform::user::kDesktop) {
    int dw, dh;
    platform::user::displaySize(&dw, &dh);
    *rect = RECT{0, 0, dw, dh};
    return TRUE;
  }
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Reads the current size from SDL first, so a resize by the user shows even before its event has
  // been handled.
  platform::user::RefreshGeometry(w);
  *rect = RECT{0, 0, w->clientW, w->clientH};
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == platform::user::kDesktop) return GetClientRect(hwnd, rect);
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  platform::user::RefreshGeometry(w);
  RECT f = platform::user::FrameInsets(w->frameStyle, w->frameExStyle, false);
  // Steps back from the client origin by the insets. A window at (100, 100) with a client area of
  // 632 by 453 and insets of 4 and 23 gives (100, 100, 740, 580).
  POINT o = platform::user::clientOrigin(w);
  *rect = RECT{o.x - f.left, o.y - f.top, o.x + w->clientW + f.right, o.y + w->clientH + f.bottom};
  return TRUE;
}

// Grows a wanted client rectangle to the outer one with the same insets that CreateWindowExA
// subtracts. With a caption and a sizing frame, (0, 0, 632, 453) becomes (-4, -23, 636, 457),
// which is 640 by 480.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  RECT f = platform::user::FrameInsets(style, exStyle, menu != FALSE);
  rect->left -= f.left;
  rect->top -= f.top;
  rect->right += f.right;
  rect->bottom += f.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL WINAPI ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = Find(hwnd);
  if (!w || !point) return FALSE;
  POINT o = platform::user::clientOrigin(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = Find(hwnd);
  if (!w || !point) return FALSE;
  POINT o = platform::user::clientOrigin(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL WINAPI IsIconic(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->minimized;
}

HMENU WINAPI GetMenu(HWND) { return nullptr; }

HWND WINAPI GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->parent : nullptr;
}

HWND WINAPI GetDesktopWindow() { return platform::user::kDesktop; }

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text goes through the window procedure as WM_SETTEXT, so a procedure can intercept it.
  // Null is sent as an empty string.
  return static_cast<BOOL>(platform::user::send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR text, int maxCount) {
  if (!Find(hwnd) || !text || maxCount <= 0) return 0;
  return static_cast<int>(
      platform::user::send(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetSystemMetrics(int index) {
  int dw, dh;
  platform::user::displaySize(&dw, &dh);
  // The border, dialog and sizing frame values repeat those in FrameInsets and must change
  // together with them. Unknown indexes give 0.
  switch (index) {
    case SM_CXSCREEN: return dw;
    case SM_CYSCREEN: return dh;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CYCAPTION: return platform::user::kCaption;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    default: return 0;
  }
}

// ---- focus --------------------------------------------------------------

HWND WINAPI GetFocus() { return platform::user::FocusWindow(); }
HWND WINAPI GetActiveWindow() { return platform::user::ActiveTopLevel(); }
HWND WINAPI GetForegroundWindow() { return platform::user::ActiveTopLevel(); }

HWND WINAPI SetFocus(HWND hwnd) {
  using namespace platform::user;
  HWND old = FocusWindow();
  if (!hwnd) {
    if (old) {
      // Clearing the focus leaves the active top-level window as it is.
      g_focus = nullptr;
      send(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  if (!Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (old == hwnd) return old;
  HWND top = TopLevelOf(hwnd);
  // A window in another top-level must have that one activated first. This puts the focus on the
  // top-level itself, so old is read again and the focus then moves on to the child.
  if (ActiveTopLevel() != top) {
    ActivateTopLevel(top);
    old = FocusWindow();
    if (old == hwnd) return old;
  }
  g_focus = hwnd;
  if (old) send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have set the focus elsewhere; only the window that still holds it
  // is told.
  if (g_focus == hwnd) send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  HWND top = platform::user::TopLevelOf(hwnd);
  if (!top) return FALSE;
  if (Window* w = Find(top); w && w->sdl) SDL_RaiseWindow(w->sdl);
  platform::user::ActivateTopLevel(top);
  return TRUE;
}

// ---- painting -----------------------------------------------------------

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  Window* w = Find(hwnd);
  if (!w || !paint) return nullptr;
  std::memset(paint, 0, sizeof(*paint));
  // The window handle itself serves as the device context, so there is nothing to release in
  // EndPaint. The paint rectangle covers the whole client area, because no partial regions are
  // tracked.
  paint->hdc = reinterpret_cast<HDC>(hwnd);
  paint->rcPaint = RECT{0, 0, w->clientW, w->clientH};
  w->needsPaint = false;
  return paint->hdc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT*) { return Find(hwnd) != nullptr; }

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  // A null handle marks all windows for repainting. The rectangle is ignored: a window needs
  // painting as a whole or not at all.
  if (!hwnd) {
    for (HWND h : platform::user::AllWindows()) Find(h)->needsPaint = true;
    return TRUE;
  }
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  w->needsPaint = true;
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT*) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  w->needsPaint = false;
  return TRUE;
}

// ---- cursors, icons ---------------------------------------------------------

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  HCURSOR old = platform::user::g_cursor;
  platform::user::g_cursor = cursor;
  platform::user::g_cursorSet = true;
  if (SDL_WasInit(SDL_INIT_VIDEO))
    SDL_ShowCursor(cursor && platform::user::g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return old;
}

HCURSOR WINAPI GetCursor() {
  // Until a program sets a cursor, the arrow is reported; after SetCursor(nullptr) the answer is
  // null.
  if (!platform::user::g_cursorSet) return LoadCursorA(nullptr, IDC_ARROW);
  return platform::user::g_cursor;
}

int WINAPI ShowCursor(BOOL show) {
  // A counter rather than a switch: two hides bring it to -2, and it takes two shows to get back
  // to 0 and make the cursor visible.
  platform::user::g_cursorCount += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO))
    SDL_ShowCursor(platform::user::g_cursorCount >= 0 && GetCursor() ? SDL_ENABLE : SDL_DISABLE);
  return platform::user::g_cursorCount;
}

// Cursor and icon handles are tokens made from the resource id (or name).
HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR name) {
  // Numeric ids stay distinct, while all string names share one token. The base keeps the handle
  // non-null even for id 0; IDC_ARROW, 0x7F00, becomes 0x107F00.
  uintptr_t id = IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name) : 0x7FFF;
  return reinterpret_cast<HCURSOR>(0x100000 + id);
}

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR name) {
  // The different base keeps icon tokens apart from cursor tokens, as numeric ids fit in 16 bits.
  uintptr_t id = IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name) : 0x7FFF;
  return reinterpret_cast<HICON>(0x200000 + id);
}

// ---- SDL bridge ------------------------------------------------------------

SDL_Window* PlatformSdlWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->sdl : nullptr;
}

HWND PlatformWindowFromSdl(SDL_Window* window) {
  if (!window) return nullptr;
  Window* w = platform::user::FindBySdlId(SDL_GetWindowID(window));
  return w ? w->handle : nullptr;
}

// Walks the modules loaded in the process. RTLD_NOLOAD means that nothing new is loaded, and
// RTLD_NODELETE keeps a matching library mapped until the process ends. Returning 0 from the
// callback continues the walk.
void PlatformPinLoadedGlLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libEGL") || std::strstr(name, "libGL") ||
                     std::strstr(name, "libglapi") || std::strstr(name, "libLLVM") || std::strstr(name, "gallium")))
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// Scales the buffer to the largest size that fits the window with its proportions kept, and
// centers it. A 640 by 480 buffer in a 1920 by 1080 window becomes 1440 by 1080 with 240 free on
// each side: (240, 0, 1680, 1080). A size of zero or less gives an empty rectangle.
RECT PlatformFitPicture(LONG bufferWidth, LONG bufferHeight, LONG windowWidth, LONG windowHeight) {
  if (bufferWidth <= 0 || bufferHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return RECT{0, 0, 0, 0};
  // Widened before multiplying, so the cross products that compare the two proportions without
  // division do not overflow.
  const long long bw = bufferWidth, bh = bufferHeight, ww = windowWidth, wh = windowHeight;
  LONG w = windowWidth, h = windowHeight;
  // The tighter side of the window is filled; the other is rounded to the nearest.
  if (ww * bh <= wh * bw)
    h = LONG(std::max(1LL, (ww * bh * 2 + bw) / (bw * 2)));
  else
    w = LONG(std::max(1LL, (wh * bw * 2 + bh) / (bh * 2)));
  const LONG x = (windowWidth - w) / 2, y = (windowHeight - h) / 2;
  return RECT{x, y, x + w, y + h};
}

// Sets the size the program sees as its client area; zero or less in either dimension removes it,
// and the SDL window's real size counts again. WM_SIZE is sent only if the client size really
// changes and the window is not minimized.
void PlatformSetWindowPicture(SDL_Window* window, int width, int height) {
  using namespace platform::user;
  Window* w = window ? FindBySdlId(SDL_GetWindowID(window)) : nullptr;
  if (!w) return;
  if (width <= 0 || height <= 0) width = height = 0;
  if (w->pictureW == width && w->pictureH == height) return;
  w->pictureW = width;
  w->pictureH = height;
  const int oldW = w->clientW, oldH = w->clientH;
  RefreshGeometry(w);
  if ((w->clientW != oldW || w->clientH != oldH) && !w->minimized) sendSize(w, SIZE_RESTORED);
}

bool PlatformWindowPicture(SDL_Window* window, int& width, int& height, RECT& inWindow) {
  using namespace platform::user;
  Window* w = window ? FindBySdlId(SDL_GetWindowID(window)) : nullptr;
  if (!w || w->pictureW <= 0) return false;
  int sw = 0, sh = 0;
  // Asks SDL for the real window size, because the record's client size equals the picture's while
  // one is set.
  SDL_GetWindowSize(window, &sw, &sh);
  width = w->pictureW;
  height = w->pictureH;
  inWindow = PlatformFitPicture(width, height, sw, sh);
  return inWindow.right > inWindow.left && inWindow.bottom > inWindow.top;
}

// Each hold needs its own release. The first one creates the entry, which starts at 0 before the
// increment.
void PlatformHoldSdlWindow(SDL_Window* window) {
  if (window) ++platform::user::HeldSdlWindows()[window];
}

void PlatformReleaseSdlWindow(SDL_Window* window) {
  auto& held = platform::user::HeldSdlWindows();
  auto it = held.find(window);
  // A release without a hold is ignored, and while other holds remain only the count drops.
  if (it == held.end() || --it->second > 0) return;
  held.erase(it);
  // The SDL window is destroyed here only if DestroyWindow has already run for it; otherwise its
  // record still owns it.
  if (platform::user::PendingSdlDestroys().erase(window) != 0) SDL_DestroyWindow(window);
}
