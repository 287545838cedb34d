// A scripted stand-in for the engine's device layer: it answers the system
// requests from a script, logs every request and every standard-function
// call, and keeps what the engine set through the render-state words.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/kernel/device.h"

namespace test_support {

struct LoggedRequest {
  std::int32_t code;
  void* first;
  void* second;
  std::int32_t third;
};

struct StandardCall {
  std::int32_t slot;
  void* first;
  void* second;
  std::int32_t third;
};

struct Primitive2DCall {
  std::int32_t primitiveType;
  Imm2DVertex* vertices;
  std::int32_t vertexCount;
  const std::uint16_t* indices;  // null for a plain primitive
  std::int32_t indexCount;
};

// One FakeDevice is current at a time: constructing it makes it the engine's
// device (SetEngineDeviceSource); destroying it removes it.
class FakeDevice {
 public:
  using RequestHandler = std::function<bool(void* first, void* second, std::int32_t third)>;
  using StandardHandler = std::function<bool(void* first, void* second, std::int32_t third)>;

  FakeDevice();
  ~FakeDevice();
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;

  static FakeDevice* current();

  // The record handed out; change it before OpenEngine (SysRegister copies it).
  DeviceRecord& record() { return record_; }
  void setScreenZ(float nearZ, float farZ);

  // Script. Every served request succeeds by default; SysPrepareStop, the
  // reserved codes and codes above 20 fail, as on the real layer.
  void setResult(std::int32_t code, bool result);
  // The next `times` requests of this code fail, then the default applies.
  void failNext(std::int32_t code, int times = 1);
  // Replaces the default answer of a code (the script's failures still win).
  void onRequest(std::int32_t code, RequestHandler handler);

  const std::vector<LoggedRequest>& requests() const { return requests_; }
  std::vector<std::int32_t> requestCodes() const;
  int requestCount(std::int32_t code) const;
  void clearLog();

  // Answers of the default handlers.
  std::vector<std::string> subsystems{"Fake adapter"};
  std::vector<VideoModeInfo> videoModes{{640, 480, 32, 0}, {800, 600, 32, kVideoModeFullScreen}};
  std::int32_t currentVideoMode = 0;
  std::int32_t currentSubsystem = 0;
  std::int32_t maxTextureSize = 2048;
  bool started = false;

  // Standard functions: every slot except 0 and 22 is a logging stub whose
  // result is true unless set otherwise.
  void setStandardResult(std::int32_t slot, bool result);
  void onStandard(std::int32_t slot, StandardHandler handler);
  const std::vector<StandardCall>& standardCalls() const { return standardCalls_; }
  int standardCallCount(std::int32_t slot) const;

  // Render states the engine set through the device record, and 2D draws.
  std::map<std::int32_t, void*> renderStates;
  // States whose read the device refuses (false, the output untouched).
  std::set<std::int32_t> refusedStateReads;
  std::vector<std::pair<std::int32_t, void*>> renderStateLog;
  std::vector<Primitive2DCall> primitives2D;

  // Entry points (public for the C-style trampolines).
  bool handle(std::int32_t code, void* first, void* second, std::int32_t third);
  bool standard(std::int32_t slot, void* first, void* second, std::int32_t third);

 private:
  bool defaultAnswer(std::int32_t code, void* first, void* second, std::int32_t third);

  DeviceRecord record_{};
  std::vector<LoggedRequest> requests_;
  std::map<std::int32_t, bool> results_;
  std::map<std::int32_t, int> failures_;
  std::map<std::int32_t, RequestHandler> handlers_;
  std::vector<StandardCall> standardCalls_;
  std::map<std::int32_t, bool> standardResults_;
  std::map<std::int32_t, StandardHandler> standardHandlers_;
};

}  // namespace test_support
