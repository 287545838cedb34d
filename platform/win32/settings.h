// The layer's settings, read from the environment in one place for every folder
// of platform/. Each is on when its variable is "1".
#pragma once

#include <string>

namespace platform {

enum class Setting {
  Debug,       // CM_DEBUG: the layer's diagnostics and debug output go to stderr
  Windowed,    // CM_WINDOWED: a full-screen device keeps a window of the back buffer's size
  AutoDialog,  // CM_AUTODIALOG: dialogs and message boxes end at once with their default
};

// Read on every call, so that a change of the environment counts at once.
bool SettingOn(Setting setting);

// The settings of a scripted run, for tests and demonstrations.
enum class TextSetting {
  InputScript,   // CM_INPUT_SCRIPT: a file of steps run beside the message loop
  CaptureDir,    // CM_CAPTURE_DIR: where the script's shots are written
  FixedFrameMs,  // CM_FIXED_FRAME_MS: each frame advances the program's clock by this many ms
};
// The variable's value, empty when it is not set.
std::string SettingText(TextSetting setting);

}  // namespace platform
