// Geometries: the mesh data that atomics share (morph targets of positions
// and normals, prelight colours, texture coordinates, triangles with their
// material indices, the material list and the mesh header), reference counted.
#pragma once

#include <cstdint>

#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/maths/bbox.h"
#include "engine/world/material.h"
#include "engine/world/mesh.h"

struct BinaryStream;
struct Geometry;

inline constexpr std::uint8_t kObjectTypeGeometry = 8;

enum GeometryFlags : std::uint32_t {
  kGeometryStrips = 0x01,
  kGeometryTexCoords1 = 0x04,
  kGeometryPrelit = 0x08,
  kGeometryNormals = 0x10,
  kGeometryLighting = 0x20,  // lit by the world's lights
  kGeometryModulate = 0x40,  // vertex colours times the material colour
  kGeometryTexCoords2 = 0x80,
  kGeometryNative = 0x01000000,
};
inline constexpr std::int32_t kMaxTexCoordSets = 8;
inline constexpr std::int32_t kMaxGeometryVertices = 65535;
inline constexpr std::uint16_t kGeometryLockTriangles = 0x01;
inline constexpr std::uint16_t kGeometryLockAll = 0xFFF;

struct GeometryTriangle {
  std::uint16_t vertex[3];
  std::int16_t material;  // index in the geometry's material list, -1 for none
};

struct MorphTarget {
  Geometry* geometry;
  BoundingSphere sphere;
  Vec3* positions;
  Vec3* normals;  // null without normals
};

struct TexCoord {
  float u;
  float v;
};

struct Geometry {
  ObjectHeader header;
  std::uint32_t flags;
  std::uint16_t lockFlags;
  std::int16_t refCount;
  std::int32_t triangleCount;
  std::int32_t vertexCount;
  std::int32_t morphTargetCount;
  std::int32_t texCoordSetCount;
  MaterialList materials;
  GeometryTriangle* triangles;
  RGBA* prelight;
  TexCoord* texCoords[kMaxTexCoordSets];
  SurfaceProperties surface;
  MeshHeader* mesh;
  void* resourceEntry;
  MorphTarget* morphTargets;
};

extern PluginRegistry g_geometryPluginRegistry;

void* OpenGeometryModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseGeometryModule(void* instance, std::int32_t offset, std::int32_t size);

// Bits 16-23 of flags are the texture-coordinate set count (0: from bits 2 and 7).
Geometry* CreateGeometry(std::int32_t vertexCount, std::int32_t triangleCount, std::uint32_t flags);
inline Geometry* AddRefGeometry(Geometry* geometry) {
  ++geometry->refCount;
  return geometry;
}
bool DestroyGeometry(Geometry* geometry);
std::int32_t AddMorphTarget(Geometry* geometry);
Geometry* SetTriangleMaterial(Geometry* geometry, GeometryTriangle* triangle, Material* material);
using MaterialCallback = Material* (*)(Material* material, void* data);
Geometry* ForEachGeometryMaterial(Geometry* geometry, MaterialCallback callback, void* data);
Geometry* LockGeometry(Geometry* geometry, std::uint16_t lockFlags);
Geometry* UnlockGeometry(Geometry* geometry);
// Builds the mesh header from the triangles (strips with flag bit 0).
Geometry* BuildGeometryMeshes(Geometry* geometry);

std::int32_t RegisterGeometryPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                    PluginDestructor destructor, PluginCopier copier);
std::int32_t RegisterGeometryPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                          PluginStreamGetSize getSize);

// The stream is just after chunk 15's header; limit is its length and keeps
// what is left of it.
Geometry* ReadGeometry(BinaryStream* stream, std::uint32_t* limit);

// The mesh extension's callbacks on geometries.
BinaryStream* ReadGeometryMeshes(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                                 std::int32_t size);
BinaryStream* WriteGeometryMeshes(BinaryStream* stream, std::int32_t length, const void* object, std::int32_t offset,
                                  std::int32_t size);
std::int32_t SizeGeometryMeshes(const void* object, std::int32_t offset, std::int32_t size);
