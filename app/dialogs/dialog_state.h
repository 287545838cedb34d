// What the set-up dialogs share while they run (one set for the module), the
// control ids of their templates, and the steps they have in common.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/dialogs/capture.h"
#include "app/dialogs/setup_dialogs.h"
#include "controls.h"
#include "platform/win32/dialogs.h"

class GameApp;
class JoystickDevice;
class KeyboardDevice;

namespace setup_dialogs {

// Control ids, one set per dialog template.
enum StartupControl : int { kAdapterList = 1000, kModeList = 1001, kSetupControllers = 1005, kUseEax = 1032 };

enum ControllerSetupControl : int {
  kMappingList = 1003,
  kMovementText = 1004,
  kMovementButton = 1009,
  kTestButton = 1022,
  kPort1List = 1014,
  kPort2List = 1017,
  kPort3List = 1016,
  kPort4List = 1015,
  // the action rows: a button and the text of its binding
  kNormalButton = 1010,
  kNormalText = 1005,
  kLobButton = 1011,
  kLobText = 1006,
  kTopSpinButton = 1012,
  kTopSpinText = 1007,
  kBackSpinButton = 1013,
  kBackSpinText = 1008,
  kCurveLeftButton = 1019,
  kCurveLeftText = 1018,
  kCurveRightButton = 1021,
  kCurveRightText = 1020,
  kSpecialButton = 1023,
  kSpecialText = 1024,
};

enum CaptureControl : int { kPrompt = 1015 };

enum MovementTestControl : int {
  kControllerInput = 1033,
  kStickBox = 1024,
  kFlipButton = 1025,
  kFirstLamp = 1026,  // 1026..1032, one per action row
};

inline constexpr std::array<int, kPortCount> kPortLists = {kPort1List, kPort2List, kPort3List, kPort4List};

// One action binding of dialog 109: its button, its text, its mapping word
// and the binding type that conflict removal is told.
struct ActionRow {
  int button;
  int text;
  int word;
  int type;
  const char* label;
};
inline constexpr std::array<ActionRow, 7> kActionRows = {{
    {kNormalButton, kNormalText, kWordNormal, kBindNormal, "Normal shot"},
    {kLobButton, kLobText, kWordLob, kBindLob, "Lob shot"},
    {kTopSpinButton, kTopSpinText, kWordTopSpin, kBindTopSpin, "Top spin shot"},
    {kBackSpinButton, kBackSpinText, kWordBackSpin, kBindBackSpin, "Back spin shot"},
    {kCurveLeftButton, kCurveLeftText, kWordCurveLeft, kBindCurveLeft, "Curve left"},
    {kCurveRightButton, kCurveRightText, kWordCurveRight, kBindCurveRight, "Curve right"},
    {kSpecialButton, kSpecialText, kWordSpecial, kBindSpecial, "Special"},
}};

struct State {
  GameApp* application = nullptr;
  DisplayChooser* chooser = nullptr;
  InputManager* inputManager = nullptr;
  Configuration* configuration = nullptr;
  MappingWords working = kUndefinedMapping;
  int workingSlot = 0;
  CaptureResults results{-1, -1, -1, -1};
  KeyboardDevice* keyboard = nullptr;  // the device captured or tested: the keyboard,
  JoystickDevice* joystick = nullptr;  // or one joystick
  bool single = true;
  bool keyboardKind = true;
  int keyPosition = 0;
  bool latch = false;
  int lastAdapter = -1;
};
State& Shared();

// The device behind a mapping slot: the keyboard for 0 and 1, else the joystick.
void SelectDevice(int slot);
// Whether a mapping slot can serve a port: a keyboard mapping, or a joystick
// with at least 6 buttons and two axes or a POV.
bool SlotUsableForPorts(int slot);

// START's and OK's refusal for one port value: a message box naming the
// undefined controls of its mapping. True when the mapping is complete.
bool CheckPortMapping(HWND owner, int value);
// After the ports are stored: none in use or one mapping on two ports. The
// text and caption for "none in use" are the caller's.
bool CheckPortsInUse(HWND owner, const char* noneText, const char* noneCaption);

// START's checks on the stored ports: every used mapping complete, at least
// one port in use, no mapping on two ports.
bool CheckStart(HWND owner);

// Mode-list entries of the current adapter that pass the chooser's filter.
struct ModeEntry {
  std::string text;
  int mode;
};
std::vector<ModeEntry> ModeEntries(const DisplayChooser& chooser);
// The adapter the list opens on: the chooser's when it has one the engine
// knows, else the first, which is then chosen and applied. -1 without adapters.
int OpeningAdapter(DisplayChooser& chooser);
// The mode entry to select: the chooser's mode when kept and listed, else the
// first entry, which becomes the chooser's mode. -1 when the list is empty
// (the chooser then keeps no mode of another adapter).
int ChooseModeEntry(DisplayChooser& chooser, const std::vector<ModeEntry>& entries, bool keepChosen);

void RegisterTemplates();
void RegisterPictures();

INT_PTR CALLBACK StartupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ControllerSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CaptureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MovementTestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace setup_dialogs
