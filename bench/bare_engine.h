// The engine started on a device that serves every request and no standard
// function: enough for the benchmarks that need the engine but draw nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/core/kernel/device.h"
#include "engine/core/kernel/engine.h"

namespace bench {

class BareEngine {
 public:
  // `attach` runs between InitEngine and OpenEngine (plug-in attachment).
  explicit BareEngine(const std::function<bool()>& attach = {}) {
    Device().gamma = 1;
    Device().systemHandler = Handler;
    Device().farScreenZ = 1;
    SetEngineDeviceSource([] { return &Device(); });
    void* window[1] = {nullptr};
    if (!InitEngine(nullptr, 0, 0x800000)) return;
    reached_ = 1;
    if (attach && !attach()) return;
    if (!OpenEngine(window)) return;
    reached_ = 2;
    if (!StartEngine()) return;
    reached_ = 3;
  }
  ~BareEngine() {
    if (reached_ >= 3) StopEngine();
    if (reached_ >= 2) CloseEngine();
    if (reached_ >= 1) TermEngine();
  }
  BareEngine(const BareEngine&) = delete;
  BareEngine& operator=(const BareEngine&) = delete;

  // Says so when the engine did not start.
  bool ok() const {
    if (reached_ < 3) std::printf("engine did not start\n");
    return reached_ >= 3;
  }

 private:
  static DeviceRecord& Device() {
    static DeviceRecord record;
    return record;
  }
  static std::int32_t Handler(std::int32_t request, void* first, void*, std::int32_t third) {
    if (request == SysRegister) {
      std::memcpy(first, &Device(), sizeof(DeviceRecord));
    } else if (request == SysGetStandardFunctions) {
      auto* slots = static_cast<StandardFunction*>(first);
      for (std::int32_t i = 0; i < third; ++i) slots[i] = NoStandardFunction;
    }
    return request != SysPrepareStop;
  }

  int reached_ = 0;
};

}  // namespace bench
