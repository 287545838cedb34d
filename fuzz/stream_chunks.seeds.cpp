// Seeds of stream_chunks: byte 0 the chunk type searched for, byte 1 the
// container limit in words (0 for none), then chunks as the writers lay them out.
#include <cstdint>
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/chunkwriter/chunkwriter.h"
#include "tools/chunkwriter/frame_list_writer.h"

using chunkwriter::ChunkWriter;

namespace {

std::vector<std::uint8_t> Ints(std::initializer_list<std::int32_t> values) {
  ChunkWriter w;
  for (std::int32_t v : values) w.i32(v);
  return w.take();
}

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  ChunkWriter w;
  w.stringChunk("court").wideStringChunk(u"baseline").stringChunk("");
  seeds.add("strings", {chunkwriter::kChunkString, 0}, w.take());

  // Each plug-in's sub-chunk, an unknown one, and one nesting a string and an extension.
  w.extensionChunk([](ChunkWriter& e) {
    const std::vector<std::uint8_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    e.subChunk(0x101, eight);
    e.subChunk(0x102, Ints({10, -20, 30}));
    e.subChunk(0x102, Ints({}));  // the same id again, now empty: it replaces the first
    e.subChunk(0x7777, Ints({1}));
    ChunkWriter nested;
    nested.stringChunk("net").extensionChunk([&](ChunkWriter& inner) { inner.subChunk(0x101, eight); });
    e.subChunk(0x103, nested.data());
  });
  seeds.add("extension", {chunkwriter::kChunkExtension, 0}, w.take());

  // A container whose struct lies inside the limit, followed by a chunk beyond it.
  const chunkwriter::FrameRecord frames[2] = {{}, {.position = {1, 2, 3}, .parent = 0}};
  chunkwriter::frameListChunk(w, frames);
  w.stringChunk("after");
  seeds.add("frame_list_limited", {chunkwriter::kChunkStruct, 40}, w.take());

  // Old-style and unreadable version stamps, skipped on the way to a string.
  w.header(6, 4, 0x310).u32(0).header(7, 0, 0x30F).stringChunk("old", 0x310);
  seeds.add("versions", {chunkwriter::kChunkString, 0}, w.take());
}
