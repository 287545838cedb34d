// Random bytes as a memory stream through the chunk search, string chunks and
// extension chunks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/chunk.h"
#include "engine/core/engine.h"
#include "engine/core/plugin_stream.h"
#include "engine/core/stream.h"
#include "tests/support/engine_fixture.h"

namespace {

PluginRegistry g_fuzzRegistry = MakePluginRegistry(8);

// Reads a fixed count, whatever its sub-chunk holds.
BinaryStream* ReadEight(BinaryStream* s, std::int32_t, void* o, std::int32_t off, std::int32_t) {
  return ReadStream(s, static_cast<std::uint8_t*>(o) + off, 8) == 8 ? s : nullptr;
}
// Reads its whole sub-chunk as ints into a bounded block.
BinaryStream* ReadInts(BinaryStream* s, std::int32_t length, void* o, std::int32_t off, std::int32_t size) {
  if (length > size) return SkipStream(s, static_cast<std::uint32_t>(length));
  return ReadStreamInts(s, reinterpret_cast<std::int32_t*>(static_cast<std::uint8_t*>(o) + off),
                        static_cast<std::uint32_t>(length) & ~3u);
}
// A sub-chunk holding chunks of its own: a string, then a nested extension.
BinaryStream* ReadNested(BinaryStream* s, std::int32_t, void* o, std::int32_t off, std::int32_t size) {
  char* name = static_cast<char*>(o) + off;
  if (ReadStringChunk(name, s, static_cast<std::uint32_t>(size)) == nullptr) return nullptr;
  return ReadPluginData(&g_fuzzRegistry, s, o) ? s : nullptr;
}
void* Always(void* o, std::int32_t, std::int32_t) { return o; }

void Attach() {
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
    StreamMemory memory{const_cast<std::uint8_t*>(data), static_cast<std::uint32_t>(size)};
    InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  }
  ~Reader() { CloseStream(&stream, nullptr); }
};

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
    std::uint32_t limit = limitByte * 4u, length = 0, version = 0;
    while (FindChunk(&r.stream, wanted % 28, &length, &version, limitByte ? &limit : nullptr)) {
      if (SkipStream(&r.stream, length) == nullptr) break;
      if (limitByte) limit -= length;
    }
  }
  {
    Reader r(data, size);
    ChunkHeaderInfo info;
    while (ReadChunkHeaderInfo(&r.stream, &info) && SkipStream(&r.stream, info.length)) {
    }
  }
  {
    Reader r(data, size);
    char small[16];
    for (int i = 0; i < 4; ++i) {
      if (char* text = ReadStringChunk(nullptr, &r.stream, 0)) {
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
      for (int i = 0; i < 4 && ReadPluginData(&g_fuzzRegistry, &r.stream, object); ++i) {
      }
    }
  }
  {
    Reader r(data, size);
    while (SkipPluginData(&r.stream)) {
    }
  }
  return 0;
}
