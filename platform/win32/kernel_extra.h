// Kernel calls beyond winbase.h that the save storage needs: replacing a file
// by another in one step.
#pragma once

#include "platform/win32/winbase.h"

#define MOVEFILE_REPLACE_EXISTING 0x00000001u

// Renames `existing` to `newName`. With MOVEFILE_REPLACE_EXISTING an existing
// file of the new name is replaced atomically (a reader sees the old file or
// the new one, never a mix); without it the call fails with
// ERROR_ALREADY_EXISTS. Folders are renamed too, but never replace anything.
BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags);
