// Chunk headers, the version stamp, the search for a chunk and string chunks.
#pragma once

#include <cstdint>

struct BinaryStream;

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
void UnpackVersionStamp(std::uint32_t stamp, std::uint32_t* version, std::uint32_t* build);
inline bool IsChunkVersionReadable(std::uint32_t version) {
  return version >= kChunkOldestVersion && version <= kChunkNewestVersion;
}

// Every out argument may be null.
bool ReadChunkHeader(BinaryStream* stream, std::uint32_t* type, std::uint32_t* length, std::uint32_t* version,
                     std::uint32_t* build);
BinaryStream* ReadChunkHeaderInfo(BinaryStream* stream, ChunkHeaderInfo* info);
BinaryStream* WriteChunkHeader(BinaryStream* stream, std::uint32_t type, std::uint32_t length,
                               std::uint32_t version, std::uint32_t build);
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
