/*
 * Registers a window class, opens a window of it and routes its messages. Windows calls WndProc,
 * which hands the message to the object in g_current; its virtual windowProc decides and by
 * default ends in baseWindowProc. registerClass must succeed before create, and the sizing and
 * style calls do nothing until there is a window.
 */
#include "app/framework/main_window.h"

namespace {
MainWindow* g_current = nullptr;
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // CreateWindowExA sends messages before it returns, while hwnd_ is still null, so an override
  // must use the hwnd it is passed.
  if (g_current) return g_current->windowProc(hwnd, message, wParam, lParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

MainWindow* MainWindow::current() { return g_current; }

MainWindow::MainWindow() { g_current = this; }

MainWindow::~MainWindow() {
  // The window goes before its class, because Windows refuses to unregister a class that still has
  // windows. Messages sent from here reach MainWindow's own windowProc, as a derived part is
  // already gone.
  destroy();
  // Frees the name for a later window in the same process (Windows does this at exit).
  if (!className_.empty()) UnregisterClassA(className_.c_str(), classInstance_);
  // A window made later may have taken over as current; it must keep its messages.
  if (g_current == this) g_current = nullptr;
}

LRESULT MainWindow::baseWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    // Without validation the region stays dirty and Windows keeps producing WM_PAINT.
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

bool MainWindow::registerClass(HINSTANCE instance, const char* className) {
  if (!className) return false;
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = className;
  if (!RegisterClassA(&wc)) return false;
  // Recorded only after success: create and the destructor take an empty name to mean that no
  // class is registered.
  className_ = className;
  classInstance_ = instance;
  return true;
}

bool MainWindow::create(HINSTANCE instance, int width, int height, const char* caption) {
  if (className_.empty()) return false;
  hwnd_ = CreateWindowExA(0, className_.c_str(), caption, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!hwnd_) return false;
  setClientSize(width, height);
  return true;
}

void MainWindow::setClientSize(int width, int height) {
  if (!hwnd_) return;
  RECT now;
  if (!GetWindowRect(hwnd_, &now)) return;
  RECT outer{0, 0, width, height};
  // Grows the client rectangle by the frame of the present style. With a frame of 3 pixels on each
  // side, 0..640 becomes -3..643, so the outer width is 646.
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)), GetMenu(hwnd_) != nullptr,
                     static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_EXSTYLE)));
  SetWindowPos(hwnd_, nullptr, now.left, now.top, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOZORDER | SWP_NOREDRAW);
}

void MainWindow::setPopupStyle() {
  if (!hwnd_) return;
  SetWindowLongA(hwnd_, GWL_STYLE, static_cast<LONG>(WS_POPUP));
  // SWP_FRAMECHANGED makes Windows apply the new style to the frame; the zero position and size
  // are ignored because of the NOMOVE and NOSIZE flags.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

void MainWindow::destroy() {
  if (!hwnd_) return;
  HWND h = hwnd_;
  hwnd_ = nullptr;  // the window's own messages see it gone already
  DestroyWindow(h);
}

int MainWindow::clientWidth() const {
  RECT r;
  if (!hwnd_ || !GetClientRect(hwnd_, &r)) return -1;
  return r.right - r.left;
}

int MainWindow::clientHeight() const {
  RECT r;
  if (!hwnd_ || !GetClientRect(hwnd_, &r)) return -1;
  return r.bottom - r.top;
}
