// The material-effects sub-chunks (plug-in 0x120): a material's effects with
// their texture entries, and the flag of an atomic or world sector that asks
// for the effects pipeline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/chunkwriter/model_writer.h"

namespace chunkwriter {

inline constexpr std::uint32_t kMaterialEffectsId = 0x120;

struct EnvMapRecord {
  std::string texture;  // empty: no environment texture
  float coefficient = 1.0f;
  std::int32_t frameBufferAlpha = 0;
};

struct DualRecord {
  std::string texture;
  std::int32_t sourceBlend = 5, destinationBlend = 6;
};

// Type 2 (environment map) and type 4 (dual texture) bodies.
SubChunkRecord EnvMapEffects(const EnvMapRecord& env);
SubChunkRecord DualEffects(const DualRecord& dual);
// The flag of an atomic or a world sector, set.
SubChunkRecord EffectsFlag();

}  // namespace chunkwriter
