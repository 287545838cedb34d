// Chunk headers, the version stamp, chunk search and string chunks.
#include "engine/core/kernel/chunk.h"

#include <algorithm>
#include <cstring>

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/stream.h"

namespace {

inline std::uint32_t LoadU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Charges n bytes to an optional container budget; false (error 5) when they do not fit.
inline bool Charge(std::uint32_t* limit, std::uint32_t n) {
  if (limit == nullptr) return true;
  // Tested before the subtraction, which would wrap on an unsigned budget; on failure the budget
  // keeps its value.
  if (*limit < n) {
    return SetError(ErrEndOfData);
  }
  *limit -= n;
  return true;
}

// A buffer the reader allocated, grown as the body arrives, so that a length
// read from a file never decides an allocation by itself.
struct GrowingText {
  char* data = nullptr;
  std::uint32_t capacity = 0;

  // Doubles from 64 up to most, which must be no less than needed. With most at 1001, a need of
  // 600 goes through 64, 128, 256 and 512 and then straight to 1001.
  bool reserve(std::uint32_t needed, std::uint32_t most) {
    if (needed <= capacity) return true;
    std::uint32_t next = std::max<std::uint32_t>(capacity ? capacity : 64, 64);
    while (next < needed) next = next > most / 2 ? most : next * 2;
    next = std::min(std::max(next, needed), most);
    auto* grown = static_cast<char*>(EngineRealloc(data, next));
    if (grown == nullptr) {
      return SetError(ErrOutOfMemory);
    }
    // Replaced only after success, so that on failure ReadStringChunk still has the old block to
    // free.
    data = grown;
    capacity = next;
    return true;
  }
};

}  // namespace

// Bits 8 to 17 of the version, counted from 0x30000, go to the top ten bits, its low six bits
// below them and the build in the lower half. Version 0x36003 with build 0xFFFF gives 0x18000000 +
// 0x30000 + 0xFFFF = 0x1803FFFF.
std::uint32_t PackVersionStamp(std::uint32_t version, std::uint32_t build) {
  return (((version - 0x30000u) & 0x3FF00u) << 14) | ((version & 0x3Fu) << 16) | (build & 0xFFFFu);
}

bool ReadChunkHeaderGeneral(BinaryStream* stream, std::uint32_t* type, std::uint32_t* length, std::uint32_t* version,
                            std::uint32_t* build) {
  std::uint8_t raw[kChunkHeaderSize];
  if (ReadStream(stream, raw, kChunkHeaderSize) != kChunkHeaderSize) return false;
  if (type) *type = LoadU32(raw);
  if (length) *length = LoadU32(raw + 4);
  UnpackVersionStamp(LoadU32(raw + 8), version, build);
  return true;
}

BinaryStream* ReadChunkHeaderInfo(BinaryStream* stream, ChunkHeaderInfo* info) {
  // Filled locally first, so a failed read leaves the caller's info untouched.
  ChunkHeaderInfo h{};
  if (!ReadChunkHeader(stream, &h.type, &h.length, &h.version, &h.build)) return nullptr;
  h.isContainer = IsContainerChunk(&h) ? 1 : 0;
  if (info) *info = h;
  return stream;
}

BinaryStream* WriteChunkHeader(BinaryStream* stream, std::uint32_t type, std::uint32_t length, std::uint32_t version,
                               std::uint32_t build) {
  std::uint8_t raw[kChunkHeaderSize];
  StoreU32(raw, type);
  StoreU32(raw + 4, length);
  StoreU32(raw + 8, PackVersionStamp(version, build));
  return WriteStream(stream, raw, kChunkHeaderSize);
}

bool IsContainerChunk(const ChunkHeaderInfo* info) {
  switch (info->type) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 14:
    case 15:
    case 16:
    case 18:
    case 20:
    case 26: return true;
    default: return false;
  }
}

// Steps over chunks of other types by their length, without looking inside them, and leaves the
// stream at the body of the one found. The limit pays for headers and skipped bodies; the found
// body must fit but is not charged. From 100, a skipped chunk of 20 and the wanted header leave
// 100 - 32 - 12 = 56.
bool FindChunk(BinaryStream* stream, std::uint32_t type, std::uint32_t* length, std::uint32_t* version,
               std::uint32_t* limit) {
  std::uint32_t foundType, foundLength, foundVersion;
  for (;;) {
    if (!Charge(limit, kChunkHeaderSize)) return false;
    if (!ReadChunkHeader(stream, &foundType, &foundLength, &foundVersion, nullptr)) {
      return SetError(ErrShortRead);
    }
    if (foundType == type) break;
    if (!Charge(limit, foundLength)) return false;
    if (SkipStream(stream, foundLength) == nullptr) return false;
  }
  if (!IsChunkVersionReadable(foundVersion)) {
    return SetError(ErrBadChunkVersion);
  }
  if (limit != nullptr && foundLength > *limit) {
    return SetError(ErrEndOfData);
  }
  if (length) *length = foundLength;
  if (version) *version = foundVersion;
  return true;
}

const char* WriteStringChunk(const char* string, BinaryStream* stream) {
  // Null is written as an empty string, and the non-null return then still tells success from
  // failure.
  if (string == nullptr) string = "";
  const std::size_t n = std::strlen(string);
  if (n > 0xFFFFFFF0u) {
    return SetError(ErrOutOfMemory);
  }
  // Rounds up to a multiple of four with at least one zero byte at the end: 5 characters take 8
  // bytes and 8 take 12, so one to four zeros follow the text.
  const auto length = static_cast<std::uint32_t>((n + 4) & ~std::size_t{3});
  if (WriteChunkHeader(stream, kChunkString, length, kChunkWriteVersion, kChunkWriteBuild) == nullptr) return nullptr;
  if (WriteStream(stream, string, static_cast<std::uint32_t>(n)) == nullptr) return nullptr;
  static const std::uint8_t kZeros[4] = {};
  if (WriteStream(stream, kZeros, static_cast<std::uint32_t>(length - n)) == nullptr) return nullptr;
  return string;
}

// Fills the caller's buffer, cutting text that is too long, or with a null buffer allocates one
// that the caller then owns. Chunks that are not strings are skipped, but their versions must be
// readable too.
char* ReadStringChunk(char* buffer, BinaryStream* stream, std::uint32_t capacity) {
  // A capacity of zero has no room for the terminator, and most - 1 below would wrap.
  if (buffer != nullptr && capacity == 0) {
    return SetError(ErrNullArgument);
  }
  std::uint32_t type, length, version;
  for (;;) {
    if (!ReadChunkHeader(stream, &type, &length, &version, nullptr)) return nullptr;
    if (!IsChunkVersionReadable(version)) {
      return SetError(ErrBadChunkVersion);
    }
    if (type == kChunkString || type == kChunkWideString) break;
    if (SkipStream(stream, length) == nullptr) return nullptr;
  }
  const bool wide = type == kChunkWideString;
  const std::uint32_t characters = wide ? length / 2 : length;
  // Everything the body holds, and room for the terminator the file may lack.
  const std::uint32_t most = buffer ? capacity : (characters == 0xFFFFFFFFu ? characters : characters + 1);

  GrowingText grown;
  char* out = buffer;
  std::uint32_t stored = 0;
  std::uint8_t piece[128];
  // Either way a piece holds 64 characters, and the even size keeps a wide character from being
  // split between two pieces.
  const std::uint32_t pieceBytes = wide ? 128 : 64;
  std::uint32_t left = length;
  bool ok = true;
  while (left > 0) {
    const std::uint32_t n = std::min(left, pieceBytes);
    if (ReadStream(stream, piece, n) != n) {
      ok = false;
      break;
    }
    left -= n;
    const std::uint32_t pieceChars = wide ? n / 2 : n;
    // Keep one byte for the terminator; what does not fit is read and dropped.
    const std::uint32_t room = most - 1 - stored;
    const std::uint32_t take = std::min(pieceChars, room);
    // The loop goes on to the end of the body even when the buffer is full, so the stream ends up
    // at the next chunk.
    if (take == 0) continue;
    if (buffer == nullptr) {
      if (!grown.reserve(stored + take + 1, most)) {
        ok = false;
        break;
      }
      out = grown.data;
    }
    // Of a wide character the first byte is kept and the second dropped.
    for (std::uint32_t i = 0; i < take; ++i) out[stored + i] = static_cast<char>(wide ? piece[2 * i] : piece[i]);
    stored += take;
  }
  // An empty body never reached reserve, so the terminator still needs its one byte.
  if (ok && buffer == nullptr && out == nullptr) {
    if (!grown.reserve(1, 1)) ok = false;
    out = grown.data;
  }
  if (!ok) {
    EngineFree(grown.data);
    return nullptr;
  }
  // Fits because room held stored to most - 1 at the highest.
  out[stored] = '\0';
  return out;
}
