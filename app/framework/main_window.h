// The program's one window and the procedure registered for its class.
#pragma once

#include "platform/win32/windows.h"

#include <string>

class MainWindow {
 public:
  static constexpr int kIconResource = 122;

  MainWindow();  // becomes the current window
  virtual ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Operation 0: what the current window does with a message.
  virtual LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return baseWindowProc(hwnd, message, wParam, lParam);
  }
  // Quit on WM_DESTROY, validate on WM_PAINT, the rest to DefWindowProcA.
  LRESULT baseWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  bool registerClass(HINSTANCE instance, const char* className);
  bool create(HINSTANCE instance, int width, int height, const char* caption);
  // Outer size for a client area of width x height, top-left kept, no repaint.
  void setClientSize(int width, int height);
  void setPopupStyle();
  void destroy();
  int clientWidth() const;   // -1 when it cannot be read
  int clientHeight() const;  // -1 when it cannot be read
  HWND windowHandle() const { return hwnd_; }
  const std::string& windowClassName() const { return className_; }

  static MainWindow* current();

 private:
  HWND hwnd_ = nullptr;
  std::string className_;
  HINSTANCE classInstance_ = nullptr;
};

// The procedure of the registered class: every message to the current
// MainWindow, or to DefWindowProcA when there is none.
LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
