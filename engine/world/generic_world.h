// The device-independent world pipelines: atomics and world sectors turned
// into object-space vertex clusters, the lights that reach them gathered,
// and each material's share drawn through a material pipeline that lights
// the vertices in software before the generic transform, clip and submit
// nodes. They stand beside the Direct3D 8 pipelines as the fallback
// defaults.
#pragma once

#include <cstdint>

#include "engine/core/pipeline/imm_vertex.h"
#include "engine/core/pipeline/pipeline.h"

struct Light;
struct Material;
struct Mesh;
struct MeshHeader;

// One Light pointer per element.
extern const ClusterDefinition kLightsCluster;

// Generic instance data: the block an arena entry (without destroy
// callback) holds for a sector, a one-target geometry or an atomic: this
// header, one record per mesh, the object-space vertices, then the 16-bit
// triangle-list indices of every mesh.
struct GenericMeshRecord {
  std::uint16_t* indices;
  std::uint32_t indexCount;
  Imm3DVertex* vertices;
  std::uint32_t vertexCount;
  std::uint32_t stride;
  Material* material;
  const Mesh* mesh;
};

struct alignas(GenericMeshRecord) GenericInstanceHeader {
  std::uint32_t serial;
};

inline GenericMeshRecord* GetGenericMeshRecords(GenericInstanceHeader* header) {
  return reinterpret_cast<GenericMeshRecord*>(header + 1);
}

// Bytes of the block for a mesh header over `vertexCount` vertices.
std::uint32_t GetGenericInstanceSize(const MeshHeader* header, std::uint32_t vertexCount);
// Fills the mesh records and the triangle-list indices from the header
// (strips become lists, degenerate strip triangles dropped); the vertices are
// the caller's.
void BuildGenericMeshRecords(GenericInstanceHeader* data, const MeshHeader* header, std::uint32_t vertexCount);

bool CreateGenericMaterialPipeline();
bool CreateGenericAtomicPipeline();
bool CreateGenericWorldSectorPipeline();
void DestroyGenericMaterialPipeline();
void DestroyGenericAtomicPipeline();
void DestroyGenericWorldSectorPipeline();

NodeDefinition* GetLightNodeDefinition();
NodeDefinition* GetPostLightNodeDefinition();
NodeDefinition* GetAtomicInstanceNodeDefinition();
NodeDefinition* GetAtomicEnumerateLightsNodeDefinition();
NodeDefinition* GetMaterialScatterNodeDefinition();
NodeDefinition* GetWorldSectorInstanceNodeDefinition();
NodeDefinition* GetWorldSectorEnumerateLightsNodeDefinition();

std::int32_t LightNode(PipelineNode* node, PipelineParams* params);
std::int32_t PostLightNode(PipelineNode* node, PipelineParams* params);
std::int32_t AtomicInstanceNode(PipelineNode* node, PipelineParams* params);
std::int32_t AtomicEnumerateLightsNode(PipelineNode* node, PipelineParams* params);
std::int32_t MaterialScatterNode(PipelineNode* node, PipelineParams* params);
std::int32_t WorldSectorInstanceNode(PipelineNode* node, PipelineParams* params);
std::int32_t WorldSectorEnumerateLightsNode(PipelineNode* node, PipelineParams* params);

// A light as the vertices of one object see it: in the object's space.
struct ObjectSpaceLight {
  std::int32_t type;
  float red, green, blue;
  Vec3 position;
  Vec3 at;  // normalised
  float radius;
  float cone;  // minus the cosine of the cone angle
};

// Adds one light's share to the colour accumulators of `count` vertices
// (every `step` of them when steps is given: a per-vertex advance).
void ApplyLightToVertices(const ObjectSpaceLight& light, float ambient, float diffuse, const Imm3DVertex* objects,
                          std::uint32_t objectStride, CameraVertex* cameras, std::uint32_t count,
                          const std::uint8_t* steps);
