// Steps the set-up dialogs share: the shared state, the device of a mapping,
// the port checks of START and OK, the display choice and centring.
#include <cstdio>

#include "app/config/configuration.h"
#include "app/config/display_chooser.h"
#include "app/dialogs/dialog_state.h"
#include "app/input/input_manager.h"
#include "app/ports/controller_ports.h"

namespace setup_dialogs {

// The pointers in it are borrowed, not owned. ShowStartupDialog resets the whole struct and fills
// it in before a dialog procedure reads it.
State& Shared() {
  static State state;
  return state;
}

void SelectDevice(int slot) {
  State& s = Shared();
  // Both are cleared first, so at most one device is set afterwards and neither is left over from
  // the previous slot. Both stay null when the device is missing.
  s.keyboard = nullptr;
  s.joystick = nullptr;
  s.keyboardKind = slot < kKeyboardSlots;
  if (s.keyboardKind) {
    s.keyboard = s.inputManager ? s.inputManager->keyboard() : nullptr;
  } else if (s.configuration) {
    // Joystick slots follow the keyboard slots: slot kKeyboardSlots is joystick 0, the next one
    // joystick 1.
    if (const AttachedJoystick* j = s.configuration->joystick(slot - kKeyboardSlots)) s.joystick = j->device;
  }
}

bool SlotUsableForPorts(int slot) {
  State& s = Shared();
  if (!s.configuration || slot < 0 || slot >= s.configuration->mappingCount()) return false;
  // A keyboard slot passes without a look at the device; the counts of buttons, POVs and axes
  // concern joysticks only.
  if (slot < kKeyboardSlots) return true;
  const AttachedJoystick* j = s.configuration->joystick(slot - kKeyboardSlots);
  return j && j->device && ControllerPorts::isUsable(j->buttonCount, j->povCount, j->axisCount);
}

bool CheckPortMapping(HWND owner, int value) {
  Configuration& c = *Shared().configuration;
  // A port value is one more than its mapping slot, so value 1 asks about slot 0. The caller has
  // to sort out kPortUnused first, since that value names no mapping.
  if (c.undefinedMask(value - 1) == 0) return true;
  MessageBoxA(owner, c.describeUndefined(value - 1), "Mapping error!", MB_OK | MB_ICONERROR);
  return false;
}

bool CheckPortsInUse(HWND owner, const char* noneText, const char* noneCaption) {
  Configuration& c = *Shared().configuration;
  bool any = false;
  for (int p = 0; p < kPortCount; ++p) any = any || c.portMapping(p) != kPortUnused;
  if (!any) {
    MessageBoxA(owner, noneText, noneCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  // Reached only with at least one port in use, so one call gives one message at most. A result
  // other than 0 means that a mapping serves two ports.
  if (c.checkPortsUnique() != 0) {
    MessageBoxA(owner, "A controller can only be selected once.\nPlease check controller settings!",
                "Controller setup error.", MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

// Each entry keeps the chooser's own mode number, because filtering shifts positions: if mode 1 of
// 0, 1, 2 is rejected, entries 0 and 1 stand for modes 0 and 2.
std::vector<ModeEntry> ModeEntries(const DisplayChooser& chooser) {
  std::vector<ModeEntry> out;
  const int count = chooser.modeCount();
  for (int i = 0; i < count; ++i) {
    VideoModeInfo mode;
    if (!chooser.modeInfo(i, mode) || !chooser.passesFilter(mode)) continue;
    // Three 32-bit numbers of up to 10 digits with two separators of 3 characters make 36
    // characters, well within the buffer.
    char text[64];
    if (mode.flags & kVideoModeFullScreen)
      std::snprintf(text, sizeof text, "%lu x %lu x %lu", static_cast<unsigned long>(mode.width),
                    static_cast<unsigned long>(mode.height), static_cast<unsigned long>(mode.depth));
    else
      std::snprintf(text, sizeof text, "(Windowed)");
    out.push_back({text, i});
  }
  return out;
}

// Has to come before ModeEntries, which lists the modes of the adapter that is current at that
// time.
int OpeningAdapter(DisplayChooser& chooser) {
  const int count = chooser.adapterCount();
  if (count <= 0) return -1;
  SubsystemInfo info;
  const int chosen = chooser.chosenAdapter();
  // The name itself is not used here; the call only tests whether the engine still knows the
  // adapter.
  if (chosen >= 0 && chosen < count && chooser.adapterName(chosen, info)) return chosen;  // restored and applied
  // No choice, or one the engine no longer has: the first adapter, made the
  // game's, so that what the list shows is what START starts on.
  chooser.setAdapter(0);
  chooser.applyAdapter();
  return 0;
}

// Returns a position in entries, not a mode number. With modes 0, 2 and 5 listed, a kept choice of
// 5 gives 2; a choice of 3 is not listed, so mode 0 is set and 0 returned.
int ChooseModeEntry(DisplayChooser& chooser, const std::vector<ModeEntry>& entries, bool keepChosen) {
  if (entries.empty()) {
    chooser.setMode(-1);
    return -1;
  }
  if (keepChosen)
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].mode == chooser.chosenMode()) return static_cast<int>(i);
  chooser.setMode(entries[0].mode);
  return 0;
}

}  // namespace setup_dialogs

void RegisterSetupDialogResources() {
  static bool done = false;
  if (done) return;
  done = true;
  setup_dialogs::RegisterTemplates();
  setup_dialogs::RegisterPictures();
}

void CenterDialog(HWND window) {
  RECT r{}, desk{};
  if (!GetWindowRect(window, &r) || !GetClientRect(GetDesktopWindow(), &desk)) return;
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The offset is half of the space left over: a window 600 wide on a desktop 1920 wide starts at
  // 660. The zero sizes are ignored because of SWP_NOSIZE.
  SetWindowPos(window, nullptr, desk.left + (desk.right - desk.left - w) / 2,
               desk.top + (desk.bottom - desk.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
