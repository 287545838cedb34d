// Camera chunks (type 5): a 32-byte struct chunk, then the extension chunk.
#pragma once

#include <cstdint>
#include <functional>

#include "tools/chunkwriter/chunkwriter.h"

namespace chunkwriter {

inline constexpr std::uint32_t kChunkCamera = 5;

struct CameraRecord {
  float viewWindow[2] = {1, 1};
  float viewOffset[2] = {0, 0};
  float nearPlane = 0.05f;
  float farPlane = 10.0f;
  float fogDistance = 5.0f;
  std::int32_t projection = 1;  // 1 perspective, 2 parallel
};

// The 32 bytes of the struct's body.
ChunkWriter& cameraRecord(ChunkWriter& w, const CameraRecord& camera);

// The whole chunk. extraStructBytes zero bytes follow the 32 in the struct
// chunk (a longer struct than the format has); extension writes the
// extension chunk, an empty one without it.
ChunkWriter& cameraChunk(ChunkWriter& w, const CameraRecord& camera, std::size_t extraStructBytes = 0,
                         const std::function<void(ChunkWriter&)>& extension = {});

}  // namespace chunkwriter
