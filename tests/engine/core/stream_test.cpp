// Binary streams: the four types and three access modes, growth of memory
// streams, number arrays and what stays the caller's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/stream.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

using test_support::ClearError;
using test_support::ErrorCode;

namespace {

// Falls back to the current directory when the variable is not set.
std::string ArtifactPath(const char* name) {
  const char* dir = std::getenv("CM_TEST_ARTIFACTS");
  return std::string(dir ? dir : ".") + "/" + name;
}

class Streams : public test_support::EngineFixture {
 protected:
  // The stream reads the vector's bytes in place, so the vector must neither be resized nor go
  // away before the stream is closed. The descriptor itself is a local that ends with this call.
  BinaryStream* openReader(std::vector<std::uint8_t>& bytes) {
    StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    return OpenStream(kStreamMemory, kStreamRead, &memory);
  }
};

}  // namespace

TEST_F(Streams, MemoryWriteGrowsBy512AndHandsTheBufferBack) {
  BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  ASSERT_NE(s, nullptr);
  std::uint8_t block[100];
  // Ten blocks of 100 bytes: the sixth passes 512, so the buffer grows to 1024 and is large enough
  // for the rest. Each block is filled with its own number, which shows its place later.
  for (int i = 0; i < 10; ++i) {
    std::memset(block, i, sizeof block);
    ASSERT_EQ(WriteStream(s, block, sizeof block), s);
  }
  // While the stream is open, length is the room in the buffer and position is the amount written.
  // At close the caller gets the written amount, 1000, as the length.
  EXPECT_EQ(s->memory.length, 1024u);
  EXPECT_EQ(s->memory.position, 1000u);
  StreamMemory out{};
  ASSERT_TRUE(CloseStream(s, &out));
  ASSERT_NE(out.start, nullptr);
  EXPECT_EQ(out.length, 1000u);
  // Byte 999 is the last of block 9, which fills bytes 900 to 999.
  EXPECT_EQ(out.start[999], 9);
  EXPECT_EQ(out.start[0], 0);

  // Appending continues after the handed-back data; one large write grows by its own length.
  StreamMemory previous = out;
  // The buffer passes to the append stream, which may move it as it grows. Only the pointer from
  // the second close is freed; freeing previous as well would release the same data twice.
  BinaryStream* a = OpenStream(kStreamMemory, kStreamAppend, &previous);
  ASSERT_NE(a, nullptr);
  std::vector<std::uint8_t> big(3000, 0xAB);
  ASSERT_EQ(WriteStream(a, big.data(), 3000), a);
  // One more step of 512 would give 1512, short of the 4000 needed, so the buffer grows by exactly
  // the 3000 bytes written and has no spare room.
  EXPECT_EQ(a->memory.length, 4000u);
  ASSERT_TRUE(CloseStream(a, &out));
  EXPECT_EQ(out.length, 4000u);
  EXPECT_EQ(out.start[999], 9);
  EXPECT_EQ(out.start[1000], 0xAB);
  EngineFree(out.start);
}

TEST_F(Streams, MemoryReadAndSkipStopAtTheEnd) {
  std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6};
  BinaryStream* s = openReader(bytes);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(SkipStream(s, 2), s);
  std::uint8_t got[10] = {};
  // After the skip four bytes are left. They are delivered even though ten were asked for, and the
  // error is set as well, so a caller has to look at the count.
  EXPECT_EQ(ReadStream(s, got, 10), 4u);
  EXPECT_EQ(ErrorCode(), ErrEndOfData);
  EXPECT_EQ(got[0], 3);
  EXPECT_EQ(got[3], 6);
  EXPECT_EQ(s->memory.position, 6u);

  // Sets the position by hand to leave five bytes; a skip of six then fails and still moves the
  // stream to its end.
  s->memory.position = 1;
  ClearError();
  EXPECT_EQ(SkipStream(s, 6), nullptr);
  EXPECT_EQ(ErrorCode(), ErrEndOfData);
  EXPECT_EQ(s->memory.position, 6u);
  // Skipping nothing succeeds even at the end of the data.
  EXPECT_EQ(SkipStream(s, 0), s);
  EXPECT_TRUE(CloseStream(s, nullptr));
}

// The four bytes would not even fit into the three that the caller owns. The access mode refuses
// the write, and the caller's bytes must be unchanged afterwards.
TEST_F(Streams, ReadStreamIsRefusedWriteIntoTheCallersBuffer) {
  std::vector<std::uint8_t> bytes{1, 2, 3};
  BinaryStream* s = openReader(bytes);
  const std::uint8_t more[4] = {9, 9, 9, 9};
  EXPECT_EQ(WriteStream(s, more, 4), nullptr);
  EXPECT_EQ(ErrorCode(), ErrBadAccessMode);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  CloseStream(s, nullptr);
}

TEST_F(Streams, TypeAndAccessErrors) {
  // Each row breaks one thing: an unknown type, an access mode outside the three, a file that
  // cannot be opened, or a custom stream without callbacks.
  const struct {
    std::int32_t type, access;
    const void* data;
    std::uint32_t error;
  } cases[] = {
      {5, kStreamRead, nullptr, ErrBadStreamType},
      {0, kStreamRead, nullptr, ErrBadStreamType},
      {kStreamMemory, 4, nullptr, ErrBadAccessMode},
      {kStreamFileName, 0, "whatever.bin", ErrBadAccessMode},
      {kStreamFileName, kStreamRead, "no such directory/missing.bin", ErrFileNotOpened},
      {kStreamCustom, kStreamRead, nullptr, ErrNullArgument},
  };
  for (const auto& c : cases) {
    // Clears the code left by the row before, so the one checked belongs to this open.
    ClearError();
    EXPECT_EQ(OpenStream(c.type, c.access, c.data), nullptr) << c.type << "/" << c.access;
    EXPECT_EQ(ErrorCode(), c.error) << c.type << "/" << c.access;
  }
  // The record of a failed open went back: the list hands it out again.
  BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  EXPECT_NE(s, nullptr);
  CloseStream(s, nullptr);
}

TEST_F(Streams, NamedFileAndCallersHandle) {
  // The file is built in two steps, 12 bytes of ints and then 8 bytes of reals appended, and is
  // read back through a handle that the test opened itself.
  const std::string path = ArtifactPath("stream_test_file.bin");
  BinaryStream* w = OpenStream(kStreamFileName, kStreamWrite, path.c_str());
  ASSERT_NE(w, nullptr);
  const std::int32_t ints[3] = {1, -2, 0x12345678};
  ASSERT_EQ(WriteStreamInts(w, ints, sizeof ints), w);
  // The writer is closed before the file is opened again, so that its bytes are in the file when
  // the append starts.
  ASSERT_TRUE(CloseStream(w, nullptr));
  BinaryStream* a = OpenStream(kStreamFileName, kStreamAppend, path.c_str());
  ASSERT_NE(a, nullptr);
  const float reals[2] = {1.5f, -0.25f};
  ASSERT_EQ(WriteStreamReals(a, reals, sizeof reals), a);
  ASSERT_TRUE(CloseStream(a, nullptr));

  void* handle = GetFileFunctions()->open(path.c_str(), "rb");
  ASSERT_NE(handle, nullptr);
  BinaryStream* r = OpenStream(kStreamFileHandle, kStreamRead, handle);
  ASSERT_NE(r, nullptr);
  std::int32_t backInts[3] = {};
  float backReals[2] = {};
  ASSERT_EQ(ReadStreamInts(r, backInts, sizeof backInts), r);
  ASSERT_EQ(ReadStreamReals(r, backReals, sizeof backReals), r);
  // Checking the last element of each array also shows that the ones before took the right number
  // of bytes. -0.25 is exact in binary, so plain equality is enough.
  EXPECT_EQ(backInts[2], 0x12345678);
  EXPECT_EQ(backReals[1], -0.25f);
  std::uint8_t byte;
  // All 20 bytes are used up, so the next read gives 0 and sets the end-of-data error.
  EXPECT_EQ(ReadStream(r, &byte, 1), 0u);
  EXPECT_EQ(ErrorCode(), ErrEndOfData);
  ASSERT_TRUE(CloseStream(r, nullptr));
  // The handle stays the caller's.
  EXPECT_EQ(GetFileFunctions()->seek(handle, 0, SEEK_SET), 0);
  GetFileFunctions()->close(handle);
  std::remove(path.c_str());
}

// A file that takes no bytes (a full disk) and one that cannot seek (a pipe),
// both as the caller's handles.
TEST_F(Streams, FileShortWriteAndFailedSkipAreFailures) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  // With stdio's buffer the eight bytes would be accepted in memory, and the failure would appear
  // only at a later flush, too late for WriteStream to report it.
  std::setvbuf(full, nullptr, _IONBF, 0);  // every write reaches the device at once
  BinaryStream* w = OpenStream(kStreamFileHandle, kStreamWrite, full);
  ASSERT_NE(w, nullptr);
  ClearError();
  const std::int32_t ints[2] = {1, 2};
  EXPECT_EQ(WriteStream(w, ints, sizeof ints), nullptr);
  EXPECT_EQ(ErrorCode(), ErrShortWrite);
  EXPECT_EQ(WriteStreamInts(w, ints, sizeof ints), nullptr);
  // Failed writes do not stop the stream from being closed, and the caller still closes the file.
  EXPECT_TRUE(CloseStream(w, nullptr));
  std::fclose(full);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Eight bytes fit into the pipe's buffer, so this does not block although nobody is reading yet.
  ASSERT_EQ(write(ends[1], "abcdefgh", 8), 8);
  // With the write end closed, a read past the eight bytes meets the end of the file instead of
  // waiting for more.
  close(ends[1]);
  // The FILE takes over the descriptor, so the fclose at the end also closes this end of the pipe.
  std::FILE* piped = fdopen(ends[0], "rb");
  ASSERT_NE(piped, nullptr);
  BinaryStream* r = OpenStream(kStreamFileHandle, kStreamRead, piped);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SkipStream(r, 4), nullptr) << "a pipe cannot seek";
  char two[2];
  EXPECT_EQ(ReadStream(r, two, 2), 2u) << "the stream stays usable";
  EXPECT_TRUE(CloseStream(r, nullptr));
  std::fclose(piped);
}

TEST_F(Streams, PartialArrayReadIsAFailure) {
  std::vector<std::uint8_t> bytes(10, 0x11);
  // Ints and reals share one body: the reals are read into the same int storage, so the check for
  // untouched bytes serves both.
  for (bool reals : {false, true}) {
    BinaryStream* s = openReader(bytes);
    ClearError();
    std::int32_t ints[4] = {7, 7, 7, 7};
    BinaryStream* result =
        reals ? ReadStreamReals(s, reinterpret_cast<float*>(ints), sizeof ints) : ReadStreamInts(s, ints, sizeof ints);
    EXPECT_EQ(result, nullptr) << "10 of 16 bytes is not the array";
    EXPECT_EQ(ErrorCode(), ErrEndOfData);
    // Ten bytes cover ints 0 and 1 and half of 2. Int 3 lies in bytes 12 to 15, which the short
    // read does not reach.
    EXPECT_EQ(ints[3], 7) << "the part not read stays as it was";
    CloseStream(s, nullptr);
  }
}

TEST_F(Streams, ArrayWritesReportFailureAndKeepTheArray) {
  // A write callback that returns 0 reports failure, and both array writers must turn that into
  // null.
  StreamCustom failing{nullptr, nullptr, [](void*, const void*, std::uint32_t) -> std::int32_t { return 0; }, nullptr,
                       nullptr};
  BinaryStream* s = OpenStream(kStreamCustom, kStreamWrite, &failing);
  const std::int32_t ints[2] = {1, 2};
  EXPECT_EQ(WriteStreamInts(s, ints, sizeof ints), nullptr);
  const float reals[2] = {1.0f, 2.0f};
  EXPECT_EQ(WriteStreamReals(s, reals, sizeof reals), nullptr);
  CloseStream(s, nullptr);

  // Reals longer than one 256-byte piece arrive whole and in order.
  std::vector<float> many(100);
  // Multiples of 0.5 are exact and all differ, so a lost or swapped piece of the 400 bytes would
  // show in the comparison.
  for (int i = 0; i < 100; ++i) many[i] = static_cast<float>(i) * 0.5f;
  // Kept to show that the writer leaves the caller's array alone, which it would not do if it
  // converted the values in place.
  const std::vector<float> copy = many;
  BinaryStream* w = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  ASSERT_EQ(WriteStreamReals(w, many.data(), 400), w);
  StreamMemory out{};
  CloseStream(w, &out);
  ASSERT_EQ(out.length, 400u);
  EXPECT_EQ(std::memcmp(out.start, copy.data(), 400), 0);
  EXPECT_EQ(many, copy);
  EngineFree(out.start);
}

TEST_F(Streams, CustomStreamCallsTheCallersFunctions) {
  // Gathers what the callbacks saw. They are lambdas without captures, as plain function pointers
  // require, so the log reaches them through the user pointer.
  struct Log {
    std::string written;
    std::uint32_t skipped = 0;
    bool closed = false;
  } log;
  // The entries stand in the order close, read, write, skip and user pointer.
  StreamCustom callbacks{[](void* u) { static_cast<Log*>(u)->closed = true; },
                         [](void*, void* buffer, std::uint32_t length) -> std::uint32_t {
                           std::memset(buffer, 'r', length);
                           return length;
                         },
                         [](void* u, const void* data, std::uint32_t length) -> std::int32_t {
                           static_cast<Log*>(u)->written.append(static_cast<const char*>(data), length);
                           return 1;
                         },
                         [](void* u, std::uint32_t length) -> std::int32_t {
                           static_cast<Log*>(u)->skipped += length;
                           return 1;
                         },
                         &log};
  BinaryStream* s = OpenStream(kStreamCustom, kStreamRead, &callbacks);
  ASSERT_NE(s, nullptr);
  char buffer[3];
  EXPECT_EQ(ReadStream(s, buffer, 3), 3u);
  EXPECT_EQ(buffer[2], 'r');
  // The stream was opened for reading, yet the write reaches the callback: for a custom stream the
  // access mode does not stop it, unlike for a memory stream.
  EXPECT_EQ(WriteStream(s, "hey", 3), s);
  EXPECT_EQ(SkipStream(s, 12), s);
  EXPECT_TRUE(CloseStream(s, nullptr));
  EXPECT_EQ(log.written, "hey");
  EXPECT_EQ(log.skipped, 12u);
  EXPECT_TRUE(log.closed);
}

TEST(StreamMemory, UnclaimedWriteBufferIsFreedAtClose) {
  // Declared before the engine so that it is destroyed after it; the engine frees its blocks
  // through this table.
  test_support::TestMemory memory;
  test_support::StartedEngine engine({}, 0, test_support::TestMemory::table());
  ASSERT_TRUE(engine.ok());
  CloseStream(OpenStream(kStreamMemory, kStreamWrite, nullptr), nullptr);  // the record list's first block
  // Taken after one open and close, so the block that the record list keeps for itself is already
  // in the count and does not look like a leak.
  const std::size_t before = memory.liveBlocks();
  BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  std::uint8_t data[700] = {};
  ASSERT_EQ(WriteStream(s, data, sizeof data), s);
  EXPECT_GT(memory.liveBlocks(), before);
  // Passing no out record means that nobody claims the buffer, so the close has to free it.
  ASSERT_TRUE(CloseStream(s, nullptr));
  EXPECT_EQ(memory.liveBlocks(), before);

  // Growth that cannot be had fails the write and keeps what was written.
  BinaryStream* t = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  ASSERT_EQ(WriteStream(t, data, 100), t);
  // The stream holds 100 bytes, and 700 more need a larger buffer than one step of 512, so the
  // write must allocate; with 0 allocations allowed that fails at once.
  memory.failAfter(0);
  EXPECT_EQ(WriteStream(t, data, sizeof data), nullptr);
  memory.failNone();
  StreamMemory out{};
  CloseStream(t, &out);
  // The failed write added none of its bytes, not even those that would have fitted into the old
  // buffer.
  EXPECT_EQ(out.length, 100u);
  EngineFree(out.start);
  EXPECT_EQ(memory.liveBlocks(), before);
}

TEST(StreamPaths, IsAbsolutePath) {
  // A leading slash of either kind, or a letter followed by a colon, makes a path absolute. A
  // digit before the colon, a lone letter, an empty string and null do not.
  const struct {
    const char* path;
    bool absolute;
  } cases[] = {
      {"\\data\\x.bmp", true}, {"C:\\x", true}, {"z:y", true},    {"/usr/share", true}, {"data\\x.bmp", false},
      {"1:\\x", false},        {"", false},     {nullptr, false}, {"C", false},         {"textures", false},
  };
  // The conditional keeps a null path out of the failure message.
  for (const auto& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << (c.path ? c.path : "(null)");
}

TEST(StreamWithoutEngine, InitStreamOnTheCallersRecord) {
  // A caller-owned record works without the stream module.
  std::uint8_t bytes[4] = {1, 2, 3, 4};
  StreamMemory memory{bytes, 4};
  BinaryStream s;
  ASSERT_EQ(InitStream(&s, 0, kStreamMemory, kStreamRead, &memory), &s);
  std::uint8_t got[4];
  EXPECT_EQ(ReadStream(&s, got, 4), 4u);
  EXPECT_EQ(got[3], 4);
  // The record is a local of this test and no engine is running, so the close has no list to give
  // it back to.
  EXPECT_TRUE(CloseStream(&s, nullptr));
}
