// The controller set-up dialog: the bindings of each mapping, captured one
// at a time and stored at once, and the mapping of each of the four ports.
#include <cstdio>
#include <set>
#include <string>

#include "app/config/configuration.h"
#include "app/dialogs/dialog_state.h"

namespace setup_dialogs {
namespace {

// Gives the number attached to the selected entry, not its position in the list, or -1 when
// nothing is selected.
int selectedData(HWND dialog, int list) {
  LRESULT sel = SendDlgItemMessageA(dialog, list, CB_GETCURSEL, 0, 0);
  if (sel < 0) return -1;
  return static_cast<int>(SendDlgItemMessageA(dialog, list, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

int addEntry(HWND dialog, int list, const char* text, LPARAM data) {
  // The position must come from the list itself, because a sorted list need not put the new entry
  // last.
  LRESULT at = SendDlgItemMessageA(dialog, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  SendDlgItemMessageA(dialog, list, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
  return static_cast<int>(at);
}

std::string bindingText(bool keyboard, int value) {
  // Tested first because the unbound value means the same for keys and buttons, and is neither a
  // key index nor a button number.
  if (value == kUnbound) return "Not defined";
  if (keyboard) return Configuration::keyName(value);
  char text[32];
  std::snprintf(text, sizeof text, "Button %i", value);
  return text;
}

void show(HWND dialog) {
  State& s = Shared();
  const MappingWords& m = s.working;
  const bool keyboard = s.workingSlot < kKeyboardSlots;
  std::string movement = "Not defined";
  if (keyboard) {
    bool all = true;
    // One missing direction is enough to show the whole movement as not defined.
    for (int w : kDirectionWords) all = all && m[w] != kUnbound;
    if (all)
      movement = std::string(Configuration::keyName(m[kWordUp])) + ", " + Configuration::keyName(m[kWordDown]) + ", " +
                 Configuration::keyName(m[kWordRight]) + ", " + Configuration::keyName(m[kWordLeft]);
  } else {
    char text[64];
    // The move kind decides which words are shown. Capturing one kind leaves the words of the
    // other as they were, so an old POV number may still be there beside a new pair of axes.
    if (m[kWordMoveKind] == kMovePov && m[kWordPov] != kUnbound) {
      std::snprintf(text, sizeof text, "POV %i", m[kWordPov]);
      movement = text;
    } else if (m[kWordMoveKind] == kMoveAxes && m[kWordAxisX] != kUnbound && m[kWordAxisY] != kUnbound) {
      std::snprintf(text, sizeof text, "axis %i and axis %i", m[kWordAxisX], m[kWordAxisY]);
      movement = text;
    }
  }
  SetDlgItemTextA(dialog, kMovementText, movement.c_str());
  for (const ActionRow& row : kActionRows)
    SetDlgItemTextA(dialog, row.text, bindingText(keyboard, m[row.word]).c_str());
}

// Copies the selected mapping into the working record, which the capture functions edit and store
// writes back. With nothing selected, slot 0 is used.
void loadWorking(HWND dialog) {
  State& s = Shared();
  int slot = selectedData(dialog, kMappingList);
  if (slot < 0) slot = 0;
  s.workingSlot = slot;
  if (const MappingWords* m = s.configuration->mapping(slot)) s.working = *m;
  SelectDevice(slot);
  show(dialog);
}

void store(HWND dialog) {
  State& s = Shared();
  // The whole record goes into the configuration at once, so this dialog's own Cancel does not
  // take back a binding already captured.
  s.configuration->setMapping(s.working, s.workingSlot);
  show(dialog);
}

void captureMovement(HWND dialog) {
  State& s = Shared();
  const bool keyboard = s.workingSlot < kKeyboardSlots;
  if (!ShowCaptureDialog(dialog, false, keyboard)) {
    show(dialog);
    return;
  }
  const CaptureResults& r = s.results;
  if (keyboard) {
    // A set drops repeats, so keys 30, 31, 30, 32 leave three entries against four results. The
    // return below comes before the working record is touched, and the old directions stay.
    std::set<int> distinct(r.begin(), r.end());
    if (distinct.size() != r.size()) {
      MessageBoxA(dialog, "One key cannot be used for multiple directions!", "Keyboard mapping error",
                  MB_OK | MB_ICONERROR);
      return;
    }
    s.working[kWordUp] = r[0];
    s.working[kWordDown] = r[1];
    s.working[kWordRight] = r[2];
    s.working[kWordLeft] = r[3];
    // Only the keyboard needs this for movement, as directions and actions draw on the same keys
    // there. It comes before store, so that anything it changes in the working record is stored
    // too.
    s.configuration->removeConflicts(kBindMovement, s.working, s.workingSlot);
  } else if (r[kCapturePov] != -1) {
    s.working[kWordMoveKind] = kMovePov;
    s.working[kWordPov] = r[kCapturePov];
  } else {
    s.working[kWordMoveKind] = kMoveAxes;
    s.working[kWordAxisX] = r[0];
    s.working[kWordAxisY] = r[1];
  }
  store(dialog);
}

void captureAction(HWND dialog, const ActionRow& row) {
  State& s = Shared();
  const bool keyboard = s.workingSlot < kKeyboardSlots;
  if (!ShowCaptureDialog(dialog, true, keyboard)) {
    show(dialog);
    return;
  }
  // A single capture leaves its key or button in entry 0, whichever device it came from.
  s.working[row.word] = s.results[0];
  s.configuration->removeConflicts(row.type, s.working, s.workingSlot);
  store(dialog);
}

void testMapping(HWND dialog) {
  SelectDevice(Shared().workingSlot);
  DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialogMovementTest), dialog, MovementTestProc, 0);
  // The dialog's result is not looked at: the working record is stored whichever way the test was
  // closed.
  store(dialog);
}

void ok(HWND dialog) {
  Configuration& c = *Shared().configuration;
  for (int p = 0; p < kPortCount; ++p) {
    // A list with nothing selected gives -1, which is stored as 0.
    const int value = std::max(0, selectedData(dialog, kPortLists[p]));
    c.setPortMapping(p, value);
    // A refused mapping leaves the dialog open at once. If the third port is refused, the first
    // three are already set in the configuration and the fourth still has its earlier value.
    if (value != kPortUnused && !CheckPortMapping(dialog, value)) return;
  }
  if (CheckPortsInUse(dialog, "Please select at least one controller.", "Controller setup error!"))
    EndDialog(dialog, IDOK);
}

void init(HWND dialog) {
  State& s = Shared();
  Configuration& c = *s.configuration;
  CenterDialog(dialog);
  const int count = c.mappingCount();
  for (int n = 0; n < count; ++n) addEntry(dialog, kMappingList, c.mappingName(n), n);
  SendDlgItemMessageA(dialog, kMappingList, CB_SETCURSEL, 0, 0);
  for (int p = 0; p < kPortCount; ++p) {
    const int list = kPortLists[p];
    // This entry stays picked unless the port's stored mapping is among those offered below, so a
    // mapping that is no longer usable shows as not used.
    int pick = addEntry(dialog, list, "Not used", kPortUnused);
    // Only mappings a port can really use are offered.
    for (int n = 0; n < count; ++n)
      if (SlotUsableForPorts(n)) {
        // Ports hold the mapping number plus one: mapping 0 is stored as 1. The mapping list above
        // carries the plain number, so the two kinds of value must not be mixed.
        int at = addEntry(dialog, list, c.mappingName(n), n + 1);
        if (c.portMapping(p) == n + 1) pick = at;
      }
    SendDlgItemMessageA(dialog, list, CB_SETCURSEL, static_cast<WPARAM>(pick), 0);
  }
  // Has to come last, since it reads the selection made above. Setting a selection from code sends
  // no CBN_SELCHANGE, so nothing else would load the first mapping.
  loadWorking(dialog);
}

}  // namespace

INT_PTR CALLBACK ControllerSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: init(dialog); return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == kMappingList) {
        if (code == CBN_SELCHANGE) loadWorking(dialog);
        return TRUE;
      }
      // Changes in the port lists need no action here, because ok reads all four when the dialog
      // is confirmed.
      for (int list : kPortLists)
        if (id == list) return TRUE;
      // Enter and Esc also pass this test: Windows sends them as IDOK and IDCANCEL with a code of
      // 0, the value of BN_CLICKED.
      if (code != BN_CLICKED) return FALSE;
      if (id == kMovementButton) {
        captureMovement(dialog);
        return TRUE;
      }
      for (const ActionRow& row : kActionRows)
        if (id == row.button) {
          captureAction(dialog, row);
          return TRUE;
        }
      if (id == kTestButton) {
        testMapping(dialog);
        return TRUE;
      }
      if (id == IDOK) {
        ok(dialog);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace setup_dialogs
