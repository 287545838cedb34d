// Meshes: the triangles of a geometry or world sector grouped by material
// into index arrays, as triangle lists or one triangle strip per material,
// held in one MeshHeader block; and the mesh extension that stores them.
#pragma once

#include <cstdint>

#include "engine/world/world_common.h"

struct BinaryStream;
struct FreeList;
struct Material;
struct MaterialList;

inline constexpr std::uint32_t kMeshFlagStrips = 1;

struct Mesh {
  std::uint16_t* indices;
  std::uint32_t indexCount;
  Material* material;  // no reference held: the owner's list holds it
};

struct MeshHeader {
  std::uint32_t flags;
  std::uint16_t meshCount;
  std::uint16_t serial;
  std::uint32_t totalIndexCount;
  std::uint32_t firstMeshOffset;
  // the Mesh records, then every index array, follow in the same block
};

inline Mesh* GetMeshes(MeshHeader* header) { return reinterpret_cast<Mesh*>(header + 1); }
inline const Mesh* GetMeshes(const MeshHeader* header) { return reinterpret_cast<const Mesh*>(header + 1); }

struct MeshBuilderEntry {
  std::uint16_t vertex[3];
  Material* material;
};

struct MeshBuilder {
  std::int32_t capacity;
  std::int32_t count;
  MeshBuilderEntry* entries;
};

struct MeshModuleData {
  std::uint16_t serial;
  std::int32_t openCount;
  FreeList* builders;
};

// The primitive type of a header's flags (0 when the low byte names none)
// and the flags of a primitive type (1 line list .. 6 point list).
std::int32_t GetMeshPrimitiveType(std::uint32_t flags);
std::uint32_t GetMeshFlagsForPrimitive(std::int32_t primitiveType);

// The shared header of every owner without triangles.
extern MeshHeader g_emptyMeshHeader;

void* OpenMeshModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseMeshModule(void* instance, std::int32_t offset, std::int32_t size);

MeshBuilder* CreateMeshBuilder(std::int32_t capacity);
MeshBuilder* AddMeshBuilderTriangle(MeshBuilder* builder, Material* material, std::uint16_t a, std::uint16_t b,
                                    std::uint16_t c);
bool DestroyMeshBuilder(MeshBuilder* builder);
// On success the builder is destroyed; on failure it is left to the caller.
MeshHeader* BuildMeshHeader(MeshBuilder* builder, std::uint32_t strips);
bool DestroyMeshHeader(MeshHeader* header);

using MeshCallback = Mesh* (*)(Mesh* mesh, MeshHeader* header, void* data);
MeshHeader* ForEachMesh(MeshHeader* header, MeshCallback callback, void* data);

// Puts the triangles of a list mesh in passes of triangles that share no vertex.
Mesh* ReorderMeshTriangles(Mesh* mesh);

// The mesh extension of an owner with this material list and vertex count;
// native owners store no indices. The reader refuses a header whose meshes
// do not add up to its total, an unknown primitive, an index at or beyond
// the vertex count and a material outside the list; the writer refuses a
// material that is not in the list.
MeshHeader* ReadMeshes(BinaryStream* stream, std::int32_t length, const MaterialList* list, std::int32_t vertexCount,
                       bool native);
BinaryStream* WriteMeshes(const MeshHeader* header, BinaryStream* stream, const MaterialList* list, bool native);
std::int32_t SizeMeshes(const MeshHeader* header, bool native);
