#include "platform/win32/builtin_modules.h"

#include "platform/dinput/dinput.h"
#include "platform/dsound/eax.h"

// The one place of the platform layer that knows every API: the kernel's module
// functions find exports through the declaration in win32, which knows none of
// its siblings. Each API adds its exports here, one line each, for example
//   {"dinput", "DirectInputCreateEx", reinterpret_cast<FARPROC>(&DirectInputCreateEx)},
//   {"EAX", "EAXDirectSoundCreate8", reinterpret_cast<FARPROC>(&EAXDirectSoundCreate8)},
// Keep the last line: it ends the table.
namespace {
const platform::BuiltinExport kExports[] = {
    {"dinput", "DirectInputCreateEx", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&DirectInputCreateEx))},
    {"EAX", "EAXDirectSoundCreate8", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&EAXDirectSoundCreate8))},
    {nullptr, nullptr, nullptr},
};
}  // namespace

std::span<const platform::BuiltinExport> platform::BuiltinExports() {
  return std::span<const BuiltinExport>(kExports, std::size(kExports) - 1);
}
