// The reusable application framework: single-instance guard, main window,
// frame clock, data folder, and the main loop that drives the game through
// AppCallbacks and SystemSetup.
#pragma once

#include "app/framework/app_callbacks.h"
#include "app/framework/instance_guard.h"
#include "app/framework/main_window.h"
#include "app/framework/system_setup.h"

#include <string>
#include <string_view>

class AppFramework : public InstanceGuard, public MainWindow, public AppCallbacks, public SystemSetup {
 public:
  static constexpr const char* kWindowClass = "KNP.Main.Wnd.Class";
  static constexpr const char* kCaption = "Courtmarch";
  static constexpr int kClientWidth = 960;
  static constexpr int kClientHeight = 720;
  static constexpr const char* kAltTabWarning =
      "Some graphic cards may produce errors when alt-tabbing.\n"
      "Exit to menu or Quit Game to correct possible errors";

  // Throws SingleInstance (from the guard).
  AppFramework(HINSTANCE instance, const char* commandLine, int showCommand);
  ~AppFramework() override = default;

  // The whole life of the program after construction: the exit code, the
  // quit message's code or -1 when the window or graphics fail to start or
  // the states end in a failure.
  virtual int run();
  // Suspension is refused.
  virtual LRESULT onPowerBroadcast(LPARAM event);

  LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // AppCallbacks: the game's four are not implemented here.
  int exitHook() override { return notImplemented(); }
  int onFocusLost() override { return notImplemented(); }
  int onFocusGained() override { return notImplemented(); }
  int stepStates() override { return notImplemented(); }
  void report(int kind, const char* text) override;
  int dataPath(std::string& out, std::string_view name) override;
  bool returnTrue(int) override { return true; }
  using SystemSetup::returnTrue;
  bool userFlag() override { return userFlag_; }
  DWORD clockMilliseconds() override { return clockMs_; }
  float frameTime() override { return frameTime_; }
  void resetFrameTimer() override { resetTiming_ = true; }
  DWORD setTimerPaused(bool paused) override {
    clockPaused_ = paused;
    return clockMs_;
  }

  // Null empties it; a name longer than a path may be is refused with -1.
  int setDataFolder(const char* name);
  const std::string& dataFolder() const { return dataFolder_; }

  bool isActive() const { return active_; }
  // The run ends with -1 once the loop ends: a failure the game has reported
  // itself while its states still pop in their usual way.
  void markFailure() { endedByFailure_ = true; }
  bool endedByFailure() const { return endedByFailure_; }
  bool altTabWarning() const { return altTabWarning_; }

  // Measures the time since the last frame step (frameTime, clockMilliseconds).
  void tickFrameClock();
  // The longest frame time reported: the range of 16.16 fixed point.
  static constexpr float kMaxFrameTime = 32767.0f;

 protected:
  // Reads the performance counter's frequency and first value (run step 8).
  void startFrameClock();
  // The main loop until WM_QUIT; answers the quit code.
  int messageLoop();

  bool userFlag_ = false;
  bool active_ = false;
  bool altTabWarning_ = true;
  bool endedByFailure_ = false;

  // frame clock
  DWORD clockMs_ = 0;
  DWORD lastTickMs_ = 0;
  LONGLONG counterNow_ = 0;
  LONGLONG counterPrev_ = 0;
  LONGLONG counterDelta_ = 0;
  LONGLONG counterFrequency_ = 0;
  float frameTime_ = 0.0f;
  bool hasPerformanceCounter_ = false;
  bool resetTiming_ = true;
  bool clockPaused_ = true;

  std::string dataFolder_;
};
