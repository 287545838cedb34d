// How graphics, input, sound and the game are started and stopped, with the
// state that start-up leaves behind (started, full screen, client size).
#pragma once

#include "platform/win32/windows.h"

class SystemSetup {
 public:
  static constexpr int kNotImplemented = 2;

  SystemSetup() = default;
  SystemSetup(const SystemSetup&) = delete;
  SystemSetup& operator=(const SystemSetup&) = delete;
  virtual ~SystemSetup() = default;

  // The game's steps; the framework's own answer is notImplemented (2).
  virtual int attachPlugins() { return notImplemented(); }
  virtual int setupInput() { return notImplemented(); }
  virtual int returnTrue() { return notImplemented(); }
  virtual int registerImageFormats() { return notImplemented(); }
  virtual int openGame() { return notImplemented(); }
  virtual int closeGame() { return notImplemented(); }
  virtual int resize() { return notImplemented(); }

  // 0 started, -1 failed, 1 the user chose EXIT. The engine start-up that
  // belongs here arrives with the engine; until then graphics cannot start.
  virtual int startGraphics();
  // -1 when not started; else the game is closed and 0.
  virtual int stopGraphics();

  bool isStarted() const { return started_; }
  bool isFullScreen() const { return fullScreen_; }
  int width() const { return width_; }
  int height() const { return height_; }
  HWND setupWindow() const { return window_; }

  int setWindow(HWND window) {
    window_ = window;
    return 0;
  }
  // Stores the size and lets the game resize; when it refuses, the old size
  // comes back and -1.
  int setClientSize(int width, int height);

  static int notImplemented() { return kNotImplemented; }

 protected:
  bool started_ = false;
  bool fullScreen_ = false;
  int width_ = 0;
  int height_ = 0;
  HWND window_ = nullptr;
};
