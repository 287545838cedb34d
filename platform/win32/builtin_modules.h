// The modules LoadLibraryA can find: code built into this program, standing
// in for the libraries the game loads at run time. The table is defined above
// this folder (platform/builtin_modules.cpp), beside the APIs that export.
#pragma once

#include "platform/win32/winbase.h"

#include <span>

namespace platform {

struct BuiltinExport {
  const char* module;  // without ".dll"; compared without case
  const char* name;    // exact, as GetProcAddress asks for it
  FARPROC function;
};

std::span<const BuiltinExport> BuiltinExports();

}  // namespace platform
