// The layer's settings, read from the environment in one place for every folder
// of platform/. Each is on when its variable is "1".
#pragma once

namespace platform {

enum class Setting {
  Debug,       // CM_DEBUG: the layer's diagnostics and debug output go to stderr
  Windowed,    // CM_WINDOWED: a full-screen device keeps a window of the back buffer's size
  AutoDialog,  // CM_AUTODIALOG: dialogs and message boxes end at once with their default
};

// Read on every call, so that a change of the environment counts at once.
bool SettingOn(Setting setting);

}  // namespace platform
