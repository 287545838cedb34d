/*
 * Connects the engine's plain function pointers to one scripted object. The constructor fills a
 * device record with free functions and registers its source; those functions reach the object
 * through g_current and answer 0 when there is none. System requests go through handle and
 * standard functions through standard, which both log the call before working out the answer.
 * Render states and 2D draws bypass the script and are written straight into the public
 * containers.
 */
#include "tests/support/fake_device.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "engine/core/kernel/engine.h"

namespace test_support {
namespace {

// Not owned. The constructor and destructor maintain it, with no locking, so the device and the
// engine calls belong on one thread.
FakeDevice* g_current = nullptr;

std::int32_t Handler(std::int32_t code, void* first, void* second, std::int32_t third) {
  return g_current != nullptr && g_current->handle(code, first, second, third);
}

// A standard function is not told its slot, so each slot gets its own instantiation with the
// number compiled in. Stub<5> reports slot 5.
template <int Slot>
std::int32_t Stub(void* first, void* second, std::int32_t third) {
  return g_current != nullptr && g_current->standard(Slot, first, second, third);
}

// Expands to Stub<0>, Stub<1> and so on, so that the array index equals the slot number.
template <std::size_t... I>
constexpr std::array<StandardFunction, sizeof...(I)> MakeStubs(std::index_sequence<I...>) {
  return {Stub<static_cast<int>(I)>...};
}
constexpr auto kStubs = MakeStubs(std::make_index_sequence<kStandardFunctionCount>());

std::int32_t SetState(std::int32_t state, void* value) {
  if (g_current == nullptr) return 0;
  // The map keeps just the latest value of each state, while the log keeps every write in order,
  // repeats included.
  g_current->renderStates[state] = value;
  g_current->renderStateLog.emplace_back(state, value);
  return 1;
}

std::int32_t GetState(std::int32_t state, void* out) {
  // Refusal leaves the output untouched. A state never set is different: it reads successfully as
  // null.
  if (g_current == nullptr || out == nullptr || g_current->refusedStateReads.count(state) != 0) return 0;
  auto it = g_current->renderStates.find(state);
  *static_cast<void**>(out) = it != g_current->renderStates.end() ? it->second : nullptr;
  return 1;
}

std::int32_t Line2D(Imm2DVertex* v, std::int32_t n, std::int32_t, std::int32_t) {
  if (g_current == nullptr) return 0;
  // This call carries no primitive type, so -1 marks a line and -2, below, a triangle. The vertex
  // pointer is stored without copying the vertices, so a test may follow it only while the
  // caller's buffer lives.
  g_current->primitives2D.push_back({-1, v, n, nullptr, 0});
  return 1;
}

std::int32_t Triangle2D(Imm2DVertex* v, std::int32_t n, std::int32_t, std::int32_t, std::int32_t) {
  if (g_current == nullptr) return 0;
  g_current->primitives2D.push_back({-2, v, n, nullptr, 0});
  return 1;
}

std::int32_t Primitive2D(std::int32_t type, Imm2DVertex* v, std::int32_t n) {
  if (g_current == nullptr) return 0;
  g_current->primitives2D.push_back({type, v, n, nullptr, 0});
  return 1;
}

std::int32_t IndexedPrimitive2D(std::int32_t type, Imm2DVertex* v, std::int32_t n, const std::uint16_t* idx,
                                std::int32_t count) {
  if (g_current == nullptr) return 0;
  g_current->primitives2D.push_back({type, v, n, idx, count});
  return 1;
}

DeviceRecord* CurrentRecord() { return g_current != nullptr ? &g_current->record() : nullptr; }

}  // namespace

// The record is filled before it is published. A second device simply takes over as current, and
// the first does not become current again when the second goes.
FakeDevice::FakeDevice() {
  record_.gamma = 1.0f;
  record_.systemHandler = Handler;
  record_.nearScreenZ = 0.0f;
  record_.farScreenZ = 1.0f;
  record_.setRenderState = SetState;
  record_.getRenderState = GetState;
  record_.renderLine2D = Line2D;
  record_.renderTriangle2D = Triangle2D;
  record_.renderPrimitive2D = Primitive2D;
  record_.renderIndexedPrimitive2D = IndexedPrimitive2D;
  g_current = this;
  SetEngineDeviceSource(CurrentRecord);
}

FakeDevice::~FakeDevice() {
  // A device that has already been replaced must not unhook its successor, so only the current one
  // clears the source.
  if (g_current == this) {
    g_current = nullptr;
    SetEngineDeviceSource(nullptr);
  }
}

FakeDevice* FakeDevice::current() { return g_current; }

void FakeDevice::setScreenZ(float nearZ, float farZ) {
  record_.nearScreenZ = nearZ;
  record_.farScreenZ = farZ;
}

void FakeDevice::setResult(std::int32_t code, bool result) { results_[code] = result; }
// Counts add up: failNext(c, 2) followed by failNext(c) makes the next three requests fail.
void FakeDevice::failNext(std::int32_t code, int times) { failures_[code] += times; }
void FakeDevice::onRequest(std::int32_t code, RequestHandler handler) { handlers_[code] = std::move(handler); }

std::vector<std::int32_t> FakeDevice::requestCodes() const {
  std::vector<std::int32_t> codes;
  for (const LoggedRequest& r : requests_) codes.push_back(r.code);
  return codes;
}

int FakeDevice::requestCount(std::int32_t code) const {
  return static_cast<int>(
      std::count_if(requests_.begin(), requests_.end(), [code](const LoggedRequest& r) { return r.code == code; }));
}

// Forgets what was recorded but keeps the script, including failures still pending, and the
// current renderStates values.
void FakeDevice::clearLog() {
  requests_.clear();
  standardCalls_.clear();
  renderStateLog.clear();
  primitives2D.clear();
}

void FakeDevice::setStandardResult(std::int32_t slot, bool result) { standardResults_[slot] = result; }
void FakeDevice::onStandard(std::int32_t slot, StandardHandler handler) {
  standardHandlers_[slot] = std::move(handler);
}

int FakeDevice::standardCallCount(std::int32_t slot) const {
  return static_cast<int>(std::count_if(standardCalls_.begin(), standardCalls_.end(),
                                        [slot](const StandardCall& c) { return c.slot == slot; }));
}

// Precedence runs from pending failures, through a forced false, to the handler or default answer,
// whose result a forced true then replaces. Both kinds of failure return before the handler, so a
// failed request has no side effects.
bool FakeDevice::handle(std::int32_t code, void* first, void* second, std::int32_t third) {
  requests_.push_back({code, first, second, third});
  if (auto it = failures_.find(code); it != failures_.end() && it->second > 0) {
    --it->second;
    return false;
  }
  if (auto it = results_.find(code); it != results_.end() && !it->second) return false;
  bool result;
  if (auto it = handlers_.find(code); it != handlers_.end()) {
    result = it->second(first, second, third);
  } else {
    result = defaultAnswer(code, first, second, third);
  }
  // With a forced true the handler or default has still run, so SysStart, for example, still sets
  // started. The second lookup also honours a setResult made by the handler itself.
  if (auto it = results_.find(code); it != results_.end()) return it->second;
  return result;
}

bool FakeDevice::defaultAnswer(std::int32_t code, void* first, void*, std::int32_t third) {
  const auto count = [](const auto& v) { return static_cast<std::int32_t>(v.size()); };
  switch (code) {
    case SysOpen:
    case SysClose:
    case SysFocus:
    case SysFinishStart: return true;
    case SysStart: started = true; return true;
    case SysStop: started = false; return true;
    case SysRegister:
      if (first == nullptr) return false;
      // The engine gets a snapshot, so later changes to record_ do not reach its copy.
      std::memcpy(first, &record_, sizeof record_);
      return true;
    case SysGetVideoModeCount: *static_cast<std::int32_t*>(first) = count(videoModes); return true;
    case SysGetVideoModeInfo:
      if (third < 0 || third >= count(videoModes)) return false;
      *static_cast<VideoModeInfo*>(first) = videoModes[third];
      return true;
    case SysUseVideoMode:
      // The mode cannot change between SysStart and SysStop, and a refused request leaves
      // currentVideoMode as it was.
      if (started || third < 0 || third >= count(videoModes)) return false;
      currentVideoMode = third;
      return true;
    case SysGetCurrentVideoMode: *static_cast<std::int32_t*>(first) = currentVideoMode; return true;
    case SysGetStandardFunctions: {
      auto* slots = static_cast<StandardFunction*>(first);
      // third is the number of slots the caller has room for; the loop stops at the smaller of
      // that and the table size.
      for (std::int32_t i = 0; i < third && i < kStandardFunctionCount; ++i) {
        slots[i] = (i == StdNone || i == StdNone22) ? NoStandardFunction : kStubs[i];
      }
      return true;
    }
    case SysGetSubsystemCount: *static_cast<std::int32_t*>(first) = count(subsystems); return true;
    case SysGetSubsystemInfo: {
      if (third < 0 || third >= count(subsystems)) return false;
      auto* info = static_cast<SubsystemInfo*>(first);
      // One byte is held back for the terminator, so a name too long for the field is cut rather
      // than overrunning it.
      const std::size_t n = std::min(subsystems[third].size(), sizeof info->name - 1);
      std::memcpy(info->name, subsystems[third].data(), n);
      info->name[n] = '\0';
      return true;
    }
    case SysGetCurrentSubsystem: *static_cast<std::int32_t*>(first) = currentSubsystem; return true;
    case SysUseSubsystem:
      if (third < 0 || third >= count(subsystems)) return false;
      currentSubsystem = third;
      return true;
    case SysGetMaxTextureSize: *static_cast<std::int32_t*>(first) = maxTextureSize; return true;
    default: return false;
  }
}

// Unlike handle, this runs the handler even when a forced false is set; the forced result only
// replaces what is returned.
bool FakeDevice::standard(std::int32_t slot, void* first, void* second, std::int32_t third) {
  standardCalls_.push_back({slot, first, second, third});
  bool result = true;
  if (auto it = standardHandlers_.find(slot); it != standardHandlers_.end()) {
    result = it->second(first, second, third);
  }
  if (auto it = standardResults_.find(slot); it != standardResults_.end()) result = it->second;
  return result;
}

}  // namespace test_support
