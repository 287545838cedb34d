// Seeds of file_streams: chunk streams as the chunk writers lay them out.
#include "fuzz/support/seeds.h"
#include "tools/chunkwriter/camera_writer.h"
#include "tools/chunkwriter/frame_list_writer.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  chunkwriter::ChunkWriter w;
  w.stringChunk("court").wideStringChunk(u"net post").stringChunk("");
  seeds.add("strings", w.take());
  const chunkwriter::FrameRecord frames[2] = {{}, {.position = {1, 2, 3}, .parent = 0}};
  chunkwriter::frameListChunk(w, frames);
  chunkwriter::cameraChunk(w, {});
  w.stringChunk("after the containers");
  seeds.add("containers_then_string", w.take());
  // A chunk whose length runs past the end of the data.
  w.header(chunkwriter::kChunkString, 4000).u32(0);
  seeds.add("length_past_the_end", w.take());
}
