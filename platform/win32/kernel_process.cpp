// Process values: the module path, the instance handle, temp folder, debug output.
#include "platform/win32/internal/process.h"
#include "platform/win32/settings.h"
#include "platform/win32/win32_testhooks.h"
#include "platform/win32/winbase.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Any distinct non-null value serves: nothing dereferences an instance handle.
char g_instanceToken;
win32test::DebugOutputHook g_debugHook;
}  // namespace

namespace platform {

// GetModuleHandleA(nullptr) returns this same address, and GetModuleFileNameA accepts it besides
// null.
HINSTANCE ProcessInstance() { return reinterpret_cast<HINSTANCE>(&g_instanceToken); }

std::string ExecutablePath() {
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink neither terminates its result nor reports truncation, so a completely filled buffer
    // may be a cut path. A result of 256 bytes in the first buffer is therefore read again with
    // 512.
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace platform

namespace win32test {
// An empty hook ends the forwarding, since OutputDebugStringA tests it before each call.
void SetDebugOutputHook(DebugOutputHook hook) { g_debugHook = std::move(hook); }
}  // namespace win32test

namespace {
bool g_failModuleFileName = false;
}  // namespace

void win32test::FailModuleFileName(bool failing) { g_failModuleFileName = failing; }

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (g_failModuleFileName) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  if (module && module != platform::ProcessInstance()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::string path = platform::ExecutablePath();
  if (path.empty()) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Equality counts as too small because the terminator needs a byte. A 10-character path with
  // size 10 yields 9 characters and returns 10; with size 11 it fits and also returns 10, so only
  // the last error tells the two apart.
  if (path.size() >= size) {
    // Windows truncates, terminates and answers the buffer size.
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

// Only the null name succeeds; the built-in module table is not searched, so a name that
// LoadLibraryA accepts is still not found here.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  if (!moduleName) return platform::ProcessInstance();
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI GetTempPathA(DWORD bufferLength, LPSTR buffer) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = (tmp && *tmp) ? tmp : "/tmp";
  if (path.back() != '/') path += '/';
  // The two results count differently: for "/tmp/" a missing or short buffer gets 6, the size
  // needed with the terminator, while a successful copy returns 5, the length without it.
  if (!buffer || path.size() + 1 > bufferLength) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  // The hook and the stderr output are independent: a hook receives the text even when the Debug
  // setting is off.
  if (g_debugHook) g_debugHook(text);
  if (platform::SettingOn(platform::Setting::Debug)) std::fputs(text, stderr);
}
