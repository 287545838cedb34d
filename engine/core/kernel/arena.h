// The resource arena: a fixed-size cache of render data that can be rebuilt
// at any time. Owners keep a pointer to their entry; when room runs out the
// entries used longest ago are evicted, their destroy callbacks called and
// their owners' pointers cleared, so the owners rebuild what they need.
// Time is counted in presented frames.
#pragma once

#include <cstddef>
#include <cstdint>

struct ResourceEntry;
using ResourceEntryDestroy = void (*)(ResourceEntry* entry);

// The header in front of the caller's data.
struct ResourceEntry {
  ResourceEntry* next;  // null: the entry is in no list
  ResourceEntry* previous;
  std::uint32_t size;  // of the caller's data
  void* userData;
  ResourceEntry** ownerSlot;  // cleared when the entry goes; may be null
  ResourceEntryDestroy destroy;
};

// The caller's data follows the header.
inline void* GetResourceEntryData(ResourceEntry* entry) { return entry + 1; }

// One block of the arena heap: 32 bytes, data sizes multiples of 32.
struct ArenaHeap;
struct ArenaBlock {
  ArenaHeap* heap;
  ArenaBlock* next;
  ArenaBlock* previous;  // address order
  std::uint32_t size;
  std::uint32_t inUse;
};
static_assert(sizeof(ArenaBlock) == 32);
inline constexpr std::uint32_t kArenaBlockAlign = 32;

struct ArenaHeap {
  ArenaBlock* first;
  ArenaBlock* hint;  // the lowest-address free block, or null
};

// Module data, in the engine instance.
struct ResourceArena {
  std::uint32_t size;
  std::uint32_t used;
  std::uint32_t evictedThisFrame;
  std::byte* memory;
  // Sentinels of two circular lists; only their links are used.
  ResourceEntry lists[2];
  ResourceEntry* older;    // entries not used in the current frame
  ResourceEntry* current;  // entries created or used in the current frame
};

// Core error of an arena that cannot hold an entry.
inline constexpr std::uint32_t ErrArenaFull = 12;

void* OpenResourceArena(void* instance, std::int32_t offset, std::int32_t size);
void* CloseResourceArena(void* instance, std::int32_t offset, std::int32_t size);
ResourceArena* InitResourceArena(ResourceArena* arena, std::uint32_t size);
// The arena of the running engine; null while the module is closed.
ResourceArena* GetResourceArena();
std::int32_t GetResourceArenaOpenCount();

ResourceEntry* AllocateResourceEntry(void* userData, ResourceEntry** ownerSlot, std::uint32_t size,
                                     ResourceEntryDestroy destroy);
std::int32_t FreeResourceEntry(ResourceEntry* entry);
// Every entry goes as FreeResourceEntry lets it go; StopEngine calls it
// before any plug-in closes, since a plug-in's records (a world module's
// atomics) hold owners' slots and go with their free list, before the arena.
void FreeAllResourceEntries();
// The owner used the entry in this frame: it moves to the head of the
// current list. Entries made outside the arena stay in no list.
void MarkResourceEntryUsed(ResourceEntry* entry);
void StartResourceFrame();
