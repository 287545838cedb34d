/*
 * Runs the program from window creation to exit code and feeds the game its frames. run registers
 * the class, makes the window and starts graphics, then stays in messageLoop, which handles
 * waiting messages and steps the game when there are none. windowProc and the loop share active_:
 * focus and size messages set it, and while it is false the loop sleeps in GetMessageA.
 * tickFrameClock runs before stepStates, so a frame works with one fixed time. A failure is
 * remembered in endedByFailure_ and turns the exit code into -1.
 */
#include "app/framework/app_framework.h"

#include <algorithm>

AppFramework::AppFramework(HINSTANCE instance, const char* commandLine, int showCommand)
    : InstanceGuard(instance, commandLine, showCommand) {}

// ---- services ---------------------------------------------------------------

void AppFramework::report(int kind, const char* text) {
  const char* t = text ? text : "";
  switch (kind) {
    case kReportInfo: MessageBoxA(windowHandle(), t, "Info", MB_OK | MB_ICONINFORMATION); break;
    case kReportWarning: MessageBoxA(windowHandle(), t, "Warning", MB_OK | MB_ICONWARNING); break;
    case kReportError: MessageBoxA(windowHandle(), t, "Error", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL); break;
    case kReportDebug: OutputDebugStringA(t); break;
    default: break;
  }
}

// A set folder is used as it stands, without the program folder: "data" and "a.bmp" give
// "data\a.bmp". A path over the limit empties out and answers -1, so no old path is left in it.
int AppFramework::dataPath(std::string& out, std::string_view name) {
  std::string path = dataFolder_.empty() ? programFolder() + "Data\\" : dataFolder_ + "\\";
  path += name;
  if (path.size() > kMaxPathLength) {
    out.clear();
    return -1;
  }
  out = std::move(path);
  return 0;
}

int AppFramework::setDataFolder(const char* name) {
  if (!name) {
    dataFolder_.clear();
    return 0;
  }
  std::string folder(name);
  // A refused name leaves the previous folder in force.
  if (folder.size() > kMaxPathLength) return -1;
  dataFolder_ = std::move(folder);
  return 0;
}

LRESULT AppFramework::onPowerBroadcast(LPARAM) { return BROADCAST_QUERY_DENY; }

// ---- the window procedure ---------------------------------------------------

LRESULT AppFramework::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  bool started = isStarted();
  bool fullScreen = isFullScreen();
  switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) {
        // The handlers run before active_ changes because GameApp's versions test the old value:
        // devices are released only if the game was active, so minimising after WM_KILLFOCUS does
        // not release them twice.
        if (started) onFocusLost();
        active_ = false;
      } else {
        if (started) onFocusGained();
        active_ = true;
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
      if (started) onFocusGained();
      active_ = true;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_KILLFOCUS:
      if (started) onFocusLost();
      active_ = false;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case WM_CLOSE: destroy(); return 0;
    case WM_ACTIVATEAPP:
      // Only a started full-screen game acts here; in a window the focus messages do the work.
      if (!(started && fullScreen)) return DefWindowProcA(hwnd, message, wParam, lParam);
      if (wParam) {
        if (altTabWarning_) report(kReportWarning, kAltTabWarning);
        onFocusGained();
        active_ = true;
      } else {
        onFocusLost();
        active_ = false;
      }
      return 0;
    case WM_SETCURSOR:
      if (active_ && started && fullScreen) {
        // A null cursor hides the pointer, and the 1 stops Windows from setting the class cursor
        // again.
        SetCursor(nullptr);
        return 1;
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_NCHITTEST:
      // The whole full-screen window counts as client area, so no edge or caption can be grabbed.
      if (started && fullScreen) return HTCLIENT;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SYSCOMMAND:
      if ((wParam == SC_SIZE || wParam == SC_MOVE || wParam == SC_MAXIMIZE || wParam == SC_MONITORPOWER) && started &&
          fullScreen)
        return 1;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return onPowerBroadcast(lParam);
      return DefWindowProcA(hwnd, message, wParam, lParam);
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// ---- frame clock ------------------------------------------------------------

void AppFramework::startFrameClock() {
  LARGE_INTEGER f{};
  hasPerformanceCounter_ = QueryPerformanceFrequency(&f) && f.QuadPart > 0;
  counterFrequency_ = hasPerformanceCounter_ ? f.QuadPart : 0;
  if (hasPerformanceCounter_) {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    counterPrev_ = c.QuadPart;
    QueryPerformanceCounter(&c);
    counterNow_ = c.QuadPart;
  }
}

void AppFramework::tickFrameClock() {
  DWORD t = timeGetTime();
  DWORD elapsed = 0;
  // The first tick has no earlier reading, so it counts as 0 ms; otherwise a lastTickMs_ of 0
  // would yield the whole system uptime.
  if (resetTiming_) {
    clockMs_ = 0;
    resetTiming_ = false;
  } else {
    elapsed = t - lastTickMs_;  // unsigned: a wrap of the counter is harmless
  }
  lastTickMs_ = t;
  frameTime_ = std::min(static_cast<float>(elapsed) * 0.001f, kMaxFrameTime);
  // A pause stops clockMs_ only; frameTime_ goes on being measured.
  if (!clockPaused_) clockMs_ += elapsed;

  if (hasPerformanceCounter_) {
    counterPrev_ = counterNow_;
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    counterNow_ = c.QuadPart;
    counterDelta_ = counterNow_ - counterPrev_;
    // 16.16 fixed point, truncated, computed wide so that a long pause cannot
    // overflow, and kept within the format's range and never negative.
    const long long kMaxFixed = 0x7FFFFFFFLL;
    long long fixed = 0;
    if (counterDelta_ > 0 && counterFrequency_ > 0) {
      // At 10,000,000 counts a second, 166,667 counts give 1092 here, and 1092 / 65536 is about
      // 0.01666 s.
      __int128 wide = (static_cast<__int128>(counterDelta_) << 16) / counterFrequency_;
      fixed = wide > kMaxFixed ? kMaxFixed : static_cast<long long>(wide);
    }
    // Replaces the millisecond value set above, which stays only where there is no counter.
    frameTime_ = std::min(static_cast<float>(fixed) * (1.0f / 65536.0f), kMaxFrameTime);
  }
}

// ---- main loop --------------------------------------------------------------

int AppFramework::run() {
  endedByFailure_ = false;
  if (!registerClass(instance(), kWindowClass)) {
    MessageBoxA(nullptr, "Cannot Register Window Class", "Fatal", MB_OK | MB_ICONWARNING);
    exitHook();
    return -1;
  }
  if (!create(instance(), kClientWidth, kClientHeight, kCaption)) {
    MessageBoxA(nullptr, "Cannot Create Window", "Fatal", MB_OK | MB_ICONWARNING);
    exitHook();
    return -1;
  }
  setWindow(windowHandle());

  int started = startGraphics();
  // A negative result is a failure and is told; a positive one ends the run without a message,
  // though the exit code is -1 as well.
  if (started < 0) report(kReportError, "Failed to Initialise Graphics System");
  if (started != 0) {
    destroy();
    exitHook();
    return -1;
  }

  if (isFullScreen()) {
    setPopupStyle();
    SystemSetup::setClientSize(clientWidth(), clientHeight());
  } else {
    SystemSetup::setClientSize(width(), height());
  }
  ShowWindow(windowHandle(), showCommand());
  UpdateWindow(windowHandle());
  // The clock starts paused, so without this clockMs_ would stay at 0.
  setTimerPaused(false);
  startFrameClock();

  int code = messageLoop();
  stopGraphics();
  exitHook();
  return endedByFailure_ ? -1 : code;
}

int AppFramework::messageLoop() {
  MSG msg{};
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  while (msg.message != WM_QUIT) {
    bool taken;
    if (active_) {
      // While active the loop must not block, or frames would stop until the next message.
      taken = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
    } else {
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      // -1 is a failure, not "no message": taken for one, the loop would
      // ask again at once, for ever.
      if (got == -1) {
        report(kReportError, "The game's window stopped receiving messages");
        endedByFailure_ = true;
        break;
      }
      // GetMessageA answers 0 for WM_QUIT; the loop then ends on msg.message.
      taken = got > 0;
    }
    if (taken) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else if (msg.message != WM_QUIT && active_ && isStarted()) {
      tickFrameClock();
      int r = stepStates();
      if (r == 0 || r == 2) {
        if (r == 0) endedByFailure_ = true;
        destroy();  // its WM_DESTROY posts the quit message
      }
    }
  }
  return static_cast<int>(msg.wParam);
}
