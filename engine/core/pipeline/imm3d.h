// Immediate-mode 3D: caller-supplied vertices transformed once per batch
// through the current transform pipeline, then drawn as any number of
// primitives through the render pipeline of each primitive type. The module
// builds generic pipelines; the device layer may install its own.
#pragma once

#include <cstdint>

#include "engine/core/maths/matrix.h"
#include "engine/core/pipeline/imm_vertex.h"

struct Pipeline;
struct RenderStateVector;

inline constexpr std::uint32_t kImm3DModuleId = 0x40A;

// Core error codes of immediate-mode 3D (source 1).
inline constexpr std::uint32_t ErrNoImm3DBatch = 35;
inline constexpr std::uint32_t ErrBadPrimitiveType = 37;
inline constexpr std::uint32_t ErrTooManyVertices = 50;

// A batch holds at most this many vertices (indices are 16-bit).
inline constexpr std::uint32_t kImm3DMaxVertices = 65535;

// Batch flags.
inline constexpr std::uint32_t kImm3DTextured = 0x1;       // u, v are used
inline constexpr std::uint32_t kImm3DNoVertexAlpha = 0x2;  // no vertex alpha wanted
inline constexpr std::uint32_t kImm3DNoClip = 0x4;         // the device need not clip
inline constexpr std::uint32_t kImm3DAlwaysSet = 0x18;

// What the render pipelines receive.
struct Imm3DRenderData {
  std::uint32_t flags;
  const Matrix* matrix;
  // Filled by the transform pipeline's stash node.
  std::uint32_t vertexCount;
  Imm3DVertex* objectVertices;
  CameraVertex* cameraVertices;
  Imm2DVertex* screenVertices;
  MeshState* meshState;
  RenderStateVector* renderState;
  // Filled by each render call.
  Pipeline* pipeline;
  std::int32_t primitiveType;
  std::uint16_t* indices;
  std::uint32_t indexCount;
};

struct Imm3DBatch {
  std::uint32_t vertexCount;
  Imm3DVertex* vertices;
  std::uint32_t stride;
  Imm3DRenderData render;
  // The pipeline heap's generation when the batch was stashed: its storage
  // is gone once the heap was reset since.
  std::uint32_t heapGeneration;
};

// Render slots in this order.
enum Imm3DRenderSlot : std::int32_t {
  kImm3DSlotTriList = 0,
  kImm3DSlotTriFan = 1,
  kImm3DSlotTriStrip = 2,
  kImm3DSlotLineList = 3,
  kImm3DSlotPolyLine = 4,
  kImm3DSlotPointList = 5,
  kImm3DRenderSlots = 6,
};

struct Imm3DModuleData {
  Pipeline* genericTransform;
  Pipeline* genericRender[kImm3DRenderSlots];
  Pipeline* currentTransform;
  Pipeline* currentRender[kImm3DRenderSlots];
  Pipeline* platformTransform;
  Pipeline* platformRender[kImm3DRenderSlots];
  Imm3DBatch batch;
};

// The device layer's pipeline builders, called when the module opens and
// closes. The create functions fill the platform slot(s) and make their
// pipelines current; the destroy functions restore the defaults first.
struct Imm3DPlatformHooks {
  bool (*createTransform)(Pipeline** slot);
  void (*destroyTransform)(Pipeline** slot);
  bool (*createRender)(Pipeline** slots);  // kImm3DRenderSlots of them
  void (*destroyRender)(Pipeline** slots);
};
// Null removes them. Set before the engine starts.
void SetImm3DPlatformHooks(const Imm3DPlatformHooks* hooks);

void* OpenImm3DModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseImm3DModule(void* instance, std::int32_t offset, std::int32_t size);
Imm3DModuleData* GetImm3DModuleData();

Imm3DVertex* TransformImm3DVertices(Imm3DVertex* vertices, std::uint32_t count, const Matrix* matrix,
                                    std::uint32_t flags);
bool RenderImm3DIndexedPrimitive(std::int32_t type, std::uint16_t* indices, std::uint32_t count);
bool RenderImm3DPrimitive(std::int32_t type);
bool RenderImm3DTriangle(std::uint16_t i0, std::uint16_t i1, std::uint16_t i2);
bool EndImm3D();

Pipeline* SetImm3DTransformPipeline(Pipeline* pipeline);
Pipeline* SetImm3DRenderPipeline(Pipeline* pipeline, std::int32_t type);

bool CreateGenericImm3DTransformPipeline();
void DestroyGenericImm3DTransformPipeline();
Pipeline* CreateGenericImm3DTrianglePipeline();
Pipeline* CreateGenericImm3DLinePipeline();
bool CreateGenericImm3DRenderPipelines();
void DestroyGenericImm3DRenderPipelines();
