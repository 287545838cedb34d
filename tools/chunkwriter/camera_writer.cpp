/*
 * Writes a camera as eight 4-byte words in a struct chunk nested in the camera chunk, followed by
 * an extension chunk.
 */
#include "tools/chunkwriter/camera_writer.h"

namespace chunkwriter {

ChunkWriter& cameraRecord(ChunkWriter& w, const CameraRecord& camera) {
  return w.f32(camera.viewWindow[0])
      .f32(camera.viewWindow[1])
      .f32(camera.viewOffset[0])
      .f32(camera.viewOffset[1])
      .f32(camera.nearPlane)
      .f32(camera.farPlane)
      .f32(camera.fogDistance)
      .i32(camera.projection);
}

ChunkWriter& cameraChunk(ChunkWriter& w, const CameraRecord& camera, std::size_t extraStructBytes,
                         const std::function<void(ChunkWriter&)>& extension) {
  return w.chunk(kChunkCamera, [&](ChunkWriter& c) {
    c.structChunk([&](ChunkWriter& s) { cameraRecord(s, camera).zeros(extraStructBytes); });
    // The callback has to write a complete extension chunk, header included, since nothing is
    // added around what it writes.
    if (extension) {
      extension(c);
    } else {
      c.emptyExtension();
    }
  });
}

}  // namespace chunkwriter
