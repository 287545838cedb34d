// The Windows interface the game is written against, on SDL2 and Linux.
#pragma once

#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/wintypes.h"
#include "platform/win32/winuser.h"

// The game's entry, called by the process entry of platform/win32 once SDL is
// up and the working directory is the program's folder.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int cmdShow);
