// Chunk headers, the version stamp, the search for a chunk and string chunks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/core/kernel/stream.h"

// The 12 bytes before every chunk body, little-endian.
struct ChunkHeader {
  std::uint32_t type;
  std::uint32_t length;  // of the body
  std::uint32_t stamp;   // packed library version and build
};

struct ChunkHeaderInfo {
  std::uint32_t type;
  std::uint32_t length;
  std::uint32_t version;
  std::uint32_t build;
  std::int32_t isContainer;
};

enum ChunkType : std::uint32_t {
  kChunkStruct = 1,
  kChunkString = 2,
  kChunkExtension = 3,
  kChunkCamera = 5,
  kChunkTexture = 6,
  kChunkMaterial = 7,
  kChunkMaterialList = 8,
  kChunkAtomicSector = 9,
  kChunkPlaneSector = 10,
  kChunkWorld = 11,
  kChunkSpline = 12,
  kChunkFrameList = 14,
  kChunkGeometry = 15,
  kChunkAtomicGroup = 16,
  kChunkLight = 18,
  kChunkWideString = 19,
  kChunkAtomic = 20,
  kChunkNativeTexture = 21,
  kChunkTextureDictionary = 22,
  kChunkGeometryList = 26,
  kChunkAnimation = 27,
  kChunkGameTag = 0x17034901,
};

inline constexpr std::uint32_t kChunkHeaderSize = 12;
inline constexpr std::uint32_t kChunkWriteVersion = 0x33002;
inline constexpr std::uint32_t kChunkWriteBuild = 0xFFFF;
inline constexpr std::uint32_t kChunkOldestVersion = 0x31000;
inline constexpr std::uint32_t kChunkNewestVersion = 0x33002;

std::uint32_t PackVersionStamp(std::uint32_t version, std::uint32_t build);
inline void UnpackVersionStamp(std::uint32_t stamp, std::uint32_t* version, std::uint32_t* build) {
  std::uint32_t v, b;
  if (stamp & 0xFFFF0000u) {
    v = (((stamp >> 14) & 0x3FF00u) + 0x30000u) | ((stamp >> 16) & 0x3Fu);
    b = stamp & 0xFFFFu;
  } else {
    v = stamp << 8;  // an old-style stamp is the version without its low byte
    b = 0;
  }
  if (version) *version = v;
  if (build) *build = b;
}
inline bool IsChunkVersionReadable(std::uint32_t version) {
  return version >= kChunkOldestVersion && version <= kChunkNewestVersion;
}

// Every stream type, and the end of a memory stream.
bool ReadChunkHeaderGeneral(BinaryStream* stream, std::uint32_t* type, std::uint32_t* length, std::uint32_t* version,
                            std::uint32_t* build);

namespace chunk_detail {
inline std::uint32_t LoadLittle32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}
}  // namespace chunk_detail

// Every out argument may be null. A memory stream with the 12 bytes at hand
// is read in place, without a copy or a call.
inline bool ReadChunkHeader(BinaryStream* stream, std::uint32_t* type, std::uint32_t* length, std::uint32_t* version,
                            std::uint32_t* build) {
  if (MemoryStreamHas(stream, kChunkHeaderSize)) [[likely]] {
    const std::uint8_t* raw = stream->memory.buffer + stream->memory.position;
    const std::uint32_t t = chunk_detail::LoadLittle32(raw);
    const std::uint32_t l = chunk_detail::LoadLittle32(raw + 4);
    const std::uint32_t stamp = chunk_detail::LoadLittle32(raw + 8);
    stream->memory.position += kChunkHeaderSize;
    if (type) *type = t;
    if (length) *length = l;
    UnpackVersionStamp(stamp, version, build);
    return true;
  }
  return ReadChunkHeaderGeneral(stream, type, length, version, build);
}
BinaryStream* ReadChunkHeaderInfo(BinaryStream* stream, ChunkHeaderInfo* info);
BinaryStream* WriteChunkHeader(BinaryStream* stream, std::uint32_t type, std::uint32_t length, std::uint32_t version,
                               std::uint32_t build);
bool IsContainerChunk(const ChunkHeaderInfo* info);

// Reads headers, skipping the bodies of other chunks, until one of the wanted
// type; its version must be readable. With limit (the bytes left in the
// enclosing container), the search never leaves the container: every header
// and skipped body is charged to *limit, a chunk that would overrun it fails
// with error 5, and on success the found chunk's body fits in what *limit
// says remains (which no longer counts its header).
bool FindChunk(BinaryStream* stream, std::uint32_t type, std::uint32_t* length, std::uint32_t* version,
               std::uint32_t* limit = nullptr);

// Gives the string written (an empty one for null), or null.
const char* WriteStringChunk(const char* string, BinaryStream* stream);
// Reads the next string or wide string chunk (others are skipped). With a
// buffer, at most capacity - 1 characters are stored and the rest of the body
// is consumed; without, a buffer is allocated (free it with EngineFree). The
// result always ends in a zero.
char* ReadStringChunk(char* buffer, BinaryStream* stream, std::uint32_t capacity);
