// The layer's side of the test hooks: injected failures, the call log, forced
// limits and the adapter override, read by the object model.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8_testhooks.h"

namespace d3d8 {

struct HookState {
  std::optional<d3d8test::AdapterOverride> adapter;
  struct Failure {
    std::string call;
    HRESULT result;
    int count;
    int skip;
  };
  std::vector<Failure> failures;
  bool noDxt = false;
  bool noHardwareTnl = false;
  bool noS3tc = false;
  bool logging = false;
  std::vector<std::string> log;
  std::function<SDL_Window*(HWND)> resolver;
  std::size_t liveObjects = 0;
};
HookState& Hooks();

// Counts a call of a state setter of the device, and whether it changed anything.
inline void CountStateCall(bool changed) {
  gl::CallCounts& c = gl::Counts();
  ++c.stateCalls;
  c.stateChanges += changed;
}

std::string FormatArgs();
template <class T, class... Rest>
std::string FormatArgs(const T& first, const Rest&... rest) {
  std::string s;
  if constexpr (std::is_pointer_v<T>)
    s = first ? "ptr" : "null";
  else if constexpr (std::is_floating_point_v<T>)
    s = std::to_string(first);
  else
    s = std::to_string(static_cast<long long>(first));
  // Appended one part after another: GCC 12 warns falsely about "," + std::string.
  if constexpr (sizeof...(rest) > 0) {
    s += ',';
    s += FormatArgs(rest...);
  }
  return s;
}

// Records the call when logging and answers an injected failure, else S_OK.
HRESULT EnterCall(const char* name, const std::string& args);
template <class... Args>
HRESULT Enter(const char* name, const Args&... args) {
  HookState& h = Hooks();
  if (!h.logging && h.failures.empty()) return S_OK;
  return EnterCall(name, h.logging ? FormatArgs(args...) : std::string());
}

// A diagnostic line, through the debug output (stderr under CM_DEBUG=1).
void DebugPrint(const std::string& line);

}  // namespace d3d8

// Answers an injected failure of the method it opens.
#define D3D8_ENTER(name, ...)                                                                              \
  do {                                                                                                     \
    if (HRESULT hookResult_ = ::d3d8::Enter(name, ##__VA_ARGS__); FAILED(hookResult_)) return hookResult_; \
  } while (0)
