// What the framework asks of the game every frame and on focus changes, and
// the services it offers back to the game's objects.
#pragma once

#include "data_path_source.h"
#include "game_clock.h"
#include "platform/win32/wintypes.h"

#include <string>
#include <string_view>

// Report kinds: message boxes captioned "Info", "Warning", "Error"
// (system-modal), or debugger output only.
enum ReportKind { kReportInfo = 0, kReportWarning = 1, kReportError = 2, kReportDebug = 3 };

class AppCallbacks : public DataPathSource, public GameClock {
 public:
  virtual int exitHook() = 0;
  virtual int onFocusLost() = 0;
  virtual int onFocusGained() = 0;
  // 1 to go on; 0 (a failure) or 2 (nothing left to run) end the program.
  virtual int stepStates() = 0;
  virtual void report(int kind, const char* text) = 0;
  // dataPath (DataPathSource): without a data folder, program folder +
  // "Data\" + name.
  virtual bool returnTrue(int unused) = 0;
  virtual bool userFlag() = 0;
  virtual DWORD clockMilliseconds() = 0;
  virtual float frameTime() = 0;
  virtual void resetFrameTimer() = 0;
  virtual DWORD setTimerPaused(bool paused) = 0;

 protected:
  ~AppCallbacks() = default;
};
