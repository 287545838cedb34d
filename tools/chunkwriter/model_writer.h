// Model chunks: materials (7) and material lists (8) with their textures (6),
// geometries (15), geometry lists (26), atomics (20), lights (18) and atomic
// groups (16), and the mesh extension sub-chunk of geometries.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/chunkwriter/camera_writer.h"
#include "tools/chunkwriter/chunkwriter.h"
#include "tools/chunkwriter/frame_list_writer.h"

namespace chunkwriter {

inline constexpr std::uint32_t kChunkTexture = 6;
inline constexpr std::uint32_t kChunkMaterial = 7;
inline constexpr std::uint32_t kChunkMaterialList = 8;
inline constexpr std::uint32_t kChunkGeometry = 15;
inline constexpr std::uint32_t kChunkAtomicGroup = 16;
inline constexpr std::uint32_t kChunkLight = 18;
inline constexpr std::uint32_t kChunkAtomic = 20;
inline constexpr std::uint32_t kChunkGeometryList = 26;
inline constexpr std::uint32_t kMeshExtensionId = 0x50E;

// Geometry flag bits.
inline constexpr std::uint32_t kGeometryStrips = 0x01;
inline constexpr std::uint32_t kGeometryTexCoords1 = 0x04;
inline constexpr std::uint32_t kGeometryPrelit = 0x08;
inline constexpr std::uint32_t kGeometryNormals = 0x10;
inline constexpr std::uint32_t kGeometryTexCoords2 = 0x80;

using Vec3f = std::array<float, 3>;
using Vec2f = std::array<float, 2>;
using Colour = std::array<std::uint8_t, 4>;

// A plug-in's sub-chunk inside an object's extension chunk.
struct SubChunkRecord {
  std::uint32_t pluginId;
  std::vector<std::uint8_t> data;
};

struct MaterialRecord {
  Colour colour = {255, 255, 255, 255};
  // Without surface coefficients the struct is the short 16-byte one.
  std::optional<Vec3f> surface = Vec3f{1, 1, 1};
  std::string texture;  // empty: no texture chunk
  std::string mask;
  std::uint32_t filterAddressing = 0x1102;
  std::vector<SubChunkRecord> extensions = {};
};

struct TriangleRecord {
  std::uint16_t a, b, c;
  std::int16_t material;  // index in the geometry's material list, -1 for none
};

struct MorphTargetRecord {
  std::vector<Vec3f> positions;
  std::vector<Vec3f> normals;
  // Computed around the positions when not given.
  std::optional<std::array<float, 4>> sphere;
};

struct GeometryRecord {
  std::uint32_t flags = 0;  // the set count and prelight/normal bits follow from the arrays when 0
  std::vector<Colour> prelight;
  std::vector<std::vector<Vec2f>> texCoords;
  std::vector<TriangleRecord> triangles;
  std::vector<MorphTargetRecord> targets;  // at least one
  Vec3f surface = {1, 1, 1};
  std::vector<MaterialRecord> materials;
  // Material list entries: -1 a new material (the next of `materials`), n a repeat of entry n. Empty: all new.
  std::vector<std::int32_t> materialIndices;
  // Written when geometryChunk is given no extension callback.
  std::vector<SubChunkRecord> extensions = {};
};

// A mesh of the mesh extension: its indices and material list index.
struct MeshRecord {
  std::vector<std::uint32_t> indices;
  std::int32_t material = 0;
};

struct AtomicRecord {
  std::int32_t frame = 0;
  std::int32_t geometry = 0;
  std::uint32_t flags = 5;
  std::vector<SubChunkRecord> extensions = {};
};

struct LightRecord {
  std::int32_t frame = 0;
  float radius = 0;
  Vec3f colour = {1, 1, 1};
  float cone = 1;  // minus the cosine of the cone angle
  std::uint16_t flags = 3;
  std::uint16_t type = 1;
};

struct GroupCameraRecord {
  std::int32_t frame = 0;
  CameraRecord camera;
};

struct AtomicGroupRecord {
  std::vector<FrameRecord> frames = {FrameRecord{}};
  std::vector<GeometryRecord> geometries;
  std::vector<AtomicRecord> atomics;
  std::vector<LightRecord> lights;
  std::vector<GroupCameraRecord> cameras;
  std::uint32_t stamp = kDefaultStamp;  // of the group's struct
  // Versions up to 0x33000 have only the atomic count in the struct.
  bool lightAndCameraCounts = true;
  std::vector<SubChunkRecord> extensions = {};
};

// The sphere a writer stores for positions: the centre of their box and the
// largest distance from it.
std::array<float, 4> SphereAround(std::span<const Vec3f> positions);
// The flags a geometry record is written with.
std::uint32_t GeometryFlags(const GeometryRecord& geometry);

ChunkWriter& textureChunk(ChunkWriter& w, const std::string& name, const std::string& mask,
                          std::uint32_t filterAddressing);
ChunkWriter& materialChunk(ChunkWriter& w, const MaterialRecord& material);
ChunkWriter& materialListChunk(ChunkWriter& w, std::span<const MaterialRecord> materials,
                               std::span<const std::int32_t> indices = {});
// extension writes the geometry's extension chunk (an empty one without it).
ChunkWriter& geometryChunk(ChunkWriter& w, const GeometryRecord& geometry,
                           const std::function<void(ChunkWriter&)>& extension = {});
// The mesh extension sub-chunk (inside an extension chunk).
ChunkWriter& meshExtension(ChunkWriter& w, std::uint32_t flags, std::span<const MeshRecord> meshes,
                           bool withIndices = true);
ChunkWriter& geometryListChunk(ChunkWriter& w, std::span<const GeometryRecord> geometries);
// With inlineGeometry the atomic carries its own geometry chunk.
ChunkWriter& atomicChunk(ChunkWriter& w, const AtomicRecord& atomic, const GeometryRecord* inlineGeometry = nullptr,
                         const std::function<void(ChunkWriter&)>& extension = {});
ChunkWriter& lightChunk(ChunkWriter& w, const LightRecord& light);
ChunkWriter& atomicGroupChunk(ChunkWriter& w, const AtomicGroupRecord& group);

}  // namespace chunkwriter
