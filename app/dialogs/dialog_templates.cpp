// The dialog templates of the start-up and controller set-up dialogs: what
// the resource script held, control by control, in dialog units.
#include "app/dialogs/dialog_state.h"

namespace setup_dialogs {
namespace {

// CBS_DROPDOWNLIST lets the user type nothing, so the selection is an added entry or none at all.
// The height given to a combo box below takes in its opened list, not just the closed field.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
// Without WS_TABSTOP the Tab key passes over the binding texts and goes from button to button.
constexpr DWORD kReadOnly = ES_LEFT | ES_READONLY | ES_AUTOHSCROLL;
// DS_SETFONT announces the typeface and point size that a template carries; without it Windows
// does not expect them there.
constexpr DWORD kDialogStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// MAKEINTRESOURCEA packs the id into a pointer value, which an SS_BITMAP control takes as the
// resource to show. The result is not text and must not be dereferenced.
const char* bitmap(int id) { return MAKEINTRESOURCEA(id); }

// Controls with id -1 are fixed decoration that StartupProc does not address. START is the default
// button, so Enter presses it, while Esc and the close box arrive as IDCANCEL, the same as EXIT.
DialogTemplate startup() {
  return {kDialogStartup,
          "Courtmarch",
          kDialogStyle,
          367,
          356,
          "MS Sans Serif",
          8,
          {
              {"STATIC", -1, bitmap(kBitmapTitle), SS_BITMAP, 10, 10, 341, 223},
              {"BUTTON", -1, "Device Selection", BS_GROUPBOX, 7, 245, 198, 71},
              {"STATIC", -1, "Device", SS_LEFT, 20, 257, 80, 8},
              {"COMBOBOX", kAdapterList, "", kList, 20, 269, 175, 45},
              {"STATIC", -1, "Video Mode", SS_LEFT, 19, 284, 80, 8},
              {"COMBOBOX", kModeList, "", kList, 19, 295, 175, 69},
              {"BUTTON", -1, "Controls", BS_GROUPBOX, 5, 320, 95, 30},
              {"BUTTON", kSetupControllers, "Setup controllers", kButton, 20, 330, 66, 14},
              {"BUTTON", -1, "Sound", BS_GROUPBOX, 105, 320, 100, 30},
              {"BUTTON", kUseEax, "Use EAX 2.0", BS_AUTOCHECKBOX | WS_TABSTOP, 110, 330, 60, 12},
              {"BUTTON", IDOK, "START", kDefault, 220, 265, 50, 20},
              {"BUTTON", IDCANCEL, "EXIT", kButton, 220, 305, 50, 20},
              {"STATIC", -1, bitmap(kBitmapLogo), SS_BITMAP, 285, 249, 70, 95},
          }};
}

// The fixed head of the mapping group is listed directly; the repeated rows are appended
// afterwards, so the order of the push_back calls is also the order in which Tab visits the
// controls.
DialogTemplate controllerSetup() {
  DialogTemplate t{kDialogControllerSetup,
                   "Controller setup",
                   kDialogStyle,
                   482,
                   197,
                   "MS Sans Serif",
                   8,
                   {
                       {"BUTTON", -1, "Controller mapping", BS_GROUPBOX, 5, 7, 202, 183},
                       {"COMBOBOX", kMappingList, "", kList, 14, 19, 186, 94},
                       {"BUTTON", kMovementButton, "Movement", kButton, 15, 37, 55, 12},
                       {"EDIT", kMovementText, "", kReadOnly, 75, 37, 120, 12},
                   }};
  for (size_t i = 0; i < kActionRows.size(); ++i) {
    const ActionRow& row = kActionRows[i];
    // Rows are 15 units apart and 12 high: Normal starts at 57 and Special, i = 6, at 147, ending
    // at 159, which leaves room above the test button at 167. An eighth row would start at 162 and
    // run into that button.
    short y = static_cast<short>(57 + 15 * i);
    t.controls.push_back({"BUTTON", row.button, row.label, kButton, 40, y, 55, 12});
    t.controls.push_back({"EDIT", row.text, "", kReadOnly, 100, y, 95, 12});
  }
  // The shot-button pictures beside Normal, Lob, Top spin and Back spin.
  const int pictures[] = {kBitmapPort1, kBitmapPort2, kBitmapPort3, kBitmapPort4};
  // The pictures repeat the row formula, so picture i stands beside its action only while the
  // first four entries of kActionRows keep their order.
  for (int i = 0; i < 4; ++i)
    t.controls.push_back({"STATIC", -1, bitmap(pictures[i]), SS_BITMAP, 19, static_cast<short>(57 + 15 * i), 14, 14});
  t.controls.push_back({"BUTTON", kTestButton, "Test controller mapping", kButton, 86, 167, 96, 15});
  t.controls.push_back({"BUTTON", -1, "Controller setup", BS_GROUPBOX, 211, 7, 205, 183});
  const char* labels[] = {"Controller 1:", "Controller 2:", "Controller 3:", "Controller 4:"};
  // Tops of the four port lists; the gaps are 29, 30 and 31 units, so they are tabled and not
  // computed.
  const short ys[] = {33, 62, 92, 123};
  for (int p = 0; p < kPortCount; ++p) {
    // The label starts 10 units above its list and is 8 high: for the first port it spans 23 to
    // 31, with the list at 33. The subtraction gives an int, hence the cast back to short.
    t.controls.push_back({"STATIC", -1, labels[p], SS_LEFT, 217, static_cast<short>(ys[p] - 10), 80, 8});
    t.controls.push_back({"COMBOBOX", kPortLists[p], "", kList, 217, ys[p], 190, 94});
  }
  t.controls.push_back({"BUTTON", IDOK, "OK", kDefault, 425, 7, 50, 14});
  t.controls.push_back({"BUTTON", IDCANCEL, "Cancel", kButton, 425, 24, 50, 14});
  return t;
}

// Control ids need to be unique only inside one template: kPrompt has the same number as
// kPort4List, which belongs to the controller set-up.
DialogTemplate capture() {
  return {kDialogCapture,
          "Controller mapping",
          kDialogStyle,
          186,
          50,
          "MS Sans Serif",
          8,
          {
              {"STATIC", kPrompt, "Press the button you wish to apply.", SS_CENTER, 7, 7, 172, 18},
              {"BUTTON", IDCANCEL, "Cancel", kButton, 68, 29, 50, 14},
          }};
}

// The stick box and the lamps are SS_OWNERDRAW with empty text: Windows sends WM_DRAWITEM for
// them, and MovementTestProc tells them apart by control id and paints marker, colour and label
// itself.
DialogTemplate movementTest() {
  DialogTemplate t{kDialogMovementTest,
                   "Movement test.",
                   kDialogStyle,
                   170,
                   166,
                   "MS Sans Serif",
                   8,
                   {
                       {"BUTTON", kControllerInput, "Controller input", BS_GROUPBOX, 7, 7, 156, 132},
                       {"STATIC", kStickBox, "", SS_OWNERDRAW, 13, 18, 78, 74},
                   }};
  // Left and top of the lamps. Entry i gets the id kFirstLamp + i and must match entry i of
  // kLampLabels and kLampWords in the movement test. The seven ids end at 1032; 1033 is already
  // kControllerInput.
  const short lamps[7][2] = {{96, 18}, {96, 38}, {96, 58}, {96, 77}, {13, 96}, {96, 96}, {51, 117}};
  for (int i = 0; i < 7; ++i)
    t.controls.push_back({"STATIC", kFirstLamp + i, "", SS_OWNERDRAW, lamps[i][0], lamps[i][1], 60, 15});
  t.controls.push_back({"BUTTON", kFlipButton, "Flip movement X/Y", kButton, 49, 144, 72, 14});
  return t;
}

}  // namespace

// Has to run before a dialog is opened by its template id; ShowStartupDialog sees to that through
// RegisterSetupDialogResources.
void RegisterTemplates() {
  RegisterDialogTemplate(startup());
  RegisterDialogTemplate(controllerSetup());
  RegisterDialogTemplate(capture());
  RegisterDialogTemplate(movementTest());
}

}  // namespace setup_dialogs
