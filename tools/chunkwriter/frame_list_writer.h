// Frame-list chunks (type 14): a struct chunk with the count and one 56-byte
// record per frame, then one extension chunk per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "tools/chunkwriter/chunkwriter.h"

namespace chunkwriter {

inline constexpr std::uint32_t kChunkFrameList = 14;

struct FrameRecord {
  float right[3] = {1, 0, 0};
  float up[3] = {0, 1, 0};
  float at[3] = {0, 0, 1};
  float position[3] = {0, 0, 0};
  std::int32_t parent = -1;  // an earlier record, or -1 for a root
};

// One record: the four vectors, the parent index and 4 unused bytes.
ChunkWriter& frameRecord(ChunkWriter& w, const FrameRecord& frame);

// The whole chunk. extension(w, i) writes frame i's extension chunk; without
// it every frame gets an empty one.
ChunkWriter& frameListChunk(ChunkWriter& w, std::span<const FrameRecord> frames,
                            const std::function<void(ChunkWriter&, std::size_t)>& extension = {});

// The struct chunk alone, with a count that may differ from the records
// given (for broken fixtures).
ChunkWriter& frameListStruct(ChunkWriter& w, std::int32_t count, std::span<const FrameRecord> frames);

}  // namespace chunkwriter
