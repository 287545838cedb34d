// Process-wide values shared inside platform/win32.
#pragma once

#include "platform/win32/wintypes.h"

#include <string>

namespace platform {

HINSTANCE ProcessInstance();
// The real path of the executable; empty when it cannot be read.
std::string ExecutablePath();
// CM_DEBUG=1: the layer's diagnostics and debug output go to stderr.
bool DebugEnabled();
// CM_AUTODIALOG=1: dialogs and message boxes end at once with their default.
bool AutoDialogEnabled();

}  // namespace platform
