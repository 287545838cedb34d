// Chunk headers and their version stamp, FindChunk, containers and string chunks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/stream.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"
#include "tools/chunkwriter/chunkwriter.h"

using test_support::ClearError;
using test_support::ErrorCode;

namespace {

using chunkwriter::ChunkWriter;

// Fixture with one read stream at a time over bytes it owns, and a helper that collects what a
// write callback puts into a memory stream.
class Chunks : public test_support::EngineFixture {
 protected:
  void TearDown() override {
    // The stream must be closed while the engine is still running.
    if (stream_) CloseStream(stream_, nullptr);
    test_support::EngineFixture::TearDown();
  }
  // A read stream over the writer's bytes, kept alive for the test.
  BinaryStream* reader(const ChunkWriter& w) {
    // Copied from the writer, because the stream reads this memory directly and may be used after
    // the writer is gone. Each call closes the previous stream, so a pointer returned earlier is
    // no longer valid.
    bytes_ = w.data();
    if (stream_) CloseStream(stream_, nullptr);
    StreamMemory memory{bytes_.data(), static_cast<std::uint32_t>(bytes_.size())};
    stream_ = OpenStream(kStreamMemory, kStreamRead, &memory);
    return stream_;
  }
  std::vector<std::uint8_t> written(const std::function<void(BinaryStream*)>& write) {
    BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
    write(s);
    StreamMemory out{};
    // Closing a memory write stream hands its buffer to the caller, who must release it with
    // EngineFree. The bytes are copied out before that.
    CloseStream(s, &out);
    std::vector<std::uint8_t> result(out.start, out.start + out.length);
    EngineFree(out.start);
    return result;
  }

  std::vector<std::uint8_t> bytes_;
  BinaryStream* stream_ = nullptr;
};

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift by 24,
// since as a plain int a value of 0x80 or more would run into the sign bit.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

// Old stamps hold only a version, which unpacks shifted left by 8 with build 0: 0x310 becomes
// 0x31000. Unpacking works for unreadable versions too; it is FindChunk that refuses them.
TEST_F(Chunks, StampTable) {
  const struct {
    std::uint32_t stamp;
    std::uint32_t version;
    std::uint32_t build;
    bool readable;
  } cases[] = {
      {0x0C02FFFF, 0x33002, 0xFFFF, true},  // what the engine writes
      {0x310, 0x31000, 0, true},            // old style, oldest accepted
      {0x330, 0x33000, 0, true},
      {0x30F, 0x30F00, 0, false},                                                // old style, too old
      {chunkwriter::PackVersionStamp(0x33003, 0x1234), 0x33003, 0x1234, false},  // too new
      {chunkwriter::PackVersionStamp(0x31000, 7), 0x31000, 7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.stamp);
    std::uint32_t version = 0, build = 0;
    UnpackVersionStamp(c.stamp, &version, &build);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(build, c.build);

    ChunkWriter w;
    w.header(kChunkTexture, 4, c.stamp).u32(0);
    ClearError();
    // Starts with values the file does not contain, so a successful search must have written both.
    std::uint32_t length = 99, found = 0;
    EXPECT_EQ(FindChunk(reader(w), kChunkTexture, &length, &found), c.readable);
    EXPECT_EQ(ErrorCode(), c.readable ? ErrNone : ErrBadChunkVersion);
    if (c.readable) {
      EXPECT_EQ(length, 4u);
      EXPECT_EQ(found, c.version);
    }
  }
  // Worked out: 0x33002 less 0x30000 leaves 0x3002. Its part 0x3000 shifted by 14 is 0x0C000000,
  // the low part 2 goes to bit 16 as 0x00020000, and the build fills the lower 16 bits.
  EXPECT_EQ(PackVersionStamp(0x33002, 0xFFFF), 0x0C02FFFFu);
  EXPECT_EQ(PackVersionStamp(0x33003, 0x1234), chunkwriter::PackVersionStamp(0x33003, 0x1234));
  // Version bits 6 and 7 are not stored.
  std::uint32_t version;
  UnpackVersionStamp(PackVersionStamp(0x330C0, 0), &version, nullptr);
  EXPECT_EQ(version, 0x33000u);
}

TEST_F(Chunks, HeaderBytesAndInfo) {
  // Only the header is written, so the result is 12 bytes although the header announces a body of
  // 40.
  const auto bytes = written([](BinaryStream* s) { WriteChunkHeader(s, kChunkGeometry, 40, 0x33002, 0xFFFF); });
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(U32At(bytes, 0), 15u);
  EXPECT_EQ(U32At(bytes, 4), 40u);
  EXPECT_EQ(U32At(bytes, 8), 0x0C02FFFFu);

  ChunkWriter w;
  w.bytes(bytes);
  ChunkHeaderInfo info{};
  // The announced body is absent, but reading the header does not touch it.
  ASSERT_NE(ReadChunkHeaderInfo(reader(w), &info), nullptr);
  EXPECT_EQ(info.type, 15u);
  EXPECT_EQ(info.length, 40u);
  EXPECT_EQ(info.version, 0x33002u);
  EXPECT_EQ(info.build, 0xFFFFu);
  EXPECT_EQ(info.isContainer, 1);
  // A short header is no header.
  EXPECT_EQ(ReadChunkHeaderInfo(stream_, &info), nullptr);
}

// Needs no engine, as the answer depends on the type in the info alone. Testing the whole range
// from 0 to 40 also catches a type wrongly taken for a container.
TEST(ChunkTypes, ContainerTable) {
  const std::uint32_t containers[] = {5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 18, 20, 26};
  for (std::uint32_t type = 0; type <= 40; ++type) {
    ChunkHeaderInfo info{type, 0, 0, 0, 0};
    const bool expected = std::find(std::begin(containers), std::end(containers), type) != std::end(containers);
    EXPECT_EQ(IsContainerChunk(&info), expected) << type;
  }
  ChunkHeaderInfo tag{kChunkGameTag, 0, 0, 0, 0};
  EXPECT_FALSE(IsContainerChunk(&tag));
}

// The version is checked only on the chunk being looked for. The same 0x30F stamp that makes a
// search fail in StampTable does no harm on a chunk that is passed over.
TEST_F(Chunks, FindChunkSkipsOtherChunksWhateverTheirVersion) {
  ChunkWriter w;
  w.header(kChunkStruct, 5, 0x30F).zeros(5);       // unreadable version, skipped unread
  w.header(kChunkString, 3, 0xFFFFFFFF).zeros(3);  // garbage stamp, skipped
  w.chunk(kChunkLight, [](ChunkWriter& c) { c.u32(0xCAFE); });
  std::uint32_t length = 0, version = 0;
  BinaryStream* s = reader(w);
  ASSERT_TRUE(FindChunk(s, kChunkLight, &length, &version));
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(version, 0x33002u);
  std::uint32_t body = 0;
  // A successful search leaves the stream at the first byte of the body.
  ASSERT_EQ(ReadStream(s, &body, 4), 4u);
  EXPECT_EQ(body, 0xCAFEu);
  // Nothing further: a short read.
  EXPECT_FALSE(FindChunk(s, kChunkLight, &length, &version));
  EXPECT_NE(ErrorCode(), ErrNone);
}

TEST_F(Chunks, FindChunkWithALimitStaysInsideTheContainer) {
  // A frame list holding one struct chunk, followed by a string chunk outside it.
  ChunkWriter w;
  const auto list = w.beginChunk(kChunkFrameList);
  w.structChunk([](ChunkWriter& c) { c.u32(1).u32(2); });
  w.endChunk(list);
  w.stringChunk("outside");
  BinaryStream* s = reader(w);
  std::uint32_t containerLength = 0;
  ASSERT_TRUE(FindChunk(s, kChunkFrameList, &containerLength, nullptr));
  EXPECT_EQ(containerLength, 20u);
  // The limit goes in as the bytes the search may use and comes back reduced, so it has to be set
  // again before each search.
  std::uint32_t limit = containerLength;
  std::uint32_t length = 0;
  EXPECT_FALSE(FindChunk(s, kChunkString, &length, nullptr, &limit));
  EXPECT_EQ(ErrorCode(), ErrEndOfData);
  // The struct chunk was skipped and the search ended at 32, after the list's 12-byte header and
  // its 20-byte body. The string chunk just behind was not touched.
  EXPECT_EQ(s->memory.position, 12u + 20u) << "the search stopped at the container's end";

  // Found inside: the limit then counts what is left of the container.
  s->memory.position = 12;
  limit = containerLength;
  ASSERT_TRUE(FindChunk(s, kChunkStruct, &length, nullptr, &limit));
  EXPECT_EQ(length, 8u);
  // The child's 12-byte header has been taken from the 20, and the 8 left are exactly its body.
  EXPECT_EQ(limit, 8u);

  // A child that claims more than its container holds.
  ChunkWriter bad;
  // The 100 bytes are really there, so only the limit of 50 can cause the refusal.
  bad.header(kChunkStruct, 100).zeros(100);
  ClearError();
  limit = 50;
  EXPECT_FALSE(FindChunk(reader(bad), kChunkStruct, &length, nullptr, &limit));
  EXPECT_EQ(ErrorCode(), ErrEndOfData);
}

TEST_F(Chunks, StringChunkLayouts) {
  const struct {
    const char* text;
    std::uint32_t length;
  } cases[] = {{"abc", 4}, {"abcd", 8}, {"", 4}, {nullptr, 4}, {"abcdefg", 8}};
  for (const auto& c : cases) {
    const char* result = nullptr;
    const auto bytes = written([&](BinaryStream* s) { result = WriteStringChunk(c.text, s); });
    const std::string text = c.text ? c.text : "";
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, text.c_str());
    ASSERT_EQ(bytes.size(), 12u + c.length) << text;
    EXPECT_EQ(U32At(bytes, 0), 2u);
    EXPECT_EQ(U32At(bytes, 4), c.length);
    EXPECT_EQ(U32At(bytes, 8), 0x0C02FFFFu);
    EXPECT_EQ(std::memcmp(bytes.data() + 12, text.data(), text.size()), 0);
    // The terminator and all the padding must be zero, so no leftover memory gets into the file.
    for (std::size_t i = 12 + text.size(); i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << text << " byte " << i;
    // The chunk writer produces the same bytes.
    ChunkWriter w;
    w.stringChunk(text);
    EXPECT_EQ(w.data(), bytes) << text;
  }
}

TEST_F(Chunks, ReadStringChunkAllocatedOrIntoACappedBuffer) {
  ChunkWriter w;
  w.structChunk([](ChunkWriter& c) { c.u32(5); });  // skipped
  w.stringChunk("a longer texture name");
  w.header(kChunkString, 3).bytes("xyz", 3);  // no terminator in the file
  w.wideStringChunk(u"hello");                // 10 bytes, 5 characters
  w.wideStringChunk(u"hello");
  w.stringChunk("next");
  BinaryStream* s = reader(w);

  // Without a buffer the function allocates one of the right size, and the caller frees it with
  // EngineFree.
  char* name = ReadStringChunk(nullptr, s, 0);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "a longer texture name");
  EngineFree(name);

  char small[4];
  // Filled with a visible character, so a terminator that was not written would show up in the
  // comparison.
  std::memset(small, 'Q', sizeof small);
  ASSERT_EQ(ReadStringChunk(small, s, sizeof small), small);
  EXPECT_STREQ(small, "xyz");

  char wide[4];
  // Wide characters are narrowed to one byte each. Four bytes of room hold three of the five
  // characters and the terminator.
  ASSERT_EQ(ReadStringChunk(wide, s, sizeof wide), wide);
  EXPECT_STREQ(wide, "hel") << "truncated to the buffer, terminated";
  char* allocatedWide = ReadStringChunk(nullptr, s, 0);
  ASSERT_NE(allocatedWide, nullptr);
  EXPECT_STREQ(allocatedWide, "hello");
  EngineFree(allocatedWide);
  // The rest of the truncated body was consumed: the next chunk reads normally.
  char* next = ReadStringChunk(nullptr, s, 0);
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next, "next");
  EngineFree(next);
}

TEST_F(Chunks, ReadStringChunkFailures) {
  ChunkWriter tooOld;
  // Unlike FindChunk, this reader does not skip a chunk whose version is unreadable: it stops
  // there with the version error.
  tooOld.header(kChunkStruct, 0, 0x30F);
  EXPECT_EQ(ReadStringChunk(nullptr, reader(tooOld), 0), nullptr);
  EXPECT_EQ(ErrorCode(), ErrBadChunkVersion);

  ChunkWriter none;
  none.structChunk([](ChunkWriter& c) { c.u32(1); });
  EXPECT_EQ(ReadStringChunk(nullptr, reader(none), 0), nullptr);

  char buffer[8];
  ChunkWriter one;
  one.stringChunk("x");
  // With a size of 0 not even the terminator would fit, so the call is refused although the chunk
  // itself is valid.
  EXPECT_EQ(ReadStringChunk(buffer, reader(one), 0), nullptr) << "a buffer without room";
}

TEST(StringChunkMemory, LengthFromTheFileDoesNotDecideTheAllocationAndShortReadsLeakNothing) {
  // Declared before the engine, so that it outlives everything the engine allocated from it.
  test_support::TestMemory memory;
  test_support::StartedEngine engine({}, 0, test_support::TestMemory::table());
  ASSERT_TRUE(engine.ok());
  for (std::uint32_t type : {std::uint32_t{kChunkString}, std::uint32_t{kChunkWideString}}) {
    ChunkWriter w;
    // The header claims almost 4 GB while 24 bytes follow, so the read must end short and return
    // null.
    w.header(type, 0xFFFFFFF0u).bytes("short body, then the end", 24);
    std::vector<std::uint8_t> bytes = w.data();
    StreamMemory data{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    // The stream object lives on the stack and is set up before the count is taken, so the
    // comparison covers only what ReadStringChunk allocates.
    BinaryStream s;
    ASSERT_NE(InitStream(&s, 0, kStreamMemory, kStreamRead, &data), nullptr);
    const std::size_t before = memory.liveBlocks();
    EXPECT_EQ(ReadStringChunk(nullptr, &s, 0), nullptr) << type;
    EXPECT_EQ(memory.liveBlocks(), before) << type;
    EXPECT_LT(memory.liveBytes(), 1u << 20) << type;
  }
}
