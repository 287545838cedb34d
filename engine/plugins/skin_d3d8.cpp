// The skin pipeline on the Direct3D 8 device: the geometry is instanced as an
// ordinary atomic's (its bind pose, colours and texture sets in pooled
// buffers), and while a hierarchy drives the atomic each draw rewrites the
// positions and normals blended into world space and draws with an identity
// world matrix.
#include <cstring>
#include <vector>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/arena.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/skin.h"
#include "engine/plugins/skin_internal.h"
#include "engine/world/atomic.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/geometry.h"
#include "engine/world/mesh.h"

namespace {

// What the last blend wrote: a skin drawn again in the same pose (a shadow
// caster seen from several lights) finds its vertices in the buffers still,
// and is neither blended nor uploaded again. Anything that instances the
// skin's buffers anew forgets it.
struct LastBlend {
  const InstanceHeader* data = nullptr;
  const Geometry* geometry = nullptr;
  const SkinData* skin = nullptr;
  const void* buffer = nullptr;
  std::uint32_t baseIndex = 0;
  bool sse = false;
  std::vector<SkinPaletteEntry> palette;
};
LastBlend s_lastBlend;

bool InstanceInPlace(void* atomic, InstancedMesh* mesh, bool reinstance) {
  s_lastBlend.data = nullptr;
  return InstanceAtomicMeshInPlace(atomic, mesh, reinstance);
}

bool SameAsLastBlend(const InstanceHeader* data, const Geometry* g, const SkinData* skin, const InstancedMesh& first,
                     bool sse, const SkinPaletteEntry* palette, std::int32_t entries) {
  const LastBlend& b = s_lastBlend;
  return b.data == data && b.geometry == g && b.skin == skin && b.buffer == first.vertexBuffer &&
         b.baseIndex == first.baseIndex && b.sse == sse && entries > 0 && b.palette.size() == std::size_t(entries) &&
         std::memcmp(b.palette.data(), palette, sizeof(SkinPaletteEntry) * std::size_t(entries)) == 0;
}

std::int32_t SkinAtomicAllInOneNode(PipelineNode*, PipelineParams* params) {
  auto* atomic = static_cast<Atomic*>(params->data);
  Geometry* g = atomic->geometry;
  if (g == nullptr || g->vertexCount == 0 || g->mesh == nullptr || g->mesh->meshCount == 0) return 1;
  // Instanced as an ordinary atomic: the bind pose, colours and texture sets.
  static const AllInOneCallbacks kInstancing{InstanceInPlace, ReinstanceAtomic, nullptr, nullptr};
  InstanceHeader* data = GetAtomicInstanceData(atomic, &kInstancing);
  if (data == nullptr) return 0;
  const bool hasHierarchy = GetSkinHierarchy(atomic) != nullptr && GetGeometrySkin(g) != nullptr;
  const bool skinned = hasHierarchy && UpdateSkinnedVertices(atomic, data);
  // A failed blend may have left world-space vertices of an earlier frame in
  // the buffers: drawing them through the frame matrix would misplace them.
  if (hasHierarchy && !skinned) return 1;
  LightAtomic(atomic);
  if (skinned) {
    SetDeviceWorldMatrix(nullptr);
    // Blended normals are already of unit length.
    SetDeviceRenderState(D3DRS_NORMALIZENORMALS, FALSE);
  } else {
    const Matrix* m = GetFrameWorldMatrix(GetAtomicFrame(atomic));
    SetDeviceWorldMatrix(m);
    SetNormalizeNormalsFor(m);
  }
  DefaultAllInOneRender(data, atomic, kObjectKindAtomic, g->flags);
  return 1;
}

NodeDefinition s_skinNode{"nodeD3D8SkinAtomicAllInOne.def",
                          SkinAtomicAllInOneNode,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr,
                          0,
                          nullptr,
                          nullptr,
                          0,
                          nullptr,
                          0,
                          0,
                          0};

}  // namespace

bool UpdateSkinnedVertices(Atomic* atomic, void* instanceData) {
  Geometry* g = atomic->geometry;
  SkinData* skin = GetGeometrySkin(g);
  AnimHierarchy* h = GetSkinHierarchy(atomic);
  if (!skin || !h || !instanceData || skin->vertexCount != g->vertexCount) return false;
  // A native geometry keeps only its device data: it has no bind pose to blend from.
  if (g->morphTargets == nullptr || g->morphTargets[0].positions == nullptr) return false;
  const bool sse = IsSseAvailable();
  SkinPaletteEntry* palette = GetSkinPalette(atomic, skin, h, sse);
  const std::int32_t entries = GetSkinPaletteEntryCount(skin, h);
  if (!palette) return false;
  auto* data = static_cast<InstanceHeader*>(instanceData);
  InstancedMesh* meshes = GetInstancedMeshes(data);
  if (data->meshCount > 0 && SameAsLastBlend(data, g, skin, meshes[0], sse, palette, entries)) {
    atomic->interpolator.flags &= ~1u;
    return true;
  }
  s_lastBlend.data = nullptr;
  const MorphTarget& target = g->morphTargets[0];
  const bool normals = (g->flags & kGeometryNormals) != 0 && target.normals != nullptr;
  bool result = true;
  for (std::uint16_t i = 0; i < data->meshCount; ++i) {
    InstancedMesh& im = meshes[i];
    if (!im.vertexBuffer || im.vertexCount <= 0) continue;
    BYTE* p = nullptr;
    const UINT bytes = UINT(im.stride * im.vertexCount);
    if (FAILED(im.vertexBuffer->Lock(im.baseIndex * UINT(im.stride), bytes, &p, D3DLOCK_NOSYSLOCK))) return false;
    const auto first = static_cast<std::int32_t>(im.firstVertex);
    const SkinBlendTarget t{
        target.positions + first, normals ? target.normals + first : nullptr, p, im.stride, im.vertexCount, first};
    if (!BlendSkin(t, skin, palette, sse, entries)) result = false;
    im.vertexBuffer->Unlock();
    if (!result) return false;
  }
  atomic->interpolator.flags &= ~1u;
  if (result && data->meshCount > 0 && entries > 0) {
    LastBlend& b = s_lastBlend;
    b.data = data;
    b.geometry = g;
    b.skin = skin;
    b.buffer = meshes[0].vertexBuffer;
    b.baseIndex = meshes[0].baseIndex;
    b.sse = sse;
    b.palette.assign(palette, palette + entries);
  }
  return result;
}

bool CreateSkinPipeline() {
  SkinModule* m = GetSkinModule();
  if (!m) return false;
  Pipeline* pipeline = CreatePipeline();
  if (!pipeline) return false;
  pipeline->ownerId = kSkinPluginId;
  pipeline->ownerData = 1;
  if (!LockPipeline(pipeline) || !AddPipelineFragment(pipeline, nullptr, &s_skinNode, nullptr) ||
      !UnlockPipeline(pipeline)) {
    DestroyPipeline(pipeline);
    return false;
  }
  m->pipeline = pipeline;
  return true;
}

void DestroySkinPipeline() {
  SkinModule* m = GetSkinModule();
  if (!m || !m->pipeline) return;
  DestroyPipeline(m->pipeline);
  m->pipeline = nullptr;
  s_lastBlend = LastBlend{};
}

Pipeline* GetSkinPipeline() {
  SkinModule* m = GetSkinModule();
  return m ? m->pipeline : nullptr;
}

Atomic* UseSkinPipeline(Atomic* atomic) {
  if (!atomic) return nullptr;
  atomic->pipeline = GetSkinPipeline();
  return atomic;
}

Atomic* SelectSkinPipeline(Atomic* atomic) {
  if (atomic && atomic->geometry && GetGeometrySkin(atomic->geometry)) UseSkinPipeline(atomic);
  return atomic;
}
