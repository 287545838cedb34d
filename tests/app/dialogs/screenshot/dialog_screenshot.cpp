// Shows dialog 101, then 109 from its "Setup controllers" button (and from
// there 113 and 110), on the display SDL is given, and saves each window's
// picture as read back from the window into $CM_TEST_ARTIFACTS
// (dialog_101.png, dialog_109.png; dialog_113.png and dialog_110.png too).
// Exit code 0 when both were saved and show more than a blank face.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "app/config/configuration.h"
#include "app/config/display_chooser.h"
#include "app/dialogs/dialog_state.h"
#include "app/dialogs/setup_dialogs.h"
#include "app/input/input_manager.h"
#include "engine/core/kernel/engine.h"
#include "platform/win32/dialogs_testhooks.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/win32_testhooks.h"
#include "tests/support/fake_device.h"
#include "tests/support/fake_dinput.h"

namespace {

using win32test::DialogEvent;

// Answers -1 to both requests, so loading the configuration below brings in no stored display
// choice.
struct NoStoredChoice : DisplayChoiceStore {
  int restoreChoice(const DisplayChoice&) override { return -1; }
  int saveChoice(DisplayChoice&) override { return -1; }
};

// main wants exactly two saved pictures and no failure. A picture with too few colours raises both
// counters.
int g_saved = 0;
int g_failures = 0;

void save(HWND dialog, const char* name) {
  // Give the display a moment to map the window, then draw it once more.
  for (int i = 0; i < 10; ++i) {
    // Ten rounds of 20 ms give the X server at least 200 ms, and pumping in between lets the
    // window's events be handled while waiting.
    PlatformPumpEvents();
    SDL_Delay(20);
  }
  // Marking the client area invalid makes UpdateWindow paint at once, so the read-back that
  // follows finds a fresh picture.
  InvalidateRect(dialog, nullptr, FALSE);
  UpdateWindow(dialog);
  win32test::Picture p = win32test::CaptureDialogWindow(dialog);
  if (p.pixels.empty()) {
    std::fprintf(stderr, "%s: nothing could be read back from the window\n", name);
    ++g_failures;
    return;
  }
  std::set<std::uint32_t> colours(p.pixels.begin(), p.pixels.end());
  const char* dir = std::getenv("CM_TEST_ARTIFACTS");
  std::string path = std::string(dir ? dir : ".") + "/" + name;
  if (!win32test::SavePng(path, p)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    ++g_failures;
    return;
  }
  std::printf("%s: %dx%d, %zu colours\n", path.c_str(), p.width, p.height, colours.size());
  // The file has been written by now and stays available for a look; the failure count alone turns
  // the exit code into 2.
  if (colours.size() < 16) ++g_failures;  // a blank or unpainted window
  ++g_saved;
}

// The other two dialogs are saved as well, for a look; they do not count.
void extra(HWND dialog, const char* name) {
  // Puts both counters back after save, so neither success nor failure of these pictures reaches
  // the exit code.
  int saved = g_saved, failures = g_failures;
  save(dialog, name);
  g_saved = saved;
  g_failures = failures;
}

}  // namespace

// Exit codes: 0 for success, 2 for missing or poor pictures, 3 when SDL does not start, 4 when the
// engine does not, and 5 when the dialogs left the script.
int main() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 3;
  }
  int result = 0;
  {
    // Declared ahead of the engine calls in this block, so the device outlives CloseEngine and
    // TermEngine.
    test_support::FakeDevice device;
    device.subsystems = {"Mesa llvmpipe (LLVM 15.0.6, 256 bits)", "Second display"};
    device.videoModes = {{640, 480, 16, kVideoModeFullScreen},
                         {800, 600, 16, kVideoModeFullScreen},
                         {1024, 768, 32, kVideoModeFullScreen},
                         {640, 480, 32, 0}};
    void* window = nullptr;
    if (!InitEngine(nullptr, 0, 0x800000) || !OpenEngine(&window)) return 4;
    {
      FakeDirectInput di;
      di.addJoystick(1);
      di.AddRef();
      InputManager manager;
      manager.attach(&di, nullptr);
      Configuration configuration;
      NoStoredChoice none;
      configuration.loadBytes({}, none);
      DisplayChooser chooser;
      chooser.setFilter(640, 480, 0, 0, 0, 1);

      // Counts the steps taken from idle events: 1 after asking for the capture dialog, 2 after
      // cancelling the controller set-up, 3 after cancelling the start-up dialog.
      int stage = 0;
      // The hook runs inside the modal loops of ShowStartupDialog. It posts its clicks instead of
      // sending them, so a click that opens another dialog is handled after the hook has returned.
      win32test::SetDialogHook([&](HWND dlg, int id, DialogEvent e) {
        if (id == kDialogStartup && e == DialogEvent::Opened) {
          CheckDlgButton(dlg, setup_dialogs::kUseEax, BST_CHECKED);
          save(dlg, "dialog_101.png");
          PostMessageA(GetDlgItem(dlg, setup_dialogs::kSetupControllers), BM_CLICK, 0, 0);
        } else if (id == kDialogControllerSetup && e == DialogEvent::Opened) {
          save(dlg, "dialog_109.png");
          PostMessageA(GetDlgItem(dlg, setup_dialogs::kTestButton), BM_CLICK, 0, 0);
        } else if (id == kDialogMovementTest && e == DialogEvent::Opened) {
          extra(dlg, "dialog_113.png");
          PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        } else if (id == kDialogControllerSetup && e == DialogEvent::Idle && stage == 0) {
          // Idle events repeat, so the stage keeps this to a single click. The test button's click
          // was posted at opening and is handled first, so dialog 113 has come and gone by now.
          PostMessageA(GetDlgItem(dlg, setup_dialogs::kMovementButton), BM_CLICK, 0, 0);
          stage = 1;
        } else if (id == kDialogCapture && e == DialogEvent::Opened) {
          extra(dlg, "dialog_110.png");
          PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        } else if (id == kDialogControllerSetup && e == DialogEvent::Idle && stage == 1) {
          PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
          stage = 2;
        } else if (id == kDialogStartup && e == DialogEvent::Idle && stage == 2) {
          PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
          stage = 3;
        }
      });
      int r = ShowStartupDialog(nullptr, nullptr, chooser, manager, configuration);
      // The hook refers to stage, a local variable, and must not stay installed past this block.
      win32test::SetDialogHook({});
      // Cancelling the start-up dialog gives -1. Stage 3 shows in addition that the script got
      // through all its idle steps.
      if (r != -1 || stage != 3) {
        std::fprintf(stderr, "the dialogs did not run as scripted (result %d, stage %d)\n", r, stage);
        result = 5;
      }
      manager.close();
    }
    CloseEngine();
    TermEngine();
  }
  SDL_Quit();
  if (result) return result;
  // Dialogs 101 and 109 make up the two; extra leaves the counters as they were for 113 and 110.
  return g_saved == 2 && g_failures == 0 ? 0 : 2;
}
