// The start-up and controller set-up dialogs driven headless through their
// modal loops: a fake engine device behind the display chooser, a scripted
// DirectInput behind the input manager, the virtual clock behind the timers.
#include "app/dialogs/setup_dialogs.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/config/configuration.h"
#include "app/config/display_chooser.h"
#include "app/dialogs/dialog_state.h"
#include "app/input/input_manager.h"
#include "engine/core/kernel/engine.h"
#include "platform/win32/dialogs_testhooks.h"
#include "platform/win32/win32_testhooks.h"
#include "tests/support/fake_device.h"
#include "tests/support/fake_dinput.h"

namespace {

using setup_dialogs::kAdapterList;
using setup_dialogs::kFirstLamp;
using setup_dialogs::kFlipButton;
using setup_dialogs::kLobButton;
using setup_dialogs::kLobText;
using setup_dialogs::kMappingList;
using setup_dialogs::kModeList;
using setup_dialogs::kMovementButton;
using setup_dialogs::kMovementText;
using setup_dialogs::kNormalText;
using setup_dialogs::kPort1List;
using setup_dialogs::kPort2List;
using setup_dialogs::kPortLists;
using setup_dialogs::kPrompt;
using setup_dialogs::kSetupControllers;
using setup_dialogs::kStickBox;
using setup_dialogs::kTestButton;
using setup_dialogs::kUseEax;
using win32test::DialogEvent;

// Reports -1 for both operations, so the fixture's configuration loads without a stored display
// choice.
struct NoStoredChoice : DisplayChoiceStore {
  int restoreChoice(const DisplayChoice&) override { return -1; }
  int saveChoice(DisplayChoice&) override { return -1; }
};

// A message box as the hook saw it. Comparing whole vectors of these checks the number and order
// of the boxes as well as their wording and type.
struct Box {
  std::string text, caption;
  UINT type;
  bool operator==(const Box& o) const { return text == o.text && caption == o.caption && type == o.type; }
};
// Lets gtest print a box when a comparison fails. The type is left out, so two boxes that differ
// only there print the same.
std::ostream& operator<<(std::ostream& os, const Box& b) { return os << b.caption << ": " << b.text; }

Box ErrorBox(const std::string& text, const std::string& caption) { return {text, caption, MB_OK | MB_ICONERROR}; }

// Posted, so the keys pass through the modal loop, where dialog keys such as Enter are handled.
// The 1 is the repeat count; 0xC0000001 adds the two top bits that mark a key going up that had
// been down.
void Key(HWND target, WPARAM vk) {
  PostMessageA(target, WM_KEYDOWN, vk, 1);
  PostMessageA(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

// Posted, so the script returns before the button acts. A button that opens a dialog then runs its
// nested loop outside the hook call that pressed it.
void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// CB_GETLBTEXT takes no buffer size, so entries must fit in 128 bytes with their terminator. If
// the count fails, it is negative and the result is an empty list.
std::vector<std::string> Entries(HWND dialog, int list) {
  std::vector<std::string> out;
  LRESULT n = SendDlgItemMessageA(dialog, list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[128];
    SendDlgItemMessageA(dialog, list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// Longer texts are cut to 127 characters by GetDlgItemTextA.
std::string Text(HWND dialog, int id) {
  char text[128];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Runs the real dialogs without a user. A test stores a script under a dialog's id, and the hook
// calls it on that dialog's events, such as Opened and Idle, while showStartup sits in its modal
// loop. Scripts read the controls, post input and must see to it that their dialog closes. The
// keyboard state, recorded message boxes and configuration are shared between the test body and
// its scripts.
class SetupDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0);
    device_ = std::make_unique<test_support::FakeDevice>();
    device_->subsystems = {"First adapter", "Second adapter"};
    // Positions in this list are the mode numbers the chooser reports: 0 is 640 x 480 x 16, 1 the
    // windowed mode, 2 is 320 x 240 and 3 is 1024 x 768. With a filter set, a position in the mode
    // list can differ from these.
    device_->videoModes = {{640, 480, 16, kVideoModeFullScreen},
                           {640, 480, 32, 0},
                           {320, 240, 16, kVideoModeFullScreen},
                           {1024, 768, 32, kVideoModeFullScreen}};
    ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
    ASSERT_TRUE(OpenEngine(&window_));

    // The lambda copies keys_ at the moment of the read, so a script changes what the keyboard
    // reports by changing that array.
    di_.keyboard->reads = {{DI_OK, [this](void* data) { std::memcpy(data, keys_.data(), keys_.size()); }}};
    di_.addJoystick(1);                      // 8 buttons, 2 axes, a POV: usable
    di_.addJoystick(2)->caps.dwButtons = 4;  // too few buttons for a port
    di_.AddRef();
    ASSERT_EQ(manager_.attach(&di_, nullptr), 0);
    ASSERT_EQ(manager_.joystickCount(), 2);

    NoStoredChoice none;
    configuration_.loadBytes({}, none);  // the defaults: port 1 on keyboard mapping 1

    win32test::UseVirtualClock();
    // Records the box and answers OK at once; a real box would wait for a user.
    win32test::SetMessageBoxHook([this](const std::string& t, const std::string& c, UINT type) {
      boxes_.push_back({t, c, type});
      return IDOK;
    });
    // The script is looked up anew for each event, so tests can install or replace one for every
    // case of a loop.
    win32test::SetDialogHook([this](HWND dlg, int id, DialogEvent e) {
      auto it = scripts_.find(id);
      if (it != scripts_.end()) it->second(dlg, e);
      // A dialog nobody drives would wait for ever on the virtual clock.
      if (e == DialogEvent::Idle && ++idle_[dlg] > 400) {
        ADD_FAILURE() << "dialog " << id << " left open";
        EndDialog(dlg, IDCANCEL);
      }
    });
    // A value inherited from the environment would make the start-up dialog return without being
    // shown.
    unsetenv("CM_AUTODIALOG");
  }

  void TearDown() override {
    // The hooks hold this and go before the fixture does. The window failure switch is reset here
    // too, in case a test stopped before doing so itself.
    win32test::SetDialogHook({});
    win32test::SetDialogWindowsFail(false);
    win32test::SetMessageBoxHook({});
    win32test::ReleaseVirtualClock();
    unsetenv("CM_AUTODIALOG");
    // Input and engine are shut down while the fake device still exists; device_ goes last.
    manager_.close();
    CloseEngine();
    TermEngine();
    device_.reset();
  }

  int showStartup() { return ShowStartupDialog(nullptr, nullptr, chooser_, manager_, configuration_); }

  // Replaces the whole keyboard state, so keys not named here are up. kKeyTable turns a key index
  // into its scan code, and 0x80 is the bit DirectInput sets for a key that is down.
  void press(std::initializer_list<int> keyIndexes) {
    keys_.fill(0);
    for (int k : keyIndexes) keys_[kKeyTable[k].scanCode] = 0x80;
  }

  // The start-up dialog opens the controller set-up at once, and is cancelled when that has closed.
  void openControllersFromStartup() {
    // The posted click is handled before the start-up dialog goes idle, and the controller set-up
    // then runs its own loop. The next event to arrive here therefore means it has closed.
    scripts_[kDialogStartup] = [](HWND dlg, DialogEvent e) {
      if (e == DialogEvent::Opened)
        Click(dlg, kSetupControllers);
      else
        Click(dlg, IDCANCEL);
    };
  }

  // Plays key frames into the capture dialog, one per 50 ms tick.
  void scriptCapture(std::vector<std::set<int>> frames, std::vector<std::string>* prompts = nullptr) {
    // The frame position is held by a shared pointer because the script outlives this function and
    // std::function may copy it. The frames are copied too, but prompts is a plain pointer and
    // must stay valid until the dialog has closed.
    auto at = std::make_shared<size_t>(0);
    scripts_[kDialogCapture] = [this, frames, at, prompts](HWND dlg, DialogEvent) {
      // Read before this frame's keys are set, so an entry shows the prompt left by the frames
      // before it.
      if (prompts) prompts->push_back(Text(dlg, kPrompt));
      keys_.fill(0);
      if (*at < frames.size())
        for (int k : frames[*at]) keys_[kKeyTable[k].scanCode] = 0x80;
      ++*at;
      // Moving the clock by 50 ms makes the next timer tick due, which then reads the keys just
      // set. The first frame is played on the first event, so it stands for what is held at
      // opening.
      win32test::AdvanceVirtualClock(50);
      if (*at > frames.size() + 4) PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);  // never hang a test
    };
  }

  void* window_ = nullptr;
  std::unique_ptr<test_support::FakeDevice> device_;
  // Declared before manager_, and so destroyed after it.
  FakeDirectInput di_;
  InputManager manager_;
  Configuration configuration_;
  DisplayChooser chooser_;
  // Indexed by DirectInput scan code, not by the kKey numbers the tests use.
  std::array<BYTE, 256> keys_{};
  std::vector<Box> boxes_;
  std::map<int, std::function<void(HWND, DialogEvent)>> scripts_;
  std::map<HWND, int> idle_;
};

}  // namespace

TEST_F(SetupDialogsTest, StartupListsTheModesAndTheUsersChoiceEndsWithExit) {
  int step = 0;
  scripts_[kDialogStartup] = [&](HWND dlg, DialogEvent e) {
    if (e == DialogEvent::Opened) {
      EXPECT_EQ(Entries(dlg, kAdapterList), (std::vector<std::string>{"First adapter", "Second adapter"}));
      EXPECT_EQ(SendDlgItemMessageA(dlg, kAdapterList, CB_GETCURSEL, 0, 0), 0);
      EXPECT_EQ(Entries(dlg, kModeList),
                (std::vector<std::string>{"640 x 480 x 16", "(Windowed)", "320 x 240 x 16", "1024 x 768 x 32"}));
      EXPECT_EQ(SendDlgItemMessageA(dlg, kModeList, CB_GETCURSEL, 0, 0), 0);
      EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kAdapterList));
      HWND modes = GetDlgItem(dlg, kModeList);
      SetFocus(modes);
      // Three steps down from entry 0 lead to entry 3, the 1024 x 768 mode. The keys are posted,
      // so their effect is checked in a later event.
      for (int i = 0; i < 3; ++i) Key(modes, VK_DOWN);
      return;
    }
    // The counter makes later idle events do nothing, so EXIT is clicked once.
    if (step++ == 0) {
      EXPECT_EQ(chooser_.chosenMode(), 3);
      Click(dlg, IDCANCEL);  // EXIT
    }
  };
  EXPECT_EQ(showStartup(), -1);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(chooser_.chosenAdapter(), 0);
  // Leaving with EXIT does not undo the choice made in the list.
  EXPECT_EQ(chooser_.chosenMode(), 3);
}

TEST_F(SetupDialogsTest, StartupFilterOffersLargeFullScreenModesOnly) {
  chooser_.setFilter(640, 480, 0, 0, 0, 1);
  chooser_.setAdapter(1);  // as a restored choice leaves it
  chooser_.setMode(3);
  scripts_[kDialogStartup] = [&](HWND dlg, DialogEvent) {
    EXPECT_EQ(Entries(dlg, kModeList), (std::vector<std::string>{"640 x 480 x 16", "1024 x 768 x 32"}));
    // Modes 1 and 2 are filtered out, so the chooser's mode 3 stands at position 1 of the list.
    EXPECT_EQ(SendDlgItemMessageA(dlg, kModeList, CB_GETCURSEL, 0, 0), 1);     // the chooser's mode
    EXPECT_EQ(SendDlgItemMessageA(dlg, kAdapterList, CB_GETCURSEL, 0, 0), 1);  // and its adapter
    EndDialog(dlg, IDCANCEL);
  };
  device_->clearLog();
  EXPECT_EQ(showStartup(), -1);
  // The adapter was chosen before the dialog opened, so opening must not ask the device to switch.
  // The log is cleared just before, to leave out requests made earlier.
  EXPECT_EQ(device_->requestCount(SysUseSubsystem), 0);
}

TEST_F(SetupDialogsTest, AdapterListOpensOnTheFirstAdapterAndAppliesItWhenNoneIsChosen) {
  int step = 0;
  scripts_[kDialogStartup] = [&](HWND dlg, DialogEvent e) {
    if (e == DialogEvent::Opened) {
      // No adapter had been chosen, so opening the dialog applied the first one with a single
      // request.
      EXPECT_EQ(device_->requestCount(SysUseSubsystem), 1);
      EXPECT_EQ(chooser_.chosenAdapter(), 0);
      // A mode other than 0 is set so that the return to the first entry, checked after the
      // adapter change, can be seen.
      chooser_.setMode(2);
      Key(GetDlgItem(dlg, kAdapterList), VK_DOWN);  // the user picks the second adapter
      return;
    }
    if (step++ == 0) {
      EXPECT_EQ(device_->requestCount(SysUseSubsystem), 2);
      EXPECT_EQ(chooser_.chosenAdapter(), 1);
      EXPECT_EQ(chooser_.chosenMode(), 0);  // the refilled list opens on its first entry
      EndDialog(dlg, IDCANCEL);
    }
  };
  device_->clearLog();
  showStartup();
}

TEST_F(SetupDialogsTest, StartRunsTheControllerSetupChecks) {
  struct Case {
    std::array<int, 4> ports;
    std::vector<Box> boxes;
    int result;
  };
  const std::string undefined2 =
      "The following controls remain undefined for\nKeyboard mapping 2:\n\n"
      "Movement, Normal shot, Lob shot\nTop spin shot, Back spin shot, Curve left\nCurve right, Special";
  // Port values: 0 is unused, 1 and 2 are the keyboard mappings. By default mapping 2 is unbound,
  // which refuses the second case; the third puts mapping 1 on two ports. The last shows that port
  // 1 may stay empty when another port is set.
  const Case cases[] = {
      {{0, 0, 0, 0},
       {ErrorBox("No controllers are setup. Use the controller config dialog to do so.", "Setup error")},
       -1},
      {{1, 2, 0, 0}, {ErrorBox(undefined2, "Mapping error!")}, -1},
      {{1, 0, 1, 0},
       {ErrorBox("A controller can only be selected once.\nPlease check controller settings!",
                 "Controller setup error.")},
       -1},
      {{0, 0, 1, 0}, {}, 0},
  };
  for (const Case& c : cases) {
    for (int p = 0; p < 4; ++p) configuration_.setPortMapping(p, c.ports[p]);
    boxes_.clear();
    int step = 0;
    scripts_[kDialogStartup] = [&](HWND dlg, DialogEvent e) {
      if (e == DialogEvent::Opened) {
        Click(dlg, kUseEax);         // tick "Use EAX 2.0"
        Key(GetFocus(), VK_RETURN);  // Enter presses START
        return;
      }
      // An accepted START closes the dialog and gives 0, so this click matters after a refusal,
      // where EXIT turns the result into -1.
      if (step++ == 0) Click(dlg, IDCANCEL);  // still open after a refusal: EXIT
    };
    // Cleared before each run, because the script's click toggles the box and would untick it the
    // second time.
    configuration_.setUseEax(0);
    EXPECT_EQ(showStartup(), c.result) << c.ports[0] << c.ports[1] << c.ports[2];
    EXPECT_EQ(boxes_, c.boxes);
    // The tick is kept in the refused cases too, although those end with EXIT.
    EXPECT_EQ(configuration_.useEax(), 1);
  }
}

TEST_F(SetupDialogsTest, WithoutADialogOnlyAConfigurationThatPassesCountsAsStart) {
  // With no window to show, the same checks decide alone: a configuration without controllers
  // gives its message and -1, and one with port 1 set gives 0.
  win32test::SetDialogWindowsFail(true);
  configuration_.setPortMapping(0, 0);
  EXPECT_EQ(showStartup(), -1);
  EXPECT_EQ(boxes_, (std::vector<Box>{ErrorBox("No controllers are setup. Use the controller config dialog to do so.",
                                               "Setup error")}));

  configuration_.setPortMapping(0, 1);
  EXPECT_EQ(showStartup(), 0);
  EXPECT_EQ(chooser_.chosenAdapter(), 0);  // what START will use is chosen
  EXPECT_EQ(chooser_.chosenMode(), 0);

  win32test::SetDialogWindowsFail(false);
}

TEST_F(SetupDialogsTest, AutoDialogStartsWithTheDefaultsHeadless) {
  setenv("CM_AUTODIALOG", "1", 1);
  bool shown = false;
  // The script ends nothing; it would merely record that a dialog had appeared.
  scripts_[kDialogStartup] = [&](HWND, DialogEvent) { shown = true; };
  EXPECT_EQ(showStartup(), 0);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(chooser_.chosenAdapter(), 0);
  EXPECT_GE(chooser_.chosenMode(), 0);
}

TEST_F(SetupDialogsTest, ControllerSetupOkChecksPortsInOrderWithItsMessages) {
  struct Case {
    std::array<int, 4> select;  // port-list entries: 0 not used, 1-2 keyboard mappings, 3 the usable stick
    std::vector<Box> boxes;
    std::array<int, 4> portsAtTheBox;
  };
  const std::string undefined2 =
      "The following controls remain undefined for\nKeyboard mapping 2:\n\n"
      "Movement, Normal shot, Lob shot\nTop spin shot, Back spin shot, Curve left\nCurve right, Special";
  const Case cases[] = {
      // Port 2's mapping is incomplete: port 3 is never looked at.
      {{1, 2, 3, 0}, {ErrorBox(undefined2, "Mapping error!")}, {1, 2, 0, 0}},
      {{0, 0, 0, 0}, {ErrorBox("Please select at least one controller.", "Controller setup error!")}, {0, 0, 0, 0}},
      {{1, 0, 1, 0},
       {ErrorBox("A controller can only be selected once.\nPlease check controller settings!",
                 "Controller setup error.")},
       {1, 0, 1, 0}},
      {{0, 1, 0, 0}, {}, {0, 1, 0, 0}},
  };
  const auto& lists = kPortLists;
  for (const Case& c : cases) {
    boxes_.clear();
    // No case expects -9, so a port that was not read shows up in the comparison.
    std::array<int, 4> portsSeen{-9, -9, -9, -9};
    bool okEnded = true;
    openControllersFromStartup();
    int step109 = 0;
    scripts_[kDialogControllerSetup] = [&](HWND dlg, DialogEvent e) {
      if (e == DialogEvent::Opened) {
        EXPECT_EQ(Entries(dlg, kMappingList),
                  (std::vector<std::string>{"Keyboard mapping 1", "Keyboard mapping 2", "Stick 1", "Stick 2"}));
        for (int list : lists)
          EXPECT_EQ(Entries(dlg, list),
                    (std::vector<std::string>{"Not used", "Keyboard mapping 1", "Keyboard mapping 2", "Stick 1"}));
        EXPECT_EQ(SendDlgItemMessageA(dlg, kPort1List, CB_GETCURSEL, 0, 0), 1);  // port 1 holds keyboard mapping 1
        // CB_SETCURSEL sends no selection notice to the dialog, so the ports get these values when
        // OK reads the lists. OK stores and checks port by port: in the first case 1 and 2 are
        // stored, mapping 2 is refused, and port 3 keeps 0 instead of taking 3.
        for (int p = 0; p < 4; ++p) SendDlgItemMessageA(dlg, lists[p], CB_SETCURSEL, c.select[p], 0);
        Click(dlg, IDOK);
        return;
      }
      // A further event after the click on OK means that OK was refused. The ports are read before
      // Cancel puts the old ones back.
      if (step109++ == 0) {
        for (int p = 0; p < 4; ++p) portsSeen[p] = configuration_.portMapping(p);
        okEnded = false;
        Click(dlg, IDCANCEL);
      }
    };
    EXPECT_EQ(showStartup(), -1);
    EXPECT_EQ(boxes_, c.boxes);
    if (c.boxes.empty()) {
      EXPECT_TRUE(okEnded);
      for (int p = 0; p < 4; ++p) EXPECT_EQ(configuration_.portMapping(p), c.portsAtTheBox[p]);
      // An accepted OK keeps its ports, so the defaults are restored by hand for the cases that
      // follow.
      for (int p = 0; p < 4; ++p) configuration_.setPortMapping(p, p == 0 ? 1 : 0);
    } else {
      EXPECT_EQ(portsSeen, c.portsAtTheBox);
      // Cancel took every port back.
      EXPECT_EQ(configuration_.portMapping(0), 1);
      EXPECT_EQ(configuration_.portMapping(1), 0);
    }
  }
}

TEST_F(SetupDialogsTest, CapturedKeyMovesFromItsOldBindingAndCancelRestoresEverything) {
  ConfigBytes before{};
  std::vector<std::string> prompts;
  // RETURN in frame 0 is latched, the empty frame clears the latch, Z is taken in the third and
  // confirmed by the fourth.
  scriptCapture({{kKeyReturn}, {}, {kKeyZ}, {}}, &prompts);  // RETURN still held from the button
  scripts_[kDialogStartup] = [&](HWND dlg, DialogEvent e) {
    if (e == DialogEvent::Opened) {
      // Taken once the dialog is open, since matching the joysticks at opening can change the
      // image; an earlier copy would not be a fair comparison.
      before = encodeConfigImage(configuration_.image());  // with the joysticks matched
      Click(dlg, kSetupControllers);
    } else
      Click(dlg, IDCANCEL);
  };
  int step = 0;
  scripts_[kDialogControllerSetup] = [&](HWND dlg, DialogEvent e) {
    if (e == DialogEvent::Opened) {
      EXPECT_EQ(Text(dlg, kMovementText), "UP, DOWN, RIGHT, LEFT");
      EXPECT_EQ(Text(dlg, kNormalText), "Z");
      EXPECT_EQ(Text(dlg, kLobText), "X");
      Click(dlg, kLobButton);  // Lob shot
      return;
    }
    if (step++ == 0) {
      EXPECT_EQ(Text(dlg, kLobText), "Z");
      EXPECT_EQ(Text(dlg, kNormalText), "Not defined");  // moved away from Normal shot
      EXPECT_EQ((*configuration_.mapping(0))[kWordLob], kKeyZ);
      EXPECT_EQ((*configuration_.mapping(0))[kWordNormal], kUnbound);
      // A second, unrelated change, so that Cancel is tested on more than the captured key.
      SendDlgItemMessageA(dlg, kPort2List, CB_SETCURSEL, 2, 0);
      Click(dlg, IDCANCEL);
    }
  };
  EXPECT_EQ(showStartup(), -1);
  ASSERT_FALSE(prompts.empty());
  EXPECT_EQ(prompts.front(), "Press the key you wish to assign.");
  // Compares the whole encoded image, so both key bindings and the port lists have to be back as
  // they were.
  EXPECT_EQ(encodeConfigImage(configuration_.image()), before);
}

TEST_F(SetupDialogsTest, OneKeyForTwoDirectionsIsRefused) {
  const MappingWords before = *configuration_.mapping(0);
  std::vector<std::string> prompts;
  // R is given for up and again for right, with F and D for the other two. The capture still runs
  // through the four directions, and the refusal comes when it has finished.
  scriptCapture({{}, {kKeyR}, {}, {kKeyF}, {}, {kKeyR}, {}, {kKeyD}, {}}, &prompts);
  openControllersFromStartup();
  int step = 0;
  scripts_[kDialogControllerSetup] = [&](HWND dlg, DialogEvent e) {
    if (e == DialogEvent::Opened) {
      Click(dlg, kMovementButton);
    } else if (step++ == 0) {
      // The refusal leaves the old movement keys in place as well; none of the four new ones is
      // stored.
      EXPECT_EQ(*configuration_.mapping(0), before);
      Click(dlg, IDOK);
    }
  };
  showStartup();
  EXPECT_EQ(boxes_,
            (std::vector<Box>{ErrorBox("One key cannot be used for multiple directions!", "Keyboard mapping error")}));
  // A prompt is recorded on every event of the capture dialog and so repeats. The set reduces the
  // list to the texts that appeared.
  std::set<std::string> seen(prompts.begin(), prompts.end());
  for (const char* p : {"Press a key to assign to up movement.", "Press a key to assign to down movement.",
                        "Press a key to assign to right movement.", "Press a key to assign to left movement."})
    EXPECT_TRUE(seen.count(p)) << p;
}

TEST_F(SetupDialogsTest, StickRestingOffCentreIsCapturedFromWhereItRests) {
  DIJOYSTATE stick{};
  // 0xFFFFFFFF is a centred POV. Left at 0, the hats would read as pushed up.
  for (DWORD& pov : stick.rgdwPOV) pov = 0xFFFFFFFFu;
  // 32768 - 20000 = 12768, beyond the 8192 that counts as deflected. Measured from the middle,
  // this axis would be taken while at rest and would not count as released.
  stick.lX = 20000;  // well away from the middle of the range, at rest
  stick.lY = 32768;
  // The state is copied at the time of the read, so the changes a script makes to stick reach the
  // next poll.
  di_.entries[0].device->reads = {{DI_OK, [&](void* data) { std::memcpy(data, &stick, sizeof stick); }}};
  const std::vector<std::pair<LONG, LONG>> frames = {{20000, 32768}, {20000, 32768}, {65535, 0},
                                                     {65535, 0},     {20000, 32768}, {20000, 32768}};
  auto at = std::make_shared<size_t>(0);
  scripts_[kDialogCapture] = [&, at](HWND dlg, DialogEvent) {
    if (*at < frames.size()) {
      stick.lX = frames[*at].first;
      stick.lY = frames[*at].second;
    }
    if (++*at > frames.size() + 4) PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    win32test::AdvanceVirtualClock(50);
  };
  openControllersFromStartup();
  int step = 0;
  scripts_[kDialogControllerSetup] = [&](HWND dlg, DialogEvent e) {
    if (e == DialogEvent::Opened) {
      Key(GetDlgItem(dlg, kMappingList), VK_DOWN);
      // Two steps down from keyboard mapping 1 reach entry 2, which is also the index of the
      // stick's mapping in the configuration.
      Key(GetDlgItem(dlg, kMappingList), VK_DOWN);  // "Stick 1"
      return;
    }
    // The first idle event sees the stick still undefined and opens the capture; the next one
    // comes after the capture has closed.
    if (step == 0) {
      ++step;
      EXPECT_EQ(Text(dlg, kMovementText), "Not defined");
      EXPECT_EQ(Text(dlg, kNormalText), "Not defined");
      Click(dlg, kMovementButton);
    } else if (step++ == 1) {
      EXPECT_EQ(Text(dlg, kMovementText), "axis 0 and axis 1");
      EXPECT_EQ((*configuration_.mapping(2))[kWordMoveKind], kMoveAxes);
      Click(dlg, IDCANCEL);
    }
  };
  showStartup();
  // Frames 0 and 1 rest, 2 and 3 are deflected and 4 is back at rest. The position is raised
  // before the tick is handled, so closing on frame 4 leaves it at 5.
  EXPECT_EQ(*at, 5u);  // closed on the first frame back at rest
}

TEST_F(SetupDialogsTest, MovementTestShowsTheKeysLive) {
  // Set once before the dialogs open and left alone, so every keyboard read finds both keys down.
  press({kKeyZ, kKeyUp});
  std::optional<win32test::Picture> seen;
  RECT shot{}, lob{}, box{};
  int ticks = 0;
  scripts_[kDialogMovementTest] = [&](HWND dlg, DialogEvent e) {
    if (e == DialogEvent::Opened) {
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, kFlipButton)));  // no axes to flip on a keyboard
      return;
    }
    win32test::AdvanceVirtualClock(50);
    // The clock has moved 4 * 50 = 200 ms by now, enough for the dialog to have read the keys and
    // redrawn before the picture is taken.
    if (++ticks == 4) {
      UpdateWindow(dlg);
      seen = win32test::DialogPicture(dlg);
      // The rectangles must be fetched while the dialog exists; the pixel checks run after it has
      // closed.
      shot = win32test::ControlRect(GetDlgItem(dlg, kFirstLamp));
      lob = win32test::ControlRect(GetDlgItem(dlg, kFirstLamp + 1));
      box = win32test::ControlRect(GetDlgItem(dlg, kStickBox));
      Key(dlg, VK_RETURN);
    }
  };
  openControllersFromStartup();
  bool asked = false;
  scripts_[kDialogControllerSetup] = [&](HWND dlg, DialogEvent) {
    // The first event opens the movement test. The event after that comes once the test has
    // closed, and then cancels.
    if (!asked) {
      asked = true;
      Click(dlg, kTestButton);
    } else {
      Click(dlg, IDCANCEL);
    }
  };
  showStartup();
  ASSERT_TRUE(seen.has_value());
  const auto& p = *seen;
  // Pixels are 0xRRGGBB, so this is RGB(70, 70, 255), the colour of a lamp whose button is down,
  // and 0x787878 is the 120 grey of one that is up.
  EXPECT_EQ(p.at(shot.left + 2, shot.bottom - 3), 0x4646FFu);  // "Z" held: Normal shot lit blue
  EXPECT_EQ(p.at(lob.left + 2, lob.bottom - 3), 0x787878u);    // "X" up: grey
  int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  // Up alone gives an offset of (0, -32), so the marker is drawn 32 pixels above the middle of the
  // box. The middle itself shows grey because the marker has left it.
  EXPECT_EQ(p.at(cx, cy - 32), 0x46FF46u);  // the marker, pushed up
  EXPECT_EQ(p.at(cx, cy), 0x787878u);
}
