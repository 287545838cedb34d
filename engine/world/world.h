// Worlds: the static scene, cut by a binary space partition into
// axis-aligned cells whose leaves (world sectors) hold their own vertices,
// triangles and meshes. Atomic groups, lights and cameras placed in a world
// are tied to the sectors they reach (placement.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/maths/bbox.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "engine/world/mesh.h"
#include "engine/world/world_common.h"
#include "engine/world/world_plugin.h"

struct BinaryStream;
struct FreeList;
struct Light;
struct Pipeline;
struct World;
struct WorldSector;

inline constexpr std::uint8_t kObjectTypeWorld = 7;
inline constexpr std::uint8_t kWorldOneBlock = 0x01;  // private flag: read as one memory block
inline constexpr std::int32_t kSectorTypeAtomic = -1;
inline constexpr std::int32_t kRenderOrderBackToFront = 2;
// The walkers keep their pending nodes on fixed stacks: deeper trees are refused.
inline constexpr std::int32_t kMaxWorldDepth = 64;
inline constexpr std::uint32_t kCollisionNodeBytes = 384;

enum WorldFlags : std::uint32_t {
  kWorldStrips = 0x01,
  kWorldTexCoords1 = 0x04,
  kWorldPrelit = 0x08,
  kWorldNormals = 0x10,
  kWorldLighting = 0x20,
  kWorldTexCoords2 = 0x80,
  kWorldNative = 0x01000000,
  kWorldSplitBounds = 0x40000000,
};

using WorldSectorRenderCallback = WorldSector* (*)(WorldSector* sector);

struct PlaneSector {
  std::int32_t type;  // split axis as 0, 4 or 8 (byte offset in a Vec3)
  float value;
  void* left;  // PlaneSector or WorldSector
  void* right;
  float leftValue;   // upper bound of the left cell
  float rightValue;  // lower bound of the right cell
};

struct SectorTriangle {
  std::uint16_t material;  // relative to the sector's material base
  std::uint16_t vertex[3];
};

struct WorldSector {
  std::int32_t type;  // kSectorTypeAtomic
  SectorTriangle* triangles;
  Vec3* positions;
  std::uint32_t* normals;  // packed
  TexCoord* texCoords[kMaxTexCoordSets];
  RGBA* prelight;
  void* resourceEntry;
  ListLink collisionAtomicTies;  // atomics with the collision flag
  ListLink atomicTies;
  ListLink lightTies;
  BoundingBox box;       // the BSP cell
  BoundingBox tightBox;  // the box of its vertices
  std::uint8_t* collision;
  MeshHeader* mesh;
  Pipeline* pipeline;
  std::uint16_t materialBase;
  std::uint16_t vertexCount;
  std::uint16_t triangleCount;
};

struct World {
  ObjectHeader header;
  std::uint32_t flags;
  std::int32_t renderOrder;
  MaterialList materials;
  void* root;  // PlaneSector or WorldSector
  std::int32_t texCoordSetCount;
  std::int32_t groupCount;
  ListLink* groupCursor;
  ListLink groups;
  ListLink localLights;
  ListLink globalLights;
  Vec3 origin;
  BoundingBox box;
  SurfaceProperties surface;
  WorldSectorRenderCallback render;
  Pipeline* pipeline;
  // The cameras placed in the world, so that destroying it can remove them.
  ListLink cameras;
};

inline bool IsAtomicSector(const void* node) { return *static_cast<const std::int32_t*>(node) < 0; }
inline float AxisValue(const Vec3& v, std::int32_t axis) { return axis == 0 ? v.x : axis == 4 ? v.y : v.z; }
inline float& AxisValue(Vec3& v, std::int32_t axis) { return axis == 0 ? v.x : axis == 4 ? v.y : v.z; }

struct WorldListRecord {
  World* world;
  std::size_t blockSize;
  ListLink link;
};

struct WorldModuleData {
  FreeList* records;
  ListLink worlds;
  SurfaceProperties defaults;
  std::int32_t openCount;
  WorldPipelineSlots pipelines;
};

extern PluginRegistry g_worldPluginRegistry;
extern PluginRegistry g_worldSectorPluginRegistry;

void* OpenWorldModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseWorldModule(void* instance, std::int32_t offset, std::int32_t size);
WorldModuleData* GetWorldModuleData();

World* CreateWorld(const BoundingBox* box);
// Removes every group, light and camera still placed in it first.
bool DestroyWorld(World* world);
World* RenderWorld(World* world);
WorldSector* RenderWorldSector(WorldSector* sector);
World* SetWorldSectorRenderCallback(World* world, WorldSectorRenderCallback callback);
World* SetWorldSurfaceProperties(World* world, const SurfaceProperties* properties);
World* GetSectorWorld(const WorldSector* sector);
WorldSector* DefaultWorldSectorRender(WorldSector* sector);

using WorldSectorCallback = WorldSector* (*)(WorldSector* sector, void* data);
using WorldLightCallback = Light* (*)(Light* light, void* data);
using WorldGroupCallback = struct AtomicGroup* (*)(struct AtomicGroup* group, void* data);
World* ForEachAtomicGroupInWorld(World* world, WorldGroupCallback callback, void* data);
World* ForEachWorldMaterial(World* world, MaterialCallback callback, void* data);
World* ForEachWorldLight(World* world, WorldLightCallback callback, void* data);
// Depth first, left child before right.
World* ForEachWorldSector(World* world, WorldSectorCallback callback, void* data);
std::int32_t ForEachGlobalLight(WorldLightCallback callback, void* data);
WorldSector* ForEachLightInSector(WorldSector* sector, WorldLightCallback callback, void* data);

std::int32_t RegisterWorldPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                 PluginDestructor destructor, PluginCopier copier);
std::int32_t RegisterWorldSectorPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                       PluginDestructor destructor, PluginCopier copier);
std::int32_t RegisterWorldPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                       PluginStreamGetSize getSize);
std::int32_t RegisterWorldSectorPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                             PluginStreamGetSize getSize);

// For the world reader.
bool AddWorldToWorldList(World* world, std::size_t blockSize);
// Empty group, light and camera lists with the group cursor on the head.
void InitWorldLists(World* world);
void RemoveWorldFromWorldList(World* world);
bool FindWorldBoundingBox(World* world, BoundingBox* box);
World* ComputeSectorBoundingBoxes(World* world);
World* BuildWorldSectorMeshes(World* world);

// The stream is just after the world chunk's header; limit is its length.
World* ReadWorld(BinaryStream* stream, std::uint32_t* limit);
// Bytes used of a sector's 384 bytes of collision nodes, or 0 when they
// reach beyond them.
std::uint32_t GetSectorCollisionSize(const std::uint8_t* nodes);
