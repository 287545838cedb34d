// The Direct3D 8 half of the world plug-in: per-object device data (vertex
// ranges of pooled managed buffers and index buffers) kept in the resource
// arena, the device lights of engine lights, and the all-in-one nodes that
// instance, light and draw a world sector or an atomic in one body.
#pragma once

#include <cstdint>

#include "engine/core/kernel/arena.h"
#include "engine/d3d8/d3d8_api.h"

struct Atomic;
struct Light;
struct Material;
struct Matrix;
struct MeshHeader;
struct NodeDefinition;
struct PipelineNode;
struct WorldSector;

struct InstancedMesh {
  std::uint32_t firstVertex;
  std::int32_t stride;
  std::int32_t vertexCount;
  std::int32_t indexCount;
  Material* material;
  DWORD vertexFormat;
  D3DPRIMITIVETYPE primitiveType;
  IDirect3DIndexBuffer8* indexBuffer;
  IDirect3DVertexBuffer8* vertexBuffer;
  std::uint32_t baseIndex;
  std::uint8_t vertexAlpha;
  std::uint8_t pooled;
  std::uint8_t remapped;
  // Of a remapped mesh, for each compacted vertex its source vertex (from
  // the first vertex), kept so that a reinstance writes the mesh's own
  // vertices; freed with the instance data. Not stored in native data.
  std::uint16_t* remap;
};

// Aligned for the instanced meshes that follow it in the same arena entry.
struct alignas(InstancedMesh) InstanceHeader {
  std::uint16_t serial;
  std::uint16_t meshCount;
};

inline InstancedMesh* GetInstancedMeshes(InstanceHeader* header) {
  return reinterpret_cast<InstancedMesh*>(header + 1);
}

inline constexpr std::int32_t kObjectKindAtomic = 1;
inline constexpr std::int32_t kObjectKindSector = 255;

using AllInOneInstanceFn = bool (*)(void* object, InstancedMesh* mesh, bool reinstance);
using AllInOneReinstanceFn = bool (*)(void* object, InstanceHeader* data, MeshHeader* header,
                                      AllInOneInstanceFn instance);
using AllInOneLightingFn = void (*)(void* object);
using AllInOneRenderFn = void (*)(InstanceHeader* data, void* object, std::int32_t kind, std::uint32_t flags);

struct AllInOneCallbacks {
  AllInOneInstanceFn instance;
  AllInOneReinstanceFn reinstance;
  AllInOneLightingFn lighting;
  AllInOneRenderFn render;
};

// Vertex-buffer pool: ranges of large managed buffers per vertex format.
bool OpenVertexBufferPool();
void CloseVertexBufferPool();
bool AcquirePooledVertexBuffer(DWORD vertexFormat, std::uint32_t size, IDirect3DVertexBuffer8** buffer,
                               std::uint32_t* baseIndex);
void ReleasePooledVertexBuffer(DWORD vertexFormat, std::uint32_t size, IDirect3DVertexBuffer8* buffer,
                               std::uint32_t baseIndex);
// Gives a mesh's vertex buffer back to the pool or the buffer store, as it
// was got, and clears it.
void ReleaseMeshVertexBuffer(InstancedMesh* mesh);
// Bytes per vertex of a vertex format.
std::uint32_t GetVertexFormatSize(DWORD vertexFormat);
// Free ranges of a format (for checks): count and, when asked, the first.
std::int32_t CountFreeVertexRanges(DWORD vertexFormat);

// Instance data of a mesh header, owned by `owner` through `ownerSlot`.
InstanceHeader* CreateInstanceData(void* object, void* owner, void** ownerSlot, MeshHeader* header,
                                   AllInOneInstanceFn instance);
void DestroyInstanceData(ResourceEntry* entry);
bool ReinstanceAllMeshes(void* object, InstanceHeader* data, AllInOneInstanceFn instance);
void DefaultAllInOneRender(InstanceHeader* data, void* object, std::int32_t kind, std::uint32_t flags);
// Clipping on unless the object's bounds lie wholly inside the current camera's view.
void SetAllInOneClipping(void* object, std::int32_t kind);
// Draws one instanced mesh from its own buffers with the states as they are.
bool DrawInstancedMesh(const InstancedMesh* mesh);
std::uint32_t GetIndexRange(const std::uint16_t* indices, std::uint32_t count, std::uint32_t* smallest);
int CompareTriangles(const void* a, const void* b);
void SetAllInOneRenderCallback(PipelineNode* node, AllInOneRenderFn render);
AllInOneRenderFn GetAllInOneRenderCallback(PipelineNode* node);

// Lighting.
inline constexpr std::uint32_t kD3D8LightPluginId = 0x505;
struct D3D8LightExtension {
  std::int32_t index;  // device light, -1 for none
  float constant;
  float linear;
  float quadratic;
};
bool RegisterD3D8LightExtension();
D3D8LightExtension* GetD3D8LightExtension(Light* light);
bool OpenD3D8Lighting();
void CloseD3D8Lighting();
bool SetGlobalD3D8Lights(std::uint32_t mask);
bool SetLocalD3D8Light(Light* light);
void ApplyD3D8Lights(bool any);
// The device light the light set up last (phi and theta for spots).
const D3DLIGHT8* GetLastD3D8Light();

// The atomic's instance data as the atomic all-in-one node keeps it: made on
// first use, remade when the mesh header changed, re-instanced after a lock;
// null when the arena cannot hold it.
InstanceHeader* GetAtomicInstanceData(Atomic* atomic, const AllInOneCallbacks* callbacks);
// D3DRS_NORMALIZENORMALS for a model drawn lit through world matrix m: on
// unless m is known to keep unit axes.
void SetNormalizeNormalsFor(const Matrix* m);
NodeDefinition* GetWorldSectorAllInOneNodeDefinition();
NodeDefinition* GetAtomicAllInOneNodeDefinition();
bool InstanceWorldSectorMesh(void* sector, InstancedMesh* mesh, bool reinstance);
bool InstanceAtomicMesh(void* atomic, InstancedMesh* mesh, bool reinstance);
// The same without compacting a mesh's vertices, for callers that write the
// vertex buffers by source vertex themselves (skinning).
bool InstanceAtomicMeshInPlace(void* atomic, InstancedMesh* mesh, bool reinstance);
bool ReinstanceAtomic(void* atomic, InstanceHeader* data, MeshHeader* header, AllInOneInstanceFn instance);
void LightWorldSector(void* sector);
void LightAtomic(void* atomic);

bool CreateD3D8AtomicPipeline();
void DestroyD3D8AtomicPipeline();
bool CreateD3D8WorldSectorPipeline();
void DestroyD3D8WorldSectorPipeline();

// The local lights tied to the sectors an object reaches, set up as device
// lights; *any is raised when one was.
void LightSectorLocalLights(WorldSector* sector, bool* any);
void LightAtomicLocalLights(Atomic* atomic, std::uint16_t stamp, bool* any);

// Native data (extension 0x510) of geometries and world sectors.
struct BinaryStream;
BinaryStream* WriteGeometryNativeData(BinaryStream* stream, std::int32_t length, const void* object,
                                      std::int32_t offset, std::int32_t size);
BinaryStream* WriteSectorNativeData(BinaryStream* stream, std::int32_t length, const void* object, std::int32_t offset,
                                    std::int32_t size);
BinaryStream* ReadGeometryNativeData(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                                     std::int32_t size);
BinaryStream* ReadSectorNativeData(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                                   std::int32_t size);
std::int32_t SizeGeometryNativeData(const void* object, std::int32_t offset, std::int32_t size);
std::int32_t SizeSectorNativeData(const void* object, std::int32_t offset, std::int32_t size);
bool RegisterNativeDataStreams();
