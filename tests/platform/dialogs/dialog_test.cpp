/*
 * Runs modal dialogs of the Win32 layer from inside their own message loop and checks what the
 * dialog procedure is told, what DialogBoxParamA returns and what is drawn. The fixture registers
 * a template and a hook; the hook calls the test's script at the events of the loop, and the
 * script posts input or ends the dialog while run() is still blocked. Commands, timer ticks and
 * initializations gather in a Probe that the procedure reaches through a global pointer. So a test
 * sets its script first, then calls run(), and compares the Probe afterwards.
 */
#include "platform/win32/dialogs.h"
#include "platform/win32/dialogs_testhooks.h"
#include "platform/win32/win32_testhooks.h"
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using win32test::DialogEvent;

enum { kList = 100, kCheck = 101, kPaint = 102, kPlain = 103, kPicture = 104 };

// The order of the items is the tab order: list, check box, Plain, OK, Cancel. The tests rely on
// it, on OK being the default button, and on the positions and sizes, which are dialog units and
// not pixels.
void RegisterTestTemplate() {
  RegisterDialogTemplate({900,
                          "Test dialog",
                          DS_MODALFRAME,
                          200,
                          120,
                          "MS Sans Serif",
                          8,
                          {
                              {"BUTTON", -1, "Group", BS_GROUPBOX, 4, 4, 120, 60},
                              {"COMBOBOX", kList, "", CBS_DROPDOWNLIST | WS_TABSTOP, 10, 20, 100, 60},
                              {"BUTTON", kCheck, "Tick", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 40, 60, 12},
                              {"STATIC", kPaint, "", SS_OWNERDRAW, 130, 10, 40, 20},
                              {"STATIC", kPicture, MAKEINTRESOURCEA(950), SS_BITMAP, 130, 40, 10, 10},
                              {"BUTTON", kPlain, "Plain", BS_PUSHBUTTON | WS_TABSTOP, 10, 90, 50, 14},
                              {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 90, 50, 14},
                              {"BUTTON", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 140, 90, 50, 14},
                          }});
  // 48 pixels are 8 x 6, all green. The size differs on purpose from the 10 x 10 in the template's
  // item, so the layout test can tell which of the two was used.
  RegisterBitmapResource(950, 8, 6, std::vector<std::uint32_t>(48, 0x00FF00));
}

// What the procedure saw, and a script run at each event of the loop.
struct Probe {
  std::vector<std::pair<int, int>> commands;  // (id, code)
  int inits = 0;
  int timers = 0;
  // Scripts capture locals of the test by reference, so they may run only while the test body
  // does; TearDown removes the hook that calls them.
  std::function<void(HWND, DialogEvent)> script;
};
// A dialog procedure is a plain function and can't capture the fixture, hence the global. It is
// null outside a test, and the procedures use it without checking.
Probe* g_probe = nullptr;

// Records what arrives and ends the dialog with 11 for OK and 22 for Cancel, so the result of
// run() tells which way it was closed. Other commands leave it open. TRUE for WM_INITDIALOG lets
// the dialog put the focus on its first tab stop.
INT_PTR CALLBACK TestProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      ++g_probe->inits;
      for (const char* s : {"zero", "one", "two", "three"}) SendDlgItemMessageA(dlg, kList, CB_ADDSTRING, 0, (LPARAM)s);
      // Selecting by message sends no CBN_SELCHANGE; the tests' exact command lists would show an
      // extra entry if it did.
      SendDlgItemMessageA(dlg, kList, CB_SETCURSEL, 0, 0);
      return TRUE;
    case WM_COMMAND:
      g_probe->commands.emplace_back(LOWORD(wp), HIWORD(wp));
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(dlg, LOWORD(wp) == IDOK ? 11 : 22);
      return TRUE;
    case WM_TIMER: ++g_probe->timers; return TRUE;
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      HBRUSH b = CreateSolidBrush(RGB(255, 70, 70));
      FillRect(di->hDC, &di->rcItem, b);
      // A new brush is made at every drawing, so it has to be deleted here or each repaint would
      // leak one.
      DeleteObject(b);
      SetTextColor(di->hDC, RGB(255, 255, 255));
      // Otherwise the text would paint its own background box over the red fill.
      SetBkMode(di->hDC, TRANSPARENT);
      DrawTextA(di->hDC, "Lob", -1, &di->rcItem, DT_CENTER | DT_SINGLELINE);
      return TRUE;
    }
    default: return FALSE;
  }
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0);
    RegisterTestTemplate();
    g_probe = &probe_;
    // The hook looks up probe_.script at each event, so a test may set it after SetUp and replace
    // it between two runs.
    win32test::SetDialogHook([this](HWND dlg, int, DialogEvent e) {
      if (probe_.script) probe_.script(dlg, e);
    });
    // A value inherited from the shell would make dialogs answer themselves without running the
    // scripts.
    unsetenv("CM_AUTODIALOG");
  }
  void TearDown() override {
    win32test::SetDialogHook({});
    if (win32test::VirtualClockEngaged()) win32test::ReleaseVirtualClock();
    unsetenv("CM_AUTODIALOG");
    g_probe = nullptr;
  }
  // Blocks until EndDialog and returns the value given there, or -1 if the dialog can't be
  // created.
  INT_PTR run(HWND owner = nullptr) { return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(900), owner, TestProc, 0); }

  Probe probe_;
};

// Posted, not sent: the modal loop handles the keys after the script has returned. The key-up's
// lParam has a repeat count of 1 and bits 30 and 31 set, for a key that was down and is being
// released.
void Key(HWND target, WPARAM vk) {
  PostMessageA(target, WM_KEYDOWN, vk, 1);
  PostMessageA(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

// A plain top-level window for a dialog to belong to.
HWND MakeOwner(int x, int y, int width, int height) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DialogTestOwner";
  RegisterClassA(&wc);  // once; later calls find it taken
  return CreateWindowExA(0, "DialogTestOwner", "Owner", WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr, nullptr,
                         nullptr, nullptr);
}

// Mouse messages posted to a control use its own coordinates, so this is half the size and not the
// position: a 75 x 23 button gives (37, 11).
LPARAM Centre(HWND control) {
  RECT r = win32test::ControlRect(control);
  return MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
}

}  // namespace

TEST_F(DialogTest, UserChangesNotifyButProgramSelectionDoesNot) {
  // Programmatic selection in WM_INITDIALOG, then Down on the focused list,
  // then a click on the check box, then Enter presses the default button.
  int step = 0;
  probe_.script = [&](HWND dlg, DialogEvent e) {
    if (e == DialogEvent::Opened) {
      EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kList));  // the first tab stop
      EXPECT_TRUE(probe_.commands.empty());
      Key(GetDlgItem(dlg, kList), VK_DOWN);
      return;
    }
    // step is raised in this test even when it fails, so the first event after Opened takes this
    // branch and the second finds step at 2 below. Each stage checks the input posted by the stage
    // before.
    if (step++ == 0) {
      EXPECT_EQ(SendDlgItemMessageA(dlg, kList, CB_GETCURSEL, 0, 0), 1);
      HWND check = GetDlgItem(dlg, kCheck);
      PostMessageA(check, WM_LBUTTONDOWN, MK_LBUTTON, Centre(check));
      PostMessageA(check, WM_LBUTTONUP, 0, Centre(check));
    } else if (step == 2) {
      EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), BST_CHECKED);
      Key(GetFocus(), VK_RETURN);
    }
  };
  EXPECT_EQ(run(), 11);
  EXPECT_EQ(probe_.inits, 1);
  // The whole list is compared, so a notification for the selection made in WM_INITDIALOG would
  // show as an extra first entry.
  std::vector<std::pair<int, int>> want = {{kList, CBN_SELCHANGE}, {kCheck, BN_CLICKED}, {IDOK, BN_CLICKED}};
  EXPECT_EQ(probe_.commands, want);
}

TEST_F(DialogTest, EscapeCloseBoxAndEnterOnAFocusedButton) {
  struct Case {
    std::function<void(HWND)> act;
    INT_PTR result;
    int lastCommand;
  };
  const Case cases[] = {
      {[](HWND dlg) { Key(GetFocus() ? GetFocus() : dlg, VK_ESCAPE); }, 22, IDCANCEL},
      {[](HWND dlg) { PostMessageA(dlg, WM_CLOSE, 0, 0); }, 22, IDCANCEL},
      {[](HWND dlg) {
         SetFocus(GetDlgItem(dlg, kPlain));
         Key(GetFocus(), VK_RETURN);  // Enter on a focused push button presses it
         Key(GetFocus(), VK_ESCAPE);
       },
       22, IDCANCEL},
  };
  int n = 0;
  for (const Case& c : cases) {
    // One Probe serves all three runs; without this the last command of the run before could
    // satisfy the checks.
    probe_.commands.clear();
    probe_.script = [&](HWND dlg, DialogEvent e) {
      if (e == DialogEvent::Opened) c.act(dlg);
    };
    EXPECT_EQ(run(), c.result) << n;
    ASSERT_FALSE(probe_.commands.empty());
    EXPECT_EQ(probe_.commands.back().first, c.lastCommand) << n;
    // Plain must come before the Cancel of the Escape: had Enter gone to the default button, OK
    // would have ended the dialog with 11.
    if (n == 2) {
      EXPECT_EQ(probe_.commands.front().first, kPlain);
    }
    ++n;
  }
}

TEST_F(DialogTest, TabWalksTheTabStopsAndWraps) {
  std::vector<int> seen;
  probe_.script = [&](HWND dlg, DialogEvent e) {
    // Each event notes the focus and then posts the next Tab. Six entries are the five tab stops
    // and the wrap to the first. The 5 given to EndDialog is not a result of TestProc, so it shows
    // that the script ended the dialog.
    if (seen.size() < 6) {
      seen.push_back(GetDlgCtrlID(GetFocus()));
      Key(GetFocus(), VK_TAB);
    } else if (e == DialogEvent::Idle) {
      EndDialog(dlg, 5);
    }
  };
  EXPECT_EQ(run(), 5);
  std::vector<int> want = {kList, kCheck, kPlain, IDOK, IDCANCEL, kList};
  EXPECT_EQ(seen, want);
}

TEST_F(DialogTest, DropDownListPicksWithTheMouse) {
  int step = 0;
  probe_.script = [&](HWND dlg, DialogEvent e) {
    HWND list = GetDlgItem(dlg, kList);
    if (e == DialogEvent::Opened) {
      PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, Centre(list));
      return;
    }
    if (step++ == 0) {
      EXPECT_TRUE(win32test::ComboDropped(list));
      // The third entry of the open list, in the dialog's own coordinates.
      RECT r = win32test::ControlRect(list);
      // The open list hangs below the control, so the click goes to the dialog. One pixel of
      // border, two rows of 15 and 5 more make 36 below the control's bottom edge, inside the
      // third row (31 to 45), which is index 2.
      PostMessageA(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 10, r.bottom + 1 + 2 * 15 + 5));
    } else if (step == 2) {
      EXPECT_FALSE(win32test::ComboDropped(list));
      EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 2);
      EndDialog(dlg, 1);
    }
  };
  EXPECT_EQ(run(), 1);
  std::vector<std::pair<int, int>> want = {{kList, CBN_DROPDOWN}, {kList, CBN_SELCHANGE}};
  EXPECT_EQ(probe_.commands, want);
}

TEST_F(DialogTest, OwnerIsDisabledWhileTheDialogRuns) {
  HWND owner = MakeOwner(0, 0, 300, 200);
  ASSERT_NE(owner, nullptr);
  probe_.script = [&](HWND dlg, DialogEvent) {
    EXPECT_FALSE(IsWindowEnabled(owner));
    EndDialog(dlg, 3);
  };
  EXPECT_EQ(run(owner), 3);
  // The owner must be usable again by the time the call returns.
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

// The clock moves by 10 ms at an event, so the count doesn't depend on the speed of the machine. A
// 50 ms timer over 500 ms ticks 10 times, the tick due at 500 included, because the loop delivers
// it before the script sees that time and kills the timer.
TEST_F(DialogTest, TimersTickFromTheModalLoopOnTheVirtualClock) {
  win32test::UseVirtualClock();
  probe_.script = [&](HWND dlg, DialogEvent e) {
    if (e == DialogEvent::Opened) {
      SetTimer(dlg, 1, 50, nullptr);
      return;
    }
    if (win32test::Clock().milliseconds >= 500) {
      KillTimer(dlg, 1);
      EndDialog(dlg, 0);
      return;
    }
    win32test::AdvanceVirtualClock(10);
  };
  run();
  EXPECT_EQ(probe_.timers, 10);
}

TEST_F(DialogTest, AutoDialogPressesTheDefaultWithoutShowing) {
  setenv("CM_AUTODIALOG", "1", 1);
  bool shown = false;
  // Any event of the loop would set this. The procedure still gets its WM_INITDIALOG and the
  // command of the default button, as the checks below show.
  probe_.script = [&](HWND, DialogEvent) { shown = true; };
  EXPECT_EQ(run(), 11);
  EXPECT_FALSE(shown);
  EXPECT_EQ(probe_.inits, 1);
  ASSERT_EQ(probe_.commands.size(), 1u);
  EXPECT_EQ(probe_.commands[0].first, IDOK);
}

namespace {
// Notes commands but doesn't call EndDialog, so OK and Cancel both leave the dialog open.
INT_PTR CALLBACK StubbornProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND) g_probe->commands.emplace_back(LOWORD(wp), HIWORD(wp));
  (void)dlg;
  return msg == WM_INITDIALOG;
}
}  // namespace

// The automatic answer tries OK, then Cancel, and then gives up with IDCANCEL as the result,
// although the procedure never ended the dialog.
TEST_F(DialogTest, AutoDialogNeverHangsOnADialogThatRefusesToEnd) {
  setenv("CM_AUTODIALOG", "1", 1);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(900), nullptr, StubbornProc, 0), IDCANCEL);
  std::vector<std::pair<int, int>> want = {{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}};
  EXPECT_EQ(probe_.commands, want);
}

TEST_F(DialogTest, UnknownTemplateFails) {
  // The -1 is distinct from the values TestProc ends with, and the procedure is not called at all.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(12345), nullptr, TestProc, 0), -1);
  EXPECT_EQ(probe_.inits, 0);
}

TEST_F(DialogTest, LayoutInDialogUnitsAndWhatIsDrawn) {
  probe_.script = [&](HWND dlg, DialogEvent) {
    RECT client{};
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, 300);   // 200 x 6 / 4
    EXPECT_EQ(client.bottom, 195);  // 120 x 13 / 8
    // OK is at 80, 90 with size 50 x 14 in dialog units. Horizontally 80 x 6 / 4 = 120 and 50 x 6
    // / 4 = 75; vertically 90 x 13 / 8 = 146.25 gives 146 and 14 x 13 / 8 = 22.75 gives 23, so
    // sizes are rounded to the nearest pixel, not cut off.
    RECT ok = win32test::ControlRect(GetDlgItem(dlg, IDOK));
    EXPECT_EQ(ok.left, 120);
    EXPECT_EQ(ok.top, 146);
    EXPECT_EQ(ok.right - ok.left, 75);
    EXPECT_EQ(ok.bottom - ok.top, 23);
    RECT pic = win32test::ControlRect(GetDlgItem(dlg, kPicture));
    EXPECT_EQ(pic.right - pic.left, 8);  // a bitmap static takes its picture's size
    EXPECT_EQ(pic.bottom - pic.top, 6);

    auto p = win32test::DialogPicture(dlg);
    ASSERT_EQ(p.width, 300);
    EXPECT_EQ(p.at(pic.left + 3, pic.top + 3), 0x00FF00u);
    // The owner-drawn box: red fill with white text in it.
    RECT box = win32test::ControlRect(GetDlgItem(dlg, kPaint));
    // The picture holds 0xRRGGBB, so RGB(255, 70, 70) reads as FF, 46, 46. The corner is clear of
    // the centred text.
    EXPECT_EQ(p.at(box.left + 1, box.top + 1), 0xFF4646u);
    int white = 0, dark = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) white += p.at(x, y) == 0xFFFFFFu;
    // Button captions are drawn in black.
    for (int y = ok.top + 3; y < ok.bottom - 3; ++y)
      for (int x = ok.left + 3; x < ok.right - 3; ++x) dark += (p.at(x, y) & 0xFF) < 0x40;
    // Low bounds prove that text was drawn without tying the test to exact glyphs. The caption is
    // counted 3 pixels inside the button, so its dark edges don't count.
    EXPECT_GT(white, 5);
    EXPECT_GT(dark, 5);
    EndDialog(dlg, 0);
  };
  run();
}

TEST_F(DialogTest, LongListScrollsToKeepTheChoiceInView) {
  int step = 0;
  probe_.script = [&](HWND dlg, DialogEvent e) {
    HWND list = GetDlgItem(dlg, kList);
    if (e == DialogEvent::Opened) {
      // Together with the four entries from WM_INITDIALOG this makes twelve, more than the open
      // list can show.
      for (int i = 4; i < 12; ++i) {
        std::string s = "entry " + std::to_string(i);
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
      }
      SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
      // Seven steps from entry 0 reach entry 7, and with five rows the view then covers entries 3
      // to 7.
      for (int i = 0; i < 7; ++i) Key(list, VK_DOWN);  // the open list shows five rows
      return;
    }
    if (step++ == 0) {
      // Entry 7 is now the last row shown: a click on the first row picks entry 3.
      RECT r = win32test::ControlRect(list);
      PostMessageA(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 10, r.bottom + 1 + 5));
    } else if (step == 2) {
      EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 3);
      // The wheel's signed distance is in the high word of wParam; -120 is one notch down, which
      // moves the choice from 3 to 4.
      PostMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);  // closed: the wheel steps
    } else if (step == 3) {
      EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 4);
      EndDialog(dlg, 1);
    }
  };
  EXPECT_EQ(run(), 1);
  // One change is from the click, one from the wheel. The seven keys in the open list and the
  // opening by message add none.
  std::vector<std::pair<int, int>> want = {{kList, CBN_SELCHANGE}, {kList, CBN_SELCHANGE}};
  EXPECT_EQ(probe_.commands, want);
}

// A message box opens over the window that owns it, as a player expects of a
// refusal from the start-up dialog; without an owner it opens mid-screen.
TEST_F(DialogTest, MessageBoxesOpenCentredOverTheirOwnerAndAnswerWithTheirButtons) {
  // The fixture's hook sees message boxes too, so the same scripts can drive them. The setting is
  // global and is switched back at the end.
  win32test::SetMessageBoxesShownHeadless(true);
  HWND owner = MakeOwner(60, 40, 500, 400);
  ASSERT_NE(owner, nullptr);
  ShowWindow(owner, SW_SHOW);
  RECT desk{}, ownerRect{};
  GetClientRect(GetDesktopWindow(), &desk);
  ASSERT_TRUE(GetWindowRect(owner, &ownerRect));
  const auto middle = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  struct Case {
    const char* what;
    HWND owner;
    UINT type;
    std::function<void(HWND)> act;
    int answer;
  };
  // With a single OK button there is no Cancel to answer with, so closing that box gives IDOK.
  // MB_DEFBUTTON2 moves the default to No, which is what Enter then presses.
  const Case cases[] = {
      {"over the owner, Enter on the default", owner, MB_OK | MB_ICONERROR,
       [](HWND box) { Key(GetFocus() ? GetFocus() : box, VK_RETURN); }, IDOK},
      {"mid-screen, the second button the default", nullptr, MB_YESNO | MB_DEFBUTTON2,
       [](HWND box) { Key(GetFocus() ? GetFocus() : box, VK_RETURN); }, IDNO},
      {"Escape gives Cancel", owner, MB_OKCANCEL, [](HWND box) { Key(GetFocus() ? GetFocus() : box, VK_ESCAPE); },
       IDCANCEL},
      {"the close box of a one-button box", owner, MB_OK, [](HWND box) { PostMessageA(box, WM_CLOSE, 0, 0); }, IDOK},
      {"a click on Retry", owner, MB_RETRYCANCEL,
       [](HWND box) {
         HWND retry = GetDlgItem(box, IDRETRY);
         PostMessageA(retry, WM_LBUTTONDOWN, MK_LBUTTON, Centre(retry));
         PostMessageA(retry, WM_LBUTTONUP, 0, Centre(retry));
       },
       IDRETRY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT box{};
    probe_.script = [&](HWND dlg, DialogEvent e) {
      if (e != DialogEvent::Opened) return;
      // Taken on opening, because the box no longer exists when MessageBoxA returns.
      GetWindowRect(dlg, &box);
      c.act(dlg);
    };
    EXPECT_EQ(MessageBoxA(c.owner, "No controllers are setup. Use the controller config dialog to do so.",
                          "Setup error", c.type),
              c.answer);
    const POINT want = middle(c.owner ? ownerRect : desk), got = middle(box);
    // Halving odd sizes may shift the middle by a pixel, so a difference of 1 is allowed.
    EXPECT_LE(std::abs(got.x - want.x), 1) << got.x << " for " << want.x;
    EXPECT_LE(std::abs(got.y - want.y), 1) << got.y << " for " << want.y;
    EXPECT_GT(box.right - box.left, 300) << "the line fits";
  }
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
  win32test::SetMessageBoxesShownHeadless(false);
}
