// Hooks through which tests replace what the platform would otherwise take
// from the machine: the clock, message boxes and debug output.
#pragma once

#include "platform/win32/wintypes.h"

#include <functional>
#include <string>

namespace win32test {

// A virtual clock for timeGetTime, GetTickCount, the performance counter and
// Sleep. While it is engaged nothing reads the real clock and Sleep only
// advances it, so timing tests take no real time.
struct VirtualClock {
  DWORD milliseconds = 0;        // what timeGetTime answers
  LONGLONG counter = 0;          // what QueryPerformanceCounter answers
  LONGLONG frequency = 1000000;  // what QueryPerformanceFrequency answers
  bool hasCounter = true;        // false: QueryPerformanceFrequency fails
};
void UseVirtualClock(const VirtualClock& start = {});
void ReleaseVirtualClock();
bool VirtualClockEngaged();
// The engaged clock, to set fields directly (a wrap of timeGetTime, a counter
// step of an exact size).
VirtualClock& Clock();
// Advances milliseconds and the counter together (counter by ms x frequency / 1000).
void AdvanceVirtualClock(DWORD milliseconds);

// Replaces every MessageBoxA: the hook gets (text, caption, type flags) and
// its answer is the button returned. An empty function removes the hook.
using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
void SetMessageBoxHook(MessageBoxHook hook);
// While set, message boxes open as their dialogs on SDL's headless driver too,
// where they would otherwise be a line on stderr, so that a test can drive
// them through the dialog hook (their template id is 0).
void SetMessageBoxesShownHeadless(bool shown);

// Receives every OutputDebugStringA text (in addition to stderr under CM_DEBUG).
using DebugOutputHook = std::function<void(const std::string& text)>;
void SetDebugOutputHook(DebugOutputHook hook);

// Makes LoadLibraryA fail for a built-in module (name as LoadLibraryA takes
// it, "EAX.DLL"), as on a machine without that library; false brings it back.
void HideBuiltinModule(const std::string& module, bool hidden);

// Makes GetModuleFileNameA fail, as when the program's own path cannot be
// read; false brings it back.
void FailModuleFileName(bool failing);

// Makes every GetMessageA fail with -1, as a broken message queue would; false brings it back.
void FailGetMessage(bool failing);

}  // namespace win32test
