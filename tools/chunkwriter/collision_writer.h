// Collision tree sub-chunks (0x11D, inside the extension chunk of a geometry
// or world sector): inner nodes in pre-order, leaves left to right, and the
// index array of triangle positions.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/chunkwriter/chunkwriter.h"

namespace chunkwriter {

inline constexpr std::uint32_t kCollisionExtensionId = 0x11D;
inline constexpr std::uint16_t kAxisX = 0, kAxisY = 4, kAxisZ = 8;
inline constexpr std::uint8_t kChildLeaf = 1, kChildNode = 2;

struct CollisionNodeRecord {
  std::uint16_t axis = kAxisX;
  std::uint8_t leftKind = kChildLeaf, rightKind = kChildLeaf;
  std::uint16_t leftIndex = 0, rightIndex = 0;
  float leftUpper = 0, rightLower = 0;
};

struct CollisionLeafRecord {
  std::uint16_t count = 0, first = 0;
};

struct CollisionTreeRecord {
  std::vector<CollisionNodeRecord> nodes;  // leaves - 1 of them
  std::vector<CollisionLeafRecord> leaves;
  std::vector<std::uint32_t> indices;
  // Written in place of the counts when set (for broken fixtures).
  std::int64_t leafCountOverride = -1;
  std::int64_t indexCountOverride = -1;
};

// The sub-chunk's body.
std::vector<std::uint8_t> CollisionTreeBytes(const CollisionTreeRecord& tree);
// Header and body, inside an extension chunk.
ChunkWriter& collisionExtension(ChunkWriter& w, const CollisionTreeRecord& tree);

}  // namespace chunkwriter
