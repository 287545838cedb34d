// The vertex-buffer pool, the four rotating dynamic vertex buffers and the
// index buffers of immediate drawing.
#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_state.h"

namespace {

// Shared by the 2D and 3D index buffers; want3D outlives a device reset and tells the restore
// whether to make the 3D one again.
D3D8ImmIndexBuffers s_imm{};

D3D8StateCache& Cache() { return D3D8Cache(); }

// Direct3D 8 demands that default-pool buffers are released before a device reset, while
// system-memory ones survive it. The release and restore of the pool below therefore do nothing
// without hardware transform and lighting.
D3DPOOL PoolForBuffers() { return HasHardwareTnl() ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM; }

bool CreateBuffer(DWORD vertexFormat, std::uint32_t size, IDirect3DVertexBuffer8** out) {
  IDirect3DDevice8* device = D3D8().device;
  *out = nullptr;
  return device != nullptr && SUCCEEDED(device->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                                                   vertexFormat, PoolForBuffers(), out));
}

void ReleaseEntryBuffer(D3D8VertexBufferEntry* entry) {
  if (entry->buffer != nullptr) entry->buffer->Release();
  entry->buffer = nullptr;
}

// The free entry to recycle: the largest, the first met among equal sizes.
D3D8VertexBufferEntry* LargestFreeEntry() {
  D3D8VertexBufferEntry* best = nullptr;
  for (D3D8VertexBufferEntry* e = Cache().pool; e != nullptr; e = e->next) {
    if (!e->inUse && (best == nullptr || e->size > best->size)) best = e;
  }
  return best;
}

// An exact free match, else a recycled or new entry with a new buffer. The
// recycled entry keeps its old buffer until the new one exists.
D3D8VertexBufferEntry* TakeBuffer(DWORD vertexFormat, std::uint32_t size, IDirect3DVertexBuffer8** ownerSlot) {
  D3D8StateCache& c = Cache();
  for (D3D8VertexBufferEntry* e = c.pool; e != nullptr; e = e->next) {
    // Size and format must match exactly; a larger free buffer is not handed out as it is. Entries
    // emptied for a device reset have no buffer and are passed over here, but can still be
    // recycled below.
    if (!e->inUse && e->vertexFormat == vertexFormat && e->size == size && e->buffer != nullptr) {
      e->inUse = 1;
      e->ownerSlot = ownerSlot;
      if (ownerSlot != nullptr) *ownerSlot = e->buffer;
      return e;
    }
  }
  IDirect3DVertexBuffer8* buffer = nullptr;
  if (!CreateBuffer(vertexFormat, size, &buffer)) return nullptr;
  // The pool grows only when no entry is free. With free entries of 4096 and 8192 bytes and an
  // unmatched request for 1024, the 8192-byte buffer is released and its entry then describes the
  // 1024-byte one.
  D3D8VertexBufferEntry* entry = LargestFreeEntry();
  if (entry != nullptr) {
    ReleaseEntryBuffer(entry);
  } else {
    if (c.poolEntries == nullptr) {
      // No entry holds the new buffer yet, so it has to be released here or it would leak.
      buffer->Release();
      return nullptr;
    }
    entry = static_cast<D3D8VertexBufferEntry*>(EngineAllocEntry(c.poolEntries));
    if (entry == nullptr) {
      buffer->Release();
      return nullptr;
    }
    entry->next = c.pool;
    c.pool = entry;
  }
  entry->inUse = 1;
  entry->vertexFormat = vertexFormat;
  entry->size = size;
  entry->ownerSlot = ownerSlot;
  entry->buffer = buffer;
  if (ownerSlot != nullptr) *ownerSlot = buffer;
  return entry;
}

// An existing buffer is kept and only its write position goes back to 0. Indices are 16-bit, hence
// two bytes each in the size.
bool CreateImmIndexBuffer(DWORD usage, IDirect3DIndexBuffer8** out, UINT* position) {
  IDirect3DDevice8* device = D3D8().device;
  if (device == nullptr) return false;
  *position = 0;
  if (*out != nullptr) return true;
  return SUCCEEDED(device->CreateIndexBuffer(kImmIndexBufferIndices * 2, usage, D3DFMT_INDEX16, PoolForBuffers(), out));
}

void ReleaseImmIndexBuffer(IDirect3DIndexBuffer8** buffer) {
  if (*buffer == nullptr) return;
  // A later buffer could get the same address, so the cache must not go on treating this one as
  // set.
  if (D3D8Cache().indexBuffer == *buffer) D3D8Cache().indicesKnown = false;
  (*buffer)->Release();
  *buffer = nullptr;
}

}  // namespace

// Entries still linked are forgotten, not released, so the pool has to be empty when this is
// called. An existing free list is used again.
bool CreateVertexBufferPool() {
  D3D8StateCache& c = Cache();
  c.pool = nullptr;
  if (c.poolEntries == nullptr) c.poolEntries = CreateFreeList(sizeof(D3D8VertexBufferEntry), 42, 0);
  return c.poolEntries != nullptr;
}

void DestroyVertexBufferPool() {
  D3D8StateCache& c = Cache();
  for (D3D8VertexBufferEntry* e = c.pool; e != nullptr;) {
    D3D8VertexBufferEntry* next = e->next;
    // The slot is cleared only if it still holds this buffer, so a pointer its owner has since
    // replaced is left as it is.
    if (e->ownerSlot != nullptr && *e->ownerSlot == e->buffer) *e->ownerSlot = nullptr;
    ReleaseEntryBuffer(e);
    EngineFreeEntry(c.poolEntries, e);
    e = next;
  }
  c.pool = nullptr;
  if (c.poolEntries != nullptr) DestroyFreeList(c.poolEntries);
  c.poolEntries = nullptr;
}

// The pool remembers the address of the owner's pointer and writes null through it later, so that
// pointer must stay in place until the buffer is returned or the pool lets go of it.
bool AcquireVertexBuffer(DWORD vertexFormat, std::uint32_t size, IDirect3DVertexBuffer8** ownerSlot) {
  return TakeBuffer(vertexFormat, size, ownerSlot) != nullptr;
}

// The buffer is not released but waits in the pool for the next request, and the owner's pointer
// becomes null. Gives null for a buffer that the pool does not know or that is already free.
D3D8VertexBufferEntry* ReturnVertexBuffer(IDirect3DVertexBuffer8* buffer) {
  if (buffer == nullptr) return nullptr;
  for (D3D8VertexBufferEntry* e = Cache().pool; e != nullptr; e = e->next) {
    if (e->buffer == buffer && e->inUse) {
      e->inUse = 0;
      if (e->ownerSlot != nullptr) *e->ownerSlot = nullptr;
      e->ownerSlot = nullptr;
      if (Cache().streamBuffer == buffer) Cache().streamKnown = false;
      return e;
    }
  }
  return nullptr;
}

// What a buffer held goes with it: its owner keeps the emptied slot and
// takes a buffer again to fill, and the entry lets go of the slot at once,
// which may be gone by the time the device is back.
void ReleasePoolBuffers() {
  if (!HasHardwareTnl()) return;
  for (D3D8VertexBufferEntry* e = Cache().pool; e != nullptr; e = e->next) {
    if (e->ownerSlot != nullptr && *e->ownerSlot == e->buffer) *e->ownerSlot = nullptr;
    e->ownerSlot = nullptr;
    e->inUse = 0;
    // Released last, because the slot check above compares against the entry's buffer. Format and
    // size stay in the entry for RestorePoolBuffers to work from.
    ReleaseEntryBuffer(e);
  }
}

bool RestorePoolBuffers() {
  if (!HasHardwareTnl()) return true;
  for (D3D8VertexBufferEntry* e = Cache().pool; e != nullptr; e = e->next) {
    // The refilled entries are still marked free, so owners get them by an exact match when they
    // ask again. After a failure, a repeated call skips the entries already filled.
    if (e->buffer == nullptr && !CreateBuffer(e->vertexFormat, e->size, &e->buffer)) return false;
  }
  return true;
}

bool CreateDynamicVertexBuffers() {
  D3D8StateCache& c = Cache();
  c.currentDynamic = 0;
  const int slots = HasHardwareTnl() ? kDynamicVertexBufferCount : 1;
  for (int i = 0; i < kDynamicVertexBufferCount; ++i) {
    D3D8DynamicVertexBuffer& d = c.dynamic[i];
    d.position = 0;
    if (i >= slots) {
      d.size = 0;
      continue;
    }
    // A slot that still has its buffer keeps it and its size, even a grown one; only the position
    // was rewound.
    if (d.buffer != nullptr) continue;
    d.size = kDynamicVertexBufferSize;
    // On failure the slot keeps its size but has no buffer, and the next lock that lands on it
    // tries to create one again.
    if (TakeBuffer(0, d.size, &d.buffer) == nullptr) return false;
  }
  return true;
}

void ReturnDynamicVertexBuffers() {
  for (D3D8DynamicVertexBuffer& d : Cache().dynamic) {
    if (d.buffer != nullptr) ReturnVertexBuffer(d.buffer);
    d = {};
  }
}

// Reserves a run of vertices in one of the rotating buffers and returns it locked; the caller
// unlocks it with UnlockVertexBuffer before drawing.
bool LockDynamicVertexBuffer(UINT stride, UINT vertexCount, IDirect3DVertexBuffer8** buffer, void** data,
                             UINT* baseVertexIndex) {
  D3D8StateCache& c = Cache();
  if (stride == 0 || vertexCount == 0) return false;
  // Multiplied in 64 bits, so a large request is refused by the limit below instead of wrapping to
  // a small size.
  const std::uint64_t wanted = std::uint64_t{stride} * vertexCount;
  if (wanted > 0x7FFFFFFFu) return false;
  const auto bytes = static_cast<std::uint32_t>(wanted);

  // choose a slot and a start offset
  auto roundedStart = [stride](const D3D8DynamicVertexBuffer& d) {
    // Rounds up to a whole number of vertices, since the base index is start / stride. Position
    // 100 with stride 32 gives 131 / 32 * 32 = 128, which is vertex 4.
    return (std::uint64_t{d.position} + stride - 1) / stride * stride;
  };
  std::uint64_t start = 0;
  if (HasHardwareTnl()) {
    start = roundedStart(c.dynamic[c.currentDynamic]);
    // The current slot is tried first, then the others from index 0 for room behind their data. If
    // none has any, the slot after the current one is started over from 0; with four slots, 3 is
    // followed by 0.
    if (start + bytes > c.dynamic[c.currentDynamic].size) {
      bool found = false;
      for (int i = 0; i < kDynamicVertexBufferCount && !found; ++i) {
        if (i == c.currentDynamic) continue;
        const std::uint64_t s = roundedStart(c.dynamic[i]);
        if (s + bytes <= c.dynamic[i].size) {
          c.currentDynamic = i;
          start = s;
          found = true;
        }
      }
      if (!found) {
        c.currentDynamic = (c.currentDynamic + 1) % kDynamicVertexBufferCount;
        start = 0;
      }
    }
  }
  D3D8DynamicVertexBuffer& d = c.dynamic[c.currentDynamic];

  // a slot too small for the request gets a larger buffer, which it keeps
  if (d.size < bytes || d.buffer == nullptr) {
    const std::uint32_t size = d.size < bytes ? bytes : d.size;
    IDirect3DVertexBuffer8* old = d.buffer;
    // Returned before the new one is taken, so its entry can be recycled for the larger buffer.
    if (old != nullptr) ReturnVertexBuffer(old);
    d.buffer = nullptr;
    if (TakeBuffer(0, size, &d.buffer) == nullptr) {
      // Size 0 keeps the search above from choosing this slot, and makes a later lock that lands
      // on it ask for a buffer again.
      d.size = 0;
      d.position = 0;
      return false;
    }
    d.size = size;
    // The offset worked out earlier belonged to the old buffer.
    start = 0;
  }

  // discard at 0, append without overwriting elsewhere
  BYTE* bits = nullptr;
  // Discard lets the driver supply fresh memory while the device still reads the old contents.
  // No-overwrite promises that data already written is left alone, which holds because start is
  // never below the slot's position.
  const DWORD flags = start == 0 ? (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK) : (D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
  if (FAILED(d.buffer->Lock(static_cast<UINT>(start), bytes, &bits, flags))) return false;
  // Moved only after a successful lock, so a failed one uses up no room.
  d.position = static_cast<std::uint32_t>(start) + bytes;
  if (buffer != nullptr) *buffer = d.buffer;
  if (data != nullptr) *data = bits;
  if (baseVertexIndex != nullptr) *baseVertexIndex = static_cast<UINT>(start / stride);
  return true;
}

bool UnlockVertexBuffer(IDirect3DVertexBuffer8* buffer) { return buffer != nullptr && SUCCEEDED(buffer->Unlock()); }

bool CreateDeviceIndexBuffer(UINT indexCount, IDirect3DIndexBuffer8** buffer) {
  IDirect3DDevice8* device = D3D8().device;
  // The limit keeps indexCount * 2 within 0x7FFFFFFF: at most 1073741823 indices, or 2147483646
  // bytes.
  if (device == nullptr || buffer == nullptr || indexCount == 0 || indexCount > 0x7FFFFFFFu / 2) return false;
  // Direct3D itself brings managed buffers back after a reset, so these take no part in the
  // release and restore here.
  return SUCCEEDED(
      device->CreateIndexBuffer(indexCount * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, buffer));
}

D3D8ImmIndexBuffers& D3D8ImmIndices() { return s_imm; }

bool CreateImm2DIndexBuffer() {
  return CreateImmIndexBuffer(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | D3DUSAGE_DONOTCLIP, &s_imm.buffer2D,
                              &s_imm.position2D);
}

void ReleaseImm2DIndexBuffer() { ReleaseImmIndexBuffer(&s_imm.buffer2D); }

bool CreateImm3DIndexBuffer() {
  // Set before the attempt, so that a failed creation is tried again by RestoreImmIndexBuffers.
  s_imm.want3D = true;
  return CreateImmIndexBuffer(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, &s_imm.buffer3D, &s_imm.position3D);
}

void ReleaseImm3DIndexBuffer() {
  s_imm.want3D = false;
  ReleaseImmIndexBuffer(&s_imm.buffer3D);
}

// Unlike ReleaseImm3DIndexBuffer this leaves want3D as it is, so the restore knows what to
// recreate.
void ReleaseImmIndexBuffersForReset() {
  ReleaseImmIndexBuffer(&s_imm.buffer2D);
  ReleaseImmIndexBuffer(&s_imm.buffer3D);
}

bool RestoreImmIndexBuffers() {
  bool ok = CreateImm2DIndexBuffer();
  // The creation stands before ok in the condition, so the 3D buffer is attempted even when the 2D
  // one failed.
  if (s_imm.want3D) ok = CreateImm3DIndexBuffer() && ok;
  return ok;
}
