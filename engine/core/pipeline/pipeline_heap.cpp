/*
 * Serves variable-size blocks out of large superblocks obtained from the engine allocator, adding
 * superblocks when no free block fits. Block headers form one address-ordered chain per
 * superblock, bounded by zero-size sentinels, and the chains are linked together. A separate table
 * lists the free blocks: a header's entry pointer is non-null exactly while its block is listed,
 * which is how freeing and reallocation recognise neighbours they can merge with. A heap must be
 * created first; reset recycles every superblock at once, and destroy releases them.
 */
#include "engine/core/pipeline/pipeline_heap.h"

#include <cstdio>
#include <cstring>

#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"

namespace {

constexpr std::size_t kHeader = sizeof(HeapBlockHeader);
// Smallest surplus worth splitting off, header included. A smaller surplus stays inside the
// allocated block, so a block's size can exceed the rounded request.
constexpr std::size_t kSplitThreshold = 256;
constexpr std::uint32_t kTableGrowth = 32;
constexpr std::size_t kSuperblockAlign = 128;

// Shared by all heaps and overwritten at each growth; empty until the first one.
char s_growthText[64];

// Rounds up to a multiple of 32: 1 gives 32, 32 stays 32, 33 gives 64.
std::size_t RoundUp32(std::size_t n) { return (n + 31) & ~std::size_t{31}; }

std::uint8_t* DataOf(HeapBlockHeader* h) { return reinterpret_cast<std::uint8_t*>(h) + kHeader; }
HeapBlockHeader* HeaderOf(void* p) {
  return reinterpret_cast<HeapBlockHeader*>(static_cast<std::uint8_t*>(p) - kHeader);
}

std::size_t TotalSuperblockBytes(const PipelineHeap* heap) {
  std::size_t total = 0;
  for (const Superblock* s = heap->superblocks; s != nullptr; s = s->next) total += s->size;
  return total;
}

bool GrowTable(PipelineHeap* heap) {
  const std::uint32_t capacity = heap->freeCapacity + kTableGrowth;
  auto* table = static_cast<FreeBlockEntry*>(EngineRealloc(heap->freeTable, capacity * sizeof(FreeBlockEntry)));
  if (table == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  heap->freeTable = table;
  heap->freeCapacity = capacity;
  // The reallocation may have moved the table, so each listed block's back pointer must be set to
  // its new slot.
  for (std::uint32_t i = 0; i < heap->freeUsed; ++i) table[i].block->entry = &table[i];
  return true;
}

bool AddEntry(PipelineHeap* heap, HeapBlockHeader* block) {
  if (heap->freeUsed == heap->freeCapacity && !GrowTable(heap)) {
    block->entry = nullptr;
    return false;
  }
  FreeBlockEntry* e = &heap->freeTable[heap->freeUsed++];
  e->size = block->size;
  e->block = block;
  block->entry = e;
  return true;
}

// Constant-time removal: the last entry fills the hole, so table order is not preserved and a
// pointer to the last entry goes stale.
void RemoveEntry(PipelineHeap* heap, FreeBlockEntry* e) {
  FreeBlockEntry* last = &heap->freeTable[--heap->freeUsed];
  // Must precede the overwrite below, after which e->block names a different block.
  e->block->entry = nullptr;
  if (e != last) {
    *e = *last;
    e->block->entry = e;
  }
}

// Start sentinel, one free block, end sentinel; the free block is listed.
bool FormatSuperblock(PipelineHeap* heap, Superblock* s) {
  auto* start = reinterpret_cast<HeapBlockHeader*>(s->data);
  auto* block = start + 1;
  auto* end = reinterpret_cast<HeapBlockHeader*>(s->data + s->size - kHeader);
  *start = {nullptr, block, 0, nullptr};
  *block = {start, end, s->size - 3 * kHeader, nullptr};
  *end = {block, nullptr, 0, nullptr};
  return AddEntry(heap, block);
}

HeapBlockHeader* StartSentinel(Superblock* s) { return reinterpret_cast<HeapBlockHeader*>(s->data); }
HeapBlockHeader* EndSentinel(Superblock* s) { return reinterpret_cast<HeapBlockHeader*>(s->data + s->size - kHeader); }

// The Superblock record sits at the start of the raw allocation, so freeing the record frees the
// data too. The extra 128 bytes leave room to align data: a first address of 0x1008 moves up to
// 0x1080.
Superblock* NewSuperblock(std::size_t size) {
  const std::size_t bytes = size + kSuperblockAlign + sizeof(Superblock);
  auto* raw = static_cast<std::uint8_t*>(EngineMalloc(bytes));
  if (raw == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  auto* s = reinterpret_cast<Superblock*>(raw);
  const auto first = reinterpret_cast<std::uintptr_t>(raw + sizeof(Superblock));
  const std::uintptr_t aligned = (first + kSuperblockAlign - 1) & ~std::uintptr_t{kSuperblockAlign - 1};
  s->data = reinterpret_cast<std::uint8_t*>(aligned);
  s->size = size;
  s->next = nullptr;
  return s;
}

// Takes r bytes from the free block of entry e.
void* TakeBlock(PipelineHeap* heap, FreeBlockEntry* e, std::size_t r) {
  HeapBlockHeader* block = e->block;
  // With 1024 bytes free and r = 32, the surplus of 992 is split and the rest holds 992 minus one
  // header. With r = 800, the surplus of 224 is handed out with the block.
  if (block->size - r >= kSplitThreshold) {
    auto* rest = reinterpret_cast<HeapBlockHeader*>(DataOf(block) + r);
    *rest = {block, block->next, block->size - r - kHeader, e};
    block->next->previous = rest;
    block->next = rest;
    block->size = r;
    block->entry = nullptr;
    // The remainder inherits the table entry, so a split needs no new slot and cannot fail.
    e->block = rest;
    e->size = rest->size;
  } else {
    RemoveEntry(heap, e);
  }
  heap->dirty = 1;
  return DataOf(block);
}

void* Allocate(PipelineHeap* heap, std::size_t r) {
  // First fit, scanned from the end of the table.
  for (std::uint32_t i = heap->freeUsed; i-- > 0;) {
    if (heap->freeTable[i].size >= r) return TakeBlock(heap, &heap->freeTable[i], r);
  }
  // An oversized request gets a superblock of its own size, with room for two sentinels and the
  // block's header.
  const std::size_t size = RoundUp32(r + 3 * kHeader > heap->superblockSize ? r + 3 * kHeader : heap->superblockSize);
  const std::size_t before = TotalSuperblockBytes(heap);
  Superblock* s = NewSuperblock(size);
  if (s == nullptr) return nullptr;
  // Reserving the slot before formatting ensures that the new free block can be listed, so its
  // entry is valid in the final call.
  if (heap->freeUsed == heap->freeCapacity && !GrowTable(heap)) {
    EngineFree(s);
    return nullptr;
  }
  FormatSuperblock(heap, s);
  if (heap->superblocks != nullptr) {
    // Sentinels have no table entry, so linking the chains never lets blocks merge across
    // superblocks.
    EndSentinel(heap->superblocks)->next = StartSentinel(s);
    StartSentinel(s)->previous = EndSentinel(heap->superblocks);
  }
  s->next = heap->superblocks;
  heap->superblocks = s;
  std::snprintf(s_growthText, sizeof s_growthText, "Heap resized from %zu to %zu bytes", before, before + size);
  return TakeBlock(heap, EndSentinel(s)->previous->entry, r);
}

}  // namespace

PipelineHeap* CreatePipelineHeap(std::size_t size) {
  size = RoundUp32(size < 1024 ? 1024 : size);
  auto* heap = static_cast<PipelineHeap*>(EngineCalloc(1, sizeof(PipelineHeap)));
  if (heap == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  heap->superblockSize = size;
  Superblock* s = NewSuperblock(size);
  if (s == nullptr || !FormatSuperblock(heap, s)) {
    EngineFree(s);
    EngineFree(heap->freeTable);
    EngineFree(heap);
    return nullptr;
  }
  heap->superblocks = s;
  heap->dirty = 0;
  return heap;
}

void DestroyPipelineHeap(PipelineHeap* heap) {
  if (heap == nullptr) return;
  EngineFree(heap->freeTable);
  for (Superblock* s = heap->superblocks; s != nullptr;) {
    // Read before the free, which releases the record holding the link.
    Superblock* next = s->next;
    EngineFree(s);
    s = next;
  }
  EngineFree(heap);
}

// Invalidates every pointer handed out earlier, while keeping the superblocks and the table's
// capacity. Formatting clears the links between superblocks, so a second pass restores them.
bool ResetPipelineHeap(PipelineHeap* heap) {
  heap->freeUsed = 0;
  bool ok = true;
  for (Superblock* s = heap->superblocks; s != nullptr; s = s->next) {
    if (!FormatSuperblock(heap, s)) ok = false;
  }
  // The list is newest first; each end sentinel leads to the next newer one.
  for (Superblock* s = heap->superblocks; s != nullptr; s = s->next) {
    if (s->next == nullptr) continue;
    EndSentinel(s->next)->next = StartSentinel(s);
    StartSentinel(s)->previous = EndSentinel(s->next);
  }
  heap->dirty = 0;
  ++heap->generation;
  return ok;
}

void* AllocHeapBlock(PipelineHeap* heap, std::size_t size) {
  const std::size_t r = RoundUp32(size == 0 ? 1 : size);
  void* p = Allocate(heap, r);
  if (p == nullptr) SetError(ErrOutOfMemory);
  return p;
}

void FreeHeapBlock(PipelineHeap* heap, void* pointer) {
  if (heap == nullptr || pointer == nullptr) return;
  HeapBlockHeader* block = HeaderOf(pointer);
  HeapBlockHeader* prev = block->previous;
  HeapBlockHeader* next = block->next;
  const bool prevFree = prev != nullptr && prev->entry != nullptr;
  const bool nextFree = next != nullptr && next->entry != nullptr;
  if (prevFree && nextFree) {
    // Removal may relocate prev's entry, so prev->entry is read only afterwards. Sizes of 512, 64
    // and 256 merge into 832 plus the two absorbed headers.
    RemoveEntry(heap, next->entry);
    prev->size += block->size + next->size + 2 * kHeader;
    prev->next = next->next;
    next->next->previous = prev;
    prev->entry->size = prev->size;
  } else if (prevFree) {
    prev->size += block->size + kHeader;
    prev->next = next;
    next->previous = prev;
    prev->entry->size = prev->size;
  } else if (nextFree) {
    FreeBlockEntry* e = next->entry;
    block->size += next->size + kHeader;
    block->next = next->next;
    next->next->previous = block;
    // The merged block starts earlier, so the existing entry is redirected to it instead of being
    // removed and added again.
    block->entry = e;
    e->block = block;
    e->size = block->size;
  } else {
    AddEntry(heap, block);  // a table that cannot grow leaves the block unlisted until the reset
  }
}

// Tries to grow in place into a free successor, then falls back to moving. On failure the old
// block stays valid. Size zero shrinks to 32 bytes and does not free.
void* ReallocHeapBlock(PipelineHeap* heap, void* pointer, std::size_t size) {
  if (pointer == nullptr) return AllocHeapBlock(heap, size);
  HeapBlockHeader* block = HeaderOf(pointer);
  const std::size_t r = RoundUp32(size == 0 ? 1 : size);
  if (r > block->size) {
    const std::size_t d = r - block->size;
    HeapBlockHeader* next = block->next;
    // The successor's header becomes usable space too, so it counts towards the missing d bytes.
    if (next->entry != nullptr && next->size + kHeader >= d) {
      const std::size_t combined = block->size + next->size + kHeader;
      if (combined - r >= kSplitThreshold) {
        FreeBlockEntry* e = next->entry;
        // Copied to a local first, since the shifted header may overlap the old one when d is
        // smaller than a header.
        HeapBlockHeader moved = *next;
        auto* shifted = reinterpret_cast<HeapBlockHeader*>(reinterpret_cast<std::uint8_t*>(next) + d);
        *shifted = moved;
        shifted->size -= d;
        shifted->next->previous = shifted;
        block->next = shifted;
        e->block = shifted;
        e->size = shifted->size;
        block->size = r;
      } else {
        RemoveEntry(heap, next->entry);
        block->size = combined;
        block->next = next->next;
        next->next->previous = block;
      }
      heap->dirty = 1;
      return pointer;
    }
    void* fresh = Allocate(heap, r);
    if (fresh == nullptr) {
      return SetError(ErrOutOfMemory);
    }
    // Growing only, so the whole old payload fits in the new block.
    std::memcpy(fresh, pointer, block->size);
    FreeHeapBlock(heap, pointer);
    return fresh;
  }
  const std::size_t tail = block->size - r;
  if (tail >= kSplitThreshold) {
    auto* rest = reinterpret_cast<HeapBlockHeader*>(DataOf(block) + r);
    *rest = {block, block->next, tail - kHeader, nullptr};
    block->next->previous = rest;
    block->next = rest;
    block->size = r;
    AddEntry(heap, rest);
  }
  return pointer;
}

const char* GetPipelineHeapGrowthText() { return s_growthText; }
