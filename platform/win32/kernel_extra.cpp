/*
 * Renames a file or folder with the Windows rules for an existing target checked first, and
 * reports a refusal through the last error.
 */
#include "platform/win32/kernel_extra.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/win32/internal/kernel_object.h"
#include "platform/win32/path.h"

BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags) {
  if (!existing || !newName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (platform::HasDriveLetter(existing) || platform::HasDriveLetter(newName)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto from = platform::ResolvePath(existing);
  auto to = platform::ResolvePath(newName);
  if (!from || !to) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat st;
  // lstat looks at a link itself, as rename does, so a dangling link can be moved too.
  if (::lstat(from->c_str(), &st) != 0) {
    platform::kernel::SetLastErrorFromErrno(from->c_str());
    return FALSE;
  }
  struct stat target;
  const bool targetExists = ::lstat(to->c_str(), &target) == 0;
  if (targetExists && (S_ISDIR(st.st_mode) || S_ISDIR(target.st_mode) || !(flags & MOVEFILE_REPLACE_EXISTING))) {
    // Windows never replaces a folder, nor anything without the flag.
    if (from->compare(*to) != 0) {
      SetLastError(S_ISDIR(target.st_mode) ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS);
      return FALSE;
    }
  }
  if (::rename(from->c_str(), to->c_str()) != 0) {
    // The source was found above, so the error is mapped against the new path: a missing target
    // folder gives ERROR_PATH_NOT_FOUND.
    platform::kernel::SetLastErrorFromErrno(to->c_str());
    return FALSE;
  }
  SetLastError(NO_ERROR);
  return TRUE;
}
