// Binary streams: one interface over a caller's file handle, a named file, a
// block of memory or a set of caller callbacks. All file work goes through the
// engine's FileFunctionTable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

enum StreamType : std::int32_t {
  kStreamFileHandle = 1,
  kStreamFileName = 2,
  kStreamMemory = 3,
  kStreamCustom = 4,
};

enum StreamAccess : std::int32_t {
  kStreamRead = 1,
  kStreamWrite = 2,
  kStreamAppend = 3,
};

// The data of a memory stream, and what closing a written one hands back.
struct StreamMemory {
  std::uint8_t* start;
  std::uint32_t length;
};

// The data of a custom stream; userData is every callback's first argument.
struct StreamCustom {
  void (*close)(void* userData);
  std::uint32_t (*read)(void* userData, void* buffer, std::uint32_t length);
  std::int32_t (*write)(void* userData, const void* buffer, std::uint32_t length);
  std::int32_t (*skip)(void* userData, std::uint32_t length);
  void* userData;
};

struct BinaryStream {
  std::int32_t type;
  std::int32_t access;
  union {
    void* handle;  // file types
    struct {
      std::uint32_t position;  // next byte to read or write
      std::uint32_t length;    // bytes of data when reading; capacity when writing
      std::uint8_t* buffer;
      // Non-zero when the stream allocated or grew the buffer: the stream then
      // frees it at close unless the caller takes it.
      std::int32_t bufferOwned;
    } memory;
    StreamCustom custom;
  };
  std::int32_t owned;  // OpenStream allocated the record
};

// The most a reader sizes for one object (a geometry, a hierarchy) from counts
// that the file need not back with data: a small file claiming more is refused
// rather than given a large share of memory.
inline constexpr std::size_t kMaxReadObjectBytes = std::size_t{64} << 20;

// Plug-in id of the stream module.
inline constexpr std::int32_t kStreamModuleId = 0x404;
// Room the stream module asks for in the instance.
inline constexpr std::int32_t kStreamModuleDataSize = sizeof(void*);
// A memory write stream grows by at least this much.
inline constexpr std::uint32_t kMemoryStreamGrowth = 512;

// data: the file handle (type 1), the file name (2), a StreamMemory (3) or a
// StreamCustom (4).
BinaryStream* OpenStream(std::int32_t type, std::int32_t access, const void* data);
BinaryStream* InitStream(BinaryStream* stream, std::int32_t owned, std::int32_t type, std::int32_t access,
                         const void* data);
// A written or appended memory stream hands its data to out when given (the
// caller then owns the buffer and frees it with EngineFree); otherwise the
// stream frees what it allocated.
bool CloseStream(BinaryStream* stream, StreamMemory* out);

// Every type, and the end of a memory stream.
std::uint32_t ReadStreamGeneral(BinaryStream* stream, void* buffer, std::uint32_t length);

namespace stream_detail {

// Reads of up to this many bytes are copied inline; longer ones go to memcpy.
inline constexpr std::uint32_t kInlineCopyLimit = 256;

template <std::size_t N>
inline void CopyPiece(std::uint8_t* to, const std::uint8_t* from) {
  __builtin_memcpy(to, from, N);
}

// Chunk bodies are mostly a few dozen bytes of varying length: a call to
// memcpy and its size dispatch would cost more than the copy. Pieces of 16
// bytes, the last one ending at the end (it may overlap the one before).
inline void CopyBytes(void* target, const void* source, std::uint32_t n) {
  auto* to = static_cast<std::uint8_t*>(target);
  const auto* from = static_cast<const std::uint8_t*>(source);
  // Hide the target's size: the compiler would otherwise warn about branches
  // that a small buffer's reads never take.
  asm("" : "+r"(to));
  if (n > kInlineCopyLimit) {
    std::memcpy(to, from, n);
  } else if (n >= 16) {
    for (std::uint32_t i = 16; i < n; i += 16) CopyPiece<16>(to + i - 16, from + i - 16);
    CopyPiece<16>(to + n - 16, from + n - 16);
  } else if (n >= 8) {
    CopyPiece<8>(to, from);
    CopyPiece<8>(to + n - 8, from + n - 8);
  } else if (n >= 4) {
    CopyPiece<4>(to, from);
    CopyPiece<4>(to + n - 4, from + n - 4);
  } else if (n != 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// Records the short read of an array and gives null.
BinaryStream* ShortArrayRead();

}  // namespace stream_detail

// True when a memory stream has length bytes left at its position.
inline bool MemoryStreamHas(const BinaryStream* stream, std::uint32_t length) {
  return stream->type == kStreamMemory && stream->memory.length - stream->memory.position >= length;
}

// True when a memory stream cannot hold size bytes at its position: sides and
// counts read from a file are checked so before anything is sized from them.
// Other streams are not bounded here; their reads fail short.
inline bool MemoryStreamLacks(const BinaryStream* stream, std::uint64_t size) {
  return stream->type == kStreamMemory && (size > 0xFFFFFFFFu || !MemoryStreamHas(stream, std::uint32_t(size)));
}

// A memory stream cannot hold more than it has left: counts checked against
// a chunk's claimed length are then also bounded by the real data, so that a
// short input cannot size a large allocation.
inline void ClampLimitToStream(const BinaryStream* stream, std::uint32_t* limit) {
  if (stream->type != kStreamMemory || stream->access != kStreamRead) return;
  const std::uint32_t left = stream->memory.length - stream->memory.position;
  if (*limit > left) *limit = left;
}

// Bytes read. A memory stream with the bytes at hand is served inline: chunk
// readers make one call per header and per array, so the call itself counts.
inline std::uint32_t ReadStream(BinaryStream* stream, void* buffer, std::uint32_t length) {
  if (MemoryStreamHas(stream, length)) [[likely]] {
    stream_detail::CopyBytes(buffer, stream->memory.buffer + stream->memory.position, length);
    stream->memory.position += length;
    return length;
  }
  return ReadStreamGeneral(stream, buffer, length);
}
BinaryStream* WriteStream(BinaryStream* stream, const void* buffer, std::uint32_t length);
BinaryStream* SkipStream(BinaryStream* stream, std::uint32_t length);

// Stream order to memory order: nothing to do on a little-endian target.
inline float* ConvertRealsToNative(float* reals, std::uint32_t) { return reals; }
inline std::int32_t* ConvertIntsToNative(std::int32_t* ints, std::uint32_t) { return ints; }

// Arrays of 32-bit reals and integers; every byte or null (a short read is a
// failure, with the stream's own error recorded too).
inline BinaryStream* ReadStreamReals(BinaryStream* stream, float* reals, std::uint32_t byteCount) {
  if (ReadStream(stream, reals, byteCount) != byteCount) [[unlikely]]
    return stream_detail::ShortArrayRead();
  ConvertRealsToNative(reals, byteCount);
  return stream;
}
inline BinaryStream* ReadStreamInts(BinaryStream* stream, std::int32_t* ints, std::uint32_t byteCount) {
  if (ReadStream(stream, ints, byteCount) != byteCount) [[unlikely]]
    return stream_detail::ShortArrayRead();
  ConvertIntsToNative(ints, byteCount);
  return stream;
}
BinaryStream* WriteStreamReals(BinaryStream* stream, const float* reals, std::uint32_t byteCount);
BinaryStream* WriteStreamInts(BinaryStream* stream, const std::int32_t* ints, std::uint32_t byteCount);

// True for "\...", "/..." and a drive letter followed by a colon.
bool IsAbsolutePath(const char* path);

void* OpenStreamModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseStreamModule(void* instance, std::int32_t offset, std::int32_t size);
