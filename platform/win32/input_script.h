// A scripted run, for tests and demonstrations: steps of key presses, waits,
// shots of presented frames and a close, run by the window layer beside the
// message loop, and a program clock that advances by a fixed step per frame.
//
// Script lines (blank lines and lines starting with '#' are skipped):
//   wait MS     MS ms of the program's clock from the step before, so the
//               waits of a script add up
//   key NAME    the key is pressed for one frame
//   down NAME   the key goes down (and stays down)
//   up NAME     the key comes up
//   shot NAME   the next presented frame is saved as NAME.png
//   close       the window is closed as by its close box
// Key names are SDL's ("Return", "Escape", "Left", "Z", "Right Ctrl") or
// ESC / ENTER: the rest of the line, or written in double quotes; shot names
// are letters, digits, '_' and '-' only, so a script cannot name a path. The
// script file is a regular file of at most 1 MiB.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/wintypes.h"

namespace platform::script {

struct Step {
  enum Kind { kWait, kKey, kDown, kUp, kShot, kClose };
  Kind kind = kWait;
  DWORD milliseconds = 0;
  int scancode = 0;
  std::string name;
  int line = 0;
};

// The steps of a script text; false with `error` naming the line that does
// not parse ("line 3: unknown key \"Foo\"").
bool ParseScript(const std::string& text, std::vector<Step>& steps, std::string& error);

// Reads CM_INPUT_SCRIPT, CM_CAPTURE_DIR and CM_FIXED_FRAME_MS and starts what
// they ask for: false with a message when the script cannot be read or a line
// (or the frame step) does not parse; the program then stops.
bool StartScriptedRun(std::string& error);
// Starts a run from steps and settings of a test's own (frameMs 0: the
// clock is left as it is).
void StartScriptedRun(std::vector<Step> steps, const std::string& captureDir, DWORD frameMs);
void StopScriptedRun();
bool ScriptedRunActive();
// Steps not yet finished (the run is over when none are left).
std::size_t StepsLeft();

// Called by the message queue each time the main loop finds no message (a
// frame is about to run): the fixed clock step, then the steps that are due.
void OnIdleFrame();

// The name of a shot armed for the frame being presented, taken once, the
// first armed first; empty when none is left. The Direct3D layer saves the
// frame under every one of them.
std::string TakePendingShot();
// Where shots go: CM_CAPTURE_DIR, else the working directory.
std::string ShotPath(const std::string& name);

}  // namespace platform::script
