// Process-wide values shared inside platform/win32.
#pragma once

#include "platform/win32/wintypes.h"

#include <string>

namespace platform {

HINSTANCE ProcessInstance();
// The real path of the executable; empty when it cannot be read.
std::string ExecutablePath();

}  // namespace platform
