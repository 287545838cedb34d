// World chunks (11): from a list of prelit, textured triangles, a BSP of
// plane sectors (10) and atomic sectors (9), split on the largest axis of
// the triangles' centres until a sector holds few enough triangles.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tools/chunkwriter/chunkwriter.h"
#include "tools/chunkwriter/model_writer.h"

namespace chunkwriter {

inline constexpr std::uint32_t kChunkAtomicSector = 9;
inline constexpr std::uint32_t kChunkPlaneSector = 10;
inline constexpr std::uint32_t kChunkWorld = 11;
inline constexpr std::uint32_t kWorldPrelit = 0x08;
inline constexpr std::uint32_t kWorldTexCoords1 = 0x04;
inline constexpr std::uint32_t kWorldSplitBounds = 0x40000000;

struct WorldVertex {
  Vec3f position;
  Vec2f uv;
  Colour colour;
};

struct WorldTriangle {
  std::array<WorldVertex, 3> vertices;
  std::uint16_t material;  // index in the world's material list
};

struct SectorRecord;

struct WorldRecord {
  std::vector<MaterialRecord> materials;
  std::vector<WorldTriangle> triangles;
  std::uint32_t maxTrianglesPerSector = 64;
  Vec3f surface = {1, 0, 1};
  Vec3f origin = {0, 0, 0};  // stored as its inverse
  // Writes the sub-chunks of each atomic sector's extension chunk from the
  // sector as written (a collision tree, say); unset, the extension is empty.
  std::function<void(ChunkWriter&, const SectorRecord&)> sectorExtension;
};

// The BSP the builder makes, for callers that check what was written.
struct BuiltSector {
  std::vector<WorldTriangle> triangles;
};
struct BuiltNode {
  bool leaf = true;
  std::int32_t axis = 0;  // 0, 4 or 8
  float value = 0, leftValue = 0, rightValue = 0;
  std::unique_ptr<BuiltNode> left, right;
  BuiltSector sector;
};

BuiltNode BuildWorldTree(const WorldRecord& world);
std::size_t CountSectors(const BuiltNode& node);

// The whole world chunk.
ChunkWriter& worldChunk(ChunkWriter& w, const WorldRecord& world);

// Pieces for hand-made and broken fixtures.
struct SectorRecord {
  std::uint32_t materialBase = 0;
  std::vector<Vec3f> positions;
  std::vector<Colour> prelight;
  std::vector<Vec2f> uvs;
  // material, then three vertex indices
  std::vector<std::array<std::uint16_t, 4>> triangles;
  std::int32_t triangleCountPatch = -1;  // written instead of the real count when >= 0
  std::int32_t vertexCountPatch = -1;
  std::optional<std::array<Vec3f, 2>> boxPatch;  // written instead of the box around the positions
};
ChunkWriter& atomicSectorChunk(ChunkWriter& w, const SectorRecord& sector, std::uint32_t flags,
                               const std::function<void(ChunkWriter&)>& extension = {});
ChunkWriter& planeSectorChunk(ChunkWriter& w, std::int32_t axis, float value, float leftValue, float rightValue,
                              bool leftAtomic, bool rightAtomic, const std::function<void(ChunkWriter&)>& children);
// The world struct's 52 bytes.
struct WorldStruct {
  bool rootIsAtomic = true;
  Vec3f surface = {1, 0, 1};
  Vec3f origin = {0, 0, 0};  // stored as its inverse
  std::uint32_t triangles = 0, vertices = 0, planes = 0, atomics = 1, collision = 0;
  std::uint32_t flags = kWorldPrelit | kWorldTexCoords1 | kWorldSplitBounds;
};
ChunkWriter& worldStruct(ChunkWriter& w, const WorldStruct& s);

}  // namespace chunkwriter
