/*
 * Writes a frame list as one struct chunk holding all records, then one extension chunk for each
 * frame in the same order.
 */
#include "tools/chunkwriter/frame_list_writer.h"

namespace chunkwriter {

ChunkWriter& frameRecord(ChunkWriter& w, const FrameRecord& frame) {
  // Twelve floats make 48 bytes; the parent and the zero word bring the record to 56.
  for (const float* v : {frame.right, frame.up, frame.at, frame.position}) {
    w.f32(v[0]).f32(v[1]).f32(v[2]);
  }
  return w.i32(frame.parent).u32(0);
}

ChunkWriter& frameListStruct(ChunkWriter& w, std::int32_t count, std::span<const FrameRecord> frames) {
  return w.structChunk([&](ChunkWriter& s) {
    s.i32(count);
    for (const FrameRecord& frame : frames) frameRecord(s, frame);
  });
}

ChunkWriter& frameListChunk(ChunkWriter& w, std::span<const FrameRecord> frames,
                            const std::function<void(ChunkWriter&, std::size_t)>& extension) {
  return w.chunk(kChunkFrameList, [&](ChunkWriter& c) {
    frameListStruct(c, static_cast<std::int32_t>(frames.size()), frames);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // The callback must write one chunk on every call, or later extensions no longer line up
      // with their frames.
      if (extension) {
        extension(c, i);
      } else {
        c.emptyExtension();
      }
    }
  });
}

}  // namespace chunkwriter
