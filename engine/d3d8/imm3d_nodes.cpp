// The Direct3D 8 immediate-mode 3D pipelines: the transform pipeline stashes
// the batch untransformed, and the render pipeline hands it to the device,
// which transforms, clips and draws.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "engine/core/pipeline/imm3d.h"
#include "engine/core/pipeline/imm_nodes.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/core/pipeline/render_state_vector.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_imm.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_state.h"

namespace {

// Two pipeline nodes carry an immediate-mode batch to the device. The stash node records the
// batch's cluster pointers in its Imm3DRenderData and destroys the packet. The submit node
// receives that kind of data, sets the matrix, texture, blending and vertex format, and draws
// through the dynamic buffers, falling back to a temporary array in memory. The creation functions
// build one pipeline around each node, finish editing it before unlocking, and then register it;
// the hooks table hands these functions out.
constexpr auto OPT = kClusterOptional;
constexpr auto REQ = kClusterRequired;
constexpr auto NC = kClusterNoChange;

// Below this many indices, when there are at least as many vertices, the
// addressed vertices are copied out and drawn unindexed.
constexpr std::uint32_t kExpandIndexLimit = 8;

std::int32_t D3D8ImmStashNode(PipelineNode* node, PipelineParams* params);
std::int32_t D3D8SubmitNoLightNode(PipelineNode* node, PipelineParams* params);

constexpr ClusterOfInterest Of(const ClusterDefinition& c) { return {&c, 0, 0}; }

// The order matters: D3D8ImmStashNode peeks at clusters by their position here and assigns each
// pointer by that number. The count of 5 in s_stashDef and the array size in the node must follow
// any change.
const ClusterOfInterest kStashClusters[] = {Of(kObjSpace3DVerticesCluster), Of(kCamSpace3DVerticesCluster),
                                            Of(kScrSpace2DVerticesCluster), Of(kMeshStateCluster),
                                            Of(kRenderStateCluster)};
const ClusterRequirement kStashReqs[] = {OPT, OPT, OPT, OPT, OPT};
// The node has no outputs, because it destroys its packet instead of passing it on.
NodeDefinition s_stashDef = {"nodeD3D8ImmStash.def", D3D8ImmStashNode, nullptr, nullptr, nullptr, nullptr, nullptr, 5,
                             kStashClusters,         kStashReqs,       0,       nullptr, 0,       0,       0};

const ClusterOfInterest kSubmitClusters[] = {Of(kObjSpace3DVerticesCluster), Of(kIndicesCluster), Of(kMeshStateCluster),
                                             Of(kRenderStateCluster)};
// The required entries, vertices and mesh state, are the two the node refuses to work without.
// Missing indices mean an unindexed draw, and a missing render state is replaced by the default
// one.
const ClusterRequirement kSubmitReqs[] = {REQ, OPT, REQ, OPT};
const OutputClusterState kSubmitOut[] = {NC, NC, NC, NC};
const NodeOutput kSubmitOutputs[] = {{"D3D8SubmitNodeOut", kSubmitOut, NC}};
NodeDefinition s_submitDef = {"nodeD3D8SubmitNoLight.def",
                              D3D8SubmitNoLightNode,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              4,
                              kSubmitClusters,
                              kSubmitReqs,
                              1,
                              kSubmitOutputs,
                              0,
                              0,
                              0};

// Entry k here pairs with entry k of kRenderSlots, so the two lists must keep the same order and
// length.
constexpr std::int32_t kRenderTypes[] = {kPrimitiveTriList, kPrimitiveTriFan, kPrimitiveTriStrip, kPrimitiveLineList,
                                         kPrimitivePolyLine};
constexpr std::int32_t kRenderSlots[] = {kImm3DSlotTriList, kImm3DSlotTriFan, kImm3DSlotTriStrip, kImm3DSlotLineList,
                                         kImm3DSlotPolyLine};

// An unknown type gives 0, which is no Direct3D primitive type; the submit node tests for it and
// skips the draw.
D3DPRIMITIVETYPE MapImm3DType(std::int32_t type) {
  switch (type) {
    case kPrimitiveLineList: return D3DPT_LINELIST;
    case kPrimitivePolyLine: return D3DPT_LINESTRIP;
    case kPrimitiveTriList: return D3DPT_TRIANGLELIST;
    case kPrimitiveTriStrip: return D3DPT_TRIANGLESTRIP;
    case kPrimitiveTriFan: return D3DPT_TRIANGLEFAN;
    default: return static_cast<D3DPRIMITIVETYPE>(0);
  }
}

// Position, colour and (textured) u, v of the 36-byte records.
void Convert(std::uint8_t* out, const Imm3DVertex& v, bool textured) {
  // The packed record has the position at byte 0, the colour at 12 and u, v at 16, making 16 bytes
  // or 24 with texture. This must agree with the stride and vertex format that
  // D3D8SubmitNoLightNode picks.
  const float position[3] = {v.x, v.y, v.z};
  std::memcpy(out, position, sizeof position);
  std::memcpy(out + 12, &v.colour, 4);
  if (textured) {
    const float uv[2] = {v.u, v.v};
    std::memcpy(out + 16, uv, sizeof uv);
  }
}

// Source and destination step by different strides. With a source stride of 36 and an output
// stride of 24, output record 2 for index 5 is read from byte 180 and written at byte 48. Without
// indices, records are copied in sequence.
void ConvertInto(void* data, const Imm3DVertex* vertices, std::uint32_t stride, std::uint32_t vertexStride,
                 const std::uint16_t* indices, std::uint32_t count, bool textured) {
  auto* out = static_cast<std::uint8_t*>(data);
  const auto* in = reinterpret_cast<const std::uint8_t*>(vertices);
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t i = indices != nullptr ? indices[k] : k;
    Convert(out + std::size_t{k} * stride, *reinterpret_cast<const Imm3DVertex*>(in + std::size_t{i} * vertexStride),
            textured);
  }
}

void SetTexture(const RenderStateVector* v, bool textured) {
  if (textured && v->textureRaster != nullptr) {
    SetDeviceTextureRaster(v->textureRaster, 0);
    SetDeviceTextureFilter(v->filter);
    // Equal modes are set for both directions in one call; differing ones need a call each.
    if (v->addressU == v->addressV) {
      SetDeviceTextureAddress(v->addressU);
    } else {
      SetDeviceTextureAddressU(v->addressU);
      SetDeviceTextureAddressV(v->addressV);
    }
  } else {
    // Unbinds the texture, so that an untextured batch is not drawn with the one left by an
    // earlier batch.
    SetDeviceTextureRaster(nullptr, 0);
  }
}

std::int32_t D3D8ImmStashNode(PipelineNode*, PipelineParams* params) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  auto* batch = static_cast<Imm3DBatch*>(params->data);
  Imm3DRenderData& r = batch->render;
  // The no-clip flag is the one input that survives the reset below; the submit node later reads
  // it to choose the clipping state. The rest is cleared so that nothing stays from the previous
  // batch.
  const std::uint32_t keep = r.flags & kImm3DNoClip;
  r = Imm3DRenderData{};
  r.flags = keep;
  void* pointers[5] = {};
  for (std::uint32_t i = 0; i < 5; ++i) {
    Cluster* c = PeekCluster(packet, i);
    // An absent cluster leaves its pointer null in the render data.
    if (c == nullptr) continue;
    pointers[i] = c->data;
    // The data is marked external before the packet is destroyed, since the batch goes on pointing
    // at it afterwards.
    c->flags |= kClusterExternal;
  }
  r.objectVertices = static_cast<Imm3DVertex*>(pointers[0]);
  r.cameraVertices = static_cast<CameraVertex*>(pointers[1]);
  r.screenVertices = static_cast<Imm2DVertex*>(pointers[2]);
  r.meshState = static_cast<MeshState*>(pointers[3]);
  r.renderState = static_cast<RenderStateVector*>(pointers[4]);
  r.vertexCount = r.meshState != nullptr ? r.meshState->vertexCount : 0;
  DestroyPacket(packet);
  return 1;
}

// Draws through the dynamic vertex buffer and the 3D index buffer; false
// when a lock, the index buffer or the draw failed.
bool DrawBuffered(D3DPRIMITIVETYPE type, const Imm3DVertex* vertices, std::uint32_t vertexStride, std::uint32_t n,
                  const std::uint16_t* indices, std::uint32_t c, bool textured, std::uint32_t stride) {
  IDirect3DVertexBuffer8* buffer = nullptr;
  void* data = nullptr;
  UINT base = 0;
  // Copying the addressed vertices is kept for at most 8 indices that do not outnumber the
  // vertices. With 8 vertices, 6 indices copy 6 records; 4 vertices with 6 indices, or 100 with
  // 36, use the index buffer.
  if (indices == nullptr || n < c || c > kExpandIndexLimit) {
    if (indices != nullptr) {
      D3D8ImmIndexBuffers& ib = D3D8ImmIndices();
      // Refused before the vertex lock, so no vertices are converted in vain; the caller then
      // draws from memory.
      if (ib.buffer3D == nullptr || c > kImmIndexBufferIndices) return false;
    }
    if (!LockDynamicVertexBuffer(stride, n, &buffer, &data, &base)) return false;
    // The whole array is converted in its own order, without the indices, because the index buffer
    // still refers to the original vertex numbers.
    ConvertInto(data, vertices, stride, vertexStride, nullptr, n, textured);
    UnlockVertexBuffer(buffer);
    SetDeviceStreamSource(0, buffer, stride);
    if (indices == nullptr) return DrawDevicePrimitive(type, base, n);
    D3D8ImmIndexBuffers& ib = D3D8ImmIndices();
    std::uint32_t start = 0;
    if (!WriteImmIndices(ib.buffer3D, &ib.position3D, indices, c, &start)) return false;
    SetDeviceIndices(ib.buffer3D, base);
    const bool drawn = DrawDeviceIndexedPrimitive(type, 0, n, start, c);
    // WriteImmIndices leaves the position at the start of this batch, so it is moved past the
    // batch here, whether or not the draw succeeded.
    ib.position3D = start + c;
    return drawn;
  }
  if (!LockDynamicVertexBuffer(stride, c, &buffer, &data, &base)) return false;
  ConvertInto(data, vertices, stride, vertexStride, indices, c, textured);
  UnlockVertexBuffer(buffer);
  SetDeviceStreamSource(0, buffer, stride);
  return DrawDevicePrimitive(type, base, c);
}

// From memory, converted into a temporary array of the format's own stride.
bool DrawFromMemory(PipelineParams* params, D3DPRIMITIVETYPE type, const Imm3DVertex* vertices,
                    std::uint32_t vertexStride, std::uint32_t n, const std::uint16_t* indices, std::uint32_t c,
                    bool textured, std::uint32_t stride) {
  // The user-memory draws leave stream 0 and the index buffer unset on the device. Clearing them
  // through the wrappers first keeps what the wrappers were last told in line with that.
  SetDeviceStreamSource(0, nullptr, 0);
  SetDeviceIndices(nullptr, 0);
  // The draws below call the device directly and bypass the draw wrappers, so the render states
  // are flushed by hand.
  FlushDeviceRenderStates();
  // Room for n vertices even when few are indexed, since the caller's indices are passed on
  // unchanged. The block belongs to this function and is freed after the draw, failed or not.
  void* temp = AllocHeapBlock(params->heap, std::size_t{n} * stride);
  if (temp == nullptr) return false;
  ConvertInto(temp, vertices, stride, vertexStride, nullptr, n, textured);
  IDirect3DDevice8* device = D3D8().device;
  bool drawn = false;
  if (indices == nullptr) {
    const UINT primitives = DevicePrimitiveCount(type, n, false);
    drawn = primitives != 0 && SUCCEEDED(device->DrawPrimitiveUP(type, primitives, temp, stride));
  } else {
    const UINT primitives = DevicePrimitiveCount(type, c, true);
    drawn = primitives != 0 &&
            SUCCEEDED(device->DrawIndexedPrimitiveUP(type, 0, n, primitives, indices, D3DFMT_INDEX16, temp, stride));
  }
  FreeHeapBlock(params->heap, temp);
  return drawn;
}

// Sets the device up from the mesh and render states, then draws the batch. A missing packet,
// missing vertices or mesh state, or an index out of range gives 0; a draw the device refuses does
// not change the result.
std::int32_t D3D8SubmitNoLightNode(PipelineNode* node, PipelineParams* params) {
  Packet* packet = PickUpPacket();
  if (packet == nullptr) return 0;
  auto* r = static_cast<Imm3DRenderData*>(params->data);
  Cluster* objects = PeekCluster(packet, 0);
  Cluster* indexCluster = PeekCluster(packet, 1);
  Cluster* meshCluster = PeekCluster(packet, 2);
  Cluster* stateCluster = PeekCluster(packet, 3);
  if (objects == nullptr || objects->data == nullptr || meshCluster == nullptr || meshCluster->data == nullptr) {
    return 0;
  }
  const auto* m = static_cast<const MeshState*>(meshCluster->data);
  const RenderStateVector* v = stateCluster != nullptr && stateCluster->data != nullptr
                                   ? static_cast<const RenderStateVector*>(stateCluster->data)
                                   : GetDefaultRenderStateVector();
  const bool textured = (m->flags & kMeshTextured) != 0;
  const std::uint32_t format = textured ? kImm3DTexturedVertexFormat : kImm3DVertexFormat;
  const std::uint32_t stride = textured ? 24 : 16;

  SetDeviceWorldMatrix(&m->objectToWorld);
  SetTexture(v, textured);
  const bool wantAlpha = (v->flags & kRsvVertexAlpha) != 0;
  // Blending is touched on a change of the alpha setting alone. The blend factors are set when it
  // is switched on, so a batch that finds it already on keeps the factors in force.
  if (wantAlpha && !GetDeviceVertexAlpha()) {
    SetDeviceVertexAlpha(true);
    SetDeviceSrcBlend(5);
    SetDeviceDestBlend(6);
  } else if (!wantAlpha && GetDeviceVertexAlpha()) {
    SetDeviceVertexAlpha(false);
  }
  // The flag says not to clip, while the parameter asks for clipping, hence the inverted test.
  SetImm3DDeviceStates(format, (r->flags & kImm3DNoClip) == 0);

  const D3DPRIMITIVETYPE type = MapImm3DType(m->primitiveType);
  // The smaller count wins, so neither a large mesh count nor a short cluster reads past the
  // vertices present: 12 in the mesh state and 8 used in the cluster draw 8.
  const std::uint32_t n = std::min(m->vertexCount, objects->used);
  const std::uint16_t* indices = nullptr;
  std::uint32_t c = 0;
  // An empty index cluster is treated like a missing one: indices stays null, c stays 0 and the
  // batch is drawn unindexed.
  if (indexCluster != nullptr && indexCluster->data != nullptr && indexCluster->used > 0) {
    indices = static_cast<const std::uint16_t*>(indexCluster->data);
    c = indexCluster->used;
  }
  bool ok = true;
  if (n > 0 && type != 0) {
    // An index past the batch would read outside the caller's vertices.
    for (std::uint32_t k = 0; k < c && ok; ++k) ok = indices[k] < n;
    if (ok) {
      const auto* vertices = static_cast<const Imm3DVertex*>(objects->data);
      // The buffered draw reports failure without retrying, and the memory path then converts the
      // vertices again from the caller's array.
      if (!DrawBuffered(type, vertices, objects->stride, n, indices, c, textured, stride)) {
        DrawFromMemory(params, type, vertices, objects->stride, n, indices, c, textured, stride);
      }
    }
  }
  // Reached also when nothing was drawn or an index was refused, so the packet still moves on.
  PassPacketOn(node, params, 0);
  return ok ? 1 : 0;
}

// Returns the pipeline still locked, with the two nodes joined. The caller finishes its edits and
// must unlock it before use; on failure the half-built pipeline is destroyed and null returned.
Pipeline* BuildPipeline(NodeDefinition* first, NodeDefinition* second) {
  Pipeline* p = CreatePipeline();
  if (p == nullptr) return nullptr;
  p->ownerId = 1;
  if (LockPipeline(p) == nullptr || AddPipelineFragment(p, nullptr, first, second, nullptr) == nullptr) {
    DestroyPipeline(p);
    return nullptr;
  }
  return p;
}

}  // namespace

NodeDefinition* GetD3D8ImmStashNode() { return &s_stashDef; }
NodeDefinition* GetD3D8SubmitNoLightNode() { return &s_submitDef; }

bool CreateD3D8Imm3DTransformPipeline(Pipeline** slot) {
  Pipeline* p = BuildPipeline(GetImmInstanceNodeDefinition(), GetD3D8ImmStashNode());
  if (p == nullptr) return false;
  PipelineNode* stash = FindPipelineNode(p, "nodeD3D8ImmStash.def", nullptr, nullptr);
  // The first three are listed already and refused; the indices are added.
  for (const ClusterDefinition* c :
       {&kObjSpace3DVerticesCluster, &kMeshStateCluster, &kRenderStateCluster, &kIndicesCluster}) {
    // Requests have to come before the unlock below, while the pipeline is still open to changes.
    RequestCluster(p, stash, c);
  }
  if (UnlockPipeline(p) == nullptr) {
    DestroyPipeline(p);
    return false;
  }
  *slot = p;
  // Registered after the unlock has succeeded, so a pipeline that failed to build is never handed
  // out.
  SetImm3DTransformPipeline(p);
  return true;
}

// The slot and the registration are cleared before the pipeline is destroyed, so neither is left
// pointing at freed memory.
void DestroyD3D8Imm3DTransformPipeline(Pipeline** slot) {
  Pipeline* p = *slot;
  *slot = nullptr;
  SetImm3DTransformPipeline(nullptr);
  DestroyPipeline(p);
}

bool CreateD3D8Imm3DRenderPipeline(Pipeline** slots) {
  Pipeline* p = BuildPipeline(GetImmRenderSetupNodeDefinition(), GetD3D8SubmitNoLightNode());
  if (p == nullptr) return false;
  // Adds a path from the setup node's unindexed output to the submit node, beside the link
  // BuildPipeline made, so that batches without indices reach the same node.
  std::int32_t* unindexed =
      FindNodeOutput(FindPipelineNode(p, "ImmRenderSetup.def", nullptr, nullptr), "ImmRenderSetupOutUnindexed");
  PipelineNode* submit = GetNodeInput(FindPipelineNode(p, "nodeD3D8SubmitNoLight.def", nullptr, nullptr));
  if (AddPipelinePath(p, unindexed, submit) == nullptr || UnlockPipeline(p) == nullptr) {
    DestroyPipeline(p);
    return false;
  }
  // One pipeline serves every listed primitive type: each slot holds the same pointer, and the
  // submit node reads the actual type from the mesh state.
  for (std::size_t k = 0; k < std::size(kRenderTypes); ++k) {
    slots[kRenderSlots[k]] = p;
    SetImm3DRenderPipeline(p, kRenderTypes[k]);
  }
  return CreateImm3DIndexBuffer();
}

void DestroyD3D8Imm3DRenderPipeline(Pipeline** slots) {
  ReleaseImm3DIndexBuffer();
  // The slots share one pipeline, so it is taken from one of them before they are cleared and
  // destroyed once, after the registrations are gone.
  Pipeline* p = slots[kImm3DSlotTriList];
  for (std::int32_t s : kRenderSlots) slots[s] = nullptr;
  for (std::int32_t type : kRenderTypes) SetImm3DRenderPipeline(nullptr, type);
  DestroyPipeline(p);
}

const Imm3DPlatformHooks* GetD3D8Imm3DHooks() {
  // A static table, so the returned pointer stays valid after the call.
  static const Imm3DPlatformHooks hooks = {CreateD3D8Imm3DTransformPipeline, DestroyD3D8Imm3DTransformPipeline,
                                           CreateD3D8Imm3DRenderPipeline, DestroyD3D8Imm3DRenderPipeline};
  return &hooks;
}

void SetImm3DDeviceStates(std::uint32_t format, bool clip) {
  // The converted records carry a colour but no normal, so lighting and the normalising of normals
  // are both off.
  SetDeviceRenderState(D3DRS_LIGHTING, 0);
  SetDeviceRenderState(D3DRS_NORMALIZENORMALS, 0);
  SetDeviceRenderState(D3DRS_CLIPPING, clip ? 1 : 0);
  SetDevicePixelShader(0);
  // Direct3D 8 takes a vertex format code in place of a shader handle, which selects its
  // fixed-function vertex processing.
  SetDeviceVertexShader(format);
}
