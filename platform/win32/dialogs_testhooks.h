// Hooks through which tests drive modal dialogs headless and look at them.
#pragma once

#include "platform/win32/dialogs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win32test {

enum class DialogEvent {
  Opened,  // after WM_INITDIALOG, once the dialog is shown and painted
  Idle,    // each pass of the modal loop that found no message waiting
};

// Called from inside every modal dialog loop; the hook may send or post
// messages, inject events, advance the virtual clock or end the dialog.
// While the virtual clock is engaged the loop never waits for real time.
using DialogHook = std::function<void(HWND dialog, int templateId, DialogEvent event)>;
void SetDialogHook(DialogHook hook);

// While set, no dialog window can be made (as on a machine without a
// display): DialogBoxParamA returns -1.
void SetDialogWindowsFail(bool fail);

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top-down
  std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The dialog as last drawn by the layer (its client area).
Picture DialogPicture(HWND dialog);
// The client area read back from the dialog's window (what the window
// system was given to show); empty when the window has no renderer.
Picture CaptureDialogWindow(HWND dialog);
// Writes an RGB PNG; false when the file cannot be written.
bool SavePng(const std::string& path, const Picture& picture);

// The rectangle of a control in its dialog's client area, in pixels.
RECT ControlRect(HWND control);
// Whether a drop-down list of the dialog is open.
bool ComboDropped(HWND combo);

}  // namespace win32test
