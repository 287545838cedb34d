// Extension chunks: plug-in sub-chunks written and read through a registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "tests/support/engine_fixture.h"
#include "tools/chunkwriter/chunkwriter.h"

using test_support::ErrorCode;

namespace {

using chunkwriter::ChunkWriter;

constexpr std::uint32_t kCounter = 0x7001;   // 4 bytes, always written
constexpr std::uint32_t kPair = 0x7002;      // 8 bytes, written only when non-zero
constexpr std::uint32_t kNoWriter = 0x7003;  // reports a size but has no writer
constexpr std::uint32_t kOdd = 0x7004;       // misbehaves as the test asks
constexpr std::uint32_t kUnknown = 0x7777;   // attached by nobody

PluginRegistry g_testRegistry = MakePluginRegistry(16);

struct Knobs {
  int alwaysCalls = 0;
  std::uint32_t oddRead = 0;   // bytes the odd reader asks for
  std::int32_t oddSize = 0;    // what the odd plug-in's size callback says
  std::uint32_t oddWrite = 0;  // bytes its writer writes
  std::uint32_t lastExtra = 0;
  std::int32_t oddSizeLater = -1;  // when set, what the size callback says after its first answer
  int oddSizeCalls = 0;
} g_knobs;

std::int32_t g_offsets[5];

template <typename T>
T& Field(void* object, std::int32_t offset) {
  return *reinterpret_cast<T*>(static_cast<std::uint8_t*>(object) + offset);
}
template <typename T>
const T& Field(const void* object, std::int32_t offset) {
  return *reinterpret_cast<const T*>(static_cast<const std::uint8_t*>(object) + offset);
}

class ExtensionChunks : public test_support::EngineFixture {
 protected:
  void attachPlugins() override {
    g_knobs = Knobs{};
    g_offsets[0] = AttachPluginData(&g_testRegistry, 4, kCounter, nullptr, nullptr, nullptr);
    g_offsets[1] = AttachPluginData(&g_testRegistry, 8, kPair, nullptr, nullptr, nullptr);
    g_offsets[2] = AttachPluginData(&g_testRegistry, 4, kNoWriter, nullptr, nullptr, nullptr);
    g_offsets[3] = AttachPluginData(&g_testRegistry, 8, kOdd, nullptr, nullptr, nullptr);
    ASSERT_EQ(SetPluginStreamCallbacks(
                  &g_testRegistry, kCounter,
                  [](BinaryStream* s, std::int32_t length, void* o, std::int32_t off, std::int32_t) {
                    return length == 4 ? ReadStreamInts(s, &Field<std::int32_t>(o, off), 4) : nullptr;
                  },
                  [](BinaryStream* s, std::int32_t, const void* o, std::int32_t off, std::int32_t) {
                    return WriteStreamInts(s, &Field<std::int32_t>(o, off), 4);
                  },
                  [](const void*, std::int32_t, std::int32_t) -> std::int32_t { return 4; }),
              g_offsets[0]);
    SetPluginStreamCallbacks(
        &g_testRegistry, kPair,
        [](BinaryStream* s, std::int32_t length, void* o, std::int32_t off, std::int32_t) {
          return ReadStreamInts(s, &Field<std::int32_t>(o, off), static_cast<std::uint32_t>(length));
        },
        [](BinaryStream* s, std::int32_t length, const void* o, std::int32_t off, std::int32_t) {
          return WriteStreamInts(s, &Field<std::int32_t>(o, off), static_cast<std::uint32_t>(length));
        },
        [](const void* o, std::int32_t off, std::int32_t) -> std::int32_t {
          return Field<std::int32_t>(o, off) != 0 || Field<std::int32_t>(o, off + 4) != 0 ? 8 : 0;
        });
    SetPluginStreamCallbacks(&g_testRegistry, kNoWriter, nullptr, nullptr,
                             [](const void*, std::int32_t, std::int32_t) -> std::int32_t { return 16; });
    SetPluginStreamCallbacks(
        &g_testRegistry, kOdd,
        [](BinaryStream* s, std::int32_t, void* o, std::int32_t off, std::int32_t) -> BinaryStream* {
          std::uint8_t buffer[64] = {};
          if (ReadStream(s, buffer, g_knobs.oddRead) != g_knobs.oddRead) return nullptr;
          std::memcpy(&Field<std::uint8_t>(o, off), buffer, 8);
          return s;
        },
        [](BinaryStream* s, std::int32_t, const void*, std::int32_t, std::int32_t) -> BinaryStream* {
          const std::uint8_t buffer[64] = {};
          return WriteStream(s, buffer, g_knobs.oddWrite);
        },
        [](const void*, std::int32_t, std::int32_t) -> std::int32_t {
          const bool later = g_knobs.oddSizeCalls++ > 0 && g_knobs.oddSizeLater >= 0;
          return later ? g_knobs.oddSizeLater : g_knobs.oddSize;
        });
    SetPluginStreamAlwaysCallback(&g_testRegistry, kPair, [](void* o, std::int32_t, std::int32_t) -> void* {
      ++g_knobs.alwaysCalls;
      return o;
    });
    SetPluginStreamRightsCallback(&g_testRegistry, kCounter,
                                  [](void* o, std::int32_t, std::int32_t, std::uint32_t extra) -> void* {
                                    g_knobs.lastExtra = extra;
                                    return extra == 0 ? nullptr : o;
                                  });
  }

  std::vector<std::uint8_t> object() const { return std::vector<std::uint8_t>(g_testRegistry.size, 0); }

  std::vector<std::uint8_t> write(const std::vector<std::uint8_t>& obj, bool* ok) {
    BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
    *ok = WritePluginData(&g_testRegistry, s, obj.data()) == &g_testRegistry;
    StreamMemory out{};
    CloseStream(s, &out);
    std::vector<std::uint8_t> bytes(out.start, out.start + out.length);
    EngineFree(out.start);
    return bytes;
  }

  // Reads bytes into obj; the stream's final position goes to *position.
  bool read(std::vector<std::uint8_t> bytes, std::vector<std::uint8_t>& obj, std::uint32_t* position = nullptr) {
    StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
    const bool ok = ReadPluginData(&g_testRegistry, s, obj.data()) == &g_testRegistry;
    if (position) *position = s->memory.position;
    CloseStream(s, nullptr);
    return ok;
  }
};

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

TEST_F(ExtensionChunks, RoundTripWithAnUnknownSubChunkSkipped) {
  auto obj = object();
  Field<std::int32_t>(obj.data(), g_offsets[0]) = 42;
  Field<std::int32_t>(obj.data(), g_offsets[1]) = -1;
  Field<std::int32_t>(obj.data(), g_offsets[1] + 4) = 7;
  // The writerless plug-in's size is not counted: the declared length is what is written.
  EXPECT_EQ(GetPluginDataSize(&g_testRegistry, obj.data()), (4 + 12) + (8 + 12));
  bool ok = false;
  const auto bytes = write(obj, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(bytes.size(), 12u + 36u);
  EXPECT_EQ(U32At(bytes, 0), 3u);
  EXPECT_EQ(U32At(bytes, 4), 36u);
  EXPECT_EQ(U32At(bytes, 8), 0x0C02FFFFu);
  EXPECT_EQ(U32At(bytes, 12), kCounter);
  EXPECT_EQ(U32At(bytes, 16), 4u);
  EXPECT_EQ(U32At(bytes, 24), 42u);
  EXPECT_EQ(U32At(bytes, 28), kPair);

  // The same data with a sub-chunk of an id nobody attached in the middle.
  ChunkWriter w;
  const std::uint8_t counter[4] = {42, 0, 0, 0};
  const std::uint8_t pair[8] = {0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0};
  const std::uint8_t junk[5] = {1, 2, 3, 4, 5};
  w.extensionChunk(
      [&](ChunkWriter& c) { c.subChunk(kCounter, counter).subChunk(kUnknown, junk).subChunk(kPair, pair); });
  w.u32(0xEEEEEEEE);  // after the chunk
  for (const auto& input : {bytes, w.data()}) {
    auto back = object();
    g_knobs.alwaysCalls = 0;
    std::uint32_t position = 0;
    ASSERT_TRUE(read(input, back, &position));
    EXPECT_EQ(Field<std::int32_t>(back.data(), g_offsets[0]), 42);
    EXPECT_EQ(Field<std::int32_t>(back.data(), g_offsets[1]), -1);
    EXPECT_EQ(Field<std::int32_t>(back.data(), g_offsets[1] + 4), 7);
    EXPECT_EQ(g_knobs.alwaysCalls, 1);
    EXPECT_EQ(position, 12u + U32At(input, 4));
  }
}

TEST_F(ExtensionChunks, NothingToWriteGivesAnEmptyChunkThatRunsOnlyTheAlwaysCallbacks) {
  g_testRegistry.firstEntry->getSize = [](const void*, std::int32_t, std::int32_t) -> std::int32_t { return 0; };
  auto obj = object();
  EXPECT_EQ(GetPluginDataSize(&g_testRegistry, obj.data()), 0);
  bool ok = false;
  const auto bytes = write(obj, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(U32At(bytes, 4), 0u);
  Field<std::int32_t>(obj.data(), g_offsets[0]) = 5;
  ASSERT_TRUE(read(bytes, obj));
  EXPECT_EQ(Field<std::int32_t>(obj.data(), g_offsets[0]), 5);
  EXPECT_EQ(g_knobs.alwaysCalls, 1);
}

TEST_F(ExtensionChunks, EachReaderGetsExactlyItsSubChunk) {
  const std::uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  const std::uint8_t counter[4] = {9, 0, 0, 0};
  ChunkWriter w;
  w.extensionChunk([&](ChunkWriter& c) { c.subChunk(kOdd, six).subChunk(kCounter, counter); });

  // Reading less: the rest is skipped and the next plug-in reads its own data.
  g_knobs.oddRead = 2;
  auto obj = object();
  ASSERT_TRUE(read(w.data(), obj));
  EXPECT_EQ(Field<std::uint8_t>(obj.data(), g_offsets[3] + 1), 2);
  EXPECT_EQ(Field<std::int32_t>(obj.data(), g_offsets[0]), 9);

  // Reading more: the reader cannot reach into the next sub-chunk, and the read fails.
  g_knobs.oddRead = 10;
  auto greedy = object();
  EXPECT_FALSE(read(w.data(), greedy));
  EXPECT_EQ(ErrorCode(), ErrEndOfData);
  EXPECT_EQ(Field<std::int32_t>(greedy.data(), g_offsets[0]), 0);
}

TEST_F(ExtensionChunks, SubChunkLengthsMustFitTheChunk) {
  const struct {
    const char* name;
    std::function<void(ChunkWriter&)> body;
    std::uint32_t declared;
  } cases[] = {
      {"sub-chunk longer than the chunk", [](ChunkWriter& c) { c.header(kUnknown, 100).zeros(8); }, 20},
      {"header cut by the chunk's end", [](ChunkWriter& c) { c.zeros(5); }, 5},
      {"length near 4 GB", [](ChunkWriter& c) { c.header(kUnknown, 0xFFFFFFF8u).zeros(4); }, 16},
  };
  for (const auto& c : cases) {
    ChunkWriter w;
    w.header(kChunkExtension, c.declared);
    c.body(w);
    w.zeros(256);  // data beyond the chunk that a wrapped length would run into
    auto obj = object();
    EXPECT_FALSE(read(w.data(), obj)) << c.name;
    EXPECT_EQ(g_knobs.alwaysCalls, 0) << c.name;
  }
}

TEST_F(ExtensionChunks, WrongVersionFailsTheRead) {
  ChunkWriter w;
  w.header(kChunkExtension, 0, 0x30F);
  auto obj = object();
  EXPECT_FALSE(read(w.data(), obj));
  EXPECT_EQ(ErrorCode(), ErrBadChunkVersion);
}

TEST_F(ExtensionChunks, AWriterMustWriteWhatItsSizeSaid) {
  auto obj = object();
  for (std::uint32_t written : {2u, 12u}) {
    g_knobs.oddSize = 8;
    g_knobs.oddWrite = written;
    bool ok = true;
    write(obj, &ok);
    EXPECT_FALSE(ok) << written << " bytes written for 8 declared";
  }
  g_knobs.oddWrite = 8;
  bool ok = false;
  const auto bytes = write(obj, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(bytes.size(), 12u + 16u + 20u);

  // A size that changes between the count and the write cannot match the declared length.
  g_knobs.oddSizeCalls = 0;
  g_knobs.oddSizeLater = 4;
  g_knobs.oddWrite = 4;
  write(obj, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(ExtensionChunks, SkipPluginDataPassesTheWholeChunk) {
  ChunkWriter w;
  w.structChunk([](ChunkWriter& c) { c.u32(1); });
  const std::uint8_t data[3] = {1, 2, 3};
  w.extensionChunk([&](ChunkWriter& c) { c.subChunk(kUnknown, data).subChunk(kCounter, data); });
  w.stringChunk("after");
  std::vector<std::uint8_t> bytes = w.data();
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
  ASSERT_EQ(SkipPluginData(s), s);
  char text[8];
  ASSERT_NE(ReadStringChunk(text, s, sizeof text), nullptr);
  EXPECT_STREQ(text, "after");
  EXPECT_EQ(SkipPluginData(s), nullptr);
  CloseStream(s, nullptr);
}

// Inside a container the extension chunk must fit what the container has left,
// and what it takes is charged to it.
TEST_F(ExtensionChunks, AContainerLimitKeepsReadAndSkipInsideIt) {
  const std::uint8_t data[3] = {1, 2, 3};
  ChunkWriter w;
  w.extensionChunk([&](ChunkWriter& c) { c.subChunk(kUnknown, data); });  // 12 + 15 bytes
  const std::vector<std::uint8_t> bytes = w.take();
  const struct {
    std::uint32_t limit;
    bool fits;
  } cases[] = {{27, true}, {40, true}, {26, false}, {11, false}, {0, false}};
  for (const auto& c : cases) {
    for (bool skip : {false, true}) {
      std::vector<std::uint8_t> copy = bytes;
      StreamMemory memory{copy.data(), static_cast<std::uint32_t>(copy.size())};
      BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
      auto obj = object();
      std::uint32_t limit = c.limit;
      const bool ok = skip ? SkipPluginData(s, &limit) == s
                           : ReadPluginData(&g_testRegistry, s, obj.data(), &limit) == &g_testRegistry;
      EXPECT_EQ(ok, c.fits) << c.limit << (skip ? " skip" : " read");
      if (ok) {
        EXPECT_EQ(limit, c.limit - 27) << c.limit;
      }
      CloseStream(s, nullptr);
    }
  }
}

TEST_F(ExtensionChunks, RightsAndCallbackSetters) {
  auto obj = object();
  EXPECT_EQ(InvokePluginRights(&g_testRegistry, kCounter, obj.data(), 77), &g_testRegistry);
  EXPECT_EQ(g_knobs.lastExtra, 77u);
  EXPECT_EQ(InvokePluginRights(&g_testRegistry, kCounter, obj.data(), 0), nullptr);
  EXPECT_EQ(InvokePluginRights(&g_testRegistry, kPair, obj.data(), 1), nullptr) << "no rights callback";
  EXPECT_EQ(InvokePluginRights(&g_testRegistry, kUnknown, obj.data(), 1), nullptr) << "not attached";
  EXPECT_EQ(SetPluginStreamCallbacks(&g_testRegistry, kUnknown, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(SetPluginStreamAlwaysCallback(&g_testRegistry, kUnknown, nullptr), -1);
  EXPECT_EQ(SetPluginStreamRightsCallback(&g_testRegistry, kUnknown, nullptr), -1);
}
