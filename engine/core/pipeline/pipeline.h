// Render pipelines: small acyclic graphs of nodes through which a packet of
// typed arrays (clusters) travels. Each node is an instance of a static node
// definition whose body does one step and calls the node behind the output it
// chooses. Cluster storage comes from one global scratch heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/pipeline/pipeline_heap.h"
#include "engine/core/pipeline/render_state_vector.h"

struct Pipeline;
struct PipelineNode;
struct NodeDefinition;
struct ClusterDefinition;
struct PipelineParams;

inline constexpr std::uint32_t kPipelineModuleId = 0x409;
inline constexpr std::uint32_t kPipelineNodeLimit = 64;
inline constexpr std::uint32_t kMaxNodeOutputs = 32;
inline constexpr std::uint32_t kMaxNodeClusters = 32;

// Pipeline error codes (source 1).
inline constexpr std::uint32_t ErrPipelineCycle = 28;
inline constexpr std::uint32_t ErrClusterNotDelivered = 29;
inline constexpr std::uint32_t ErrClusterListedTwice = 30;
inline constexpr std::uint32_t ErrNullCluster = 31;
inline constexpr std::uint32_t ErrCompileScratch = 32;
inline constexpr std::uint32_t ErrUnreachableNode = 34;
inline constexpr std::uint32_t ErrBadEntryNode = 36;
inline constexpr std::uint32_t ErrTooManyClusters = 40;
inline constexpr std::uint32_t ErrTooManyOutputs = 41;
inline constexpr std::uint32_t ErrTooManyNodes = 42;
inline constexpr std::uint32_t ErrPipelineNotLocked = 52;
// Executing a pipeline that is being edited.
inline constexpr std::uint32_t ErrPipelineLocked = 53;

using NodeBodyFn = std::int32_t (*)(PipelineNode* node, PipelineParams* params);
using NodeDefinitionInitFn = std::int32_t (*)(NodeDefinition* definition);
using NodeDefinitionTermFn = void (*)(NodeDefinition* definition);
using NodeInitFn = std::int32_t (*)(PipelineNode* node);
using NodeTermFn = void (*)(PipelineNode* node);
using NodeConfigFn = std::int32_t (*)(PipelineNode* node, Pipeline* pipeline);

enum ClusterRequirement : std::int32_t {
  kClusterDontWant = 0,
  kClusterRequired = 1,
  kClusterOptional = 2,
};

enum OutputClusterState : std::int32_t {
  kClusterNoChange = 0,
  kClusterMadeValid = 1,
  kClusterInvalid = 2,
};

struct ClusterDefinition {
  const char* name;
  std::uint32_t defaultAttributes;
  std::uint32_t reserved[2];
};

struct ClusterOfInterest {
  const ClusterDefinition* cluster;
  std::int32_t alwaysLive;
  std::uint32_t reserved;
};

struct NodeOutput {
  const char* name;
  const OutputClusterState* states;  // one per cluster of interest
  OutputClusterState others;         // every cluster the node does not list
};

struct NodeDefinition {
  const char* name;
  NodeBodyFn body;
  NodeDefinitionInitFn init;
  NodeDefinitionTermFn term;
  NodeInitFn nodeInit;
  NodeTermFn nodeTerm;
  NodeConfigFn config;
  std::uint32_t clusterCount;
  const ClusterOfInterest* clusters;
  const ClusterRequirement* requirements;
  std::uint32_t outputCount;
  const NodeOutput* outputs;
  std::uint32_t privateDataSize;
  std::int32_t isCopy;
  std::int32_t refCount;
};

struct ClusterRef {
  const ClusterDefinition* definition;
  std::uint32_t attributes;
};

// Per node while an unlock compiles; null otherwise.
struct NodeWork {
  std::uint32_t inputCount;
  std::uint32_t visitedCount;
  void* requirements;
};

struct PipelineNode {
  NodeDefinition* definition;
  std::uint32_t outputCount;
  std::int32_t* outputs;       // per output the node behind it, or -1
  ClusterRef** slotTable;      // per packet slot
  std::uint32_t* outputMasks;  // [0] every live cluster, [1 + s] slot s
  void* privateData;
  std::int32_t* clusterMap;  // per cluster of interest: slot or -1
  NodeWork* work;
  void* initData;
  std::uint32_t initDataSize;
};

enum ClusterFlags : std::uint16_t {
  kClusterValid = 1,
  kClusterExternal = 2,
  kClusterLocked = 8,
};

struct Cluster {
  std::uint16_t flags;
  std::uint16_t stride;
  void* data;
  void* current;
  std::uint32_t allocated;
  std::uint32_t used;
  ClusterRef* ref;
  std::uint32_t attributes;
};

struct Packet {
  std::uint16_t flags;
  std::uint16_t slotCount;
  Pipeline* pipeline;
  std::int32_t* clusterMap;
  std::uint32_t* outputMasks;
  ClusterRef** slotTable;
  Cluster* clusters;           // slotCount of them
  std::uint32_t clusterCount;  // clusters of interest of the node it is at
};

enum PacketState : std::int32_t {
  kPacketNone = 0,
  kPacketDestroyed = 1,
  kPacketHeld = 2,
  kPacketDispatched = 3,
};

struct InputClusterRecord {
  const ClusterDefinition* definition;
  std::int32_t requirement;
  std::int32_t slot;
};

struct Pipeline {
  std::int32_t editing;
  std::uint32_t nodeCount;
  PipelineNode* nodes;
  std::uint32_t slotCount;
  std::int32_t packetState;
  Packet* packet;
  std::uint32_t inputClusterCount;
  InputClusterRecord* inputClusters;
  // The editing block (nodes, their output tables and work records) and the
  // compiled block (tables, private data, packet); both the pipeline's own.
  void* storage;
  std::size_t storageSize;
  void* compiled;
  std::size_t compiledSize;
  std::int32_t entryNode;
  std::uint32_t ownerId;
  std::uint32_t ownerData;
};

struct PipelineParams {
  void* data;
  PipelineHeap* heap;
};

struct PipelineModuleData {
  void* pipelines;  // FreeList
  RenderStateVector defaultRenderState;
  std::uint32_t nodeLimit;
};

void* OpenPipelineModule(void* instance, std::int32_t offset, std::int32_t size);
void* ClosePipelineModule(void* instance, std::int32_t offset, std::int32_t size);
PipelineHeap* GetPipelineHeap();
bool IsPipelineModuleOpen();

Pipeline* CreatePipeline();
void DestroyPipeline(Pipeline* pipeline);
void RemovePipelineNode(PipelineNode* node, Pipeline* pipeline);

// The pipeline on success, null on failure.
Pipeline* ExecutePipeline(Pipeline* pipeline, void* data, std::int32_t resetHeap);
Pipeline* GetCurrentPipeline();
// Clears the execution's success flag (a body that gives up).
void FailPipelineExecution();
bool PipelineExecutionSucceeding();

Packet* CreatePacket(PipelineNode* node);
PipelineNode* DispatchPacket(Pipeline* pipeline, PipelineNode* node, std::uint32_t output);
// A null packet is ignored.
void DestroyPacket(Packet* packet);
void SendPacketToPipeline(Pipeline* pipeline, Pipeline* target);
// After SendPacketToPipeline: runs the target's first node on the handed-over
// packet with the same params, the caller's pipeline current again after it;
// the body's result.
std::int32_t RunHandedOverPacket(Pipeline* target, PipelineParams* params);
// The current pipeline's packet when it waits for this node (state 3 -> 2), else null.
Packet* PickUpPacket();

Cluster* LockCluster(Packet* packet, std::uint32_t clusterIndex, PipelineNode* node);
// Read-only access: no lock flag, no ClusterRef, external data read in place.
Cluster* PeekCluster(Packet* packet, std::uint32_t clusterIndex);
Cluster* InitializeCluster(Cluster* cluster, std::uint32_t count, std::uint32_t stride);
Cluster* ResizeCluster(Cluster* cluster, std::uint32_t count);
Cluster* SetClusterData(Cluster* cluster, void* data, std::uint32_t stride, std::uint32_t count);
Cluster* SetClusterExternalData(Cluster* cluster, void* data, std::uint32_t stride, std::uint32_t count);

// The standard end of a body: while the execution succeeds, dispatch through
// the output and run the rest of the line; then destroy the packet if it is
// still held. Always 1.
std::int32_t PassPacketOn(PipelineNode* node, PipelineParams* params, std::uint32_t output);

// The built-in cluster definitions.
extern const ClusterDefinition kObjSpace3DVerticesCluster;
extern const ClusterDefinition kCamSpace3DVerticesCluster;
extern const ClusterDefinition kScrSpace2DVerticesCluster;
extern const ClusterDefinition kInterpolantsCluster;
extern const ClusterDefinition kMeshStateCluster;
extern const ClusterDefinition kRenderStateCluster;
extern const ClusterDefinition kIndicesCluster;
extern const ClusterDefinition kScatterCluster;
extern const ClusterDefinition kUVsCluster;
extern const ClusterDefinition kVStepsCluster;
extern const ClusterDefinition kRGBAsCluster;
extern const ClusterDefinition kCamNormsCluster;
extern const ClusterDefinition kTriPlanesCluster;

// Editing and compilation.
Pipeline* LockPipeline(Pipeline* pipeline);
Pipeline* UnlockPipeline(Pipeline* pipeline);
// The definitions end with a null.
Pipeline* AddPipelineFragment(Pipeline* pipeline, std::int32_t* firstIndexOut, ...);
PipelineNode* FindPipelineNode(Pipeline* pipeline, const char* name, PipelineNode* after, std::int32_t* countOut);
std::int32_t* FindNodeOutput(PipelineNode* node, const char* name);
PipelineNode* GetNodeInput(PipelineNode* node);
Pipeline* AddPipelinePath(Pipeline* pipeline, std::int32_t* outputEntry, PipelineNode* inputNode);
Pipeline* RequestCluster(Pipeline* pipeline, PipelineNode* node, const ClusterDefinition* cluster);
void SortRecordsByKey(void* records, std::uint32_t count, std::uint32_t recordSize, std::uint32_t keyOffset,
                      std::uint32_t minKey, std::uint32_t maxKey);

// Frees a definition made by RequestCluster once no node uses it.
void FreeNodeDefinitionCopy(NodeDefinition* definition);
