/*
 * Hands out entries from one fixed piece of memory and makes room by evicting those unused for
 * longest. A heap inside that memory links its blocks in address order, while two circular lists
 * hold the entries in order of use, latest first. AllocateResourceEntry asks the heap for a block
 * and, while none fits, frees entries from the tail of the older list, then of the current one.
 * StartResourceFrame turns the current list into the older one. The module must be open for this,
 * since the entry functions find the arena through GetResourceArena.
 */
#include "engine/core/kernel/arena.h"

#include <cstdint>
#include <initializer_list>

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"

namespace {

std::int32_t s_arenaOffset = -1;
std::int32_t s_openCount = 0;

std::uintptr_t AlignUp(std::uintptr_t v) { return (v + kArenaBlockAlign - 1) & ~std::uintptr_t{kArenaBlockAlign - 1}; }
std::uintptr_t AlignDown(std::uintptr_t v) { return v & ~std::uintptr_t{kArenaBlockAlign - 1}; }

ArenaHeap* HeapOf(ResourceArena* arena) { return reinterpret_cast<ArenaHeap*>(arena->memory); }
std::byte* BlockData(ArenaBlock* block) { return reinterpret_cast<std::byte*>(block + 1); }
ArenaBlock* BlockOf(void* data) { return static_cast<ArenaBlock*>(data) - 1; }

// The largest request the heap could ever hold: its one block when empty.
std::uint64_t HeapCapacity(ResourceArena* arena) {
  // Blocks count with their headers, less the one header that remains when all are merged: blocks
  // of 96 and 160 give 128 + 192 - 32 = 288.
  std::uint64_t total = 0;
  for (ArenaBlock* b = HeapOf(arena)->first; b != nullptr; b = b->next) total += b->size + sizeof(ArenaBlock);
  return total - sizeof(ArenaBlock);
}

bool BuildHeap(ResourceArena* arena) {
  const auto start = reinterpret_cast<std::uintptr_t>(arena->memory);
  // The ArenaHeap sits at the start and the first block at the next multiple of 32 behind it. With
  // 1024 bytes at 0x1000 the block starts at 0x1020 and ends at 0x1400, which leaves 960 bytes for
  // data.
  const std::uintptr_t first = AlignUp(start + sizeof(ArenaHeap));
  const std::uintptr_t end = AlignDown(start + arena->size);
  if (end < first + sizeof(ArenaBlock) + kArenaBlockAlign) return false;
  auto* block = reinterpret_cast<ArenaBlock*>(first);
  ArenaHeap* heap = HeapOf(arena);
  block->heap = heap;
  block->next = nullptr;
  block->previous = nullptr;
  block->size = static_cast<std::uint32_t>(end - first - sizeof(ArenaBlock));
  block->inUse = 0;
  heap->first = block;
  heap->hint = block;
  return true;
}

ArenaBlock* NextFree(ArenaBlock* block) {
  while (block != nullptr && block->inUse) block = block->next;
  return block;
}

void* HeapAllocate(ResourceArena* arena, std::uint64_t request) {
  if (arena->memory == nullptr) return nullptr;
  ArenaHeap* heap = HeapOf(arena);
  // Rounding up keeps the header of a following block aligned: 148 becomes 160.
  const std::uint64_t r = (request + kArenaBlockAlign - 1) & ~std::uint64_t{kArenaBlockAlign - 1};

  // best fit from the hint on, the first met among equal sizes
  ArenaBlock* best = nullptr;
  // No free block lies before the hint, so none is missed; a null hint means that nothing is free.
  for (ArenaBlock* b = heap->hint; b != nullptr; b = b->next) {
    if (!b->inUse && b->size >= r && (best == nullptr || b->size < best->size)) best = b;
  }
  if (best == nullptr) return nullptr;

  // split off what is left when it is worth a block of its own
  if (best->size > r + 64) {
    // The remainder has at least 64 bytes of data. Taking 160 from 960 leaves 768, while a block
    // of 224 goes out whole because 224 is not above 160 + 64.
    auto* rest = reinterpret_cast<ArenaBlock*>(BlockData(best) + r);
    rest->heap = heap;
    rest->size = static_cast<std::uint32_t>(best->size - r - sizeof(ArenaBlock));
    rest->inUse = 0;
    rest->previous = best;
    rest->next = best->next;
    if (rest->next != nullptr) rest->next->previous = rest;
    best->next = rest;
    best->size = static_cast<std::uint32_t>(r);
    if (ArenaBlock* after = rest->next; after != nullptr && !after->inUse) {
      rest->size += after->size + sizeof(ArenaBlock);
      rest->next = after->next;
      if (rest->next != nullptr) rest->next->previous = rest;
    }
  }
  best->inUse = 1;
  // Blocks before the hint are in use, so the search for the next one starts behind this block;
  // after a split it stops at the remainder.
  if (best == heap->hint) heap->hint = NextFree(best->next);
  return BlockData(best);
}

void HeapFree(void* data) {
  ArenaBlock* block = BlockOf(data);
  ArenaHeap* heap = block->heap;
  block->inUse = 0;
  if (heap->hint == nullptr || block < heap->hint) heap->hint = block;
  // Free neighbours are merged so that an emptied arena ends up as one block again. Moving block
  // back to before lets the next step join all three: 64, 96 and 128 become 64 + 96 + 128 + 2 * 32
  // = 352.
  if (ArenaBlock* before = block->previous; before != nullptr && !before->inUse) {
    before->size += block->size + sizeof(ArenaBlock);
    before->next = block->next;
    if (before->next != nullptr) before->next->previous = before;
    if (heap->hint == block) heap->hint = before;
    block = before;
  }
  if (ArenaBlock* after = block->next; after != nullptr && !after->inUse) {
    block->size += after->size + sizeof(ArenaBlock);
    block->next = after->next;
    if (block->next != nullptr) block->next->previous = block;
    if (heap->hint == after) heap->hint = block;
  }
}

// Lists: circular through their sentinel.
ResourceEntry* Sentinel(ResourceEntry* list) { return list; }
void InitList(ResourceEntry* list) { list->next = list->previous = list; }
bool Empty(ResourceEntry* list) { return list->next == list; }

void Unlink(ResourceEntry* entry) {
  entry->previous->next = entry->next;
  entry->next->previous = entry->previous;
  // A null next marks the entry as being in no list, which FreeResourceEntry and
  // MarkResourceEntryUsed test for.
  entry->next = entry->previous = nullptr;
}

void PushFront(ResourceEntry* list, ResourceEntry* entry) {
  entry->next = list->next;
  entry->previous = Sentinel(list);
  // The old first entry is reached through list->next, so this must precede the line that
  // overwrites it; in an empty list it is the sentinel itself.
  list->next->previous = entry;
  list->next = entry;
}

bool InArena(ResourceArena* arena, const ResourceEntry* entry) {
  const auto* p = reinterpret_cast<const std::byte*>(entry);
  return arena->memory != nullptr && p >= arena->memory && p < arena->memory + arena->size;
}

// Ends because FreeResourceEntry unlinks the first entry each time round, for which the arena must
// still be open.
void FreeEveryEntry(ResourceArena* arena) {
  for (ResourceEntry* list : {arena->current, arena->older}) {
    while (!Empty(list)) FreeResourceEntry(list->next);
  }
}

}  // namespace

ResourceArena* GetResourceArena() {
  if (s_arenaOffset < 0 || s_openCount <= 0) return nullptr;
  return GetEngineModuleData<ResourceArena>(s_arenaOffset);
}

std::int32_t GetResourceArenaOpenCount() { return s_openCount; }

// The lists are set up before anything can fail. A size of zero succeeds without memory, and
// AllocateResourceEntry then refuses its requests with ErrArenaFull.
ResourceArena* InitResourceArena(ResourceArena* arena, std::uint32_t size) {
  arena->size = size;
  arena->used = 0;
  arena->evictedThisFrame = 0;
  arena->memory = nullptr;
  InitList(&arena->lists[0]);
  InitList(&arena->lists[1]);
  arena->current = &arena->lists[0];
  arena->older = &arena->lists[1];
  if (size == 0) return arena;
  arena->memory = static_cast<std::byte*>(EngineMalloc(size));
  if (arena->memory == nullptr) return SetError(ErrOutOfMemory);
  if (!BuildHeap(arena)) {
    EngineFree(arena->memory);
    arena->memory = nullptr;
    return SetError(ErrArenaFull);
  }
  return arena;
}

void* OpenResourceArena(void* instance, std::int32_t offset, std::int32_t) {
  auto* arena = GetEngineModuleData<ResourceArena>(instance, offset);
  if (InitResourceArena(arena, static_cast<EngineInstance*>(instance)->arenaSize) == nullptr) return nullptr;
  s_arenaOffset = offset;
  ++s_openCount;
  return instance;
}

void* CloseResourceArena(void* instance, std::int32_t offset, std::int32_t) {
  auto* arena = GetEngineModuleData<ResourceArena>(instance, offset);
  FreeEveryEntry(arena);
  EngineFree(arena->memory);
  arena->memory = nullptr;
  arena->used = 0;
  // Must come after the entries are freed: with the count at zero GetResourceArena returns null,
  // and FreeResourceEntry would hand arena entries to EngineFree.
  --s_openCount;
  return instance;
}

ResourceEntry* AllocateResourceEntry(void* userData, ResourceEntry** ownerSlot, std::uint32_t size,
                                     ResourceEntryDestroy destroy) {
  ResourceArena* arena = GetResourceArena();
  const std::uint64_t request = std::uint64_t{size} + sizeof(ResourceEntry);
  // An entry the empty arena could not hold fails at once, before it empties the arena.
  if (arena == nullptr || arena->memory == nullptr || request > HeapCapacity(arena)) {
    if (ownerSlot != nullptr) *ownerSlot = nullptr;
    return SetError(ErrArenaFull);
  }
  void* block = HeapAllocate(arena, request);
  while (block == nullptr) {
    // evict the entry used longest ago: older frames first
    ResourceEntry* victim = nullptr;
    // PushFront puts entries at the head when they are made or used, so the one before the
    // sentinel has gone unused for longest.
    if (!Empty(arena->older)) {
      victim = arena->older->previous;
    } else if (!Empty(arena->current)) {
      victim = arena->current->previous;
      // Adds up the callers' bytes lost from among this frame's own entries; evictions from the
      // older list are not counted.
      arena->evictedThisFrame += victim->size;
    } else {
      if (ownerSlot != nullptr) *ownerSlot = nullptr;
      return SetError(ErrArenaFull);
    }
    FreeResourceEntry(victim);
    // The freed block may have merged with its neighbours, so a retry can succeed though no single
    // victim was large enough.
    block = HeapAllocate(arena, request);
  }
  auto* entry = static_cast<ResourceEntry*>(block);
  PushFront(arena->current, entry);
  entry->size = size;
  entry->userData = userData;
  entry->ownerSlot = ownerSlot;
  entry->destroy = destroy;
  // Counts the caller's bytes without header or rounding, just as FreeResourceEntry subtracts
  // them.
  arena->used += size;
  if (ownerSlot != nullptr) *ownerSlot = entry;
  return entry;
}

std::int32_t FreeResourceEntry(ResourceEntry* entry) {
  if (entry == nullptr) return SetError(ErrNullArgument);
  // The callback runs first, while the header and data are still intact; the owner's pointer is
  // cleared next, before the memory goes.
  if (entry->destroy != nullptr) entry->destroy(entry);
  if (entry->ownerSlot != nullptr) *entry->ownerSlot = nullptr;
  ResourceArena* arena = GetResourceArena();
  if (entry->next == nullptr || arena == nullptr || !InArena(arena, entry)) {
    EngineFree(entry);
    return 1;
  }
  Unlink(entry);
  arena->used -= entry->size;
  HeapFree(entry);
  return 1;
}

void FreeAllResourceEntries() {
  if (ResourceArena* arena = GetResourceArena()) FreeEveryEntry(arena);
}

void MarkResourceEntryUsed(ResourceEntry* entry) {
  ResourceArena* arena = GetResourceArena();
  // Only the arena's own entries take part in its frames: one made with the
  // engine's allocator would be freed into the arena heap.
  if (entry == nullptr || arena == nullptr || entry->next == nullptr || !InArena(arena, entry)) return;
  Unlink(entry);
  PushFront(arena->current, entry);
}

void StartResourceFrame() {
  ResourceArena* arena = GetResourceArena();
  if (arena == nullptr) return;
  ResourceEntry* current = arena->current;
  ResourceEntry* older = arena->older;
  // the older entries go behind this frame's
  if (!Empty(older)) {
    ResourceEntry* firstOld = older->next;
    ResourceEntry* lastOld = older->previous;
    // The joined list stays in order of use: C, B in current and A in older give C, B, A, with A
    // the first to be evicted. If current is empty, its tail is the sentinel and the ring still
    // closes.
    ResourceEntry* tail = current->previous;
    tail->next = firstOld;
    firstOld->previous = tail;
    lastOld->next = Sentinel(current);
    current->previous = lastOld;
    // Emptied because it becomes the new frame's current list below.
    InitList(older);
  }
  arena->older = current;
  arena->current = older;
  arena->evictedThisFrame = 0;
}
