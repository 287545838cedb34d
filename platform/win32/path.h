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

// An installed program (the executable in PREFIX/bin, no "Data" beside it,
// PREFIX/share/courtmarch present) cannot write its own folder: its data is
// read from the share folder and its configuration and saves live in the
// user's folder. Every path the code builds under the program's folder, or
// relative to the working directory (the user's folder then), is taken there:
// a first component "Data" (any case) to the data folder, the rest to the
// user's. Folders end in '/'; data and user are empty for a program that
// keeps everything beside itself (a build's bin/).
struct ProgramFolders {
  std::string program;
  std::string data;
  std::string user;
  bool installed() const { return !data.empty(); }
};
// The folders for an executable at that path: the user's folder is
// $XDG_DATA_HOME/courtmarch when that is an absolute path, else
// ~/.local/share/courtmarch.
ProgramFolders FindProgramFolders(const std::string& executable);
// The folders paths are resolved with (set by the process entry; tests set
// their own); none until set.
const ProgramFolders& CurrentProgramFolders();
void SetProgramFolders(ProgramFolders folders);

// True for a drive-letter path ("C:\x", "c:x"), which this platform refuses.
bool HasDriveLetter(std::string_view path);

}  // namespace platform

// The fopen of the engine's default file table: the same path rules.
// Returns null with errno EACCES for a refused path.
std::FILE* PlatformFopen(const char* path, const char* mode);
