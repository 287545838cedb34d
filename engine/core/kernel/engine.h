// The engine instance: all of the engine's global state in one record. Its
// fixed core is followed by the data blocks of the modules and engine
// plug-ins, at offsets handed out by the engine's plug-in registry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernel/device.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/filefuncs.h"
#include "engine/core/kernel/freelist.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/plugin.h"
#include "engine/core/kernel/strfuncs.h"

struct Camera;
struct World;

// Head or node of a doubly linked ring.
struct ListLink {
  ListLink* next;
  ListLink* previous;
};

enum EngineStatus : std::int32_t {
  EngineUninitialised = 0,
  EngineInitialised = 1,
  EngineOpen = 2,
  EngineStarted = 3,
};

using AllocEntryHook = void* (*)(FreeList* list);
using FreeEntryHook = FreeList* (*)(FreeList* list, void* entry);

struct EngineInstance {
  Camera* currentCamera;
  World* currentWorld;
  std::uint16_t renderFrameStamp;
  std::uint16_t lightFrameStamp;
  DeviceRecord device;
  StandardFunction standardFunctions[kStandardFunctionCount];
  // Root frames awaiting synchronisation. The core moves between the static
  // record and the open instance, so the ring is only valid while the frame
  // module is open (StartEngine to StopEngine).
  ListLink dirtyFrames;
  FileFunctionTable fileFunctions;
  StringFunctionTable stringFunctions;
  MemoryFunctions memoryFunctions;
  AllocEntryHook allocEntry;
  FreeEntryHook freeEntry;
  std::int32_t status;
  std::uint32_t arenaSize;
};

// The static core record before OpenEngine and after CloseEngine, the open
// instance in between.
extern EngineInstance* g_engineInstance;

inline EngineInstance* GetEngineInstance() { return g_engineInstance; }

// The instance's allocation hooks: engine objects come from their free list
// through these (free-list blocks or one allocation each, as InitEngine chose).
// With the block hooks installed, taking a free entry and giving one back are
// done here without a call; a new block, a refusal and every other hook go
// through the instance.
inline void* EngineAllocEntry(FreeList* list) {
  const AllocEntryHook hook = g_engineInstance->allocEntry;
  if (hook == AllocFreeListEntry && HasFreeListEntry(list)) [[likely]]
    return TakeFreeListEntry(list);
  return hook(list);
}
inline FreeList* EngineFreeEntry(FreeList* list, void* entry) {
  const FreeEntryHook hook = g_engineInstance->freeEntry;
  if (hook == ReturnFreeListEntry && PutFreeListEntry(list, entry)) [[likely]]
    return list;
  return hook(list, entry);
}

// A module's or plug-in's data block in the current instance.
template <typename T>
T* GetEngineModuleData(std::int32_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<std::byte*>(g_engineInstance) + offset);
}
template <typename T>
T* GetEngineModuleData(void* instance, std::int32_t offset) {
  return reinterpret_cast<T*>(static_cast<std::byte*>(instance) + offset);
}

// InitEngine flags bit 0: engine objects are allocated one by one instead of
// from free-list blocks.
inline constexpr std::uint32_t kEngineDirectAllocation = 1;

inline constexpr std::uint32_t kEngineVersion = 0x33002;

// Where OpenEngine finds the device record (the device layer's own getter);
// the program sets it before OpenEngine, tests point it at a fake device.
using DeviceRecordSource = DeviceRecord* (*)();
void SetEngineDeviceSource(DeviceRecordSource source);

// Each call checks the status it needs and changes nothing when refused.
bool InitEngine(const MemoryFunctions* memoryFunctions, std::uint32_t flags, std::uint32_t arenaSize);
// platformRecord's first word is the window handle; SysOpen receives it.
bool OpenEngine(void* platformRecord);
bool StartEngine();
bool StopEngine();
bool CloseEngine();
bool TermEngine();

std::int32_t GetEngineInstanceCount();
std::uint32_t GetEngineVersion();
std::int32_t GetEngineStatus();

// Queries answered by the device through system requests.
std::int32_t GetSubsystemCount();
SubsystemInfo* GetSubsystemInfo(SubsystemInfo* info, std::int32_t index);
bool UseSubsystem(std::int32_t index);
std::int32_t GetVideoModeCount();
VideoModeInfo* GetVideoModeInfo(VideoModeInfo* info, std::int32_t index);
std::int32_t GetCurrentVideoMode();
bool UseVideoMode(std::int32_t index);

// Device dispatch.
float GetNearScreenZ();
float GetFarScreenZ();
bool SetRenderState(std::int32_t state, void* value);
// Run before anything reads or writes a camera's pixels (a draw, a clear, a raster lock, copy or
// release, the start and end of a camera update), so that a caller holding drawing back can send
// it first; null: none.
using DrawBarrierFn = void (*)();
void SetDrawBarrier(DrawBarrierFn barrier);
void RunDrawBarrier();
bool GetRenderState(std::int32_t state, void* outValue);
bool RenderImm2DPrimitive(std::int32_t primitiveType, Imm2DVertex* vertices, std::int32_t count);
bool RenderImm2DIndexedPrimitive(std::int32_t primitiveType, Imm2DVertex* vertices, std::int32_t vertexCount,
                                 const std::uint16_t* indices, std::int32_t indexCount);

// The open counter module (no data).
void* IncrementCounter(void* instance, std::int32_t offset, std::int32_t size);
void* DecrementCounter(void* instance, std::int32_t offset, std::int32_t size);
