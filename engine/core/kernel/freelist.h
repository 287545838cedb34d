// Fixed-size record allocator: entries of one size handed out from blocks of
// many entries, free entries kept on a stack of pointers. Every list is on one
// ring so that all can be purged together.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

struct FreeListRingLink {
  FreeListRingLink* next;
  FreeListRingLink* previous;
};

struct FreeList {
  void** freeStack;         // room for every entry of the list
  std::ptrdiff_t top;       // index of the last free entry; -1 when none is free
  void* firstBlock;         // chain of blocks; each block's first word links the next
  std::uint32_t blockSize;  // entries per block x entry size + alignment + link word - 1
  std::uint32_t entrySize;  // rounded up to the alignment
  std::uint32_t alignmentMask;
  std::uint32_t entriesPerBlock;
  std::uint32_t totalEntries;
  FreeListRingLink ring;    // first member of the ring's view of the list
  FreeListRingLink direct;  // entries handed out one by one in direct mode
};

// Entries hold pointers, so no entry is aligned below this.
inline constexpr std::uint32_t kFreeListMinAlignment = alignof(void*);

// An alignment below 2 counts as 1 (raised to kFreeListMinAlignment); a
// zero size or count, an alignment that is not a power of two, or sizes whose
// block would not fit in 32 bits are refused.
FreeList* CreateFreeList(std::int32_t entrySize, std::int32_t entriesPerBlock, std::int32_t alignment);
bool DestroyFreeList(FreeList* list);

void* AllocFreeListEntry(FreeList* list);
// Null (and nothing written) when the stack is already full, i.e. an entry
// came back twice.
FreeList* ReturnFreeListEntry(FreeList* list, void* entry);

// The common cases of the two above, inline so that the allocation hooks cost
// a pointer move. TakeFreeListEntry needs a free entry (HasFreeListEntry);
// PutFreeListEntry is true when the entry went on the stack, false when the
// full function must decide (a null list or entry, a full stack).
inline bool HasFreeListEntry(const FreeList* list) { return list->top >= 0; }
inline void* TakeFreeListEntry(FreeList* list) { return list->freeStack[list->top--]; }
// An entry already on the stack (Debug builds look; it costs a scan).
bool IsFreeListEntryOnStack(const FreeList* list, const void* entry);
inline bool PutFreeListEntry(FreeList* list, void* entry) {
  if (list == nullptr || entry == nullptr) [[unlikely]]
    return false;
  const std::ptrdiff_t top = list->top + 1;
  if (top >= static_cast<std::ptrdiff_t>(list->totalEntries)) [[unlikely]]
    return false;
  // With room on the stack a second return would go unnoticed and hand the
  // entry to two owners later.
  assert(!IsFreeListEntryOnStack(list, entry) && "free list entry returned twice");
  list->freeStack[top] = entry;
  list->top = top;
  return true;
}

// One plain allocation per entry; still visible to ForEachFreeListEntry and
// released by DestroyFreeList. Debug builds catch an entry freed twice.
void* AllocateEntryDirect(FreeList* list);
FreeList* FreeEntryDirect(FreeList* list, void* entry);

std::int32_t PurgeFreeList(FreeList* list);
std::int32_t PurgeAllFreeLists();

using FreeListEntryCallback = void* (*)(void* entry, void* data);
// Every entry in use: block by block from the first, address order within a
// block, then the direct entries. The callback may return the entry it gets.
FreeList* ForEachFreeListEntry(FreeList* list, FreeListEntryCallback callback, void* data);

// EngineAllocEntry and EngineFreeEntry, the instance's hooks through which
// engine code allocates its objects, are inline in engine.h.
#include "engine/core/kernel/engine.h"
