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
  // Still started (the loop never ran to its end): the engine stops, closes
  // and terminates; the game is not closed.
  virtual ~SystemSetup();

  // The game's steps; the framework's own answer is notImplemented (2).
  virtual int attachPlugins() { return notImplemented(); }
  virtual int setupInput() { return notImplemented(); }
  virtual int returnTrue() { return notImplemented(); }
  virtual int registerImageFormats() { return notImplemented(); }
  virtual int openGame() { return notImplemented(); }
  virtual int closeGame() { return notImplemented(); }
  virtual int resize() { return notImplemented(); }

  // The engine on the window (8 MB resource arena), the plug-ins, input and
  // the start-up dialog, the video mode, the image formats and the game.
  // 0 started, -1 failed, 1 the user chose EXIT; whatever started is undone
  // on the way out.
  virtual int startGraphics();
  // -1 when not started; else the game is closed, the engine stopped,
  // closed and terminated, and 0.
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
  // The record OpenEngine is given: its first word is the window.
  void* platformRecord_[1] = {nullptr};
};
