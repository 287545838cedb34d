// Pipeline records, execution, packets and clusters, and the pipeline module.
#include "engine/core/pipeline/pipeline.h"

#include <cstring>

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/freelist.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/pipeline/pipeline_internal.h"

// Runs compiled pipelines: ExecutePipeline calls the first node's body, CreatePacket takes up the
// pipeline's one packet, and PassPacketOn hands it on, so that the rest of the line runs nested
// inside that call. The packet state says where it stands: held by a body, dispatched to the next
// one, or destroyed. The pipeline in progress, its success flag and its params are globals, saved
// and restored around nested executions. Cluster storage comes from a single heap made by
// OpenPipelineModule, so the module has to be open before a pipeline executes.
const ClusterDefinition kObjSpace3DVerticesCluster = {"ObjSpace3DVertices.def", 0, {0, 0}};
const ClusterDefinition kCamSpace3DVerticesCluster = {"CamSpace3DVertices.def", 0, {0, 0}};
const ClusterDefinition kScrSpace2DVerticesCluster = {"ScrSpace2DVertices.def", 0, {0, 0}};
const ClusterDefinition kInterpolantsCluster = {"Interpolants.def", 0, {0, 0}};
const ClusterDefinition kMeshStateCluster = {"MeshState.def", 0, {0, 0}};
const ClusterDefinition kRenderStateCluster = {"RenderState.def", 0, {0, 0}};
const ClusterDefinition kIndicesCluster = {"Indices.def", 0, {0, 0}};
const ClusterDefinition kScatterCluster = {"Scatter.def", 0, {0, 0}};
const ClusterDefinition kUVsCluster = {"UVs.def", 0, {0, 0}};
const ClusterDefinition kVStepsCluster = {"VSteps.def", 0, {0, 0}};
const ClusterDefinition kRGBAsCluster = {"RGBAs.def", 0, {0, 0}};
const ClusterDefinition kCamNormsCluster = {"CamNorms.def", 0, {0, 0}};
const ClusterDefinition kTriPlanesCluster = {"TriPlanes.def", 0, {0, 0}};

namespace {

constexpr std::size_t kInitialHeapSize = 4096;

std::int32_t s_moduleOffset = -1;
bool s_open = false;
PipelineHeap* s_heap = nullptr;
// Used before the module first opens and after it closes, so that readers of
// the default vector always find the default values.
RenderStateVector s_fallbackDefault = kDefaultRenderStateValues;

// The execution in progress.
Pipeline* s_current = nullptr;
// 1 while the execution goes well. A body that returns 0 or calls FailPipelineExecution clears it,
// after which PassPacketOn dispatches nothing more.
std::int32_t s_success = 0;
PipelineParams s_params = {nullptr, nullptr};

PipelineModuleData* ModuleData() { return s_open ? GetEngineModuleData<PipelineModuleData>(s_moduleOffset) : nullptr; }

// Frees the block only when the cluster owns it; external data stays with its caller. Zeroing also
// drops ref, so the next LockCluster binds the slot anew.
void EmptyCluster(Cluster* c) {
  if (c->data != nullptr && (c->flags & kClusterExternal) == 0) FreeHeapBlock(s_heap, c->data);
  std::memset(c, 0, sizeof *c);
}

// Passing the pointer the cluster already holds as keep stops it from being freed just before it
// is stored again.
void FreeOwnedData(Cluster* c, const void* keep) {
  if (c->data != nullptr && c->data != keep && (c->flags & kClusterExternal) == 0) FreeHeapBlock(s_heap, c->data);
}

}  // namespace

void* OpenPipelineModule(void* instance, std::int32_t offset, std::int32_t) {
  if (s_open) return nullptr;
  auto* data = GetEngineModuleData<PipelineModuleData>(instance, offset);
  s_heap = CreatePipelineHeap(kInitialHeapSize);
  if (s_heap == nullptr) return nullptr;
  data->pipelines = CreateFreeList(sizeof(Pipeline), 64, 4);
  if (data->pipelines == nullptr) {
    // The heap already exists, so a failed open gives it back. The module counts as open only once
    // both allocations have succeeded.
    DestroyPipelineHeap(s_heap);
    s_heap = nullptr;
    return nullptr;
  }
  data->nodeLimit = kPipelineNodeLimit;
  s_moduleOffset = offset;
  // From here ModuleData() finds the module's data, so GetDefaultRenderStateVector returns the
  // vector filled next and not the fallback.
  s_open = true;
  // Modules open before the engine counts as started, when a queried vector
  // cannot be made yet: the default vector gets the default values.
  SetDefaultRenderStateVector(&data->defaultRenderState);
  return instance;
}

// Pipelines still alive are not visited, and their editing and compiled blocks are not part of the
// free list, so they have to be destroyed before this runs. Closing a closed module changes
// nothing.
void* ClosePipelineModule(void* instance, std::int32_t offset, std::int32_t) {
  if (!s_open) return instance;
  auto* data = GetEngineModuleData<PipelineModuleData>(instance, offset);
  DestroyFreeList(static_cast<FreeList*>(data->pipelines));
  data->pipelines = nullptr;
  DestroyPipelineHeap(s_heap);
  s_heap = nullptr;
  s_open = false;
  s_moduleOffset = -1;
  return instance;
}

PipelineHeap* GetPipelineHeap() { return s_heap; }
bool IsPipelineModuleOpen() { return s_open; }

RenderStateVector* GetDefaultRenderStateVector() {
  PipelineModuleData* data = ModuleData();
  return data != nullptr ? &data->defaultRenderState : &s_fallbackDefault;
}

Pipeline* CreatePipeline() {
  PipelineModuleData* data = ModuleData();
  if (data == nullptr) {
    return SetError(ErrWrongStatus);
  }
  auto* p = static_cast<Pipeline*>(EngineAllocEntry(static_cast<FreeList*>(data->pipelines)));
  if (p == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  // All zero means not editing, no nodes and no storage; LockPipeline allocates the storage when
  // nodes are first added.
  std::memset(p, 0, sizeof *p);
  return p;
}

void DestroyPipeline(Pipeline* pipeline) {
  if (pipeline == nullptr) return;
  // From the last node, so that removal never moves a node still to come.
  while (pipeline->nodeCount > 0) RemovePipelineNode(&pipeline->nodes[pipeline->nodeCount - 1], pipeline);
  // The compiled block holds the nodes' private data, so it goes only after the removals above
  // have run the nodes' terminators.
  EngineFree(pipeline->compiled);
  EngineFree(pipeline->storage);
  std::memset(pipeline, 0, sizeof *pipeline);
  PipelineModuleData* data = ModuleData();
  if (data != nullptr) EngineFreeEntry(static_cast<FreeList*>(data->pipelines), pipeline);
}

// Static definitions have isCopy 0 and are left alone. refCount counts initialised nodes, so a
// copy still used by one survives.
void FreeNodeDefinitionCopy(NodeDefinition* definition) {
  if (definition != nullptr && definition->isCopy != 0 && definition->refCount == 0) EngineFree(definition);
}

// While editing, the later nodes move down to close the gap and the links are renumbered.
// Otherwise the record is just cleared in place and the count lowered, which suits removal from
// the end, as DestroyPipeline does it.
void RemovePipelineNode(PipelineNode* node, Pipeline* pipeline) {
  if (node == nullptr || pipeline == nullptr || pipeline->nodeCount == 0) return;
  const std::uint32_t index = static_cast<std::uint32_t>(node - pipeline->nodes);
  if (index >= pipeline->nodeCount) return;
  if (pipeline->editing != 0) {
    // No terminator runs here, because LockPipeline has already torn down the initialised nodes.
    EngineFree(node->initData);
    FreeNodeDefinitionCopy(node->definition);
    const std::uint32_t last = pipeline->nodeCount - 1;
    for (std::uint32_t i = index; i < last; ++i) MoveEditingNode(pipeline, i + 1, i);
    ClearEditingNode(pipeline, last);
    pipeline->nodeCount = last;
    for (std::uint32_t i = 0; i < pipeline->nodeCount; ++i) {
      PipelineNode& n = pipeline->nodes[i];
      for (std::uint32_t o = 0; o < n.outputCount; ++o) {
        // With node 1 removed, an output that led to 1 becomes -1 and one that led to 2 now leads
        // to 1.
        if (n.outputs[o] == static_cast<std::int32_t>(index)) {
          n.outputs[o] = -1;
        } else if (n.outputs[o] > static_cast<std::int32_t>(index)) {
          --n.outputs[o];
        }
      }
    }
    return;
  }
  TearDownNode(node);
  FreeNodeDefinitionCopy(node->definition);
  EngineFree(node->initData);
  std::memset(node, 0, sizeof *node);
  --pipeline->nodeCount;
}

// The node's own terminator runs first, while its definition is still initialised. With two nodes
// on one definition the count goes 2, 1, 0, and the definition's term runs at the second.
void TearDownNode(PipelineNode* node) {
  NodeDefinition* d = node->definition;
  if (d == nullptr) return;
  if (d->nodeTerm != nullptr) d->nodeTerm(node);
  if (d->refCount > 0 && --d->refCount == 0 && d->term != nullptr) d->term(d);
}

Pipeline* ExecutePipeline(Pipeline* pipeline, void* data, std::int32_t resetHeap) {
  if (pipeline == nullptr) {
    return SetError(ErrNullArgument);
  }
  if (pipeline->editing != 0) {
    return SetError(ErrPipelineLocked);
  }
  if (pipeline->nodeCount == 0 || pipeline->nodes[0].definition == nullptr || pipeline->packet == nullptr) {
    return SetError(ErrBadEntryNode);
  }
  // Drawing held back goes first, but never from inside another execution, whose heap it would reset.
  if (s_current == nullptr) RunDrawBarrier();
  // There is one heap for all pipelines, so a call from inside a node body must pass 0, or the
  // outer execution's clusters would lose their storage.
  if (resetHeap != 0 && s_heap->dirty != 0) ResetPipelineHeap(s_heap);

  // An execution started from inside a node body must not leave the outer
  // execution's globals behind.
  Pipeline* const savedCurrent = s_current;
  const std::int32_t savedSuccess = s_success;
  const PipelineParams savedParams = s_params;

  s_params = {data, s_heap};
  s_current = pipeline;
  s_success = 1;
  // Forgets the state of an earlier run, so PickUpPacket gives the first body null until a packet
  // exists.
  pipeline->packetState = kPacketNone;
  PipelineNode* first = &pipeline->nodes[0];
  // Reports the first body's failure only; failures further down have already cleared s_success,
  // since PassPacketOn returns 1 regardless.
  if (first->definition->body(first, &s_params) == 0) s_success = 0;
  // A packet still held or dispatched here, for instance one the last body never passed on, is
  // emptied so that its blocks return to the heap.
  if (pipeline->packetState > kPacketDestroyed) {
    pipeline->packetState = kPacketHeld;
    DestroyPacket(pipeline->packet);
  }
  // Read before the outer execution's flag is put back.
  const bool ok = s_success == 1;

  s_current = savedCurrent;
  s_success = savedSuccess;
  s_params = savedParams;
  return ok ? pipeline : nullptr;
}

Pipeline* GetCurrentPipeline() { return s_current; }
void FailPipelineExecution() { s_success = 0; }
bool PipelineExecutionSucceeding() { return s_success != 0; }
void SetCurrentPipeline(Pipeline* pipeline) { s_current = pipeline; }

// Allocates nothing: the packet lies in the compiled block and is only bound to this node's
// tables. It needs an execution in progress, as s_current is used unchecked.
Packet* CreatePacket(PipelineNode* node) {
  Pipeline* p = s_current;
  Packet* packet = p->packet;
  p->packetState = kPacketHeld;
  packet->clusterMap = node->clusterMap;
  packet->outputMasks = node->outputMasks;
  packet->slotTable = node->slotTable;
  packet->clusterCount = node->definition->clusterCount;
  return packet;
}

// The state changes on pick-up, so a second call by the same body returns null.
Packet* PickUpPacket() {
  Pipeline* p = s_current;
  if (p == nullptr || p->packetState != kPacketDispatched) return nullptr;
  p->packetState = kPacketHeld;
  return p->packet;
}

PipelineNode* DispatchPacket(Pipeline* pipeline, PipelineNode* node, std::uint32_t output) {
  if (output >= node->outputCount) return nullptr;
  const std::int32_t t = node->outputs[output];
  if (t < 0) return nullptr;
  PipelineNode* next = &pipeline->nodes[t];
  if (pipeline->packetState == kPacketNone || pipeline->packetState == kPacketDestroyed) return next;
  Packet* packet = pipeline->packet;
  const std::uint32_t bit = 1u << output;
  // Mask 0 has the output's bit only when all live clusters continue through it, which skips the
  // slot walk. Otherwise, for output 1 the bit is 2, and a cluster with mask 1, live through
  // output 0 only, is emptied.
  if ((node->outputMasks[0] & bit) == 0) {
    for (std::uint32_t s = packet->slotCount; s-- > 0;) {
      Cluster* c = &packet->clusters[s];
      if ((node->outputMasks[1 + s] & bit) == 0 && c->ref != nullptr) EmptyCluster(c);
    }
  }
  // Cluster indices are relative to a node's own list, so the next body needs its own tables to
  // find the same slots.
  packet->clusterMap = next->clusterMap;
  packet->outputMasks = next->outputMasks;
  packet->slotTable = next->slotTable;
  packet->clusterCount = next->definition->clusterCount;
  pipeline->packetState = kPacketDispatched;
  return next;
}

void DestroyPacket(Packet* packet) {
  if (packet == nullptr) return;
  // Only the contents go; the packet itself is reused by the next CreatePacket.
  for (std::uint32_t s = 0; s < packet->slotCount; ++s) EmptyCluster(&packet->clusters[s]);
  packet->flags = 0;
  if (packet->pipeline != nullptr) packet->pipeline->packetState = kPacketDestroyed;
}

// Moves the clusters the target lists as inputs, matched by definition, and drops the rest with
// the sender's packet. The target must be compiled, else nothing happens. RunHandedOverPacket then
// runs it.
void SendPacketToPipeline(Pipeline* pipeline, Pipeline* target) {
  if (pipeline == nullptr || target == nullptr || target->packet == nullptr) return;
  if (pipeline->packetState == kPacketNone || pipeline->packetState == kPacketDestroyed) return;
  Packet* from = pipeline->packet;
  Packet* to = target->packet;
  PipelineNode* first = &target->nodes[0];
  for (std::uint32_t r = 0; r < target->inputClusterCount; ++r) {
    const InputClusterRecord& record = target->inputClusters[r];
    for (std::uint32_t s = 0; s < from->slotCount; ++s) {
      Cluster* c = &from->clusters[s];
      if (c->ref == nullptr || c->ref->definition != record.definition) continue;
      if (c->data != nullptr) {
        Cluster* dst = &to->clusters[record.slot];
        EmptyCluster(dst);
        *dst = *c;
        // The copied ref points into the sender's compiled block, so it is replaced by the
        // target's own.
        dst->ref = first->slotTable[record.slot];
        // The block now belongs to the target; without this DestroyPacket below would free it.
        c->data = nullptr;
      }
      break;
    }
  }
  DestroyPacket(from);
  to->clusterMap = first->clusterMap;
  to->outputMasks = first->outputMasks;
  to->slotTable = first->slotTable;
  to->clusterCount = first->definition->clusterCount;
  target->packetState = kPacketDispatched;
}

// Switches only the current pipeline, which PickUpPacket and PassPacketOn rely on. The success
// flag stays shared, so a failure inside the target also stops the calling execution.
std::int32_t RunHandedOverPacket(Pipeline* target, PipelineParams* params) {
  if (target == nullptr || target->nodeCount == 0) return 0;
  Pipeline* const caller = s_current;
  s_current = target;
  PipelineNode* first = &target->nodes[0];
  const std::int32_t result = first->definition->body(first, params);
  s_current = caller;
  if (target->packetState > kPacketDestroyed) {
    target->packetState = kPacketHeld;
    DestroyPacket(target->packet);
  }
  return result;
}

// Gives write access. Null means the index is out of range, the cluster has no slot at this node,
// or external data could not be copied.
Cluster* LockCluster(Packet* packet, std::uint32_t clusterIndex, PipelineNode* node) {
  if (packet == nullptr || node == nullptr || clusterIndex >= packet->clusterCount) return nullptr;
  const std::int32_t s = packet->clusterMap[clusterIndex];
  if (s < 0) return nullptr;
  Cluster* c = &packet->clusters[s];
  if (c->ref == nullptr) {
    c->ref = packet->slotTable[s];
    if (c->ref != nullptr) c->attributes = c->ref->attributes;
  }
  if ((c->flags & kClusterExternal) != 0) {
    void* old = c->data;
    // External data is copied so that writes never reach the caller's array. With 100 allocated,
    // 40 used and a stride of 36, 3600 bytes are taken and 1440 copied.
    const std::size_t bytes = std::size_t{c->allocated} * c->stride;
    void* own = AllocHeapBlock(s_heap, bytes);
    if (own == nullptr) return nullptr;  // the cluster stays external, unlocked
    if (old != nullptr) std::memcpy(own, old, std::size_t{c->used} * c->stride);
    c->data = own;
    c->flags = static_cast<std::uint16_t>((c->flags & ~kClusterExternal) | kClusterValid);
  }
  c->flags |= kClusterLocked;
  c->current = c->data;
  return c;
}

Cluster* PeekCluster(Packet* packet, std::uint32_t clusterIndex) {
  if (packet == nullptr || clusterIndex >= packet->clusterCount) return nullptr;
  const std::int32_t s = packet->clusterMap[clusterIndex];
  if (s < 0) return nullptr;
  Cluster* c = &packet->clusters[s];
  c->current = c->data;
  return c;
}

// Discards the old contents. The cluster is returned even when the allocation fails, so callers
// have to look at allocated or data.
Cluster* InitializeCluster(Cluster* cluster, std::uint32_t count, std::uint32_t stride) {
  if (cluster == nullptr) return nullptr;
  FreeOwnedData(cluster, nullptr);
  const std::size_t bytes = std::size_t{count} * stride;
  void* data = AllocHeapBlock(s_heap, bytes);
  cluster->flags = static_cast<std::uint16_t>((cluster->flags & ~kClusterExternal) | kClusterValid);
  cluster->stride = static_cast<std::uint16_t>(stride);
  cluster->data = data;
  cluster->current = data;
  // No storage: a count of nothing, so that no node writes where none is.
  cluster->allocated = data != nullptr ? count : 0;
  cluster->used = 0;
  return cluster;
}

// Keeps the stride and the contents up to count: with 10 used, a resize to 6 leaves 6 used. A
// failure also returns the cluster, so compare allocated with the count asked for. Lock the
// cluster first, so that external data has become its own.
Cluster* ResizeCluster(Cluster* cluster, std::uint32_t count) {
  if (cluster == nullptr) return nullptr;
  void* data = ReallocHeapBlock(s_heap, cluster->data, std::size_t{count} * cluster->stride);
  if (data == nullptr) return cluster;  // the old storage and counts stay valid
  cluster->flags |= kClusterValid;
  cluster->data = data;
  cluster->current = data;
  cluster->allocated = count;
  if (cluster->used > count) cluster->used = count;
  return cluster;
}

// The cluster takes ownership, so data must be a block of the pipeline heap; it is freed there
// when the cluster is emptied.
Cluster* SetClusterData(Cluster* cluster, void* data, std::uint32_t stride, std::uint32_t count) {
  if (cluster == nullptr) return nullptr;
  FreeOwnedData(cluster, data);
  cluster->flags = static_cast<std::uint16_t>((cluster->flags & ~kClusterExternal) | kClusterValid);
  cluster->data = data;
  cluster->current = data;
  cluster->stride = static_cast<std::uint16_t>(stride);
  cluster->allocated = cluster->used = data != nullptr ? count : 0;
  return cluster;
}

// The caller keeps ownership and must keep the array alive until the cluster is locked, which
// copies it, or emptied.
Cluster* SetClusterExternalData(Cluster* cluster, void* data, std::uint32_t stride, std::uint32_t count) {
  if (cluster == nullptr) return nullptr;
  FreeOwnedData(cluster, data);
  cluster->flags |= kClusterValid | kClusterExternal;
  cluster->data = data;
  cluster->current = data;
  cluster->stride = static_cast<std::uint16_t>(stride);
  cluster->allocated = cluster->used = count;
  return cluster;
}

std::int32_t PassPacketOn(PipelineNode* node, PipelineParams* params, std::uint32_t output) {
  Pipeline* p = s_current;
  if (s_success != 0) {
    // Null for an unconnected output, which is no failure: the line ends and the packet is
    // destroyed below.
    PipelineNode* next = DispatchPacket(p, node, output);
    if (next != nullptr && next->definition->body(next, params) == 0) s_success = 0;
  }
  if (p->packetState > kPacketDestroyed) {
    p->packetState = kPacketHeld;
    DestroyPacket(p->packet);
  }
  return 1;
}
