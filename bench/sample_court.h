// The sample court and models read back from the chunks makedata writes, for the benchmarks.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "engine/world/world.h"
#include "tools/chunkwriter/chunkwriter.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/court_collision.h"

namespace benchcourt {

// Finds the first chunk of the given type in the bytes and hands the stream and the chunk's length
// to read. If the stream does not open or the chunk is absent, read is not called, so a caller's
// result keeps its initial null. The bytes are taken by value because the stream reads from them
// in place until it is closed.
template <class Read>
inline void ReadChunk(std::vector<std::uint8_t> bytes, std::uint32_t type, Read read) {
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
  std::uint32_t length = 0, version = 0;
  if (s && FindChunk(s, type, &length, &version)) read(s, &length);
  if (s) CloseStream(s, nullptr);
}

// As makedata writes "stadium\stad01.bsp" and "stadium\stad01.col", with their trees.
inline World* ReadCourt(const chunkwriter::WorldRecord& record) {
  std::vector<std::uint8_t> bytes;
  // Null means the record could not be turned into bytes, or no world was read from them.
  if (!makedata::WorldWithTrees(record, &bytes)) return nullptr;
  World* world = nullptr;
  ReadChunk(std::move(bytes), kChunkWorld,
            [&](BinaryStream* s, std::uint32_t* length) { world = ReadWorld(s, length); });
  return world;
}

// Goes through the same written form as a file would. The caller owns the group and must destroy
// it; null means it was not read.
inline AtomicGroup* ReadModel(const chunkwriter::AtomicGroupRecord& record) {
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, record);
  AtomicGroup* group = nullptr;
  ReadChunk(w.take(), kChunkAtomicGroup,
            [&](BinaryStream* s, std::uint32_t* length) { group = ReadAtomicGroup(s, length); });
  return group;
}

}  // namespace benchcourt
