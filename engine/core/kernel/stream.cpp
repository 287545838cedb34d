// Binary streams over files (through the engine's file table), memory blocks
// and caller callbacks.
#include "engine/core/kernel/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/kernel/engine.h"

namespace {

// Lives inside the engine instance at the offset given to OpenStreamModule, which is why its size
// is held to the room the module asks for.
struct StreamModuleData {
  FreeList* list;
};
static_assert(sizeof(StreamModuleData) <= kStreamModuleDataSize);

// Null while the module is closed. OpenStream then refuses to work, while InitStream on a caller's
// own record does not need it.
StreamModuleData* g_streamData = nullptr;

const char* FileMode(std::int32_t access) {
  switch (access) {
    case kStreamRead: return "rb";
    case kStreamWrite: return "wb";
    case kStreamAppend: return "ab";
    default: return nullptr;
  }
}

// Sets up the union's memory part and keeps position <= length from the start, which the later
// "length - position" subtractions depend on. A null memory means an empty stream.
bool InitMemory(BinaryStream* stream, std::int32_t access, const StreamMemory* memory) {
  auto& m = stream->memory;
  m.bufferOwned = 0;
  switch (access) {
    case kStreamRead:
      m.position = 0;
      m.length = memory ? memory->length : 0;
      m.buffer = memory ? memory->start : nullptr;
      if (m.length != 0 && m.buffer == nullptr) {
        return SetError(ErrNullArgument);
      }
      return true;
    // Any block passed in is ignored; WriteMemory allocates the buffer at the first write.
    case kStreamWrite:
      m.position = 0;
      m.length = 0;
      m.buffer = nullptr;
      return true;
    case kStreamAppend:
      // Position and capacity both start at the end of the data, so the first write of any bytes
      // has to grow the block. The caller's block goes to EngineRealloc then, so it must be one
      // that function accepts, and the old pointer may no longer be valid.
      m.position = memory ? memory->length : 0;
      m.length = m.position;
      m.buffer = memory ? memory->start : nullptr;
      // Appending to data that is not there would write through a null pointer.
      if (m.length != 0 && m.buffer == nullptr) {
        return SetError(ErrNullArgument);
      }
      return true;
    default: return SetError(ErrBadAccessMode);
  }
}

BinaryStream* WriteMemory(BinaryStream* stream, const void* data, std::uint32_t length) {
  auto& m = stream->memory;
  if (stream->access == kStreamRead) {
    // The buffer of a read stream is the caller's and may not be grown.
    return SetError(ErrBadAccessMode);
  }
  if (m.buffer == nullptr) {
    m.buffer = static_cast<std::uint8_t*>(EngineMalloc(kMemoryStreamGrowth));
    if (m.buffer == nullptr) {
      return SetError(ErrOutOfMemory);
    }
    m.bufferOwned = 1;
    m.length = kMemoryStreamGrowth;
  }
  // Written as a subtraction because position + length could wrap in 32 bits.
  if (m.length - m.position < length) {
    // Growing by the larger of the two is enough in one step. A first write of 600 bytes allocates
    // 512, finds that too small, grows by 600 and ends with a capacity of 1112.
    const std::uint32_t growth = std::max(kMemoryStreamGrowth, length);
    // Positions are 32-bit: a stream cannot grow past 4 GB.
    if (growth > 0xFFFFFFFFu - m.length) {
      return SetError(ErrOutOfMemory);
    }
    // The result goes to a local first: on failure the stream keeps its old buffer and the data
    // written so far.
    auto* grown = static_cast<std::uint8_t*>(EngineRealloc(m.buffer, std::size_t{m.length} + growth));
    if (grown == nullptr) {
      return SetError(ErrOutOfMemory);
    }
    m.buffer = grown;
    m.bufferOwned = 1;
    m.length += growth;
  }
  if (length != 0) std::memcpy(m.buffer + m.position, data, length);
  m.position += length;
  return stream;
}

}  // namespace

// Fills a record that the caller supplies; OpenStream uses it too, passing owned as 1 so that
// CloseStream gives the record back to the free list. On failure the record may be partly filled
// and should not be used.
BinaryStream* InitStream(BinaryStream* stream, std::int32_t owned, std::int32_t type, std::int32_t access,
                         const void* data) {
  if (stream == nullptr) {
    return SetError(ErrNullArgument);
  }
  stream->type = type;
  stream->access = access;
  stream->owned = owned;
  switch (type) {
    // The handle is used as given. The stream does not own it, and CloseStream leaves it open.
    case kStreamFileHandle: stream->handle = const_cast<void*>(data); return stream;
    case kStreamFileName: {
      const char* mode = FileMode(access);
      const auto* name = static_cast<const char*>(data);
      stream->handle = nullptr;
      if (mode == nullptr) SetError(ErrBadAccessMode);
      if (mode != nullptr && name != nullptr) stream->handle = GetFileFunctions()->open(name, mode);
      if (stream->handle == nullptr) {
        return SetError(ErrFileNotOpened);
      }
      return stream;
    }
    case kStreamMemory: return InitMemory(stream, access, static_cast<const StreamMemory*>(data)) ? stream : nullptr;
    case kStreamCustom:
      if (data == nullptr) {
        return SetError(ErrNullArgument);
      }
      // Copied, so the caller's StreamCustom may be a temporary. What userData points to is not
      // copied and has to last as long as the stream.
      stream->custom = *static_cast<const StreamCustom*>(data);
      return stream;
    default: return SetError(ErrBadStreamType);
  }
}

BinaryStream* OpenStream(std::int32_t type, std::int32_t access, const void* data) {
  if (g_streamData == nullptr) {
    return SetError(ErrWrongStatus);
  }
  auto* stream = static_cast<BinaryStream*>(EngineAllocEntry(g_streamData->list));
  if (stream == nullptr) return nullptr;
  if (InitStream(stream, 1, type, access, data) == nullptr) {
    // A record that failed to initialise goes straight back to the list, so the caller has nothing
    // to close.
    EngineFreeEntry(g_streamData->list, stream);
    return nullptr;
  }
  return stream;
}

// For a memory stream opened for writing or appending, out receives position as the length, so
// spare capacity is not counted as data. For other streams out is left untouched.
bool CloseStream(BinaryStream* stream, StreamMemory* out) {
  if (stream == nullptr) return false;
  bool result = true;
  switch (stream->type) {
    case kStreamFileHandle: break;
    case kStreamFileName: result = GetFileFunctions()->close(stream->handle) == 0; break;
    case kStreamMemory: {
      auto& m = stream->memory;
      if (stream->access != kStreamRead) {
        if (out != nullptr) {
          out->start = m.buffer;
          out->length = m.position;
        } else if (m.bufferOwned) {
          // Nobody takes the data: the buffer the stream made is the stream's to free.
          EngineFree(m.buffer);
        }
      }
      m.buffer = nullptr;
      break;
    }
    case kStreamCustom:
      if (stream->custom.close) stream->custom.close(stream->custom.userData);
      break;
    default: return SetError(ErrBadStreamType);
  }
  // The record goes back even when closing the file failed, so the caller must not use the pointer
  // again after a false result.
  if (stream->owned && g_streamData != nullptr) EngineFreeEntry(g_streamData->list, stream);
  return result;
}

// Gives the number of bytes read. A short count from a file or memory stream also records an
// error, but a custom stream's callback has to record its own.
std::uint32_t ReadStreamGeneral(BinaryStream* stream, void* buffer, std::uint32_t length) {
  switch (stream->type) {
    case kStreamFileHandle:
    case kStreamFileName: {
      FileFunctionTable* files = GetFileFunctions();
      const std::size_t got = files->read(buffer, 1, length, stream->handle);
      if (got < length) SetError(files->eof(stream->handle) ? ErrEndOfData : ErrShortRead);
      return static_cast<std::uint32_t>(std::min<std::size_t>(got, length));
    }
    case kStreamMemory: {
      auto& m = stream->memory;
      const std::uint32_t left = m.length - m.position;
      // Hands over what is left instead of failing: with 10 bytes left and 16 asked for, it copies
      // 10, moves to the end and returns 10.
      if (left < length) {
        SetError(ErrEndOfData);
        length = left;
      }
      if (length != 0) std::memcpy(buffer, m.buffer + m.position, length);
      m.position += length;
      return length;
    }
    case kStreamCustom: {
      if (stream->custom.read == nullptr) return 0;
      const std::uint32_t got = stream->custom.read(stream->custom.userData, buffer, length);
      // A callback that claims more than was asked for must not make the caller trust bytes beyond
      // its buffer.
      return std::min(got, length);
    }
    default: SetError(ErrBadStreamType); return 0;
  }
}

BinaryStream* WriteStream(BinaryStream* stream, const void* buffer, std::uint32_t length) {
  switch (stream->type) {
    case kStreamFileHandle:
    case kStreamFileName:
      if (GetFileFunctions()->write(buffer, 1, length, stream->handle) != length) {
        return SetError(ErrShortWrite);
      }
      return stream;
    case kStreamMemory: return WriteMemory(stream, buffer, length);
    case kStreamCustom:
      // A missing callback and one that returns 0 both count as failure; the error code is left to
      // the callback.
      if (stream->custom.write == nullptr || !stream->custom.write(stream->custom.userData, buffer, length)) {
        return nullptr;
      }
      return stream;
    default: return SetError(ErrBadStreamType);
  }
}

BinaryStream* SkipStream(BinaryStream* stream, std::uint32_t length) {
  // Skipping nothing succeeds for every type, even a custom stream without a skip callback.
  // ReadPluginData depends on this when a plug-in has used up its window.
  if (length == 0) return stream;
  switch (stream->type) {
    case kStreamFileHandle:
    case kStreamFileName: {
      FileFunctionTable* files = GetFileFunctions();
      if (files->seek(stream->handle, static_cast<long>(length), SEEK_CUR) != 0) {
        if (files->eof(stream->handle)) SetError(ErrEndOfData);
        return nullptr;
      }
      return stream;
    }
    case kStreamMemory: {
      auto& m = stream->memory;
      if (m.length - m.position < length) {
        // A skip that is too long still moves to the end, so later reads find no data instead of
        // starting in the middle of a record.
        m.position = m.length;
        return SetError(ErrEndOfData);
      }
      m.position += length;
      return stream;
    }
    case kStreamCustom:
      if (stream->custom.skip == nullptr || !stream->custom.skip(stream->custom.userData, length)) return nullptr;
      return stream;
    default: return SetError(ErrBadStreamType);
  }
}

BinaryStream* stream_detail::ShortArrayRead() {
  // Half an array is not the array: the caller must not go on with it.
  return SetError(ErrShortRead);
}

BinaryStream* WriteStreamReals(BinaryStream* stream, const float* reals, std::uint32_t byteCount) {
  // Converted piece by piece in a local buffer, so the caller's array is never changed.
  float piece[64];
  const auto* source = reinterpret_cast<const std::uint8_t*>(reals);
  while (byteCount > 0) {
    // The buffer holds 256 bytes, so 600 bytes go out as 256, 256 and 88. If a piece fails, the
    // earlier ones have already been written.
    const std::uint32_t n = std::min<std::uint32_t>(byteCount, sizeof(piece));
    std::memcpy(piece, source, n);
    ConvertRealsToNative(piece, n);
    if (WriteStream(stream, piece, n) == nullptr) return nullptr;
    source += n;
    byteCount -= n;
  }
  return stream;
}

// Goes out directly from the caller's array, since stream order and memory order are the same on a
// little-endian target.
BinaryStream* WriteStreamInts(BinaryStream* stream, const std::int32_t* ints, std::uint32_t byteCount) {
  return WriteStream(stream, ints, byteCount);
}

bool IsAbsolutePath(const char* path) {
  if (path == nullptr) return false;
  if (path[0] == '\\' || path[0] == '/') return true;
  const char c = path[0];
  // The letter test comes first, so an empty path stops at its terminator and path[1] is not read.
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

// The global is set last, after the free list exists, so OpenStream cannot see a module without
// its list. Null tells the caller that opening failed.
void* OpenStreamModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<StreamModuleData>(instance, offset);
  data->list = CreateFreeList(sizeof(BinaryStream), 10, 0);
  if (data->list == nullptr) return nullptr;
  g_streamData = data;
  return instance;
}

// Streams from OpenStream should be closed before this, as their records come from the list
// destroyed here. Calling it without an open module does nothing.
void* CloseStreamModule(void* instance, std::int32_t, std::int32_t) {
  if (g_streamData != nullptr) {
    DestroyFreeList(g_streamData->list);
    g_streamData->list = nullptr;
  }
  g_streamData = nullptr;
  return instance;
}
