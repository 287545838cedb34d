// The inline paths (memory-stream reads, chunk headers, the allocation hooks)
// against the general paths they stand in for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/stream.h"
#include "tests/support/engine_fixture.h"

using test_support::ClearError;
using test_support::ErrorCode;

namespace {

// A custom stream over bytes in memory: the same data through the general path.
struct Cursor {
  // The bytes are borrowed. The read callback keeps at no larger than size, so size - at cannot
  // wrap around.
  const std::uint8_t* data;
  std::uint32_t size;
  std::uint32_t at = 0;
};

// Only the read callback and the user pointer are filled in, so the stream can be read but not
// written or skipped through callbacks. The cursor must outlive the stream.
StreamCustom CursorCallbacks(Cursor* cursor) {
  return StreamCustom{nullptr,
                      [](void* u, void* buffer, std::uint32_t length) -> std::uint32_t {
                        auto* c = static_cast<Cursor*>(u);
                        // Near the end the request is cut to what is left, and the smaller count
                        // tells the stream that the read was short.
                        const std::uint32_t n = std::min(length, c->size - c->at);
                        std::memcpy(buffer, c->data + c->at, n);
                        c->at += n;
                        return n;
                      },
                      nullptr, nullptr, cursor};
}

class FastPaths : public test_support::EngineFixture {};

}  // namespace

// Runs without a fixture: the stream record is on the stack and InitStream needs no started engine
// for it.
TEST(StreamFastPath, MemoryReadsCopyExactlyTheirBytesAtEveryLengthAndPosition) {
  constexpr std::uint8_t kGuard = 0xEE;
  // The odd positions make the copy start at unaligned addresses, and the lengths from 0 to 300 go
  // through each possible tail of a copy done in larger pieces.
  for (std::uint32_t position : {0u, 1u, 3u, 13u}) {
    for (std::uint32_t length = 0; length <= 300; ++length) {
      SCOPED_TRACE(testing::Message() << "position " << position << ", length " << length);
      // The data ends where the read ends, so a copy past it reads outside the block.
      const std::uint32_t size = position + length;
      auto source = std::make_unique<std::uint8_t[]>(size + 1);
      // Gives 1, 8, 15 and so on. Since 7 is odd, values repeat only after 256 bytes, so a copy
      // from a slightly wrong offset differs.
      for (std::uint32_t i = 0; i < size; ++i) source[i] = static_cast<std::uint8_t>(i * 7 + 1);
      StreamMemory memory{source.get(), size};
      BinaryStream s;
      ASSERT_EQ(InitStream(&s, 0, kStreamMemory, kStreamRead, &memory), &s);
      ASSERT_EQ(SkipStream(&s, position), &s);

      // Sixteen guard bytes stand on either side of the target, which starts at index 16.
      std::vector<std::uint8_t> target(length + 32, kGuard);
      ASSERT_EQ(ReadStream(&s, target.data() + 16, length), length);
      EXPECT_EQ(s.memory.position, size);
      EXPECT_EQ(std::memcmp(target.data() + 16, source.get() + position, length), 0);
      for (std::uint32_t i = 0; i < 16; ++i) {
        ASSERT_EQ(target[i], kGuard) << "written before the target";
        ASSERT_EQ(target[16 + length + i], kGuard) << "written after the target";
      }
      CloseStream(&s, nullptr);
    }
  }
}

TEST_F(FastPaths, ChunkHeadersAndArraysReadTheSameFromMemoryAndFromACustomStream) {
  // Stamps: the engine's own, old-style ones, one below the oldest readable, the extremes.
  const std::uint32_t stamps[] = {0x0C02FFFF, 0x310, 0x30F, 0, 0xFFFFFFFF, 0x00010000};
  std::vector<std::uint8_t> bytes;
  // Appends the value low byte first, so 0x310 becomes 10 03 00 00. Each record below is five such
  // words, 20 bytes in all.
  auto put = [&bytes](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  for (std::uint32_t i = 0; i < std::size(stamps); ++i) {
    put(0x100 + i);  // type
    put(i * 3);      // length
    put(stamps[i]);
    // 0x3F800000 is the bit pattern of 1.0f; adding i gives the next floats above it, so the reals
    // differ by their last bits.
    put(0x3F800000 + i);  // a real
    put(0x80000000 + i);  // an int
  }

  // Both streams take the address of the vector's data, so bytes must be complete before this
  // point: another push_back could move it.
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* fast = OpenStream(kStreamMemory, kStreamRead, &memory);
  Cursor cursor{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  const StreamCustom callbacks = CursorCallbacks(&cursor);
  BinaryStream* general = OpenStream(kStreamCustom, kStreamRead, &callbacks);
  ASSERT_NE(fast, nullptr);
  ASSERT_NE(general, nullptr);

  BinaryStream* streams[2] = {fast, general};
  for (std::uint32_t i = 0; i < std::size(stamps); ++i) {
    SCOPED_TRACE(testing::Message() << "stamp " << std::hex << stamps[i]);
    std::uint32_t got[2][4] = {};
    float real[2];
    std::int32_t integer[2];
    for (int k = 0; k < 2; ++k) {
      // Every other header with null out arguments: only the position moves.
      if (i % 2 == 1) {
        ASSERT_TRUE(ReadChunkHeader(streams[k], nullptr, nullptr, nullptr, nullptr));
      } else {
        ASSERT_TRUE(ReadChunkHeader(streams[k], &got[k][0], &got[k][1], &got[k][2], &got[k][3]));
      }
      ASSERT_EQ(ReadStreamReals(streams[k], &real[k], 4), streams[k]);
      ASSERT_EQ(ReadStreamInts(streams[k], &integer[k], 4), streams[k]);
    }
    // Compared after each record, so a path that takes too many or too few bytes is caught at the
    // record where it happens.
    EXPECT_EQ(fast->memory.position, cursor.at);
    // Compares the bits, which is stricter than comparing the floats as numbers.
    EXPECT_EQ(std::memcmp(&real[0], &real[1], 4), 0);
    EXPECT_EQ(integer[0], static_cast<std::int32_t>(0x80000000u + i));
    EXPECT_EQ(integer[1], integer[0]);
    if (i % 2 == 1) continue;
    for (int f = 0; f < 4; ++f) EXPECT_EQ(got[0][f], got[1][f]) << "field " << f;
    std::uint32_t version, build;
    // The expected version and build come from the stamp as written, so two paths that agree on a
    // wrong answer still fail.
    UnpackVersionStamp(stamps[i], &version, &build);
    EXPECT_EQ(got[0][0], 0x100 + i);
    EXPECT_EQ(got[0][1], i * 3);
    EXPECT_EQ(got[0][2], version);
    EXPECT_EQ(got[0][3], build);
  }
  CloseStream(fast, nullptr);
  CloseStream(general, nullptr);
}

TEST_F(FastPaths, AHeaderShortOfTwelveBytesFailsAtTheEnd) {
  // Eleven bytes are enough for the type and the length but not for the stamp. The type must still
  // stay 99: the out arguments are filled only once the whole header is there.
  std::vector<std::uint8_t> bytes(11, 0x22);
  StreamMemory memory{bytes.data(), 11};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
  ClearError();
  std::uint32_t type = 99;
  EXPECT_FALSE(ReadChunkHeader(s, &type, nullptr, nullptr, nullptr));
  EXPECT_EQ(ErrorCode(), ErrEndOfData);
  EXPECT_EQ(s->memory.position, 11u) << "clamped to the end";
  EXPECT_EQ(type, 99u) << "nothing given for a short header";
  CloseStream(s, nullptr);
}

namespace {
// The hooks are plain function pointers with no room for state, so the counts are globals and the
// test resets them before use.
int g_allocCalls = 0;
int g_freeCalls = 0;
// Goes straight to the free list function. Calling EngineAllocEntry here would come back through
// the replaced hook without end.
void* CountingAlloc(FreeList* list) {
  ++g_allocCalls;
  return AllocFreeListEntry(list);
}
FreeList* CountingFree(FreeList* list, void* entry) {
  ++g_freeCalls;
  return ReturnFreeListEntry(list, entry);
}
}  // namespace

TEST_F(FastPaths, ReplacedAllocationHooksAreStillCalled) {
  FreeList* list = CreateFreeList(32, 4, 8);
  ASSERT_NE(list, nullptr);
  // Free entries on the stack, so that the block hooks would be served inline.
  void* warm = EngineAllocEntry(list);
  // Leaves the entry in the list for the next allocation, which is why the test can expect the
  // same pointer again.
  EngineFreeEntry(list, warm);

  EngineInstance* engine = GetEngineInstance();
  // The hooks belong to the engine instance, so the old ones are kept and put back before the list
  // is destroyed; otherwise later allocations would still go through the counters.
  const AllocEntryHook alloc = engine->allocEntry;
  const FreeEntryHook release = engine->freeEntry;
  engine->allocEntry = CountingAlloc;
  engine->freeEntry = CountingFree;
  g_allocCalls = g_freeCalls = 0;
  void* e = EngineAllocEntry(list);
  // Getting the warm entry back shows that the counting hook really served the request from this
  // list.
  EXPECT_EQ(e, warm);
  EXPECT_EQ(EngineFreeEntry(list, e), list);
  EXPECT_EQ(g_allocCalls, 1);
  EXPECT_EQ(g_freeCalls, 1);
  engine->allocEntry = alloc;
  engine->freeEntry = release;
  DestroyFreeList(list);
}
