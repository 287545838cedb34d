/*
 * Routes engine allocations through four function pointers held in the current instance.
 * InstallMemoryFunctions must run before the Engine wrappers, which call the table unchecked;
 * after a later install, older blocks are freed through the new table.
 */
#include "engine/core/kernel/memory.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/kernel/engine.h"

void ResetFreeListRing();

namespace {
void* DefaultAllocate(std::size_t size) { return std::malloc(size); }
void DefaultFree(void* block) { std::free(block); }
void* DefaultReallocate(void* block, std::size_t size) { return std::realloc(block, size); }
}  // namespace

void* AllocateZeroed(std::size_t count, std::size_t size) {
  // Dividing detects an overflowing product without computing it; the test for zero guards the
  // division.
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) return nullptr;
  const std::size_t bytes = count * size;
  // Uses the installed allocator, so the block matches the table's free.
  void* block = g_engineInstance->memoryFunctions.allocate(bytes);
  if (block != nullptr) std::memset(block, 0, bytes);
  return block;
}

bool InstallMemoryFunctions(const MemoryFunctions* functions) {
  // Detaches older lists first, so PurgeAllFreeLists cannot release their blocks through the new
  // table.
  ResetFreeListRing();
  if (functions != nullptr) {
    g_engineInstance->memoryFunctions = *functions;
  } else {
    g_engineInstance->memoryFunctions = {DefaultAllocate, DefaultFree, DefaultReallocate, AllocateZeroed};
  }
  return true;
}

void* EngineMalloc(std::size_t size) { return g_engineInstance->memoryFunctions.allocate(size); }
void EngineFree(void* block) { g_engineInstance->memoryFunctions.free(block); }
void* EngineRealloc(void* block, std::size_t size) { return g_engineInstance->memoryFunctions.reallocate(block, size); }
void* EngineCalloc(std::size_t count, std::size_t size) {
  return g_engineInstance->memoryFunctions.allocateZeroed(count, size);
}
