/*
 * Builds the bodies of material-effect sub-chunks in a temporary writer and returns them with the
 * plug-in id.
 */
#include "tools/chunkwriter/matfx_writer.h"

namespace chunkwriter {

namespace {

void TextureEntry(ChunkWriter& w, const std::string& name) {
  // The flag tells a reader whether a texture chunk follows. With no name, the environment body is
  // six words, 24 bytes.
  w.i32(name.empty() ? 0 : 1);
  if (!name.empty()) textureChunk(w, name, "", 0x1102);
}

}  // namespace

SubChunkRecord EnvMapEffects(const EnvMapRecord& env) {
  ChunkWriter w;
  w.i32(2).i32(2).f32(env.coefficient).i32(env.frameBufferAlpha);
  TextureEntry(w, env.texture);
  w.i32(0);
  return {kMaterialEffectsId, w.take()};
}

SubChunkRecord DualEffects(const DualRecord& dual) {
  ChunkWriter w;
  w.i32(4).i32(4).i32(dual.sourceBlend).i32(dual.destinationBlend);
  TextureEntry(w, dual.texture);
  w.i32(0);
  return {kMaterialEffectsId, w.take()};
}

SubChunkRecord EffectsFlag() {
  ChunkWriter w;
  w.i32(1);
  return {kMaterialEffectsId, w.take()};
}

}  // namespace chunkwriter
