// The pipeline heap: per-frame scratch storage for packet clusters. Blocks
// come from large superblocks and are 32-byte aligned and sized; the whole
// heap is reset at once at the start of an execution that asks for it, so
// per-frame data costs no individual frees.
#pragma once

#include <cstddef>
#include <cstdint>

struct HeapBlockHeader;

struct FreeBlockEntry {
  std::size_t size;  // data bytes of the block
  HeapBlockHeader* block;
};

// 32 bytes in front of every block's data.
struct HeapBlockHeader {
  HeapBlockHeader* previous;
  HeapBlockHeader* next;
  std::size_t size;       // data bytes, a multiple of 32
  FreeBlockEntry* entry;  // null while the block is in use (and for sentinels)
};
static_assert(sizeof(HeapBlockHeader) == 32);

struct Superblock {
  std::uint8_t* data;  // 128-byte aligned, `size` bytes
  std::size_t size;
  Superblock* next;
};

struct PipelineHeap {
  std::size_t superblockSize;
  Superblock* superblocks;  // newest first
  FreeBlockEntry* freeTable;
  std::uint32_t freeCapacity;
  std::uint32_t freeUsed;
  std::int32_t dirty;
  // Raised by every reset, so that data kept across executions can tell that
  // its storage was taken back.
  std::uint32_t generation;
};

PipelineHeap* CreatePipelineHeap(std::size_t size);
void DestroyPipelineHeap(PipelineHeap* heap);
bool ResetPipelineHeap(PipelineHeap* heap);
void* AllocHeapBlock(PipelineHeap* heap, std::size_t size);
// A null pointer is ignored.
void FreeHeapBlock(PipelineHeap* heap, void* pointer);
// A null pointer allocates.
void* ReallocHeapBlock(PipelineHeap* heap, void* pointer, std::size_t size);

// The text the last growth of any heap formatted ("Heap resized from %d to
// %d bytes"); kept for diagnostics only.
const char* GetPipelineHeapGrowthText();
