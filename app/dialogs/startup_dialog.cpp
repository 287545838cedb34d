// The start-up dialog: display adapter, video mode, EAX, the way into the
// controller set-up, START and EXIT.
#include "app/config/configuration.h"
#include "app/config/display_chooser.h"
#include "app/dialogs/dialog_state.h"
#include "app/input/input_manager.h"

namespace setup_dialogs {
namespace {

const char kNoControllers[] = "No controllers are setup. Use the controller config dialog to do so.";
const char kSetupError[] = "Setup error";

// Rebuilds the mode list for the current adapter and settles the chooser's mode with it. The list
// is emptied first because this runs again whenever the adapter selection changes.
void fillModes(HWND dialog, bool keepChosen) {
  DisplayChooser& chooser = *Shared().chooser;
  SendDlgItemMessageA(dialog, kModeList, CB_RESETCONTENT, 0, 0);
  std::vector<ModeEntry> entries = ModeEntries(chooser);
  for (const ModeEntry& e : entries) {
    LRESULT at = SendDlgItemMessageA(dialog, kModeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
    // The item data carries the chooser's mode number, which can differ from the position in the
    // list; selectedData reads it back.
    SendDlgItemMessageA(dialog, kModeList, CB_SETITEMDATA, static_cast<WPARAM>(at), e.mode);
  }
  int pick = ChooseModeEntry(chooser, entries, keepChosen);
  // The pick is a position in entries and serves as a list position only because kList has no
  // CBS_SORT and entries are added in order. A sorted list would select the wrong mode.
  if (pick >= 0) SendDlgItemMessageA(dialog, kModeList, CB_SETCURSEL, static_cast<WPARAM>(pick), 0);
}

void fillAdapters(HWND dialog) {
  DisplayChooser& chooser = *Shared().chooser;
  // Settled before the list is filled, since it may switch the chooser to adapter 0. lastAdapter
  // starts from the same value, so adapterChanged can tell a real change from a repeated
  // selection.
  const int opening = OpeningAdapter(chooser);
  Shared().lastAdapter = opening;
  const int count = chooser.adapterCount();
  for (int i = 0; i < count; ++i) {
    SubsystemInfo info;
    if (!chooser.adapterName(i, info)) continue;
    // Ends the name inside its buffer even if it fills it, because CB_ADDSTRING reads up to the
    // terminator.
    info.name[sizeof info.name - 1] = '\0';
    LRESULT at = SendDlgItemMessageA(dialog, kAdapterList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(info.name));
    // An adapter without a name is left out, so later positions shift; the item data keeps the
    // real adapter index.
    SendDlgItemMessageA(dialog, kAdapterList, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
    if (i == opening) SendDlgItemMessageA(dialog, kAdapterList, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
}

int selectedData(HWND dialog, int list) {
  LRESULT sel = SendDlgItemMessageA(dialog, list, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers CB_ERR, which is negative, when nothing is selected. The callers take -1
  // as "change nothing".
  if (sel < 0) return -1;
  return static_cast<int>(SendDlgItemMessageA(dialog, list, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

void adapterChanged(HWND dialog) {
  State& s = Shared();
  const int adapter = selectedData(dialog, kAdapterList);
  if (adapter < 0) return;
  // Selecting the current adapter again does not apply it a second time, though the mode list is
  // still rebuilt.
  if (adapter != s.lastAdapter) {
    s.chooser->setAdapter(adapter);
    s.chooser->applyAdapter();
    s.lastAdapter = adapter;
  }
  // The old mode number belongs to the previous adapter's list and could mean another mode here,
  // so the first entry is taken.
  fillModes(dialog, false);
}

void setupControllers(HWND dialog) {
  Configuration& c = *Shared().configuration;
  // The controller set-up works on this configuration directly, so a copy is kept. Any result but
  // IDOK brings it back, including the -1 of a dialog that could not be made.
  c.backup();
  INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialogControllerSetup), dialog, ControllerSetupProc, 0);
  if (r != IDOK) c.restore();
}

}  // namespace

// START: the same refusals as the controller set-up's OK, with START's own
// words for "no port in use".
bool CheckStart(HWND owner) {
  Configuration& c = *Shared().configuration;
  // Stops at the first port with an incomplete mapping, so the user gets one message at a time.
  // Unused ports are skipped here and judged together below.
  for (int p = 0; p < kPortCount; ++p) {
    const int v = c.portMapping(p);
    if (v != kPortUnused && !CheckPortMapping(owner, v)) return false;
  }
  return CheckPortsInUse(owner, kNoControllers, kSetupError);
}

INT_PTR CALLBACK StartupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  State& s = Shared();
  switch (message) {
    case WM_INITDIALOG:
      // The adapter comes first because it may change which modes fillModes lists; passing true
      // then keeps a stored mode if it is still offered.
      fillAdapters(dialog);
      fillModes(dialog, true);
      CenterDialog(dialog);
      CheckDlgButton(dialog, kUseEax, s.configuration->useEax() ? BST_CHECKED : BST_UNCHECKED);
      SetFocus(GetDlgItem(dialog, kAdapterList));
      // FALSE tells Windows that the focus is already set; TRUE would move it to the default
      // control.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kAdapterList:
          if (HIWORD(wParam) == CBN_SELCHANGE) adapterChanged(dialog);
          return TRUE;
        case kModeList:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            const int mode = selectedData(dialog, kModeList);
            // Goes to the chooser at once, like the adapter, so START has no display choice left
            // to collect.
            if (mode >= 0) s.chooser->setMode(mode);
          }
          return TRUE;
        case kSetupControllers:
          if (HIWORD(wParam) == BN_CLICKED) setupControllers(dialog);
          return TRUE;
        case IDOK:
          // Stored before the checks, so the setting stays even when START is refused. EXIT leaves
          // the configuration's EAX value as it was.
          s.configuration->setUseEax(IsDlgButtonChecked(dialog, kUseEax) == BST_CHECKED ? 1 : 0);
          if (CheckStart(dialog)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace setup_dialogs

int ShowStartupDialog(HINSTANCE instance, HWND window, DisplayChooser& chooser, InputManager& inputManager,
                      Configuration& configuration) {
  using namespace setup_dialogs;
  RegisterSetupDialogResources();
  State& s = Shared();
  // Drops devices, results and the last adapter of an earlier run before the new pointers go in.
  s = State{};
  // The caller's objects are borrowed and have to outlive the dialog, which DialogBoxParamA
  // ensures by returning only after it has closed.
  s.chooser = &chooser;
  s.inputManager = &inputManager;
  s.configuration = &configuration;
  // Comes before the port check below, which looks at the attached joysticks and their counts.
  configuration.matchDevices(inputManager);
  // A port left on a joystick that cannot serve one (from an older file) is
  // not used, as a port on a joystick that is gone.
  for (int p = 0; p < kPortCount; ++p) {
    const int v = configuration.portMapping(p);
    // The value less one is the mapping slot. Keyboard ports lie below kPortJoystick1 and are left
    // alone.
    if (v >= kPortJoystick1 && !SlotUsableForPorts(v - 1)) configuration.setPortMapping(p, kPortUnused);
  }
  INT_PTR r = DialogBoxParamA(instance, MAKEINTRESOURCEA(kDialogStartup), window, StartupProc, 0);
  if (r == -1) {
    // No dialog: what it would have chosen, and START only for a configuration that passes.
    s.lastAdapter = OpeningAdapter(chooser);
    // Same order as in WM_INITDIALOG: adapter first, then its modes, with the stored mode kept if
    // it is listed.
    ChooseModeEntry(chooser, ModeEntries(chooser), true);
    r = CheckStart(window) ? IDOK : IDCANCEL;
  }
  return r == IDOK ? 0 : -1;
}
