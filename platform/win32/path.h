// Windows-shaped paths on a Linux file system: '\' and '/' both separate,
// and each component is matched without regard to case.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The host path that a Windows-shaped path names. Components that exist are
// found exactly first, then by a case-insensitive scan of their folder; the
// first missing component and everything after it keep the case as given,
// so a file can be created there. Empty for a refused path: a drive letter,
// or a relative path (from the working directory, the program's folder)
// whose ".." components climb above its start.
std::optional<std::string> ResolvePath(std::string_view windowsPath);

// True for a drive-letter path ("C:\x", "c:x"), which this platform refuses.
bool HasDriveLetter(std::string_view path);

}  // namespace platform

// The fopen of the engine's default file table: the same path rules.
// Returns null with errno EACCES for a refused path.
std::FILE* PlatformFopen(const char* path, const char* mode);
