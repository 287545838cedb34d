// Shared by the scene tests: an engine with the game's extensions on the fake
// device whose allocations are counted, and models read from chunk bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "tests/support/game/game_engine.h"
#include "tests/support/test_memory.h"
#include "tools/chunkwriter/model_writer.h"

namespace scene_test {

// Starts a fresh engine before each test and drops it afterwards. A fixture that overrides SetUp
// has to call this one first and check HasFatalFailure, since a failed ASSERT here returns only
// from this function.
class GameEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ =
        std::make_unique<test_support::StartedGameEngine>(test_support::TestMemory::table(), kEngineDirectAllocation);
    ASSERT_TRUE(engine_->ok());
  }
  // Ends the engine while the fixture still exists, so a derived TearDown releases its engine
  // objects before calling this.
  void TearDown() override { engine_.reset(); }
  std::size_t live() const { return memory_.liveBlocks(); }
  test_support::TestMemory& memory() { return memory_; }

 private:
  // Declared before engine_ so that it is destroyed after it: members go in reverse order.
  test_support::TestMemory memory_;
  std::unique_ptr<test_support::StartedGameEngine> engine_;
};

// Reads the first chunk of `type` from the bytes with `read(stream, &limit)`.
template <class Read>
auto ReadChunk(std::vector<std::uint8_t> bytes, std::uint32_t type, Read read) -> decltype(read(nullptr, nullptr)) {
  // Points into bytes rather than copying them; the by-value parameter keeps the buffer alive
  // until the stream is closed.
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
  // Value-initialised, so a pointer result is null when the stream does not open or holds no chunk
  // of this type.
  decltype(read(nullptr, nullptr)) result{};
  std::uint32_t length = 0, version = 0;
  if (s != nullptr && FindChunk(s, type, &length, &version)) result = read(s, &length);
  if (s != nullptr) CloseStream(s, nullptr);
  return result;
}

inline AtomicGroup* ReadGroup(const chunkwriter::AtomicGroupRecord& record) {
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, record);
  return ReadChunk(w.take(), chunkwriter::kChunkAtomicGroup,
                   [](BinaryStream* s, std::uint32_t* limit) { return ReadAtomicGroup(s, limit); });
}

// What a stream writer put into memory; empty when it failed.
template <class Write>
std::vector<std::uint8_t> WrittenBytes(Write write) {
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  if (stream == nullptr) return {};
  const bool ok = write(stream);
  StreamMemory out{};
  // Closing hands the written buffer over through out; it is copied below and then freed with
  // EngineFree, also when the write failed.
  CloseStream(stream, &out);
  std::vector<std::uint8_t> bytes;
  if (ok && out.start != nullptr) bytes.assign(out.start, out.start + out.length);
  EngineFree(out.start);
  return bytes;
}

// The game's sub-chunks (ids 0x170349xx) of the object's extension chunk, as
// the registry writes them.
inline std::vector<chunkwriter::SubChunkRecord> GameSubChunks(PluginRegistry* registry, const void* object) {
  const std::vector<std::uint8_t> bytes =
      WrittenBytes([&](BinaryStream* s) { return WritePluginData(registry, s, object) != nullptr; });
  std::vector<chunkwriter::SubChunkRecord> out;
  auto word = [&](std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
  };
  // Skips the extension chunk's own 12-byte header. Each sub-chunk has another: id, length and a
  // third word not read here. With a length of 4 at offset 12, the payload is bytes 24 to 27 and
  // the next header starts at 28. Empty bytes never enter the loop.
  for (std::size_t at = 12; at + 12 <= bytes.size();) {
    const std::uint32_t id = word(at), length = word(at + 4);
    if ((id & 0xFFFFFF00u) == 0x17034900u)
      out.push_back(
          {id, std::vector<std::uint8_t>(bytes.begin() + long(at + 12), bytes.begin() + long(at + 12 + length))});
    at += 12 + length;
  }
  return out;
}

inline std::vector<Atomic*> AtomicsOf(AtomicGroup* group) {
  std::vector<Atomic*> out;
  // The comma expression appends the atomic and then returns it, as the callback must return an
  // Atomic pointer.
  ForEachAtomic(
      group, [](Atomic* a, void* d) { return static_cast<std::vector<Atomic*>*>(d)->push_back(a), a; }, &out);
  return out;
}

}  // namespace scene_test
