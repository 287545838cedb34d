// The immediate-mode 3D module: batches, render calls and the choice of
// pipelines.
#include "engine/core/pipeline/imm3d.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/pipeline/imm_nodes.h"
#include "engine/core/pipeline/pipeline.h"

namespace {

// Keeps one batch record in the engine instance and runs pipelines over it. TransformImm3DVertices
// fills the record and runs the current transform pipeline, the render calls then run the pipeline
// held in the slot for their primitive type, and EndImm3D clears the record. Opening the module
// builds the generic pipelines and, through optional hooks, platform ones; the two setters choose
// which is current. s_offset locates the module data and is -1 while the module is closed, which
// makes GetImm3DModuleData return null.
std::int32_t s_offset = -1;
std::int32_t s_openCount = 0;
Imm3DPlatformHooks s_hooks{};
bool s_haveHooks = false;

std::int32_t SlotOfType(std::int32_t type) {
  switch (type) {
    case kPrimitiveTriList: return kImm3DSlotTriList;
    case kPrimitiveTriFan: return kImm3DSlotTriFan;
    case kPrimitiveTriStrip: return kImm3DSlotTriStrip;
    case kPrimitiveLineList: return kImm3DSlotLineList;
    case kPrimitivePolyLine: return kImm3DSlotPolyLine;
    case kPrimitivePointList: return kImm3DSlotPointList;
    default: return -1;
  }
}

// A render call needs a transformed batch whose storage the heap still holds.
bool BatchReady(Imm3DModuleData* d) {
  // The generation was stamped by TransformImm3DVertices. A different value now means the heap has
  // changed since, so what the batch refers to there can no longer be used.
  if (d == nullptr || d->batch.vertices == nullptr || d->batch.heapGeneration != GetPipelineHeap()->generation) {
    return SetError(ErrNoImm3DBatch);
  }
  return true;
}

bool RunRender(Imm3DModuleData* d, std::int32_t type, std::uint16_t* indices, std::uint32_t count) {
  // type must be one that SlotOfType knows, since its -1 would index before the array; the callers
  // settle that first. A slot may still be empty, as the point-list slot is after opening.
  Pipeline* p = d->currentRender[SlotOfType(type)];
  if (p == nullptr) {
    return SetError(ErrBadPrimitiveType);
  }
  Imm3DRenderData& r = d->batch.render;
  r.pipeline = p;
  r.primitiveType = type;
  r.indices = indices;
  r.indexCount = count;
  return ExecutePipeline(p, &r, 0) != nullptr;
}

Pipeline* BuildPipeline(std::initializer_list<NodeDefinition*> defs, const char* fromName, const char* output,
                        const char* toName) {
  Pipeline* p = CreatePipeline();
  if (p == nullptr) return nullptr;
  p->ownerId = 1;
  bool ok = LockPipeline(p) != nullptr;
  if (ok) {
    // One node at a time, each fed by output 0 of the one before.
    for (NodeDefinition* def : defs) {
      std::int32_t index = -1;
      if (AddPipelineFragment(p, &index, def, nullptr) == nullptr) {
        ok = false;
        break;
      }
      // Node 0 has no predecessor, so linking starts with the second node.
      if (index > 0 && AddPipelinePath(p, &p->nodes[index - 1].outputs[0], &p->nodes[index]) == nullptr) {
        ok = false;
        break;
      }
    }
  }
  // Adds one path beyond the chain, from a named output of one node to another node. The generic
  // render pipelines use it to lead the setup node's unindexed output to the index node as well.
  if (ok && fromName != nullptr) {
    std::int32_t* out = FindNodeOutput(FindPipelineNode(p, fromName, nullptr, nullptr), output);
    ok = AddPipelinePath(p, out, GetNodeInput(FindPipelineNode(p, toName, nullptr, nullptr))) != nullptr;
  }
  // Unlocking can fail too, so the pipeline counts as built only after it. Any failure destroys
  // the partial pipeline and the caller sees null.
  if (ok) ok = UnlockPipeline(p) != nullptr;
  if (!ok) {
    DestroyPipeline(p);
    return nullptr;
  }
  return p;
}

}  // namespace

void SetImm3DPlatformHooks(const Imm3DPlatformHooks* hooks) {
  // Keeps a copy, so the caller's structure need not live on. Opening and closing both read that
  // copy: set the hooks before opening and leave them unchanged until after closing, or pipelines
  // would be destroyed by hooks that did not create them.
  s_haveHooks = hooks != nullptr;
  s_hooks = hooks != nullptr ? *hooks : Imm3DPlatformHooks{};
}

Imm3DModuleData* GetImm3DModuleData() {
  return s_offset >= 0 ? GetEngineModuleData<Imm3DModuleData>(s_offset) : nullptr;
}

bool CreateGenericImm3DTransformPipeline() {
  Imm3DModuleData* d = GetImm3DModuleData();
  // The module data is used unchecked further down, so s_offset must already be set, as
  // OpenImm3DModule does.
  Pipeline* p =
      BuildPipeline({GetImmInstanceNodeDefinition(), GetTransformNodeDefinition(), GetImmStashNodeDefinition()},
                    nullptr, nullptr, nullptr);
  if (p == nullptr) return false;
  d->genericTransform = d->currentTransform = p;
  return true;
}

void DestroyGenericImm3DTransformPipeline() {
  Imm3DModuleData* d = GetImm3DModuleData();
  if (d == nullptr) return;
  // A pipeline that someone else installed stays current; just the reference to the generic one is
  // cleared before it is destroyed.
  if (d->currentTransform == d->genericTransform) d->currentTransform = nullptr;
  DestroyPipeline(d->genericTransform);
  d->genericTransform = nullptr;
}

Pipeline* CreateGenericImm3DTrianglePipeline() {
  return BuildPipeline(
      {GetImmRenderSetupNodeDefinition(), GetImmMangleTriangleIndicesNodeDefinition(), GetCullTriangleNodeDefinition(),
       GetClipTriangleNodeDefinition(), GetSubmitTriangleNodeDefinition()},
      "ImmRenderSetup.def", "ImmRenderSetupOutUnindexed", "ImmMangleTriangleIndices.def");
}

Pipeline* CreateGenericImm3DLinePipeline() {
  return BuildPipeline({GetImmRenderSetupNodeDefinition(), GetImmMangleLineIndicesNodeDefinition(),
                        GetClipLineNodeDefinition(), GetSubmitLineNodeDefinition()},
                       "ImmRenderSetup.def", "ImmRenderSetupOutUnindexed", "ImmMangleLineIndices.def");
}

bool CreateGenericImm3DRenderPipelines() {
  Imm3DModuleData* d = GetImm3DModuleData();
  // Cleared first, so that after a failed build the cleanup finds no leftover pointers to destroy.
  for (Pipeline*& p : d->genericRender) p = nullptr;
  Pipeline* triangles = CreateGenericImm3DTrianglePipeline();
  Pipeline* lines = CreateGenericImm3DLinePipeline();
  // Both are needed: if one fails, the other is destroyed too and no slot is filled.
  if (triangles == nullptr || lines == nullptr) {
    DestroyPipeline(triangles);
    DestroyPipeline(lines);
    return false;
  }
  // Three slots share one pipeline, and the two line slots share another. Destruction must
  // therefore free each pipeline once, not once per slot.
  for (std::int32_t s : {kImm3DSlotTriList, kImm3DSlotTriFan, kImm3DSlotTriStrip}) {
    d->genericRender[s] = d->currentRender[s] = triangles;
  }
  for (std::int32_t s : {kImm3DSlotLineList, kImm3DSlotPolyLine}) d->genericRender[s] = d->currentRender[s] = lines;
  d->currentRender[kImm3DSlotPointList] = nullptr;
  return true;
}

void DestroyGenericImm3DRenderPipelines() {
  Imm3DModuleData* d = GetImm3DModuleData();
  if (d == nullptr) return;
  // One slot from each group is enough to find the shared pipelines. Their addresses are saved
  // before the loop clears the slots, so no slot is left pointing at a destroyed pipeline.
  Pipeline* triangles = d->genericRender[kImm3DSlotTriList];
  Pipeline* lines = d->genericRender[kImm3DSlotLineList];
  for (std::int32_t s = 0; s < kImm3DSlotPointList; ++s) {
    d->currentRender[s] = nullptr;
    d->genericRender[s] = nullptr;
  }
  DestroyPipeline(triangles);
  DestroyPipeline(lines);
}

void* OpenImm3DModule(void* instance, std::int32_t offset, std::int32_t size) {
  // Must come first, because GetImm3DModuleData and the functions that build the pipelines find
  // the data through it.
  s_offset = offset;
  ++s_openCount;
  Imm3DModuleData* d = GetImm3DModuleData();
  std::memset(d, 0, sizeof *d);
  bool ok = CreateGenericImm3DTransformPipeline() && CreateGenericImm3DRenderPipelines();
  // Platform pipelines are created here but not made current by this function. Passing null to
  // SetImm3DTransformPipeline or SetImm3DRenderPipeline selects them.
  if (ok && s_haveHooks) {
    ok = (s_hooks.createTransform == nullptr || s_hooks.createTransform(&d->platformTransform)) &&
         (s_hooks.createRender == nullptr || s_hooks.createRender(d->platformRender));
  }
  if (!ok) {
    // Closing also undoes a partial open. The destroy hooks can thus run when their create hooks
    // failed or were never reached, and must cope with zeroed entries.
    CloseImm3DModule(instance, offset, size);
    return nullptr;
  }
  return instance;
}

void* CloseImm3DModule(void* instance, std::int32_t, std::int32_t) {
  Imm3DModuleData* d = GetImm3DModuleData();
  // Closing a module that is not open changes nothing, so the open count is not lowered twice.
  if (d == nullptr) return instance;
  if (s_haveHooks) {
    if (s_hooks.destroyRender != nullptr) s_hooks.destroyRender(d->platformRender);
    if (s_hooks.destroyTransform != nullptr) s_hooks.destroyTransform(&d->platformTransform);
  }
  DestroyGenericImm3DRenderPipelines();
  DestroyGenericImm3DTransformPipeline();
  std::memset(d, 0, sizeof *d);
  --s_openCount;
  // Reset last, since the destroy functions above still need the offset to reach the module data.
  s_offset = -1;
  return instance;
}

Imm3DVertex* TransformImm3DVertices(Imm3DVertex* vertices, std::uint32_t count, const Matrix* matrix,
                                    std::uint32_t flags) {
  Imm3DModuleData* d = GetImm3DModuleData();
  if (d == nullptr) {
    return SetError(ErrWrongStatus);
  }
  if (vertices == nullptr) {
    return SetError(ErrNullArgument);
  }
  // 65536 would not fit a 16-bit index; refused rather than drawn as nothing.
  if (count > kImm3DMaxVertices) {
    return SetError(ErrTooManyVertices);
  }
  RunDrawBarrier();  // before this batch takes the module's one batch record
  Imm3DBatch& b = d->batch;
  b = Imm3DBatch{};  // no stash of an earlier batch survives into this one
  b.vertexCount = count;
  b.vertices = vertices;
  b.stride = sizeof(Imm3DVertex);
  // The caller's flags are extended by the bits of kImm3DAlwaysSet, whatever was passed.
  b.render.flags = flags | kImm3DAlwaysSet;
  b.render.matrix = matrix;
  if (d->currentTransform == nullptr || ExecutePipeline(d->currentTransform, &b, 1) == nullptr) {
    // A failed transform leaves an empty batch, so later render calls report a missing batch
    // instead of drawing from a half-filled one.
    b = Imm3DBatch{};
    return nullptr;
  }
  // Taken after the run, so the stamp matches the heap as the transform left it.
  b.heapGeneration = GetPipelineHeap()->generation;
  return vertices;
}

bool RenderImm3DIndexedPrimitive(std::int32_t type, std::uint16_t* indices, std::uint32_t count) {
  Imm3DModuleData* d = GetImm3DModuleData();
  if (!BatchReady(d)) return false;
  if (type < kPrimitiveLineList || type > kPrimitiveTriFan) {
    return SetError(ErrBadPrimitiveType);
  }
  // Leftover indices that do not complete a primitive are dropped: 7 line indices become 6, and 8
  // triangle indices become 6. Strips, fans and polylines have no such multiple and pass
  // unchanged.
  if (type == kPrimitiveLineList) count &= ~1u;
  if (type == kPrimitiveTriList) count -= count % 3;
  return RunRender(d, type, indices, count);
}

bool RenderImm3DPrimitive(std::int32_t type) {
  Imm3DModuleData* d = GetImm3DModuleData();
  if (!BatchReady(d)) return false;
  if (type < kPrimitiveLineList || type > kPrimitiveTriFan) {
    return SetError(ErrBadPrimitiveType);
  }
  // Null indices mark the unindexed case, with the batch's whole vertex count standing in for the
  // index count.
  return RunRender(d, type, nullptr, d->batch.vertexCount);
}

bool RenderImm3DTriangle(std::uint16_t i0, std::uint16_t i1, std::uint16_t i2) {
  Imm3DModuleData* d = GetImm3DModuleData();
  if (!BatchReady(d)) return false;
  // Six bytes hold three 16-bit indices. The block has to last through RunRender, which stores its
  // address in the batch, and is freed straight after, whether or not the run succeeded.
  auto* indices = static_cast<std::uint16_t*>(AllocHeapBlock(GetPipelineHeap(), 6));
  if (indices == nullptr) return false;
  indices[0] = i0;
  indices[1] = i1;
  indices[2] = i2;
  const bool ok = RunRender(d, kPrimitiveTriList, indices, 3);
  FreeHeapBlock(GetPipelineHeap(), indices);
  return ok;
}

bool EndImm3D() {
  Imm3DModuleData* d = GetImm3DModuleData();
  // Returns false when there is no batch to end, so a second call in a row reports that nothing
  // was open.
  if (d == nullptr || d->batch.vertices == nullptr) return false;
  d->batch = Imm3DBatch{};
  return true;
}

Pipeline* SetImm3DTransformPipeline(Pipeline* pipeline) {
  Imm3DModuleData* d = GetImm3DModuleData();
  if (d == nullptr) return nullptr;
  if (pipeline != nullptr) {
    d->currentTransform = pipeline;
  } else {
    // Null means the default: the platform pipeline if there is one, otherwise the generic one.
    d->currentTransform = d->platformTransform != nullptr ? d->platformTransform : d->genericTransform;
  }
  return d->currentTransform;
}

Pipeline* SetImm3DRenderPipeline(Pipeline* pipeline, std::int32_t type) {
  const std::int32_t s = SlotOfType(type);
  if (s < 0) {
    return SetError(ErrBadPrimitiveType);
  }
  Imm3DModuleData* d = GetImm3DModuleData();
  if (d == nullptr) return nullptr;
  if (pipeline != nullptr) {
    d->currentRender[s] = pipeline;
  } else {
    // The point-list slot has no generic pipeline, so without a platform one this stores and
    // returns null, and RunRender then refuses that type.
    d->currentRender[s] = d->platformRender[s] != nullptr ? d->platformRender[s] : d->genericRender[s];
  }
  return d->currentRender[s];
}
