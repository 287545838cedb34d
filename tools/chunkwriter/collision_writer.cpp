/*
 * Flattens a collision tree into counts, nodes, leaves and indices, in that order, and wraps the
 * bytes as a plug-in sub-chunk.
 */
#include "tools/chunkwriter/collision_writer.h"

namespace chunkwriter {

std::vector<std::uint8_t> CollisionTreeBytes(const CollisionTreeRecord& tree) {
  ChunkWriter w;
  // Any override from 0 up replaces the count, so 0 can be written over a filled list.
  w.u32(static_cast<std::uint32_t>(tree.leafCountOverride >= 0 ? tree.leafCountOverride : tree.leaves.size()));
  w.u32(static_cast<std::uint32_t>(tree.indexCountOverride >= 0 ? tree.indexCountOverride : tree.indices.size()));
  for (const CollisionNodeRecord& n : tree.nodes) {
    // Axis 4 with a leaf left and a node right packs to 0x00040102.
    w.u32((std::uint32_t(n.axis) << 16) | (std::uint32_t(n.leftKind) << 8) | n.rightKind);
    w.u32((std::uint32_t(n.leftIndex) << 16) | n.rightIndex);
    w.f32(n.leftUpper).f32(n.rightLower);
  }
  for (const CollisionLeafRecord& l : tree.leaves) w.u32((std::uint32_t(l.count) << 16) | l.first);
  for (std::uint32_t i : tree.indices) w.u32(i);
  return w.take();
}

ChunkWriter& collisionExtension(ChunkWriter& w, const CollisionTreeRecord& tree) {
  return w.subChunk(kCollisionExtensionId, CollisionTreeBytes(tree));
}

}  // namespace chunkwriter
