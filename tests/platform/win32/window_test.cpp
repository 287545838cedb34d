/*
 * Drives the Win32 window layer on top of SDL and checks which messages reach a window procedure.
 * The procedure stores what it gets in a global list; tests push SDL events or call window
 * functions, run the message loop and compare the list. The list and the answer to WM_CREATE are
 * shared by the tests, so SetUp resets them, and TearDown destroys the window and empties the
 * queue. Tests often clear the list after creating or showing a window, so that just the messages
 * of the step under test are left.
 */
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/windows.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;
// What the procedure returns for WM_CREATE; -1 makes the creation fail.
LRESULT g_createAnswer = 0;

// Records before it passes a message on, so the list shows the order of arrival even when the
// default handling sends further messages from inside the call.
LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_seen.push_back({msg, wp, lp});
  if (msg == WM_CREATE) return g_createAnswer;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

class WindowTest : public ::testing::Test {
 protected:
  // Runs once for the whole group, because the class stays registered and a second registration
  // under the same name would fail.
  static void SetUpTestSuite() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "Test.Recording";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void SetUp() override {
    g_seen.clear();
    g_createAnswer = 0;
  }
  void TearDown() override {
    // Several tests destroy the window themselves, so the handle may be stale or null here.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    MSG m;
    // Takes out what is still queued, so that it does not turn up in the next test.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  HWND make(DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) {
    // The class name is spelled in another case than at registration, so creating a window also
    // checks that class names ignore case.
    hwnd_ = CreateWindowExA(0, "TEST.recording", "Courtmarch", style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    return hwnd_;
  }
  // Filters a copy; g_seen itself keeps the paints and cursor queries, so an index into g_seen can
  // differ from one into this list.
  std::vector<UINT> messages() const {
    std::vector<UINT> out;  // paints and cursor queries come and go with showing
    for (const auto& s : g_seen)
      if (s.message != WM_PAINT && s.message != WM_SETCURSOR) out.push_back(s.message);
    return out;
  }
  // Ends when the queue is empty. A pending paint would be handed out again and again, so the loop
  // relies on the dispatch reaching DefWindowProcA, which validates the window.
  void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  HWND hwnd_ = nullptr;
};

TEST_F(WindowTest, CreatesAHiddenOpenGlSdlWindowWithTheCaptionAsTitle) {
  HWND h = make();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(messages(), std::vector<UINT>{WM_CREATE});
  SDL_Window* sdl = PlatformSdlWindow(h);
  ASSERT_NE(sdl, nullptr);
  EXPECT_EQ(PlatformWindowFromSdl(sdl), h);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Courtmarch");
  EXPECT_EQ(PlatformSdlWindow(nullptr), nullptr);
}

// The failed window is still taken down in the usual order, so a procedure that set something up
// in WM_CREATE gets its chance to clean up.
TEST_F(WindowTest, CreateFailsWhenTheProcedureRefusesWmCreate) {
  g_createAnswer = -1;
  EXPECT_EQ(make(), nullptr);
  EXPECT_EQ(messages(), (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowTest, ClientSizeFollowsAdjustWindowRectEx) {
  HWND h = make();
  // The style is read back from the window, so the frame is worked out from what the window really
  // has.
  DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
  RECT want{0, 0, 960, 720};
  // Grows the wanted client area of 960 x 720 to the outer size that SetWindowPos expects. Adding
  // the frame here and taking it off there must cancel out.
  ASSERT_TRUE(AdjustWindowRectEx(&want, style, FALSE, 0));
  RECT now;
  GetWindowRect(h, &now);
  ASSERT_TRUE(SetWindowPos(h, nullptr, now.left, now.top, want.right - want.left, want.bottom - want.top,
                           SWP_NOZORDER | SWP_NOREDRAW));
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, 960);
  EXPECT_EQ(client.bottom, 720);
  int w = 0, hgt = 0;
  SDL_GetWindowSize(PlatformSdlWindow(h), &w, &hgt);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(hgt, 720);
  // WM_SIZE with the new client size was sent at once.
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.back().message, static_cast<UINT>(WM_SIZE));
  // The new width is in the low half and the height in the high half.
  EXPECT_EQ(g_seen.back().lParam, MAKELPARAM(960, 720));

  // A pop-up style laid out with SWP_FRAMECHANGED keeps the outer size.
  SetWindowLongA(h, GWL_STYLE, WS_POPUP);
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  GetClientRect(h, &client);
  // A pop-up has no frame, so the client area grows to the whole outer size.
  EXPECT_EQ(client.right, want.right - want.left);
  EXPECT_EQ(client.bottom, want.bottom - want.top);
}

// A device moves and sizes the SDL window behind the record's back; a later
// SetWindowPos without a move keeps the window where the device put it.
TEST_F(WindowTest, AWindowMovedThroughSdlStaysThereOnTheNextLayout) {
  HWND h = make();
  SDL_Window* sdl = PlatformSdlWindow(h);
  SDL_SetWindowSize(sdl, 320, 200);
  SDL_SetWindowPosition(sdl, 150, 90);
  // SWP_NOMOVE means that the zeros are no position. The place must come from SDL, because the one
  // recorded at creation is out of date.
  ASSERT_TRUE(SetWindowPos(h, nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE));
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 90);
  RECT r{}, client{};
  ASSERT_TRUE(GetWindowRect(h, &r));
  ASSERT_TRUE(GetClientRect(h, &client));
  POINT origin{0, 0};
  ASSERT_TRUE(ClientToScreen(h, &origin));
  // The SDL position is that of the client area, so client point 0,0 maps exactly onto it.
  EXPECT_EQ(origin.x, 150);
  EXPECT_EQ(origin.y, 90);
  EXPECT_EQ(r.right - r.left, 400);
}
TEST_F(WindowTest, ShowingActivatesAndFocusEventsBecomeMessages) {
  HWND h = make();
  g_seen.clear();
  ShowWindow(h, SW_SHOWNORMAL);
  EXPECT_EQ(messages(), (std::vector<UINT>{WM_ACTIVATEAPP, WM_SETFOCUS}));
  // Reads the raw list, so the activation has to be the first message of all, even before a paint
  // or a cursor query.
  EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(GetFocus(), h);

  // Builds the event as SDL would send it, with the window id that leads it to this window, and
  // runs the loop at once so that the messages are there on return.
  auto push = [&](Uint8 kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(PlatformSdlWindow(h));
    e.window.event = kind;
    SDL_PushEvent(&e);
    pump();
  };
  g_seen.clear();
  push(SDL_WINDOWEVENT_FOCUS_LOST);
  // Losing the focus mirrors gaining it: the keyboard focus goes first and the application's
  // activation after it.
  EXPECT_EQ(messages(), (std::vector<UINT>{WM_KILLFOCUS, WM_ACTIVATEAPP}));
  EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(GetFocus(), nullptr);

  g_seen.clear();
  push(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(messages(), (std::vector<UINT>{WM_ACTIVATEAPP, WM_SETFOCUS}));

  g_seen.clear();
  push(SDL_WINDOWEVENT_MINIMIZED);
  ASSERT_EQ(messages(), (std::vector<UINT>{WM_SIZE}));
  EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
  EXPECT_TRUE(IsIconic(h));

  g_seen.clear();
  push(SDL_WINDOWEVENT_RESTORED);
  ASSERT_EQ(messages(), (std::vector<UINT>{WM_SIZE}));
  EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));

  // The close button posts WM_CLOSE; DefWindowProcA destroys the window.
  g_seen.clear();
  push(SDL_WINDOWEVENT_CLOSE);
  EXPECT_FALSE(IsWindow(h));
  std::vector<UINT> m = messages();
  ASSERT_FALSE(m.empty());
  // The messages of the destruction follow in the same run, so just the first one is compared.
  EXPECT_EQ(m.front(), static_cast<UINT>(WM_CLOSE));
}

TEST_F(WindowTest, KeysReachTheFocusWindowAndTranslateToCharacters) {
  HWND h = make();
  // Key messages go to the window with the focus, and showing the window is what gives it the
  // focus.
  ShowWindow(h, SW_SHOW);
  g_seen.clear();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(PlatformSdlWindow(h));
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&e);
  // The same event is sent again with just its type changed, so press and release name the same
  // key.
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
  pump();
  // WM_CHAR stands between the two although the release was pushed before the loop ran: the
  // character made by TranslateMessage must go ahead of input that is still waiting.
  ASSERT_EQ(messages(), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(VK_RETURN));
  EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>('\r'));
}

TEST_F(WindowTest, QuitMessageComesAfterPostedMessagesAndEndsGetMessage) {
  HWND h = make();
  PostMessageA(h, WM_USER + 1, 7, 0);
  PostQuitMessage(3);
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  // GetMessageA returns 0 for WM_QUIT, which ends the usual loop; the exit code given to
  // PostQuitMessage arrives in wParam.
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowTest, PaintStaysPendingUntilValidated) {
  HWND h = make();
  ShowWindow(h, SW_SHOW);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  // PM_REMOVE does not take a paint away. It comes back until the window is validated, which is
  // why it can be peeked twice here.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  DispatchMessageA(&m);  // DefWindowProcA validates
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, QuitEventClosesTheActiveWindow) {
  HWND h = make();
  // The quit event names no window, so it needs an active one, and showing makes this one active.
  ShowWindow(h, SW_SHOW);
  g_seen.clear();
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  pump();
  EXPECT_FALSE(IsWindow(h));
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages().front(), static_cast<UINT>(WM_CLOSE));
}

TEST_F(WindowTest, MouseButtonsReachTheChildUnderThePointerInItsCoordinates) {
  HWND h = make();
  // Created directly and not through make(), so hwnd_ keeps pointing to the parent for TearDown.
  HWND child = CreateWindowExA(0, "Test.Recording", "OK", WS_CHILD | WS_VISIBLE, 10, 20, 50, 30, h,
                               reinterpret_cast<HMENU>(1), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(PlatformSdlWindow(child), nullptr);  // children have no SDL window
  EXPECT_EQ(GetParent(child), h);
  g_seen.clear();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = SDL_GetWindowID(PlatformSdlWindow(h));
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 15;
  e.button.y = 25;
  SDL_PushEvent(&e);
  pump();
  ASSERT_EQ(messages(), std::vector<UINT>{WM_LBUTTONDOWN});
  // The child stands at 10,20 in its parent, so the press at 15,25 is 5,5 in the child's own
  // coordinates.
  EXPECT_EQ(g_seen.back().lParam, MAKELPARAM(5, 5));
  // Destroying the parent takes the child along, parent first.
  g_seen.clear();
  DestroyWindow(h);
  EXPECT_FALSE(IsWindow(child));
  // The recorded entries carry no window handle, so this compares the order of the kinds: both
  // WM_DESTROY come before the first WM_NCDESTROY.
  EXPECT_EQ(messages(), (std::vector<UINT>{WM_DESTROY, WM_DESTROY, WM_NCDESTROY, WM_NCDESTROY}));
}

TEST_F(WindowTest, AFullScreenPictureIsTheClientAreaAndMousePositionsAreInItsPixels) {
  HWND h = make(WS_POPUP);
  SDL_Window* sdl = PlatformSdlWindow(h);
  ASSERT_NE(sdl, nullptr);
  // A picture of 640 x 480 shown on a window the screen made 1280 x 1024:
  // 1280 x 960 of it, 32 rows of black above and below.
  SDL_SetWindowSize(sdl, 1280, 1024);
  PlatformSetWindowPicture(sdl, 640, 480);
  g_seen.clear();
  SDL_Event resized{};
  resized.type = SDL_WINDOWEVENT;
  resized.window.windowID = SDL_GetWindowID(sdl);
  resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  resized.window.data1 = 1280;
  resized.window.data2 = 1024;
  SDL_PushEvent(&resized);
  pump();
  EXPECT_TRUE(messages().empty()) << "the program's window keeps the picture's size";
  RECT r{};
  ASSERT_TRUE(GetClientRect(h, &r));
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);

  struct Case {
    int x, y;
    int px, py;
  };
  const Case cases[] = {
      {640, 512, 320, 240}, {0, 32, 0, 0}, {1279, 991, 639, 479}, {100, 5, 50, 0}, {700, 1020, 350, 479}};
  // The scale is 2 and the black rows above take 32, so the press at 640,512 becomes 640 / 2 = 320
  // and (512 - 32) / 2 = 240. A press on the black rows is moved to the nearest picture row: y = 5
  // would give a negative row and becomes 0, and y = 1020 would give 494 and becomes 479.
  for (const Case& c : cases) {
    g_seen.clear();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(sdl);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = c.x;
    e.button.y = c.y;
    SDL_PushEvent(&e);
    pump();
    ASSERT_EQ(messages(), std::vector<UINT>{WM_LBUTTONDOWN});
    EXPECT_EQ(g_seen.back().lParam, MAKELPARAM(c.px, c.py)) << c.x << "," << c.y;
  }

  // Without the picture the window is the screen's size again.
  g_seen.clear();
  // A size of 0 x 0 takes the picture away. The WM_SIZE with the window's own size has to arrive
  // during this call, as no loop runs before the check.
  PlatformSetWindowPicture(sdl, 0, 0);
  ASSERT_TRUE(GetClientRect(h, &r));
  EXPECT_EQ(r.right, 1280);
  EXPECT_EQ(r.bottom, 1024);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.back().message, UINT(WM_SIZE));
  EXPECT_EQ(g_seen.back().lParam, MAKELPARAM(1280, 1024));
}

// The made-up handles must be looked up and refused, and the last error has to tell an unknown
// window from an unknown class.
TEST(Window, StaleAndUnknownHandlesAreRefused) {
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x1234)));
  EXPECT_FALSE(DestroyWindow(reinterpret_cast<HWND>(0x1234)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(CreateWindowExA(0, "No.Such.Class", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

}  // namespace
