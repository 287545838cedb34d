// The four replaceable memory functions through which the engine allocates.
#pragma once

#include <cstddef>

struct MemoryFunctions {
  void* (*allocate)(std::size_t size);
  void (*free)(void* block);
  void* (*reallocate)(void* block, std::size_t size);
  void* (*allocateZeroed)(std::size_t count, std::size_t size);
};

// Resets the ring of free lists to empty, then installs the caller's table,
// or the C library's defaults when it is null. Always true.
bool InstallMemoryFunctions(const MemoryFunctions* functions);

// count x size zeroed bytes, or null (also when the product overflows).
void* AllocateZeroed(std::size_t count, std::size_t size);

// Shorthands for the current instance's table.
void* EngineMalloc(std::size_t size);
void EngineFree(void* block);
void* EngineRealloc(void* block, std::size_t size);
void* EngineCalloc(std::size_t count, std::size_t size);
