// The generic world nodes that turn an atomic or a world sector into
// per-material packets of object-space vertices, gather the lights that
// reach it and hand each packet to its material pipeline; and the three
// generic pipelines made of them.
#include <cstring>
#include <initializer_list>

#include "engine/core/frame/camera.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/pipeline/imm_nodes.h"
#include "engine/world/atomic.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/generic_world.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/material.h"
#include "engine/world/mesh.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "engine/world/world_plugin.h"

// Drawing starts from the atomic or sector in params->data. Its instance node keeps expanded
// vertices and triangle lists in a resource entry and sends one packet for each mesh with
// something to draw. The light-gathering node adds a list of Light pointers, and
// MaterialScatterNode hands the packet to the material's own pipeline or to the default one. The
// material pipeline built here colours the vertices through LightNode and PostLightNode. Node
// definitions are static and shared, while the world pipeline slots hold the pipelines. Bodies
// find clusters by position, so the tables and the bodies must agree.
const ClusterDefinition kLightsCluster = {"Lights.def", 0, {0, 0}};

namespace {

constexpr auto REQ = kClusterRequired;
constexpr auto OPT = kClusterOptional;
constexpr auto NC = kClusterNoChange;
constexpr auto VA = kClusterMadeValid;

constexpr ClusterOfInterest Of(const ClusterDefinition& c) { return {&c, 0, 0}; }

// ---- definitions ----

const ClusterOfInterest kLightClusters[] = {Of(kMeshStateCluster), Of(kObjSpace3DVerticesCluster),
                                            Of(kCamSpace3DVerticesCluster), Of(kLightsCluster), Of(kVStepsCluster)};
// Entry i belongs to cluster i of the list above, and LightNode asks for clusters by the same
// numbers, so a change of order has to be made in all three. A packet without lights or steps is
// still accepted.
const ClusterRequirement kLightReqs[] = {REQ, REQ, REQ, OPT, OPT};
const OutputClusterState kLightOut[] = {NC, NC, NC, NC, NC};
const NodeOutput kLightOutputs[] = {{"Output", kLightOut, NC}};

const ClusterOfInterest kPostLightClusters[] = {Of(kMeshStateCluster), Of(kCamSpace3DVerticesCluster),
                                                Of(kScrSpace2DVerticesCluster), Of(kVStepsCluster)};
// PostLightNode uses these positions as fixed indices: 0 mesh state, 1 camera vertices, 2 screen
// vertices, 3 steps.
const ClusterRequirement kPostLightReqs[] = {REQ, REQ, REQ, OPT};
const OutputClusterState kPostLightOut[] = {NC, NC, NC, NC};
const NodeOutput kPostLightOutputs[] = {{"Output", kPostLightOut, NC}};

// The instance and light-gathering nodes start every packet: they want
// nothing from before them.
const ClusterOfInterest kInstanceClusters[] = {Of(kObjSpace3DVerticesCluster), Of(kIndicesCluster),
                                               Of(kMeshStateCluster), Of(kRenderStateCluster)};
ClusterRequirement s_atomicInstanceReqs[4];
ClusterRequirement s_sectorInstanceReqs[4];
// SendMeshPackets fills the four clusters in this order: vertices, indices, mesh state, render
// state. MaterialScatterNode numbers the same clusters differently, with the mesh state first.
const OutputClusterState kInstanceOut[] = {VA, VA, VA, VA};
const NodeOutput kAtomicInstanceOutputs[] = {{"AtomicInstanceOut", kInstanceOut, NC}};
const NodeOutput kSectorInstanceOutputs[] = {{"Output", kInstanceOut, NC}};

const ClusterOfInterest kEnumerateClusters[] = {Of(kLightsCluster)};
ClusterRequirement s_atomicEnumerateReqs[1];
ClusterRequirement s_sectorEnumerateReqs[1];
const OutputClusterState kEnumerateOut[] = {VA};
const NodeOutput kEnumerateOutputs[] = {{"DefaultOutput", kEnumerateOut, NC}};

const ClusterOfInterest kScatterClusters[] = {Of(kMeshStateCluster), Of(kObjSpace3DVerticesCluster),
                                              Of(kIndicesCluster), Of(kRenderStateCluster), Of(kLightsCluster)};
// The node body reads entry 0 alone, the mesh state; the others may be absent.
const ClusterRequirement kScatterReqs[] = {REQ, OPT, OPT, OPT, OPT};

template <std::size_t C>
constexpr NodeDefinition Def(const char* name, NodeBodyFn body, const ClusterOfInterest (&clusters)[C],
                             const ClusterRequirement* reqs, std::uint32_t outputCount, const NodeOutput* outputs) {
  // C is deduced from the cluster array, so that count cannot drift, but reqs is a bare pointer
  // and must have C entries of its own.
  return {name, body, nullptr, nullptr, nullptr, nullptr, nullptr, C, clusters, reqs, outputCount, outputs, 0, 0, 0};
}

NodeDefinition s_lightDef = Def("Light.def", LightNode, kLightClusters, kLightReqs, 1, kLightOutputs);
NodeDefinition s_postLightDef =
    Def("PostLight.def", PostLightNode, kPostLightClusters, kPostLightReqs, 1, kPostLightOutputs);
NodeDefinition s_atomicInstanceDef =
    Def("AtomicInstance.def", AtomicInstanceNode, kInstanceClusters, s_atomicInstanceReqs, 1, kAtomicInstanceOutputs);
NodeDefinition s_atomicEnumerateDef = Def("AtomicEnumerateLights.def", AtomicEnumerateLightsNode, kEnumerateClusters,
                                          s_atomicEnumerateReqs, 1, kEnumerateOutputs);
// There are no outputs because the packet leaves by being handed to another pipeline.
NodeDefinition s_scatterDef =
    Def("MaterialScatter.def", MaterialScatterNode, kScatterClusters, kScatterReqs, 0, nullptr);
NodeDefinition s_sectorInstanceDef = Def("WorldSectorInstance.def", WorldSectorInstanceNode, kInstanceClusters,
                                         s_sectorInstanceReqs, 1, kSectorInstanceOutputs);
NodeDefinition s_sectorEnumerateDef = Def("WorldSectorEnumerateLights.def", WorldSectorEnumerateLightsNode,
                                          kEnumerateClusters, s_sectorEnumerateReqs, 1, kEnumerateOutputs);

// ---- instance data ----

constexpr std::uint32_t kMeshUnindexed = 0x100;
// Either bit is enough to count as textured. The mask is applied to geometry flags for atomics and
// to world flags for sectors.
constexpr std::uint32_t kTexturedFlags = 0x04 | 0x80;
// Tested in the geometry's flags for atomics and in the world's for sectors; without it the light
// list stays empty.
constexpr std::uint32_t kLightingFlag = 0x20;

// Red 255, green 128, blue 0 and alpha 255 pack to 0xFFFF8000.
std::uint32_t PackColour(const RGBA& c) {
  return std::uint32_t(c.alpha) << 24 | std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
}

// Triangles a mesh of this header can give, 3 indices each.
std::uint32_t TriangleRoom(const MeshHeader* header, const Mesh& mesh) {
  const std::int32_t kind = GetMeshPrimitiveType(header->flags);
  // A strip of 5 indices gives 3 triangles. The test keeps a count below 2 from wrapping round to
  // a huge unsigned number.
  if (kind == kPrimitiveTriStrip) return mesh.indexCount >= 2 ? mesh.indexCount - 2 : 0;
  // Left-over indices are dropped: 7 give 2 triangles.
  if (kind == kPrimitiveTriList) return mesh.indexCount / 3;
  return 0;  // lines and points draw nothing here
}

std::uint32_t AppendTriangle(std::uint16_t* out, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // Returning 0 leaves the caller's write position where it was, so the next triangle takes this
  // one's place.
  if (a == b || b == c || a == c) return 0;
  out[0] = std::uint16_t(a), out[1] = std::uint16_t(b), out[2] = std::uint16_t(c);
  return 3;
}

// The instance data of an owner, made afresh when there is none, when it is
// stale or when it is another pipeline's (which keeps a destroy callback).
GenericInstanceHeader* UsableData(void** slot, const MeshHeader* header) {
  auto* entry = static_cast<ResourceEntry*>(*slot);
  if (entry == nullptr) return nullptr;
  auto* data = static_cast<GenericInstanceHeader*>(GetResourceEntryData(entry));
  // NewData sets no destroy callback, so a callback marks a block of another layout. It is tested
  // first, so that serial is not read from such a block.
  if (entry->destroy != nullptr || data->serial != header->serial) {
    FreeResourceEntry(entry);
    return nullptr;
  }
  MarkResourceEntryUsed(entry);
  return data;
}

// Gives a zeroed block that already bears the current serial, so UsableData would accept it from
// then on. The caller must therefore fill the vertices and build the mesh records straight away.
// Null means that the allocation failed.
GenericInstanceHeader* NewData(void* owner, void** slot, MeshHeader* header, std::uint32_t vertexCount) {
  const std::uint32_t size = GetGenericInstanceSize(header, vertexCount);
  ResourceEntry* entry = AllocateResourceEntry(owner, reinterpret_cast<ResourceEntry**>(slot), size, nullptr);
  if (entry == nullptr) return nullptr;
  auto* data = static_cast<GenericInstanceHeader*>(GetResourceEntryData(entry));
  std::memset(data, 0, size);
  data->serial = header->serial;
  return data;
}

Imm3DVertex* VerticesOf(GenericInstanceHeader* data, const MeshHeader* header) {
  // The vertices start right behind the last mesh record, so the header must have the mesh count
  // the block was sized with.
  return reinterpret_cast<Imm3DVertex*>(GetGenericMeshRecords(data) + header->meshCount);
}

// Positions and normals of an atomic's vertices from its morph targets; the
// colours and texture coordinates too unless `onlyShape`.
void FillAtomicVertices(const Atomic* atomic, Imm3DVertex* out, bool onlyShape) {
  const Geometry* g = atomic->geometry;
  const Interpolator& in = atomic->interpolator;
  std::int32_t s = in.startTarget, e = in.endTarget;
  // A target outside the array sends both back to the first one, which also turns blending off.
  if (s < 0 || e < 0 || s >= g->morphTargetCount || e >= g->morphTargetCount) s = e = 0;
  if (g->morphTargetCount == 1) s = e = 0;
  // Turns the time within the step into a fraction: position 0.25 with recipTime 2 gives 0.5,
  // halfway between the targets.
  const float f = in.position * in.recipTime;
  const MorphTarget& ts = g->morphTargets[s];
  const MorphTarget& te = g->morphTargets[e];
  const bool blend = s != e;
  // The start target decides whether there are normals at all. If the end target has none, the
  // start normals are used unblended.
  const bool normals = (g->flags & kGeometryNormals) != 0 && ts.normals != nullptr;
  const bool colours = (g->flags & kGeometryPrelit) != 0 && g->prelight != nullptr;
  const bool textured = (g->flags & kTexturedFlags) != 0 && g->texCoords[0] != nullptr;
  for (std::int32_t i = 0; i < g->vertexCount; ++i) {
    Imm3DVertex& v = out[i];
    Vec3 p = ts.positions[i];
    if (blend) p = p + (te.positions[i] - p) * f;
    Vec3 n{0, 0, 0};
    if (normals) {
      n = ts.normals[i];
      if (blend && te.normals != nullptr) n = n + (te.normals[i] - n) * f;
    }
    v.x = p.x, v.y = p.y, v.z = p.z;
    v.nx = n.x, v.ny = n.y, v.nz = n.z;
    // Leaves colour, u and v as an earlier full fill wrote them, so onlyShape suits a block that
    // has already had one.
    if (onlyShape) continue;
    v.colour = colours ? PackColour(g->prelight[i]) : 0xFF000000u;
    v.u = textured ? g->texCoords[0][i].u : 0.0f;
    v.v = textured ? g->texCoords[0][i].v : 0.0f;
  }
}

void FillSectorVertices(const WorldSector* sector, std::uint32_t flags, Imm3DVertex* out) {
  const bool normals = (flags & kWorldNormals) != 0 && sector->normals != nullptr;
  const bool colours = (flags & kWorldPrelit) != 0 && sector->prelight != nullptr;
  const bool textured = (flags & kTexturedFlags) != 0 && sector->texCoords[0] != nullptr;
  for (std::uint32_t i = 0; i < sector->vertexCount; ++i) {
    Imm3DVertex& v = out[i];
    const Vec3& p = sector->positions[i];
    v.x = p.x, v.y = p.y, v.z = p.z;
    v.nx = v.ny = v.nz = 0;
    if (normals) {
      // Holds three signed bytes, x lowest, scaled by 1/128: 0x80 gives -1 and 0x7F gives about
      // 0.992. The top byte is ignored.
      const std::uint32_t packed = sector->normals[i];
      v.nx = float(std::int8_t(packed & 0xFF)) * 0.0078125f;
      v.ny = float(std::int8_t((packed >> 8) & 0xFF)) * 0.0078125f;
      v.nz = float(std::int8_t((packed >> 16) & 0xFF)) * 0.0078125f;
    }
    v.colour = colours ? PackColour(sector->prelight[i]) : 0xFF000000u;
    v.u = textured ? sector->texCoords[0][i].u : 0.0f;
    v.v = textured ? sector->texCoords[0][i].v : 0.0f;
  }
}

// What the packets of one object have in common; the mesh records supply the rest. The matrices
// are borrowed and have to live until SendMeshPackets returns, while each MeshState gets its own
// copy of them.
struct PacketSource {
  std::uint32_t flags;
  const Matrix* objectToWorld;
  const Matrix* objectToCamera;
  void* object;
  bool textured;
};

void FillMeshState(MeshState* m, const PacketSource& src, const GenericMeshRecord& rec) {
  // Fields not set below start at zero. One of them is clipAnd, which has to be zero for LightNode
  // and PostLightNode to do their work.
  std::memset(m, 0, sizeof *m);
  const Material* material = rec.material;
  // PostLightNode looks for its modulate bit here, so the geometry's flags decide for an atomic
  // and the world's for a sector.
  m->flags = src.flags;
  m->source = rec.material;
  m->objectToWorld = *src.objectToWorld;
  m->objectToCamera = *src.objectToCamera;
  if (material != nullptr) {
    m->ambient = material->surface.ambient;
    m->specular = material->surface.specular;
    m->diffuse = material->surface.diffuse;
    m->texture = material->texture;
    m->colour[0] = material->color.red, m->colour[1] = material->color.green;
    m->colour[2] = material->color.blue, m->colour[3] = material->color.alpha;
    // MaterialScatterNode follows this pointer; null makes it take the default pipeline.
    m->materialPipeline = material->pipeline;
  } else {
    // A mesh without a material counts as full strength and white, and PostLightNode then skips
    // the modulation.
    m->ambient = m->specular = m->diffuse = 1.0f;
    std::memset(m->colour, 0xFF, sizeof m->colour);
  }
  m->primitiveType = kPrimitiveTriList;
  // BuildGenericMeshRecords writes whole triangles, so this divides evenly.
  m->primitiveCount = rec.indexCount / 3;
  m->vertexCount = rec.vertexCount;
  m->mesh = const_cast<Mesh*>(rec.mesh);
  m->object = src.object;
}

void FillRenderState(RenderStateVector* v, const PacketSource& src, const Material* material) {
  *v = *GetDefaultRenderStateVector();
  if (material == nullptr) return;
  // The object must have texture coordinates and the material a texture; otherwise the texture
  // fields of the default state remain.
  if (src.textured && material->texture != nullptr) {
    // One word holds three settings: bits 0 to 7 the filter, 8 to 11 the U addressing and 12 to 15
    // the V addressing. 0x1102 gives filter 2 and 1 for both addresses.
    const std::uint32_t fa = material->texture->filterAddressing;
    v->textureRaster = material->texture->raster;
    v->addressU = (fa >> 8) & 0xF;
    v->addressV = (fa >> 12) & 0xF;
    v->filter = fa & 0xFF;
  }
  // PostLightNode can scale vertex alpha by the material's alpha, so a material that is not fully
  // opaque asks for vertex alpha.
  if (material->color.alpha != 255) v->flags |= kRsvVertexAlpha;
}

// One packet per mesh that has vertices and triangles, each sent on through
// output 0; false as soon as the execution fails.
bool SendMeshPackets(PipelineNode* node, PipelineParams* params, GenericInstanceHeader* data, const MeshHeader* header,
                     const PacketSource& src) {
  GenericMeshRecord* records = GetGenericMeshRecords(data);
  for (std::uint16_t i = 0; i < header->meshCount; ++i) {
    const GenericMeshRecord& rec = records[i];
    // A mesh that BuildGenericMeshRecords refused, or whose triangles were all degenerate, has a
    // zero count here.
    if (rec.vertexCount == 0 || rec.indexCount == 0) continue;
    Packet* packet = CreatePacket(node);
    Cluster* objects = LockCluster(packet, 0, node);
    Cluster* indices = LockCluster(packet, 1, node);
    Cluster* state = LockCluster(packet, 2, node);
    Cluster* render = LockCluster(packet, 3, node);
    // The render state is left out of this test, since a packet without that cluster is still
    // sent. Until it is passed on, the packet belongs to this loop, which destroys it on failure.
    if (objects == nullptr || indices == nullptr || state == nullptr) {
      DestroyPacket(packet);
      return false;
    }
    SetClusterExternalData(objects, rec.vertices, rec.stride, rec.vertexCount);
    SetClusterExternalData(indices, rec.indices, 2, rec.indexCount);
    auto* m = static_cast<MeshState*>(InitializeCluster(state, 1, sizeof(MeshState))->data);
    if (m == nullptr) {
      DestroyPacket(packet);
      return false;
    }
    FillMeshState(m, src, rec);
    state->used = 1;
    if (render != nullptr) {
      auto* v = static_cast<RenderStateVector*>(InitializeCluster(render, 1, sizeof(RenderStateVector))->data);
      if (v == nullptr) {
        DestroyPacket(packet);
        return false;
      }
      FillRenderState(v, src, rec.material);
      render->used = 1;
    }
    PassPacketOn(node, params, 0);
    // The result of PassPacketOn is not used; failure is read from the execution state, and the
    // remaining meshes are then given up.
    if (!PipelineExecutionSucceeding()) return false;
  }
  return true;
}

// ---- lights ----

struct LightGather {
  Cluster* lights;
  // The bit a light's header flags must have to be taken: one for lighting atomics, another for
  // lighting sectors.
  std::uint8_t flag;
  // Number of this gathering, compared with each local light's lastLightStamp. It has no effect
  // while mark is false.
  std::uint16_t stamp;
  // True for atomics, whose walk can meet one light in several sectors; false for the walk of a
  // single sector.
  bool mark;
  bool full;
};

void AddLight(LightGather* g, Light* light) {
  Cluster* c = g->lights;
  // Room grows by 8 at a time, so the ninth light causes the first resize. Success is judged by
  // whether allocated has changed, not by the call's result.
  if (c->used == c->allocated) {
    ResizeCluster(c, c->allocated + 8);
    if (c->used == c->allocated) {
      g->full = true;  // out of heap: the lights already gathered still shine
      return;
    }
  }
  // The data pointer is read after the resize, because growing may have moved the array.
  static_cast<Light**>(c->data)[c->used++] = light;
}

Light* GatherGlobal(Light* light, void* data) {
  auto* g = static_cast<LightGather*>(data);
  // Global lights are neither checked against the stamp nor given one; they are walked once per
  // gathering.
  if ((light->header.flags & g->flag) != 0) AddLight(g, light);
  return light;
}

Light* GatherLocal(Light* light, void* data) {
  auto* g = static_cast<LightGather*>(data);
  if (g->mark) {
    // A light tied to several of the atomic's sectors is taken once.
    if (light->lastLightStamp == g->stamp) return light;
    if ((light->header.flags & g->flag) != 0) AddLight(g, light);
    // Stamped even when its flag does not match, so a later sector dismisses it at the first test.
    light->lastLightStamp = g->stamp;
  } else if ((light->header.flags & g->flag) != 0) {
    AddLight(g, light);
  }
  return light;
}

// Starts the packet's light list with room for 8; null on failure.
Cluster* StartLights(PipelineNode* node) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return nullptr;
  Cluster* lights = InitializeCluster(LockCluster(packet, 0, node), 8, sizeof(Light*));
  return lights != nullptr && lights->data != nullptr ? lights : nullptr;
}

Pipeline* MakeChainPipeline(std::initializer_list<NodeDefinition*> nodes) {
  Pipeline* pipeline = CreatePipeline();
  if (pipeline == nullptr) return nullptr;
  pipeline->ownerId = 2;
  // Unused places stay null and the call below adds a closing null, so a chain of six is ended
  // too. The array sets the limit: a list must not hold more than six nodes.
  NodeDefinition* d[6] = {};
  std::size_t n = 0;
  for (NodeDefinition* def : nodes) d[n++] = def;
  // Nodes are added between lock and unlock. The chain of && stops at the first step that fails,
  // and the half-made pipeline is then destroyed as a whole.
  const bool ok = LockPipeline(pipeline) != nullptr &&
                  AddPipelineFragment(pipeline, nullptr, d[0], d[1], d[2], d[3], d[4], d[5], nullptr) != nullptr &&
                  UnlockPipeline(pipeline) != nullptr;
  if (!ok) {
    DestroyPipeline(pipeline);
    return nullptr;
  }
  return pipeline;
}

}  // namespace

// ---- instance data ----

std::uint32_t GetGenericInstanceSize(const MeshHeader* header, std::uint32_t vertexCount) {
  std::uint32_t triangles = 0;
  const Mesh* meshes = GetMeshes(header);
  for (std::uint16_t i = 0; i < header->meshCount; ++i) triangles += TriangleRoom(header, meshes[i]);
  // This is an upper bound, as degenerate strip triangles are counted too. A triangle takes 6
  // bytes, three 16-bit indices, so a strip of 5 indices reserves 18. The sum must follow the
  // layout that VerticesOf and BuildGenericMeshRecords assume: header, records, vertices, indices.
  return std::uint32_t(sizeof(GenericInstanceHeader) + sizeof(GenericMeshRecord) * header->meshCount +
                       sizeof(Imm3DVertex) * vertexCount + 6 * triangles);
}

void BuildGenericMeshRecords(GenericInstanceHeader* data, const MeshHeader* header, std::uint32_t vertexCount) {
  GenericMeshRecord* records = GetGenericMeshRecords(data);
  Imm3DVertex* vertices = VerticesOf(data, header);
  auto* out = reinterpret_cast<std::uint16_t*>(vertices + vertexCount);
  const Mesh* meshes = GetMeshes(header);
  const bool strips = GetMeshPrimitiveType(header->flags) == kPrimitiveTriStrip;
  // First vertex of the next unindexed mesh; such meshes take consecutive runs of the vertex
  // array.
  std::uint32_t running = 0;
  for (std::uint16_t i = 0; i < header->meshCount; ++i) {
    const Mesh& mesh = meshes[i];
    GenericMeshRecord& rec = records[i];
    // Both counts start at zero, so a mesh left by one of the continue statements below stays
    // empty and SendMeshPackets passes over it.
    rec = GenericMeshRecord{out, 0, vertices, 0, sizeof(Imm3DVertex), mesh.material, &mesh};
    const std::uint32_t room = TriangleRoom(header, mesh);
    std::uint32_t written = 0;
    if (header->flags & kMeshUnindexed) {
      const std::uint32_t first = running, count = mesh.indexCount;
      // Moved on before the range check, so a refused mesh does not shift those after it. The
      // check subtracts instead of adding first and count, which could wrap round.
      running += count;
      // Meshes that claim more vertices than there are draw nothing.
      if (first > vertexCount || count > vertexCount - first) continue;
      // Indices are relative to this pointer and start again at 0 for each mesh. Unindexed meshes
      // of 6 and 9 vertices begin at 0 and 6.
      rec.vertices = vertices + first;
      rec.vertexCount = count;
      for (std::uint32_t j = 0; j < room; ++j) {
        // Odd strip triangles swap their first two corners to keep the winding of the even ones: j
        // = 0 gives 0, 1, 2 and j = 1 gives 2, 1, 3.
        written += strips ? AppendTriangle(out + written, j + (j & 1), j + 1 - (j & 1), j + 2)
                          : AppendTriangle(out + written, 3 * j, 3 * j + 1, 3 * j + 2);
      }
    } else {
      std::uint32_t lo = 0;
      const std::uint32_t span = GetIndexRange(mesh.indices, mesh.indexCount, &lo);
      if (span == 0 || lo + span > vertexCount) continue;
      // The mesh gets just the part of the array its indices span, and lo is taken off each index
      // to match. With lo 10 and span 5, index 12 becomes 2.
      rec.vertices = vertices + lo;
      rec.vertexCount = span;
      const std::uint16_t* s = mesh.indices;
      for (std::uint32_t j = 0; j < room; ++j) {
        if (strips) {
          const bool odd = (j & 1) != 0;
          written += AppendTriangle(out + written, s[j + (odd ? 1 : 0)] - lo, s[j + (odd ? 0 : 1)] - lo, s[j + 2] - lo);
        } else {
          // Lists are copied as they are, even a triangle with a repeated corner.
          for (std::uint32_t k = 0; k < 3; ++k) out[written + k] = std::uint16_t(s[3 * j + k] - lo);
          written += 3;
        }
      }
    }
    rec.indexCount = written;
    // Moves by what was written, not by room, so dropped triangles leave no gap. The total cannot
    // pass the reserved space, as written is at most 3 * room.
    out += written;
  }
}

// ---- nodes ----

std::int32_t AtomicInstanceNode(PipelineNode* node, PipelineParams* params) {
  auto* atomic = static_cast<Atomic*>(params->data);
  Geometry* g = atomic->geometry;
  // With nothing to draw the node succeeds without sending a packet; a return of 0 is kept for
  // real failures.
  if (g == nullptr || g->vertexCount <= 0 || g->mesh == nullptr || g->mesh->meshCount == 0) return 1;
  // Native geometries keep no vertex arrays to instance from.
  if (g->morphTargets == nullptr || g->morphTargets[0].positions == nullptr) return 1;
  const Camera* camera = GetEngineInstance()->currentCamera;
  if (camera == nullptr) {
    SetError(ErrNoCurrentCamera);
    return 0;
  }
  MeshHeader* header = g->mesh;
  // With one morph target the vertices are the same for every atomic using the geometry, so the
  // geometry owns the block. With more, they depend on the atomic's interpolator and each atomic
  // owns its own.
  const bool shared = g->morphTargetCount == 1;
  void* owner = shared ? static_cast<void*>(g) : static_cast<void*>(atomic);
  void** slot = shared ? &g->resourceEntry : &atomic->resourceEntry;
  const auto vertexCount = std::uint32_t(g->vertexCount);
  GenericInstanceHeader* data = UsableData(slot, header);
  if (data != nullptr) {
    std::uint32_t locks = g->lockFlags;
    // A moved interpolator changes positions and normals alone, so it adds only the bits that lead
    // to the shape refill.
    if (atomic->interpolator.flags & kInterpolatorInstanceStale) locks |= 0x06;
    // Locks within 0x06 rewrite positions and normals and keep the rest: 0x02 does so, while 0x0A
    // has a bit outside the mask and causes a full refill with new records. With no locks the
    // block is drawn as it stands.
    if (locks != 0 && (locks & ~0x06u) == 0) {
      FillAtomicVertices(atomic, VerticesOf(data, header), true);
    } else if (locks != 0) {
      FillAtomicVertices(atomic, VerticesOf(data, header), false);
      BuildGenericMeshRecords(data, header, vertexCount);
    }
  } else {
    data = NewData(owner, slot, header, vertexCount);
    if (data == nullptr) return 0;
    FillAtomicVertices(atomic, VerticesOf(data, header), false);
    BuildGenericMeshRecords(data, header, vertexCount);
  }
  // Reached once the block is up to date. A failed allocation returns earlier and leaves both
  // marks set for the next attempt.
  atomic->interpolator.flags &= ~kInterpolatorInstanceStale;
  g->lockFlags = 0;

  const Matrix* world = GetFrameWorldMatrix(GetAtomicFrame(atomic));
  // The view is combined into a copy, because the frame's own matrix is still needed unchanged as
  // object-to-world.
  Matrix toCamera = *world;
  TransformMatrix(&toCamera, &camera->viewMatrix, kCombinePostConcat);
  const PacketSource src{g->flags, world, &toCamera, atomic, (g->flags & kTexturedFlags) != 0};
  return SendMeshPackets(node, params, data, header, src) ? 1 : 0;
}

std::int32_t WorldSectorInstanceNode(PipelineNode* node, PipelineParams* params) {
  auto* sector = static_cast<WorldSector*>(params->data);
  MeshHeader* header = sector->mesh;
  if (sector->vertexCount == 0 || header == nullptr || header->meshCount == 0 || sector->positions == nullptr) return 1;
  const Camera* camera = GetEngineInstance()->currentCamera;
  if (camera == nullptr) {
    SetError(ErrNoCurrentCamera);
    return 0;
  }
  const World* world = GetEngineInstance()->currentWorld;
  // Without a current world the flags are 0, so newly filled vertices get no normals, opaque black
  // and zero texture coordinates.
  const std::uint32_t flags = world != nullptr ? world->flags : 0;
  GenericInstanceHeader* data = UsableData(&sector->resourceEntry, header);
  // A usable block is drawn as it is. Unlike atomics, sectors have no lock flags here, so a
  // rebuild comes from a missing entry, a new mesh serial or another pipeline's block.
  if (data == nullptr) {
    data = NewData(sector, &sector->resourceEntry, header, sector->vertexCount);
    if (data == nullptr) return 0;
    FillSectorVertices(sector, flags, VerticesOf(data, header));
    BuildGenericMeshRecords(data, header, sector->vertexCount);
  }
  // Sector positions are already in world space, so object-to-world is the identity and the view
  // matrix alone leads to the camera.
  Matrix identity;
  SetMatrixIdentity(&identity);
  const PacketSource src{flags, &identity, &camera->viewMatrix, sector, (flags & kTexturedFlags) != 0};
  return SendMeshPackets(node, params, data, header, src) ? 1 : 0;
}

std::int32_t AtomicEnumerateLightsNode(PipelineNode* node, PipelineParams* params) {
  auto* atomic = static_cast<Atomic*>(params->data);
  // The list is started even when lighting is off; the packet then carries an empty one and
  // LightNode adds nothing.
  Cluster* lights = StartLights(node);
  if (lights == nullptr) return 0;
  EngineInstance* engine = GetEngineInstance();
  if ((atomic->geometry->flags & kLightingFlag) != 0 && engine->currentWorld != nullptr) {
    // This node runs once per packet, and each run takes a new stamp. With the old one, the local
    // lights of an atomic's first mesh would be passed over for its second.
    LightGather gather{lights, kLightLightsAtomics, ++engine->lightFrameStamp, true, false};
    ForEachGlobalLight(GatherGlobal, &gather);
    ForEachSectorOfAtomic(
        atomic,
        [](WorldSector* sector, void* data) {
          ForEachLightInSector(sector, GatherLocal, data);
          return sector;
        },
        &gather);
  }
  return PassPacketOn(node, params, 0);
}

std::int32_t WorldSectorEnumerateLightsNode(PipelineNode* node, PipelineParams* params) {
  auto* sector = static_cast<WorldSector*>(params->data);
  Cluster* lights = StartLights(node);
  if (lights == nullptr) return 0;
  const World* world = GetEngineInstance()->currentWorld;
  if (world != nullptr && (world->flags & kLightingFlag) != 0) {
    // One sector is walked, so no light needs a stamp: mark is false and the 0 is never compared.
    LightGather gather{lights, kLightLightsSectors, 0, false, false};
    ForEachGlobalLight(GatherGlobal, &gather);
    ForEachLightInSector(sector, GatherLocal, &gather);
  }
  return PassPacketOn(node, params, 0);
}

std::int32_t MaterialScatterNode(PipelineNode* node, PipelineParams* params) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  (void)node;
  Cluster* state = PeekCluster(packet, 0);
  const auto* m = state != nullptr ? static_cast<const MeshState*>(state->data) : nullptr;
  if (m == nullptr) return 0;
  // A material's own pipeline goes before the default, so meshes of one atomic can end in
  // different pipelines. With neither there is nowhere to send the packet, and the node fails.
  Pipeline* target = m->materialPipeline != nullptr ? m->materialPipeline : GetDefaultMaterialPipeline();
  if (target == nullptr) return 0;
  Pipeline* self = GetCurrentPipeline();
  // The packet has to be handed over before the target runs, as RunHandedOverPacket is given the
  // pipeline and params but no packet.
  SendPacketToPipeline(self, target);
  return RunHandedOverPacket(target, params) != 0 ? 1 : 0;
}

// ---- pipelines ----

NodeDefinition* GetLightNodeDefinition() { return &s_lightDef; }
NodeDefinition* GetPostLightNodeDefinition() { return &s_postLightDef; }
NodeDefinition* GetAtomicInstanceNodeDefinition() { return &s_atomicInstanceDef; }
NodeDefinition* GetAtomicEnumerateLightsNodeDefinition() { return &s_atomicEnumerateDef; }
NodeDefinition* GetMaterialScatterNodeDefinition() { return &s_scatterDef; }
NodeDefinition* GetWorldSectorInstanceNodeDefinition() { return &s_sectorInstanceDef; }
NodeDefinition* GetWorldSectorEnumerateLightsNodeDefinition() { return &s_sectorEnumerateDef; }

bool CreateGenericMaterialPipeline() {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  if (slots == nullptr) return false;
  // The order matters: LightNode sums into the camera vertices, PostLightNode packs those sums,
  // and the clip and submit nodes come after the colours are complete. All six places of the chain
  // are taken.
  Pipeline* p =
      MakeChainPipeline({GetTransformNodeDefinition(), GetCullTriangleNodeDefinition(), &s_lightDef, &s_postLightDef,
                         GetClipTriangleNodeDefinition(), GetSubmitTriangleNodeDefinition()});
  if (p == nullptr) return false;
  // One slot remembers the generic pipeline for its later destruction, the other makes it the
  // current default. A failure above leaves both as they were.
  slots->genericMaterial = slots->material = p;
  return true;
}

bool CreateGenericAtomicPipeline() {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  if (slots == nullptr) return false;
  // Instancing comes first because it creates the packets, and scattering last because its
  // definition has no output to go on from.
  Pipeline* p = MakeChainPipeline({&s_atomicInstanceDef, &s_atomicEnumerateDef, &s_scatterDef});
  if (p == nullptr) return false;
  slots->genericAtomic = slots->atomic = p;
  return true;
}

bool CreateGenericWorldSectorPipeline() {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  if (slots == nullptr) return false;
  Pipeline* p = MakeChainPipeline({&s_sectorInstanceDef, &s_sectorEnumerateDef, &s_scatterDef});
  if (p == nullptr) return false;
  // Replaces whatever world sector default was set before; genericWorldSector lets the destroyer
  // tell later whether it is still the current one.
  slots->genericWorldSector = slots->worldSector = p;
  return true;
}

namespace {
// Clears the current default when it is the generic pipeline, then destroys it.
void DestroyGeneric(Pipeline** current, Pipeline** generic) {
  // Compared while the generic pointer is still set, so a default that something else has
  // installed since then stays in place.
  if (*current == *generic) *current = nullptr;
  DestroyPipeline(*generic);
  *generic = nullptr;
}
}  // namespace

void DestroyGenericMaterialPipeline() {
  // Without pipeline slots nothing is destroyed.
  if (WorldPipelineSlots* s = GetWorldPipelineSlots()) DestroyGeneric(&s->material, &s->genericMaterial);
}
void DestroyGenericAtomicPipeline() {
  if (WorldPipelineSlots* s = GetWorldPipelineSlots()) DestroyGeneric(&s->atomic, &s->genericAtomic);
}
void DestroyGenericWorldSectorPipeline() {
  if (WorldPipelineSlots* s = GetWorldPipelineSlots()) DestroyGeneric(&s->worldSector, &s->genericWorldSector);
}
