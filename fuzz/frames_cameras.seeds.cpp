// Seeds of frames_cameras: byte 0 even for a frame list, odd for a camera,
// then the chunk as the chunk writers lay it out.
#include <cstdint>
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/chunkwriter/camera_writer.h"
#include "tools/chunkwriter/frame_list_writer.h"

using chunkwriter::ChunkWriter;

namespace {

constexpr std::uint32_t kPluginId = 0xF00F;
constexpr std::uint8_t kFrames = 0, kCamera = 1;

// An extension chunk holding the test plug-in's sub-chunk.
std::function<void(ChunkWriter&)> PluginBytes(std::vector<std::uint8_t> bytes) {
  return [bytes](ChunkWriter& w) { w.extensionChunk([&](ChunkWriter& e) { e.subChunk(kPluginId, bytes); }); };
}

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  ChunkWriter w;
  // A root with a child and a grandchild, plug-in data on the child.
  const chunkwriter::FrameRecord tree[3] = {{.position = {0, 1, 0}},
                                            {.right = {0, 1, 0}, .up = {-1, 0, 0}, .position = {1, 0, 0}, .parent = 0},
                                            {.position = {0, 0, 2}, .parent = 1}};
  chunkwriter::frameListChunk(w, tree, [](ChunkWriter& e, std::size_t i) {
    if (i == 1)
      PluginBytes({1, 2, 3, 4})(e);
    else
      e.emptyExtension();
  });
  seeds.add("frames_tree", {kFrames}, w.take());

  // Two roots, one of them scaled (not orthonormal), after an unrelated chunk.
  const chunkwriter::FrameRecord roots[2] = {{.right = {2, 0, 0}}, {.position = {5, 5, 5}}};
  w.stringChunk("before");
  chunkwriter::frameListChunk(w, roots);
  seeds.add("frames_roots", {kFrames}, w.take());

  chunkwriter::frameListChunk(w, {});
  seeds.add("frames_empty", {kFrames}, w.take());

  chunkwriter::cameraChunk(w, {}, 0, PluginBytes({9, 8, 7, 6, 5, 4, 3, 2}));
  seeds.add("camera_perspective", {kCamera}, w.take());

  chunkwriter::CameraRecord parallel{.viewWindow = {2, 1.5f},
                                     .viewOffset = {0.25f, -0.5f},
                                     .nearPlane = 0,
                                     .farPlane = 100,
                                     .fogDistance = 50,
                                     .projection = 2};
  chunkwriter::cameraChunk(w, parallel, 8);
  seeds.add("camera_parallel_long_struct", {kCamera}, w.take());
}
