/*
 * Hands out fixed-size entries carved from larger blocks and keeps pointers to the free ones on a
 * stack in each list. A list starts without blocks; an allocation that finds the stack empty adds
 * one, and returned entries stay on the stack until a purge releases the blocks that are wholly
 * free. Direct entries bypass the blocks and hang on a chain of their own. New lists join a global
 * ring, which PurgeAllFreeLists walks. Nothing here takes a lock, so calls that share a list or
 * the ring must not overlap.
 */
#include "engine/core/kernel/freelist.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/core/kernel/engine.h"

namespace {

// Sentinel of the ring. An empty ring points at itself, so linking and unlinking need no null
// checks.
FreeListRingLink g_freeListRing = {&g_freeListRing, &g_freeListRing};

// Placed just below every direct entry.
struct DirectHeader {
  // Must stay first: a pointer to the link is cast straight to the header, and the entry is found
  // sizeof(DirectHeader) bytes above it.
  FreeListRingLink link;
  // The address EngineMalloc returned, which can lie below the header because of alignment; this
  // is the one to free.
  void* raw;
};
// Keeps a header that ends at an aligned entry aligned for its own pointers.
static_assert(sizeof(DirectHeader) % kFreeListMinAlignment == 0);

// Steps back from the embedded ring member to its list, so it must not be given the sentinel.
FreeList* ListOfRing(FreeListRingLink* link) {
  return reinterpret_cast<FreeList*>(reinterpret_cast<std::byte*>(link) - offsetof(FreeList, ring));
}

// Leaves the link pointing at itself, so unlinking it again touches no other link.
void Unlink(FreeListRingLink* link) {
  link->previous->next = link->next;
  link->next->previous = link->previous;
  link->next = link->previous = link;
}

// The mask is a power of two minus one: 0x1009 with mask 7 gives 0x1010.
std::uintptr_t AlignUp(std::uintptr_t value, std::uint32_t mask) { return (value + mask) & ~std::uintptr_t{mask}; }

// Skips the block's link word, then aligns. With 8-byte pointers and mask 15, a block at 0x1000
// has its first entry at 0x1010.
std::byte* FirstEntry(const FreeList* list, void* block) {
  return reinterpret_cast<std::byte*>(
      AlignUp(reinterpret_cast<std::uintptr_t>(block) + sizeof(void*), list->alignmentMask));
}

void*& NextBlock(void* block) { return *static_cast<void**>(block); }

bool OnFreeStack(const FreeList* list, const void* entry) {
  for (std::ptrdiff_t i = 0; i <= list->top; ++i) {
    if (list->freeStack[i] == entry) return true;
  }
  return false;
}

[[maybe_unused]] bool IsDirectEntry(const FreeList* list, const FreeListRingLink* link) {
  for (const FreeListRingLink* l = list->direct.next; l != &list->direct; l = l->next) {
    if (l == link) return true;
  }
  return false;
}

// Sorts the block chain by address, ascending, by neighbour swaps.
void SortBlocks(FreeList* list) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    // Holds the address of the pointer that leads to the current block, so a swap at the head
    // updates firstBlock like any other link.
    void** link = &list->firstBlock;
    while (*link != nullptr && NextBlock(*link) != nullptr) {
      void* a = *link;
      void* b = NextBlock(a);
      if (std::less<void*>()(b, a)) {
        NextBlock(a) = NextBlock(b);
        NextBlock(b) = a;
        *link = b;
        swapped = true;
      }
      // After a swap this steps to a, which is compared next with its new successor; each pass
      // thus carries the highest address to the end.
      link = &NextBlock(*link);
    }
  }
}

}  // namespace

// Writes into each list still on the ring, so their memory must still be valid here.
void ResetFreeListRing() {
  // Lists left over from an earlier run are detached, so that destroying one
  // later cannot write into the new ring.
  FreeListRingLink* link = g_freeListRing.next;
  while (link != &g_freeListRing) {
    FreeListRingLink* next = link->next;
    link->next = link->previous = link;
    link = next;
  }
  g_freeListRing.next = g_freeListRing.previous = &g_freeListRing;
}

FreeList* CreateFreeList(std::int32_t entrySize, std::int32_t entriesPerBlock, std::int32_t alignment) {
  if (alignment < 2) alignment = 1;
  if (entrySize <= 0 || entriesPerBlock <= 0 || (alignment & (alignment - 1)) != 0) {
    return SetError(ErrBadMode);  // Invalid free list size or alignment
  }
  const std::uint64_t align = std::max<std::uint64_t>(static_cast<std::uint64_t>(alignment), kFreeListMinAlignment);
  const std::uint64_t size = (static_cast<std::uint64_t>(entrySize) + align - 1) & ~(align - 1);
  // The extra bytes cover the link word and the worst alignment padding. With 8-byte pointers, 10
  // entries of 20 bytes aligned to 16 take 32 bytes each, giving 320 + 16 + 8 - 1 = 343. The
  // 64-bit arithmetic keeps the product from wrapping before the limit is tested.
  const std::uint64_t blockSize = size * static_cast<std::uint64_t>(entriesPerBlock) + align + sizeof(void*) - 1;
  if (blockSize > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return SetError(ErrOutOfMemory);
  }
  auto* list = static_cast<FreeList*>(EngineMalloc(sizeof(FreeList)));
  if (list == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  // Nothing is stored in this one-pointer stack, since totalEntries is 0; the first block brings a
  // stack of the proper size.
  list->freeStack = static_cast<void**>(EngineMalloc(sizeof(void*)));
  if (list->freeStack == nullptr) {
    SetError(ErrOutOfMemory);
    EngineFree(list);
    return nullptr;
  }
  list->top = -1;
  list->firstBlock = nullptr;
  list->blockSize = static_cast<std::uint32_t>(blockSize);
  list->entrySize = static_cast<std::uint32_t>(size);
  list->alignmentMask = static_cast<std::uint32_t>(align - 1);
  list->entriesPerBlock = static_cast<std::uint32_t>(entriesPerBlock);
  list->totalEntries = 0;
  list->ring.next = g_freeListRing.next;
  list->ring.previous = &g_freeListRing;
  g_freeListRing.next->previous = &list->ring;
  g_freeListRing.next = &list->ring;
  list->direct.next = list->direct.previous = &list->direct;
  return list;
}

// Entries still in use go with their blocks, without any callback for them.
bool DestroyFreeList(FreeList* list) {
  if (list == nullptr) return false;
  EngineFree(list->freeStack);
  for (void* block = list->firstBlock; block != nullptr;) {
    // The link lives inside the block, so it must be read before the block is freed.
    void* next = NextBlock(block);
    EngineFree(block);
    block = next;
  }
  for (FreeListRingLink* link = list->direct.next; link != &list->direct;) {
    FreeListRingLink* next = link->next;
    EngineFree(reinterpret_cast<DirectHeader*>(link)->raw);
    link = next;
  }
  Unlink(&list->ring);
  EngineFree(list);
  return true;
}

namespace {
// Out of line, so that taking a free entry stays a few instructions.
[[gnu::noinline]] void* AllocFromNewBlock(FreeList* list) {
  // The stack needs a slot for each entry of the list, used or free: 40 entries and 20 more per
  // block make 60 slots.
  const std::uint64_t slots = std::uint64_t{list->totalEntries} + list->entriesPerBlock;
  if (slots > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return SetError(ErrOutOfMemory);
  }
  void* block = EngineMalloc(list->blockSize);
  if (block == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  // Both allocations come before any change to the list, so a failure leaves it as it was.
  auto* stack = static_cast<void**>(EngineMalloc(slots * sizeof(void*)));
  if (stack == nullptr) {
    SetError(ErrOutOfMemory);
    EngineFree(block);
    return nullptr;
  }
  // The old stack can be dropped without copying because this function is reached only when no
  // entry is free.
  EngineFree(list->freeStack);
  list->freeStack = stack;
  list->totalEntries = static_cast<std::uint32_t>(slots);
  NextBlock(block) = list->firstBlock;
  list->firstBlock = block;

  // Last entry first, so that the block's first entry is on top.
  std::byte* first = FirstEntry(list, block);
  const std::uint32_t n = list->entriesPerBlock;
  // With 4 entries of 32 bytes, slots 0 to 3 get offsets 96, 64, 32 and 0, and the call then
  // returns offset 0.
  for (std::uint32_t i = 0; i < n; ++i) stack[i] = first + std::size_t{n - 1 - i} * list->entrySize;
  list->top = n - 1;
  return list->freeStack[list->top--];
}
}  // namespace

bool IsFreeListEntryOnStack(const FreeList* list, const void* entry) { return OnFreeStack(list, entry); }

void* AllocFreeListEntry(FreeList* list) {
  if (HasFreeListEntry(list)) [[likely]]
    return TakeFreeListEntry(list);
  return AllocFromNewBlock(list);
}

FreeList* ReturnFreeListEntry(FreeList* list, void* entry) {
  // The quick path does the storing; the checks below run only when it refuses, and report why.
  if (PutFreeListEntry(list, entry)) [[likely]]
    return list;
  if (list == nullptr || entry == nullptr) {
    return SetError(ErrNullArgument);
  }
  // A full stack means this entry is already on it: writing would overrun.
  if (list->top + 1 >= static_cast<std::ptrdiff_t>(list->totalEntries)) {
    return SetError(ErrBadMode);  // Free list entry returned twice
  }
  list->freeStack[++list->top] = entry;
  return list;
}

void* AllocateEntryDirect(FreeList* list) {
  // The mask is the most padding that alignment can add. With 8-byte pointers and mask 15, raw
  // memory at 0x1000 puts the entry at 0x1020 and its 24-byte header at 0x1008.
  const std::size_t bytes = sizeof(DirectHeader) + list->entrySize + list->alignmentMask;
  void* raw = EngineMalloc(bytes);
  if (raw == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  auto* entry = reinterpret_cast<std::byte*>(
      AlignUp(reinterpret_cast<std::uintptr_t>(raw) + sizeof(DirectHeader), list->alignmentMask));
  auto* header = reinterpret_cast<DirectHeader*>(entry - sizeof(DirectHeader));
  header->raw = raw;
  // Appended at the tail, so ForEachFreeListEntry meets direct entries in the order they were
  // allocated.
  header->link.next = &list->direct;
  header->link.previous = list->direct.previous;
  list->direct.previous->next = &header->link;
  list->direct.previous = &header->link;
  return entry;
}

FreeList* FreeEntryDirect(FreeList* list, void* entry) {
  if (list == nullptr || entry == nullptr) {
    return SetError(ErrNullArgument);
  }
  // Holds only for entries from AllocateEntryDirect; an entry from a block has no header below it.
  auto* header = reinterpret_cast<DirectHeader*>(static_cast<std::byte*>(entry) - sizeof(DirectHeader));
  assert(IsDirectEntry(list, &header->link) && "free list entry freed twice (or not from this list)");
  Unlink(&header->link);
  EngineFree(header->raw);
  return list;
}

// Frees the blocks whose entries are all on the stack and returns the bytes released, capped at
// the 32-bit maximum. With stack and blocks both in address order, one forward pass can match
// them.
std::int32_t PurgeFreeList(FreeList* list) {
  if (list == nullptr || list->top < 0) return 0;
  void** stack = list->freeStack;
  // Compare addresses, not their difference, and drop duplicates so that an
  // entry returned twice cannot make a block with a live entry look free.
  std::sort(stack, stack + list->top + 1, std::less<void*>());
  list->top = (std::unique(stack, stack + list->top + 1) - stack) - 1;
  SortBlocks(list);

  const std::ptrdiff_t n = list->entriesPerBlock;
  std::int64_t released = 0;
  std::ptrdiff_t cursor = 0;
  void** link = &list->firstBlock;
  while (*link != nullptr && cursor <= list->top) {
    void* block = *link;
    std::byte* first = FirstEntry(list, block);
    std::byte* last = first + static_cast<std::size_t>(n - 1) * list->entrySize;
    while (cursor <= list->top && std::less<void*>()(stack[cursor], first)) ++cursor;
    if (cursor > list->top) break;
    // Sorted and free of duplicates, the stack can hold the first and last entry exactly n - 1
    // slots apart only if all between are free too. With 4 entries of 32 bytes from 0x1010, the
    // slot three further on must hold 0x1070.
    if (stack[cursor] == first && cursor + n - 1 <= list->top && stack[cursor + n - 1] == last) {
      std::memmove(stack + cursor, stack + cursor + n, (list->top + 1 - (cursor + n)) * sizeof(void*));
      list->top -= n;
      // The stack array keeps its size and so has spare room until the next new block replaces it.
      list->totalEntries -= static_cast<std::uint32_t>(n);
      *link = NextBlock(block);
      EngineFree(block);
      released += list->blockSize;
      // Neither link nor cursor moves: both already refer to what followed the released block.
      continue;
    }
    link = &NextBlock(block);
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(released, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t PurgeAllFreeLists() {
  std::int64_t total = 0;
  // Purging leaves the list itself on the ring, so its link can still be followed afterwards.
  for (FreeListRingLink* link = g_freeListRing.next; link != &g_freeListRing; link = link->next) {
    const std::int32_t released = PurgeFreeList(ListOfRing(link));
    if (released > 0) total += released;
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

FreeList* ForEachFreeListEntry(FreeList* list, FreeListEntryCallback callback, void* data) {
  if (list == nullptr || callback == nullptr) return list;
  for (void* block = list->firstBlock; block != nullptr; block = NextBlock(block)) {
    std::byte* entry = FirstEntry(list, block);
    for (std::uint32_t i = 0; i < list->entriesPerBlock; ++i, entry += list->entrySize) {
      // Tests each entry against the whole stack, so the walk is slow when many are free. The
      // block is read again after the callback, which therefore must not purge or destroy the
      // list.
      if (!OnFreeStack(list, entry)) callback(entry, data);
    }
  }
  for (FreeListRingLink* link = list->direct.next; link != &list->direct;) {
    // Read before the callback, which may free the entry together with its link.
    FreeListRingLink* next = link->next;
    callback(reinterpret_cast<std::byte*>(link) + sizeof(DirectHeader), data);
    link = next;
  }
  return list;
}
