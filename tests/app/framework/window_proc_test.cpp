/*
 * Sends window messages to a real framework window and checks the answer, the focus callbacks and
 * the active flag that result. A probe subclass sets the started, full-screen and active flags
 * directly and records each callback with the flag's value at that moment, which shows whether the
 * callback ran before or after the change. The fixture registers the window class, creates the
 * window and keeps its handle, in that order. Further tests cover message boxes raised by reports,
 * window style and size, and the building of data paths.
 */
#include "app/framework/app_framework.h"
#include "framework_fixture.h"
#include "platform/win32/sdl_bridge.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace {

// The framework with its started/full-screen/active flags set by the test and
// the focus callbacks recorded with the value of `active` when they ran.
class ProbeFramework : public AppFramework {
 public:
  ProbeFramework() : AppFramework(nullptr, "", SW_SHOWNORMAL) {}
  // Writes the flags only: no callback runs and the window itself does not change mode. A test can
  // so start from combinations that a message would not produce.
  void set(bool started, bool fullScreen, bool active) {
    started_ = started;
    fullScreen_ = fullScreen;
    active_ = active;
  }
  void setAltTabWarning(bool on) { altTabWarning_ = on; }
  // An entry of lost/active means the callback ran while the flag was still set, so it is cleared
  // afterwards.
  int onFocusLost() override {
    calls.push_back(std::string("lost/") + (active_ ? "active" : "inactive"));
    return 1;
  }
  int onFocusGained() override {
    calls.push_back(std::string("gained/") + (active_ ? "active" : "inactive"));
    return 1;
  }
  std::vector<std::string> calls;
};

class WindowProcTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    app = std::make_unique<ProbeFramework>();
    // The class has to be registered before a window of it can be created.
    ASSERT_TRUE(app->registerClass(nullptr, AppFramework::kWindowClass));
    ASSERT_TRUE(app->create(nullptr, 960, 720, AppFramework::kCaption));
    // A copy of the handle, so a test can still ask about the window after the framework has
    // dropped its own.
    hwnd = app->windowHandle();
  }
  void TearDown() override {
    app.reset();
    FrameworkTest::TearDown();
  }
  // Empties the whole queue while searching, so other pending messages are lost and a second call
  // no longer finds the same quit.
  bool quitPosted() {
    MSG m;
    bool found = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (m.message == WM_QUIT) found = true;
    return found;
  }
  std::unique_ptr<ProbeFramework> app;
  HWND hwnd = nullptr;
};

// A third value next to off and on lets a row say that the message must leave the flag as it was.
enum Active { kKeep = -1, kOff = 0, kOn = 1 };

struct ProcCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  bool started, fullScreen, activeBefore;
  LRESULT result;
  std::vector<std::string> calls;
  int activeAfter;  // kKeep: unchanged
};

TEST_F(WindowProcTest, MessagesByStartedFullScreenAndActive) {
  // Minimising clears the flag even when not started; only the callback depends on that.
  // WM_ACTIVATEAPP counts only when started and in full screen, and otherwise leaves the flag
  // alone. System commands are compared whole: SC_MOVE is blocked with 1, but SC_MOVE | 2 is not
  // and gives 0. Power broadcasts are denied whatever the flags, even for a resume.
  const ProcCase cases[] = {
      {"minimise, started", WM_SIZE, SIZE_MINIMIZED, true, false, true, 0, {"lost/active"}, kOff},
      {"minimise, not started", WM_SIZE, SIZE_MINIMIZED, false, false, true, 0, {}, kOff},
      {"max-hide, started", WM_SIZE, SIZE_MAXHIDE, true, true, true, 0, {"lost/active"}, kOff},
      {"restore, started", WM_SIZE, SIZE_RESTORED, true, false, false, 0, {"gained/inactive"}, kOn},
      {"restore, not started", WM_SIZE, SIZE_RESTORED, false, false, false, 0, {}, kOn},
      {"set focus, started", WM_SETFOCUS, 0, true, true, false, 0, {"gained/inactive"}, kOn},
      {"kill focus, started", WM_KILLFOCUS, 0, true, false, true, 0, {"lost/active"}, kOff},
      {"kill focus, not started", WM_KILLFOCUS, 0, false, false, true, 0, {}, kOff},
      {"activate app, windowed", WM_ACTIVATEAPP, TRUE, true, false, false, 0, {}, kKeep},
      {"activate app, full screen not started", WM_ACTIVATEAPP, TRUE, false, true, false, 0, {}, kKeep},
      {"activate app, full screen", WM_ACTIVATEAPP, TRUE, true, true, false, 0, {"gained/inactive"}, kOn},
      {"deactivate app, full screen", WM_ACTIVATEAPP, FALSE, true, true, true, 0, {"lost/active"}, kOff},
      {"deactivate app, windowed", WM_ACTIVATEAPP, FALSE, true, false, true, 0, {}, kKeep},
      {"set cursor, active full screen", WM_SETCURSOR, 0, true, true, true, 1, {}, kKeep},
      {"set cursor, inactive full screen", WM_SETCURSOR, 0, true, true, false, 0, {}, kKeep},
      {"set cursor, windowed", WM_SETCURSOR, 0, true, false, true, 0, {}, kKeep},
      {"hit test, full screen", WM_NCHITTEST, 0, true, true, true, HTCLIENT, {}, kKeep},
      {"move, full screen", WM_SYSCOMMAND, SC_MOVE, true, true, true, 1, {}, kKeep},
      {"size, full screen", WM_SYSCOMMAND, SC_SIZE, true, true, true, 1, {}, kKeep},
      {"maximise, full screen", WM_SYSCOMMAND, SC_MAXIMIZE, true, true, true, 1, {}, kKeep},
      {"monitor power, full screen", WM_SYSCOMMAND, SC_MONITORPOWER, true, true, true, 1, {}, kKeep},
      {"move with extra bits, full screen", WM_SYSCOMMAND, SC_MOVE | 2, true, true, true, 0, {}, kKeep},
      {"move, windowed", WM_SYSCOMMAND, SC_MOVE, true, false, true, 0, {}, kKeep},
      {"move, full screen not started", WM_SYSCOMMAND, SC_MOVE, false, true, true, 0, {}, kKeep},
      {"suspend query", WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, false, false, true, BROADCAST_QUERY_DENY, {}, kKeep},
      {"resume", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, true, true, true, BROADCAST_QUERY_DENY, {}, kKeep},
      {"paint", WM_PAINT, 0, true, true, true, 0, {}, kKeep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each row, because the row before may have changed the active flag.
    app->set(c.started, c.fullScreen, c.activeBefore);
    // Kept off so that the full-screen activation row raises no box; the check for no boxes after
    // the loop depends on it.
    app->setAltTabWarning(false);
    app->calls.clear();
    // Puts a visible cursor back first, so a null cursor below can only come from this row's
    // message.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // The last argument has the layout of WM_SETCURSOR, with the hit-test code in the low word and
    // the mouse message in the high word. The other rows are sent the same value. SendMessage
    // returns after the window procedure has run, so the effects can be checked at once.
    EXPECT_EQ(SendMessageA(hwnd, c.message, c.wParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), c.result);
    EXPECT_EQ(app->calls, c.calls);
    bool expectActive = c.activeAfter == kKeep ? c.activeBefore : c.activeAfter == kOn;
    EXPECT_EQ(app->isActive(), expectActive);
    if (c.message == WM_SETCURSOR) {
      // Answer 1 goes with a hidden cursor, as in active full screen. With answer 0 the cursor
      // must still be there.
      EXPECT_EQ(GetCursor() == nullptr, c.result == 1);
    }
  }
  EXPECT_TRUE(boxes.empty());
  // None of the rows, the blocked and passed system commands included, may have destroyed the
  // window.
  EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(WindowProcTest, CloseDestroysTheWindowAndDestroyPostsQuit) {
  // When this returns, the close has already led to the destroy message, and that one has posted
  // the quit.
  EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(app->windowHandle(), nullptr);
  EXPECT_TRUE(quitPosted());
}

TEST_F(WindowProcTest, AltTabWarningOnReactivationInFullScreenOnly) {
  app->set(true, true, false);
  app->setAltTabWarning(true);
  SendMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Some graphic cards may produce errors when alt-tabbing.\n"
            "Exit to menu or Quit Game to correct possible errors");
  EXPECT_EQ(boxes[0].caption, "Warning");
  // The icon is a multi-bit field, so it is masked out and compared as a whole.
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
  // The warning comes before the focus callback, which sees the old `active`.
  EXPECT_EQ(app->calls, std::vector<std::string>{"gained/inactive"});

  // Cleared (as the game does when it opens in full screen): the activation is silent.
  boxes.clear();
  // The first activation left the flag on, so the inactive start is restored before the message is
  // repeated.
  app->set(true, true, false);
  app->setAltTabWarning(false);
  SendMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_TRUE(boxes.empty());

  // Windowed: never.
  app->set(true, false, false);
  // The warning is switched on here, so only the windowed mode can be what keeps the box away.
  app->setAltTabWarning(true);
  SendMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowProcTest, FocusEventsFromTheWindowLayerReachTheCallbacks) {
  app->set(true, false, false);
  // Showing the window brings it the focus, which sets the flag through the same path as the
  // messages in the table.
  ShowWindow(hwnd, SW_SHOWNORMAL);
  EXPECT_TRUE(app->isActive());
  EXPECT_EQ(app->calls, std::vector<std::string>{"gained/inactive"});
  app->calls.clear();
  // Imitates the event SDL reports for a minimised window. The window id ties it to this window.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_MINIMIZED;
  e.window.windowID = SDL_GetWindowID(PlatformSdlWindow(hwnd));
  SDL_PushEvent(&e);
  MSG m;
  // Looking at the queue is what makes the window layer take in the SDL event. The answer is
  // ignored, since only the effect on the callbacks matters.
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_FALSE(app->isActive());
  EXPECT_EQ(app->calls, std::vector<std::string>{"lost/active"});
}

TEST_F(WindowProcTest, ReportKindsGoToMessageBoxesOrDebugOutput) {
  // Kinds 0, 1 and 2 open a box, kind 3 goes to the debug output and kind 4 goes nowhere, which
  // leaves three boxes and one debug line.
  for (int kind = 0; kind <= 4; ++kind) app->report(kind, ("kind " + std::to_string(kind)).c_str());
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, "Info");
  EXPECT_EQ(boxes[0].type & (MB_ICONMASK | MB_MODEMASK), MB_ICONINFORMATION);
  EXPECT_EQ(boxes[1].caption, "Warning");
  EXPECT_EQ(boxes[1].type & (MB_ICONMASK | MB_MODEMASK), MB_ICONWARNING);
  EXPECT_EQ(boxes[2].caption, "Error");
  // Only the error box is system modal. The mode bits are part of the mask in all three checks, so
  // an extra modal bit on the others would fail.
  EXPECT_EQ(boxes[2].type & (MB_ICONMASK | MB_MODEMASK), MB_ICONERROR | MB_SYSTEMMODAL);
  EXPECT_EQ(boxes[2].text, "kind 2");
  EXPECT_EQ(debug, std::vector<std::string>{"kind 3"});
}

TEST_F(WindowProcTest, ClientSizeAndPopUpStyle) {
  EXPECT_EQ(app->clientWidth(), 960);
  EXPECT_EQ(app->clientHeight(), 720);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
            static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
  app->setPopupStyle();
  // Visibility is masked out, and every other bit must be gone: the caption, system menu and
  // minimise box are replaced, not added to.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & ~WS_VISIBLE, static_cast<DWORD>(WS_POPUP));
  // The qualified name calls MainWindow's own version, whatever a derived class defines.
  app->MainWindow::setClientSize(1024, 768);
  EXPECT_EQ(app->clientWidth(), 1024);
  EXPECT_EQ(app->clientHeight(), 768);
  app->destroy();
  // Without a window the width is -1, which cannot be mistaken for an empty client area.
  EXPECT_EQ(app->clientWidth(), -1);
}

TEST_F(WindowProcTest, DataPathBeforeAndAfterTheDataFolder) {
  std::string p;
  ASSERT_EQ(app->dataPath(p, "drix.pak"), 0);
  // With no folder set, the path is the program folder, then Data and the name.
  EXPECT_EQ(p, InstanceGuard::programFolder() + "Data\\drix.pak");
  ASSERT_FALSE(InstanceGuard::programFolder().empty());
  // The program folder brings its own separator, which is why the expected path above adds none in
  // front of Data.
  EXPECT_EQ(InstanceGuard::programFolder().back(), '/');

  ASSERT_EQ(app->setDataFolder("data"), 0);
  ASSERT_EQ(app->dataPath(p, "effects\\textures\\"), 0);
  // A folder that was set is used as given, without the program folder, and is joined with a
  // backslash. The name keeps its own trailing one.
  EXPECT_EQ(p, "data\\effects\\textures\\");

  // Too long for a path: refused cleanly, nothing half-written.
  std::string longName(AppCallbacks::kMaxPathLength, 'x');
  // The name alone has kMaxPathLength characters, so the folder in front takes it over the limit.
  // The output held the previous path and is emptied.
  EXPECT_EQ(app->dataPath(p, longName), -1);
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(app->setDataFolder(std::string(AppCallbacks::kMaxPathLength + 1, 'd').c_str()), -1);
  // The refused folder has not replaced the earlier one.
  EXPECT_EQ(app->dataFolder(), "data");

  // A null folder goes back to the starting state, where paths lead to the program folder again.
  app->setDataFolder(nullptr);
  ASSERT_EQ(app->dataPath(p, "x"), 0);
  EXPECT_EQ(p, InstanceGuard::programFolder() + "Data\\x");
}

}  // namespace
