// Random bytes as a memory stream through the chunk search, string chunks and
// extension chunks. Headers, strings and plug-in data that were read are
// written again and read back, and the second read must agree with the first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "fuzz/support/check.h"
#include "tests/support/engine_fixture.h"

namespace {

using fuzz::Check;

PluginRegistry g_fuzzRegistry = MakePluginRegistry(8);

// Reads a fixed count, whatever its sub-chunk holds.
BinaryStream* ReadEight(BinaryStream* s, std::int32_t, void* o, std::int32_t off, std::int32_t) {
  // Takes 8 bytes even when the sub-chunk declares another length, so the stream may end up short
  // of or past its declared end. Only a stream that runs out gives null.
  return ReadStream(s, static_cast<std::uint8_t*>(o) + off, 8) == 8 ? s : nullptr;
}
// Reads its whole sub-chunk as ints into a bounded block.
BinaryStream* ReadInts(BinaryStream* s, std::int32_t length, void* o, std::int32_t off, std::int32_t size) {
  // An oversized sub-chunk is skipped whole, which keeps the write inside the block and leaves the
  // stream at the sub-chunk's end.
  if (length > size) return SkipStream(s, static_cast<std::uint32_t>(length));
  // The length is rounded down to whole ints: of 10 bytes, 8 are read and 2 stay in the stream.
  return ReadStreamInts(s, reinterpret_cast<std::int32_t*>(static_cast<std::uint8_t*>(o) + off),
                        static_cast<std::uint32_t>(length) & ~3u);
}
// A sub-chunk holding chunks of its own: a string, then a nested extension.
BinaryStream* ReadNested(BinaryStream* s, std::int32_t, void* o, std::int32_t off, std::int32_t size) {
  char* name = static_cast<char*>(o) + off;
  // The size is that of the attached block, 16 bytes, and bounds the string written there.
  if (ReadStringChunk(name, s, static_cast<std::uint32_t>(size)) == nullptr) return nullptr;
  // The nested extension goes through the same registry into the same object, so it can overwrite
  // blocks already read, and a 0x103 inside it comes back to this reader.
  return ReadPluginData(&g_fuzzRegistry, s, o) ? s : nullptr;
}
void* Always(void* o, std::int32_t, std::int32_t) { return o; }

// A registry whose blocks remember what was read, so that they can be written
// back: 0x101 a presence word and 8 bytes, 0x102 a byte count and up to 60 bytes.
PluginRegistry g_flatRegistry = MakePluginRegistry(8);
// A count of bytes, not ints: room for 15 ints. Attach adds 4 for the count word in front, which
// makes a block of 64.
constexpr std::int32_t kFlatInts = 60;
std::int32_t g_flatOffset101 = 0, g_flatOffset102 = 0;

// The offset counts bytes from the start of the object, so it is added before the cast to ints.
std::int32_t* Word(void* o, std::int32_t off) {
  return reinterpret_cast<std::int32_t*>(static_cast<std::uint8_t*>(o) + off);
}
const std::int32_t* Word(const void* o, std::int32_t off) {
  return reinterpret_cast<const std::int32_t*>(static_cast<const std::uint8_t*>(o) + off);
}
BinaryStream* ReadFlat101(BinaryStream* s, std::int32_t, void* o, std::int32_t off, std::int32_t) {
  // The data lies after the presence word, which is set only once all 8 bytes have arrived.
  if (ReadStream(s, Word(o, off) + 1, 8) != 8) return nullptr;
  *Word(o, off) = 1;
  return s;
}
BinaryStream* WriteFlat101(BinaryStream* s, std::int32_t, const void* o, std::int32_t off, std::int32_t) {
  // The presence word itself is not written; ReadFlat101 sets it again when it reads the data
  // back.
  return WriteStream(s, Word(o, off) + 1, 8);
}
std::int32_t SizeFlat101(const void* o, std::int32_t off, std::int32_t) { return *Word(o, off) ? 8 : 0; }
// The block is cleared before each read because RoundTripPluginData compares whole objects. If 8
// bytes followed an earlier 60 without clearing, 52 old bytes would remain that the written copy
// does not contain, and the comparison would fail.
BinaryStream* ReadFlat102(BinaryStream* s, std::int32_t length, void* o, std::int32_t off, std::int32_t) {
  if (length > kFlatInts) return s;  // too long for the block: left out, as the reader above skips it
  // Only whole ints are kept: a length of 10 stores a count of 8, and that is the size SizeFlat102
  // reports for writing.
  const std::int32_t bytes = length & ~3;
  // A later sub-chunk of the id replaces an earlier one whole.
  std::memset(Word(o, off) + 1, 0, kFlatInts);
  if (bytes > 0 && ReadStreamInts(s, Word(o, off) + 1, static_cast<std::uint32_t>(bytes)) == nullptr) return nullptr;
  *Word(o, off) = bytes;
  return s;
}
BinaryStream* WriteFlat102(BinaryStream* s, std::int32_t length, const void* o, std::int32_t off, std::int32_t) {
  return WriteStreamInts(s, Word(o, off) + 1, static_cast<std::uint32_t>(length)) ? s : nullptr;
}
std::int32_t SizeFlat102(const void* o, std::int32_t off, std::int32_t) { return *Word(o, off); }

// Passed to the engine fixture, which is built once per process. Each block's size must match its
// reader: 12 is the presence word and 8 bytes, 64 the count word and 60 bytes. A reader that
// stores more needs a larger block here.
void Attach() {
  g_flatOffset101 = AttachPluginData(&g_flatRegistry, 12, 0x101, nullptr, nullptr, nullptr);
  g_flatOffset102 = AttachPluginData(&g_flatRegistry, 4 + kFlatInts, 0x102, nullptr, nullptr, nullptr);
  SetPluginStreamCallbacks(&g_flatRegistry, 0x101, ReadFlat101, WriteFlat101, SizeFlat101);
  SetPluginStreamCallbacks(&g_flatRegistry, 0x102, ReadFlat102, WriteFlat102, SizeFlat102);
  AttachPluginData(&g_fuzzRegistry, 8, 0x101, nullptr, nullptr, nullptr);
  AttachPluginData(&g_fuzzRegistry, 64, 0x102, nullptr, nullptr, nullptr);
  AttachPluginData(&g_fuzzRegistry, 16, 0x103, nullptr, nullptr, nullptr);
  SetPluginStreamCallbacks(&g_fuzzRegistry, 0x101, ReadEight, nullptr, nullptr);
  SetPluginStreamCallbacks(&g_fuzzRegistry, 0x102, ReadInts, nullptr, nullptr);
  SetPluginStreamCallbacks(&g_fuzzRegistry, 0x103, ReadNested, nullptr, nullptr);
  SetPluginStreamAlwaysCallback(&g_fuzzRegistry, 0x101, Always);
}

struct Reader {
  BinaryStream stream;
  Reader(const std::uint8_t* data, std::size_t size) {
    // The cast only satisfies the field's type; the stream is opened for reading.
    StreamMemory memory{const_cast<std::uint8_t*>(data), static_cast<std::uint32_t>(size)};
    InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  }
  ~Reader() { CloseStream(&stream, nullptr); }
};

// What a memory write stream collected; empty after a failed write.
struct Written {
  BinaryStream stream;
  Written() { InitStream(&stream, 0, kStreamMemory, kStreamWrite, nullptr); }
  // Call this once, after the last write: it closes the stream, which hands its buffer over
  // through out. The bytes are copied before the buffer is freed, so the result does not depend on
  // engine memory. There is no destructor to close the stream if this is left out.
  std::vector<std::uint8_t> take() {
    StreamMemory out{};
    CloseStream(&stream, &out);
    std::vector<std::uint8_t> bytes(out.start, out.start + out.length);
    EngineFree(out.start);
    return bytes;
  }
};

// A header read is written again and read back the same, for every version the reader accepts.
void RoundTripHeader(const ChunkHeaderInfo& info) {
  // Other versions are left out because the header could not be expected to read back.
  if (!IsChunkVersionReadable(info.version)) return;
  Written w;
  Check(WriteChunkHeader(&w.stream, info.type, info.length, info.version, info.build) != nullptr, "header write");
  std::vector<std::uint8_t> bytes = w.take();
  Reader r(bytes.data(), bytes.size());
  ChunkHeaderInfo again{};
  Check(ReadChunkHeaderInfo(&r.stream, &again) != nullptr, "header read back");
  // isContainer is not passed to the writer, so the reader has to arrive at the same answer from
  // what was written.
  Check(again.type == info.type && again.length == info.length && again.version == info.version &&
            again.build == info.build && again.isContainer == info.isContainer,
        "a header read back differs");
}

void RoundTripString(const char* text) {
  Written w;
  Check(WriteStringChunk(text, &w.stream) != nullptr, "string write");
  std::vector<std::uint8_t> bytes = w.take();
  Reader r(bytes.data(), bytes.size());
  // With no buffer given, the reader allocates the string, and it must be released with
  // EngineFree.
  char* again = ReadStringChunk(nullptr, &r.stream, 0);
  Check(again != nullptr && std::strcmp(again, text) == 0, "a string read back differs");
  EngineFree(again);
}

void RoundTripPluginData(const std::uint8_t* object, std::size_t size) {
  Written w;
  Check(WritePluginData(&g_flatRegistry, &w.stream, object) != nullptr, "plug-in data write");
  std::vector<std::uint8_t> bytes = w.take();
  Reader r(bytes.data(), bytes.size());
  // Starts zeroed like the caller's object, so blocks that no sub-chunk filled compare equal. The
  // caller makes sure that size is at most these 256 bytes.
  alignas(8) std::uint8_t again[256] = {};
  Check(ReadPluginData(&g_flatRegistry, &r.stream, again) != nullptr, "plug-in data read back");
  Check(std::memcmp(object, again, size) == 0, "plug-in data read back differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static test_support::StartedEngine engine(Attach);
  if (!engine.ok() || size < 2) return 0;
  const std::uint8_t wanted = data[0];
  const std::uint8_t limitByte = data[1];
  data += 2;
  size -= 2;

  {
    Reader r(data, size);
    // The limit byte counts words: 40 gives 160 bytes. A zero byte passes no limit at all, rather
    // than a limit of zero.
    std::uint32_t limit = limitByte * 4u, length = 0, version = 0;
    while (FindChunk(&r.stream, wanted % 28, &length, &version, limitByte ? &limit : nullptr)) {
      // FindChunk stops at the body of the chunk it found, so the body is skipped before the next
      // search, and its length is taken off the limit.
      if (SkipStream(&r.stream, length) == nullptr) break;
      if (limitByte) limit -= length;
    }
  }
  {
    Reader r(data, size);
    ChunkHeaderInfo info;
    while (ReadChunkHeaderInfo(&r.stream, &info)) {
      RoundTripHeader(info);
      // Skipping the whole body moves on to the next chunk at the same level; chunks nested inside
      // are not visited.
      if (!SkipStream(&r.stream, info.length)) break;
    }
  }
  {
    Reader r(data, size);
    char small[16];
    for (int i = 0; i < 4; ++i) {
      // Tries an allocated string first. If that fails, the fixed buffer is tried from wherever
      // the stream then stands, and the loop ends when both fail.
      if (char* text = ReadStringChunk(nullptr, &r.stream, 0)) {
        RoundTripString(text);
        EngineFree(text);
      } else if (ReadStringChunk(small, &r.stream, sizeof small) == nullptr) {
        break;
      }
    }
  }
  {
    Reader r(data, size);
    alignas(8) std::uint8_t object[256] = {};
    if (static_cast<std::size_t>(g_fuzzRegistry.size) <= sizeof object) {
      // The object is not cleared between the up to four reads, so later extensions are read over
      // blocks that earlier ones filled.
      for (int i = 0; i < 4 && ReadPluginData(&g_fuzzRegistry, &r.stream, object); ++i) {
      }
    }
  }
  {
    Reader r(data, size);
    alignas(8) std::uint8_t object[256] = {};
    // The registry's size is known only after Attach has run, so it is checked here before
    // anything is read into the fixed object.
    if (static_cast<std::size_t>(g_flatRegistry.size) <= sizeof object &&
        ReadPluginData(&g_flatRegistry, &r.stream, object))
      RoundTripPluginData(object, static_cast<std::size_t>(g_flatRegistry.size));
  }
  {
    Reader r(data, size);
    // Each call passes over one extension, and the loop ends at the first that cannot be skipped.
    while (SkipPluginData(&r.stream)) {
    }
  }
  return 0;
}
