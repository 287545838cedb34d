// The start-up dialog (display adapter, video mode, EAX) and the controller
// set-up dialogs it opens: mappings and ports, capture, movement test.
#pragma once

#include "platform/win32/windows.h"

class Configuration;
class DisplayChooser;
class InputManager;

// Dialog resources.
enum DialogResource : int {
  kDialogStartup = 101,
  kDialogControllerSetup = 109,
  kDialogCapture = 110,
  kDialogMovementTest = 113,
  kBitmapTitle = 107,
  kBitmapLogo = 108,
  kBitmapPort3 = 118,
  kBitmapPort1 = 119,
  kBitmapPort2 = 120,
  kBitmapPort4 = 121,
  kIconProgram = 122,
};

// Registers the four dialog templates, the bitmaps and the program icon
// (once; later calls do nothing).
void RegisterSetupDialogResources();

// Runs the start-up dialog over the configuration, after giving the attached
// joysticks their stored mappings. 0 for START, -1 for EXIT. When the dialog
// cannot be made, the display choice is completed as the dialog would have
// done and the configuration passes START's checks or the result is -1.
int ShowStartupDialog(HINSTANCE instance, HWND window, DisplayChooser& chooser, InputManager& inputManager,
                      Configuration& configuration);

// Runs the capture dialog on the device of the mapping being edited: one key
// or button (single) or movement. 1 when something was captured, 0 when not.
int ShowCaptureDialog(HWND owner, bool single, bool keyboard);

// Centres a dialog on the desktop's client area; size and z-order unchanged.
void CenterDialog(HWND window);
