/*
 * Drives the engine through its states (uninitialised, initialised, open, started) and back, and
 * forwards queries and drawing to the device. InitEngine prepares the static core record and the
 * plug-in registry; OpenEngine copies that core into an allocated block with room for module data
 * and points g_engineInstance at it. StartEngine constructs the modules in that block, StopEngine
 * destructs them, and CloseEngine copies the core back before freeing the block. Each of these
 * steps checks the status first, so they work only in this order.
 */
#include "engine/core/kernel/engine.h"

#include <cstring>

#include "engine/core/kernel/arena.h"
#include "engine/core/kernel/core_modules.h"

namespace {

// All zero at program start; current before OpenEngine and after CloseEngine.
EngineInstance s_staticEngine;
std::int32_t s_instanceCount = 0;
DeviceRecordSource s_deviceSource = nullptr;

bool WrongStatus() { return SetError(ErrWrongStatus); }

// A null handler counts as a refusal, the same as a device that answers 0. The handler is read
// from the current instance's copy of the device record, so SysRegister has to fill that copy
// first.
bool Request(std::int32_t request, void* first, void* second, std::int32_t third) {
  SystemHandler handler = g_engineInstance->device.systemHandler;
  return handler != nullptr && handler(request, first, second, third) != 0;
}

// Puts the open instance's core back into the static record and frees it.
void ReleaseOpenInstance(EngineInstance* instance) {
  // Only the fixed core goes back; the module data behind it is lost with the block.
  std::memcpy(&s_staticEngine, instance, sizeof(EngineInstance));
  // A ring head pointing into the freed record must not survive in the copy.
  s_staticEngine.dirtyFrames = {nullptr, nullptr};
  // Switched before the free, so the global pointer is not left on a released block.
  g_engineInstance = &s_staticEngine;
  s_staticEngine.status = EngineInitialised;
  EngineFree(instance);
}

}  // namespace

EngineInstance* g_engineInstance = &s_staticEngine;

void SetEngineDeviceSource(DeviceRecordSource source) { s_deviceSource = source; }

bool InitEngine(const MemoryFunctions* memoryFunctions, std::uint32_t flags, std::uint32_t arenaSize) {
  if (g_engineInstance == nullptr) g_engineInstance = &s_staticEngine;
  if (g_engineInstance->status != EngineUninitialised) return false;

  // Kept for rollback: if the registry cannot be opened or a module cannot be registered, the
  // hooks, arena size and function tables set below are all undone.
  const EngineInstance saved = s_staticEngine;
  EngineInstance* engine = &s_staticEngine;
  // Flags of 1 select one allocation per object, flags of 0 the block hooks. EngineAllocEntry and
  // EngineFreeEntry compare against the block hooks to take their inline path.
  if (flags & kEngineDirectAllocation) {
    engine->allocEntry = AllocateEntryDirect;
    engine->freeEntry = FreeEntryDirect;
  } else {
    engine->allocEntry = AllocFreeListEntry;
    engine->freeEntry = ReturnFreeListEntry;
  }
  engine->arenaSize = arenaSize;
  InstallStringFunctions();
  InstallMemoryFunctions(memoryFunctions);
  InstallFileFunctions();
  if (!OpenPluginRegistry()) {
    s_staticEngine = saved;
    return false;
  }
  if (!RegisterCoreModules()) {
    ClosePluginRegistry();
    s_staticEngine = saved;
    return false;
  }
  engine->status = EngineInitialised;
  return true;
}

bool OpenEngine(void* platformRecord) {
  if (g_engineInstance == nullptr) g_engineInstance = &s_staticEngine;
  if (g_engineInstance->status != EngineInitialised || s_instanceCount != 0) return WrongStatus();
  if (platformRecord == nullptr) {
    return SetError(ErrNullArgument);
  }
  DeviceRecord* device = s_deviceSource != nullptr ? s_deviceSource() : nullptr;
  // Refused without an error code, and before anything is allocated.
  if (device == nullptr || device->systemHandler == nullptr) return false;

  // The block covers the core and the data blocks attached so far. Its size is fixed here, so an
  // attachment made later would have no room in it.
  const std::size_t size = static_cast<std::size_t>(g_enginePluginRegistry.size);
  auto* instance = static_cast<EngineInstance*>(EngineMalloc(size));
  if (instance == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  std::memset(static_cast<void*>(instance), 0, size);
  std::memcpy(static_cast<void*>(instance), &s_staticEngine, sizeof(EngineInstance));
  // Slots the device leaves alone stay callable and answer false.
  for (StandardFunction& slot : instance->standardFunctions) slot = NoStandardFunction;
  g_engineInstance = instance;

  // Without the device's record or its standard functions nothing could be
  // drawn, so either failure refuses the open like a failed SysOpen.
  if (device->systemHandler(SysRegister, &instance->device, &instance->memoryFunctions, 0) == 0) {
    SetError(ErrSystemRequest);
    ReleaseOpenInstance(instance);
    return false;
  }
  // This is the first request sent through the instance's own copy of the handler, so it must
  // follow SysRegister and the switch of g_engineInstance.
  if (!Request(SysOpen, nullptr, platformRecord, 0)) {
    SetError(ErrSystemRequest);
    ReleaseOpenInstance(instance);
    return false;
  }
  if (!Request(SysGetStandardFunctions, instance->standardFunctions, nullptr, kStandardFunctionCount)) {
    SetError(ErrSystemRequest);
    // SysOpen has succeeded by now, so the device must be closed again; the two earlier failures
    // have nothing to close.
    Request(SysClose, nullptr, nullptr, 0);
    ReleaseOpenInstance(instance);
    return false;
  }
  ++s_instanceCount;
  instance->status = EngineOpen;
  return true;
}

bool StartEngine() {
  EngineInstance* instance = g_engineInstance;
  if (instance == nullptr || instance->status != EngineOpen) return WrongStatus();
  if (!Request(SysStart, nullptr, nullptr, 0)) {
    return SetError(ErrSystemRequest);
  }
  // Needs a started device. On failure the device is stopped again and the status stays
  // EngineOpen, so the caller may retry or close.
  if (ConstructPlugins(&g_enginePluginRegistry, instance) == nullptr) {
    if (!Request(SysStop, nullptr, nullptr, 0)) SetError(ErrSystemRequest);
    return false;
  }
  ApplyStartGamma(instance->device.gamma);
  Request(SysFinishStart, nullptr, nullptr, 0);
  instance->status = EngineStarted;
  return true;
}

bool StopEngine() {
  EngineInstance* instance = g_engineInstance;
  if (instance == nullptr || instance->status != EngineStarted) return WrongStatus();
  Request(SysPrepareStop, nullptr, nullptr, 0);
  // While every owner of an arena entry still exists: plug-ins close first.
  FreeAllResourceEntries();
  // Runs before SysStop, so modules close while the device is still started, mirroring the order
  // in StartEngine.
  DestructPlugins(&g_enginePluginRegistry, instance);
  // The modules are closed whatever the device answers; the status says so,
  // so that the engine can still be closed.
  instance->status = EngineOpen;
  if (!Request(SysStop, nullptr, nullptr, 0)) {
    return SetError(ErrSystemRequest);
  }
  return true;
}

bool CloseEngine() {
  EngineInstance* instance = g_engineInstance;
  if (instance == nullptr || instance->status != EngineOpen || instance == &s_staticEngine) return WrongStatus();
  // If the device refuses, the instance stays open and current, and the call can be repeated.
  if (!Request(SysClose, nullptr, nullptr, 0)) {
    return SetError(ErrSystemRequest);
  }
  ReleaseOpenInstance(instance);
  --s_instanceCount;
  return true;
}

bool TermEngine() {
  if (s_instanceCount != 0 || g_engineInstance != &s_staticEngine || s_staticEngine.status != EngineInitialised) {
    return WrongStatus();
  }
  ClosePluginRegistry();
  // InitEngine accepts only this status, so the engine can be initialised afresh from here.
  s_staticEngine.status = EngineUninitialised;
  return true;
}

std::int32_t GetEngineInstanceCount() { return s_instanceCount; }
std::uint32_t GetEngineVersion() { return kEngineVersion; }
std::int32_t GetEngineStatus() { return g_engineInstance != nullptr ? g_engineInstance->status : 0; }

std::int32_t GetSubsystemCount() {
  std::int32_t count = 0;
  // A device that does not answer counts as having one subsystem. GetSubsystemInfo and
  // UseSubsystem match this by accepting index 0 without the device's help.
  if (!Request(SysGetSubsystemCount, &count, nullptr, 0)) return 1;
  return count;
}

SubsystemInfo* GetSubsystemInfo(SubsystemInfo* info, std::int32_t index) {
  if (info == nullptr) {
    return SetError(ErrNullArgument);
  }
  if (Request(SysGetSubsystemInfo, info, nullptr, index)) return info;
  if (index == 0) {
    g_engineInstance->stringFunctions.copy(info->name, sizeof info->name, "Only rendering sub system");
    return info;
  }
  return SetError(ErrSystemRequest);
}

bool UseSubsystem(std::int32_t index) {
  // When the device refuses, index 0 still gives true, while index 1 records an error and gives
  // false.
  if (Request(SysUseSubsystem, nullptr, nullptr, index) || index == 0) return true;
  return SetError(ErrSystemRequest);
}

std::int32_t GetVideoModeCount() {
  std::int32_t count = 0;
  if (Request(SysGetVideoModeCount, &count, nullptr, 0)) return count;
  // The refusal converts to -1 here, so a result of 0 means the device itself reported no modes.
  return SetError(ErrSystemRequest);
}

VideoModeInfo* GetVideoModeInfo(VideoModeInfo* info, std::int32_t index) {
  if (info == nullptr) {
    return SetError(ErrNullArgument);
  }
  if (Request(SysGetVideoModeInfo, info, nullptr, index)) return info;
  return SetError(ErrSystemRequest);
}

std::int32_t GetCurrentVideoMode() {
  std::int32_t index = 0;
  if (Request(SysGetCurrentVideoMode, &index, nullptr, 0)) return index;
  return SetError(ErrSystemRequest);
}

bool UseVideoMode(std::int32_t index) {
  if (Request(SysUseVideoMode, nullptr, nullptr, index)) return true;
  return SetError(ErrSystemRequest);
}

float GetNearScreenZ() { return g_engineInstance->device.nearScreenZ; }
float GetFarScreenZ() { return g_engineInstance->device.farScreenZ; }

bool SetRenderState(std::int32_t state, void* value) {
  // Setting a state needs a current camera; GetRenderState has no such condition.
  if (g_engineInstance->currentCamera == nullptr) {
    return SetError(ErrNoCurrentCamera);
  }
  DeviceSetRenderStateFn set = g_engineInstance->device.setRenderState;
  // A missing device function gives false without recording an error, as in the other dispatch
  // calls below.
  return set != nullptr && set(state, value) != 0;
}

namespace {
// Held outside the instance, so opening or closing the engine does not reset it.
DrawBarrierFn s_drawBarrier = nullptr;
}  // namespace

void SetDrawBarrier(DrawBarrierFn barrier) { s_drawBarrier = barrier; }

void RunDrawBarrier() {
  if (s_drawBarrier != nullptr) s_drawBarrier();
}

bool GetRenderState(std::int32_t state, void* outValue) {
  DeviceGetRenderStateFn get = g_engineInstance->device.getRenderState;
  return get != nullptr && get(state, outValue) != 0;
}

bool RenderImm2DPrimitive(std::int32_t primitiveType, Imm2DVertex* vertices, std::int32_t count) {
  DeviceRenderPrimitive2DFn render = g_engineInstance->device.renderPrimitive2D;
  return render != nullptr && render(primitiveType, vertices, count) != 0;
}

bool RenderImm2DIndexedPrimitive(std::int32_t primitiveType, Imm2DVertex* vertices, std::int32_t vertexCount,
                                 const std::uint16_t* indices, std::int32_t indexCount) {
  DeviceRenderIndexedPrimitive2DFn render = g_engineInstance->device.renderIndexedPrimitive2D;
  return render != nullptr && render(primitiveType, vertices, vertexCount, indices, indexCount) != 0;
}

namespace {
// Goes up when the modules are constructed and down when they are destructed.
std::int32_t s_openCount = 0;
}

void* IncrementCounter(void* instance, std::int32_t, std::int32_t) {
  ++s_openCount;
  return instance;
}

void* DecrementCounter(void* instance, std::int32_t, std::int32_t) {
  --s_openCount;
  return instance;
}
