// The all-in-one nodes that draw a world sector or an atomic through the
// Direct3D 8 device, and the two pipelines made of them.
#include <cmath>
#include <cstring>

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/world/atomic.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "engine/world/world_plugin.h"

namespace {

// Gives the 0xAARRGGBB layout that a Direct3D diffuse colour has: alpha 255, red 16, green 32,
// blue 48 packs to 0xFF102030. The casts come before the shifts so that the alpha byte is not
// shifted into the sign bit of an int.
std::uint32_t PackColour(const RGBA& c) {
  return std::uint32_t(c.alpha) << 24 | std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
}

// Prelight colour of a vertex, modulated by a non-white material colour.
std::uint32_t VertexColour(RGBA c, const Material* material, bool modulate) {
  // Opaque white is skipped because it would leave every channel as it is. A null material counts
  // as white.
  if (modulate && material != nullptr && PackColour(material->color) != 0xFFFFFFFFu) {
    const RGBA& m = material->color;
    // Adding 1 to the factor lets a shift stand in for a division by 255 and keeps the ends exact:
    // 255 gives c * 256 >> 8 = c, and 0 gives c >> 8 = 0. In between, 200 under a factor of 127
    // gives 200 * 128 >> 8 = 100.
    c.red = std::uint8_t((c.red * (m.red + 1)) >> 8);
    c.green = std::uint8_t((c.green * (m.green + 1)) >> 8);
    c.blue = std::uint8_t((c.blue * (m.blue + 1)) >> 8);
    c.alpha = std::uint8_t((c.alpha * (m.alpha + 1)) >> 8);
  }
  return PackColour(c);
}

World* CurrentWorld() { return GetEngineInstance()->currentWorld; }

// Data made for other meshes, or by the generic pipelines (which keep no
// device buffers and so no destroy callback), is not this node's to draw.
bool IsStaleInstanceData(ResourceEntry* entry, const MeshHeader* header) {
  // The destroy callback is compared first, as it tells whether the entry's data begins with an
  // InstanceHeader at all; the serial may be read only once that is known.
  return entry->destroy != DestroyInstanceData ||
         static_cast<InstanceHeader*>(GetResourceEntryData(entry))->serial != header->serial;
}

// Node body for a sector: gets or builds the instance data, then lights, sets the transform states
// and draws, in that order. It returns 1 also when there is nothing to draw, and 0 only when
// building the data failed. Data that is present and not stale is drawn as it is, with no refill
// step.
std::int32_t SectorNode(PipelineNode* node, PipelineParams* params) {
  auto* sector = static_cast<WorldSector*>(params->data);
  const auto* cb = static_cast<AllInOneCallbacks*>(node->privateData);
  MeshHeader* header = sector->mesh;
  if (sector->vertexCount == 0 || header == nullptr || header->meshCount == 0) return 1;
  auto* entry = static_cast<ResourceEntry*>(sector->resourceEntry);
  if (entry != nullptr && IsStaleInstanceData(entry, header)) FreeResourceEntry(entry);
  // The slot is read again because the old pointer is dead after the free. This relies on
  // FreeResourceEntry clearing the owner's slot; the null then leads into the rebuild below.
  entry = static_cast<ResourceEntry*>(sector->resourceEntry);
  InstanceHeader* data = nullptr;
  if (entry != nullptr) {
    MarkResourceEntryUsed(entry);
    data = static_cast<InstanceHeader*>(GetResourceEntryData(entry));
  } else {
    // A native sector keeps no arrays: without the device data its file
    // carried there is nothing to build and nothing to draw.
    if (sector->positions == nullptr) return 1;
    data = CreateInstanceData(sector, sector, &sector->resourceEntry, header, cb->instance);
    if (data == nullptr) return 0;
  }
  if (cb->lighting != nullptr) cb->lighting(sector);
  SetDeviceWorldMatrix(nullptr);
  // Sector vertices are copied unscaled and no matrix is passed for them, so their normals need no
  // renormalising. The state is set outright because an atomic drawn earlier may have left it on.
  SetDeviceRenderState(D3DRS_NORMALIZENORMALS, FALSE);
  World* world = CurrentWorld();
  if (cb->render != nullptr) cb->render(data, sector, kObjectKindSector, world != nullptr ? world->flags : 0);
  return 1;
}

// Node body for an atomic, with the same steps as SectorNode, except that GetAtomicInstanceData
// decides who owns the data and refreshes it after locks or morphing.
std::int32_t AtomicNode(PipelineNode* node, PipelineParams* params) {
  auto* atomic = static_cast<Atomic*>(params->data);
  const auto* cb = static_cast<AllInOneCallbacks*>(node->privateData);
  Geometry* g = atomic->geometry;
  if (g == nullptr || g->vertexCount == 0 || g->mesh == nullptr || g->mesh->meshCount == 0) return 1;
  InstanceHeader* data = GetAtomicInstanceData(atomic, cb);
  // A native geometry without the device data of its file has nothing to draw.
  if (data == nullptr) return (g->flags & kGeometryNative) != 0 ? 1 : 0;
  if (cb->lighting != nullptr) cb->lighting(atomic);
  const Matrix* m = GetFrameWorldMatrix(GetAtomicFrame(atomic));
  SetDeviceWorldMatrix(m);
  // Has to follow the lighting callback, since it reads the D3DRS_LIGHTING state to decide whether
  // normals matter.
  SetNormalizeNormalsFor(m);
  if (cb->render != nullptr) cb->render(data, atomic, kObjectKindAtomic, g->flags);
  return 1;
}

// Fills the node's private data, which the node body reads back as its callbacks. The reinstance
// entry is null because SectorNode does not call one.
std::int32_t InitSectorNode(PipelineNode* node) {
  *static_cast<AllInOneCallbacks*>(node->privateData) =
      AllInOneCallbacks{InstanceWorldSectorMesh, nullptr, LightWorldSector, DefaultAllInOneRender};
  return 1;
}

// Unlike the sector's set, this one has a reinstance callback, because geometry can be locked and
// morphed after its data was built.
std::int32_t InitAtomicNode(PipelineNode* node) {
  *static_cast<AllInOneCallbacks*>(node->privateData) =
      AllInOneCallbacks{InstanceAtomicMesh, ReinstanceAtomic, LightAtomic, DefaultAllInOneRender};
  return 1;
}

// privateDataSize must cover AllInOneCallbacks, as the init functions write a whole one into the
// node's private data. Fields not named here stay zero.
constexpr NodeDefinition AllInOneNode(const char* name, NodeBodyFn body, NodeInitFn nodeInit) {
  NodeDefinition d{};
  d.name = name;
  d.body = body;
  d.nodeInit = nodeInit;
  d.privateDataSize = sizeof(AllInOneCallbacks);
  return d;
}

// constinit has both definitions built at compile time, so they are complete before any dynamic
// initialiser could ask for them.
constinit NodeDefinition s_sectorNode = AllInOneNode("nodeD3D8WorldSectorAllInOne.def", SectorNode, InitSectorNode);
constinit NodeDefinition s_atomicNode = AllInOneNode("nodeD3D8AtomicAllInOne.def", AtomicNode, InitAtomicNode);

// Morph targets s and e and the blend f of an interpolator.
struct MorphBlend {
  std::int32_t s, e;
  float f;
};

// The blend is elapsed position times reciprocal duration: position 0.5 with recipTime 0.5 (a span
// of 2) gives 0.25. If either target index is out of range both fall back to 0, and equal targets
// switch blending off whatever f is.
MorphBlend BlendOf(const Atomic* atomic, const Geometry* g) {
  const Interpolator& in = atomic->interpolator;
  MorphBlend b{in.startTarget, in.endTarget, in.position * in.recipTime};
  if (b.s < 0 || b.e < 0 || b.s >= g->morphTargetCount || b.e >= g->morphTargetCount) b.s = b.e = 0;
  return b;
}

// Writes the components named by `parts` (geometry lock bits) of one mesh's
// vertices; every component when parts is kGeometryLockAll.
void WriteAtomicVertices(Atomic* atomic, InstancedMesh* im, std::uint8_t* out, std::uint32_t parts) {
  Geometry* g = atomic->geometry;
  // A single target skips the interpolator altogether, so its contents don't matter for such a
  // geometry.
  const MorphBlend b = g->morphTargetCount == 1 ? MorphBlend{0, 0, 0.0f} : BlendOf(atomic, g);
  const MorphTarget& ts = g->morphTargets[b.s];
  const MorphTarget& te = g->morphTargets[b.e];
  const bool blend = b.s != b.e && b.f != 0.0f;
  const bool normals = (g->flags & kGeometryNormals) != 0 && ts.normals != nullptr;
  const bool colours = (g->flags & kGeometryPrelit) != 0 && g->prelight != nullptr;
  const std::uint32_t stride = std::uint32_t(im->stride);
  std::uint8_t andAlpha = 255;
  for (std::int32_t i = 0; i < im->vertexCount; ++i) {
    // A compacted mesh finds its source through remap, the others by position. With firstVertex
    // 100 and remap {4, 1, 5}, output vertex 2 comes from source vertex 105.
    const std::uint32_t v = im->firstVertex + (im->remap != nullptr ? im->remap[i] : std::uint32_t(i));
    std::uint8_t* p = out + std::size_t(i) * stride;
    std::size_t at = 0;
    if (parts & 0x02) {
      Vec3 pos = ts.positions[v];
      if (blend) pos = pos + (te.positions[v] - pos) * b.f;
      std::memcpy(p, &pos, 12);
    }
    // The offset moves on even when the part is not written, because the fields after it keep
    // their places in the vertex.
    at += 12;
    if (normals) {
      if (parts & 0x04) {
        Vec3 n = ts.normals[v];
        // The blended normal is a plain linear mix and is not brought back to unit length. If the
        // end target has no normals, the start target's are used alone.
        if (blend && te.normals != nullptr) n = n + (te.normals[v] - n) * b.f;
        std::memcpy(p + at, &n, 12);
      }
      at += 12;
    }
    if (colours) {
      const RGBA c = g->prelight[v];
      // Stays 255 only if every alpha is 255: a single 254 gives 255 & 254 = 254. The prelight
      // alpha is taken here before the material modulates it.
      andAlpha &= c.alpha;
      if (parts & 0x08) {
        const std::uint32_t packed = VertexColour(c, im->material, (g->flags & 0x40) != 0);
        std::memcpy(p + at, &packed, 4);
      }
      at += 4;
    }
    for (std::int32_t set = 0; set < g->texCoordSetCount; ++set) {
      // Each texture coordinate set has its own lock bit: 0x10 for set 0, 0x20 for set 1, and so
      // on upwards.
      if ((parts & (0x10u << set)) && g->texCoords[set] != nullptr) std::memcpy(p + at, &g->texCoords[set][v], 8);
      at += 8;
    }
  }
  // Without a colour write the flag keeps its earlier value, as the colours in the buffer have not
  // changed either.
  if (!colours)
    im->vertexAlpha = 0;
  else if (parts & 0x08)
    im->vertexAlpha = andAlpha != 255;
}

// baseIndex counts vertices, not bytes, so it is multiplied by the stride: base 100 at stride 36
// locks from byte 3600. Only this mesh's range is locked, since a pooled buffer also holds other
// meshes. On failure *out is untouched and there is nothing to unlock.
bool LockMeshVertices(InstancedMesh* im, DWORD flags, std::uint8_t** out) {
  BYTE* p = nullptr;
  const UINT bytes = UINT(im->stride * im->vertexCount);
  if (FAILED(im->vertexBuffer->Lock(im->baseIndex * UINT(im->stride), bytes, &p, flags))) return false;
  *out = p;
  return true;
}

}  // namespace

InstanceHeader* GetAtomicInstanceData(Atomic* atomic, const AllInOneCallbacks* cb) {
  Geometry* g = atomic->geometry;
  MeshHeader* header = g->mesh;
  // A native geometry's device data is read with it and kept by the geometry
  // whatever its morph targets; it has no arrays to refill or rebuild it from.
  const bool native = (g->flags & kGeometryNative) != 0;
  // With one morph target every atomic of the geometry has the same vertices, so they share one
  // entry kept by the geometry. With several, the vertices depend on the atomic's own
  // interpolator, so each atomic keeps its own entry.
  const bool shared = native || g->morphTargetCount == 1;
  void* owner = shared ? static_cast<void*>(g) : static_cast<void*>(atomic);
  void** slot = shared ? &g->resourceEntry : &atomic->resourceEntry;
  auto* entry = static_cast<ResourceEntry*>(*slot);
  if (entry != nullptr && IsStaleInstanceData(entry, header)) FreeResourceEntry(entry);
  entry = static_cast<ResourceEntry*>(*slot);
  InstanceHeader* data = nullptr;
  if (entry != nullptr) {
    data = static_cast<InstanceHeader*>(GetResourceEntryData(entry));
    // Morphing geometry calls reinstance each time, even with nothing locked, because only the
    // callback can tell whether the interpolator moved or a buffer was emptied. Single-target
    // geometry calls it only after a lock.
    if (!native && (g->lockFlags != 0 || g->morphTargetCount > 1)) {
      if (cb->reinstance != nullptr && !cb->reinstance(atomic, data, header, cb->instance)) {
        // A refill that failed may have written only some meshes, so the whole entry is dropped;
        // the next call then builds it from nothing.
        FreeResourceEntry(entry);
        return nullptr;
      }
      // Both marks are cleared only after the refill succeeded, since the callback reads them to
      // choose what to write.
      atomic->interpolator.flags &= ~kInterpolatorInstanceStale;
      g->lockFlags = 0;
    }
    MarkResourceEntryUsed(entry);
  } else {
    if (native) return nullptr;
    data = CreateInstanceData(atomic, owner, slot, header, cb->instance);
    if (data == nullptr) return nullptr;
    // A fresh build writes every component, so pending lock bits are already met.
    g->lockFlags = 0;
  }
  return data;
}

void SetNormalizeNormalsFor(const Matrix* m) {
  DWORD lighting = 0;
  GetDeviceRenderState(D3DRS_LIGHTING, &lighting);
  bool normalize = false;
  // Normals matter only to device lighting, so with lighting off the state is switched off without
  // looking at the axes. Either of the tested matrix flags also skips the measurement.
  if (lighting && (m->flags & 0x20001) == 0) {
    auto unit = [](const Vec3& v) {
      const float l = DotVec3(v, v);
      // These are squared lengths, so lengths from about 0.95 to 1.05 pass as unit. A scale of
      // 1.04 gives 1.08 and passes; 1.1 gives 1.21 and turns normalising on.
      return l >= 0.9f && l <= 1.1f;
    };
    normalize = !(unit(m->right) && unit(m->up) && unit(m->at));
  }
  SetDeviceRenderState(D3DRS_NORMALIZENORMALS, normalize);
}

NodeDefinition* GetWorldSectorAllInOneNodeDefinition() { return &s_sectorNode; }
NodeDefinition* GetAtomicAllInOneNodeDefinition() { return &s_atomicNode; }

// Instances one sector mesh into a pooled range. The layout comes from the current world's flags,
// and the loop below tests the same flags in the same order, so the two must change together.
// Arrays the sector lacks are filled with zero normals, opaque white or zero texture coordinates,
// which keeps the stride true to the format.
bool InstanceWorldSectorMesh(void* object, InstancedMesh* im, bool) {
  auto* sector = static_cast<WorldSector*>(object);
  World* world = CurrentWorld();
  const std::uint32_t flags = world != nullptr ? world->flags : 0;
  DWORD format = D3DFVF_XYZ;
  std::int32_t stride = 12;
  // With normals, prelight and one texture coordinate set the stride comes to 12 + 12 + 4 + 8 = 36
  // bytes.
  if (flags & kWorldNormals) format |= D3DFVF_NORMAL, stride += 12;
  if (flags & kWorldPrelit) format |= D3DFVF_DIFFUSE, stride += 4;
  if (flags & kWorldTexCoords1)
    format |= D3DFVF_TEX1, stride += 8;
  else if (flags & kWorldTexCoords2)
    format |= D3DFVF_TEX2, stride += 16;
  // Checked before any buffer is taken, because the loop reads the sector's arrays over this range
  // without further tests.
  if (im->vertexCount <= 0 || im->firstVertex + std::uint32_t(im->vertexCount) > sector->vertexCount) return false;
  im->stride = stride;
  im->pooled = 1;
  const std::uint32_t bytes = std::uint32_t(stride * im->vertexCount);
  // Pool ranges are kept per format and size, so both must be final here. The pool fills in the
  // buffer and the first vertex of the range.
  if (!AcquirePooledVertexBuffer(format, bytes, &im->vertexBuffer, &im->baseIndex)) return false;
  im->vertexFormat = format;
  std::uint8_t* out = nullptr;
  if (!LockMeshVertices(im, 0, &out)) return false;
  std::uint8_t andAlpha = 255;
  for (std::int32_t i = 0; i < im->vertexCount; ++i) {
    const std::uint32_t v = im->firstVertex + std::uint32_t(i);
    std::uint8_t* p = out + std::size_t(i) * std::size_t(stride);
    std::memcpy(p, &sector->positions[v], 12);
    std::size_t at = 12;
    if (flags & kWorldNormals) {
      const std::uint32_t packed = sector->normals != nullptr ? sector->normals[v] : 0;
      // Sector normals are three signed bytes, x lowest, scaled by 1/128: 64 becomes 0.5, -128
      // becomes -1 and 127 becomes about 0.992. The int8_t cast is what restores the sign.
      const float n[3] = {float(std::int8_t(packed & 0xFF)) * 0.0078125f,
                          float(std::int8_t((packed >> 8) & 0xFF)) * 0.0078125f,
                          float(std::int8_t((packed >> 16) & 0xFF)) * 0.0078125f};
      std::memcpy(p + at, n, 12);
      at += 12;
    }
    if (flags & kWorldPrelit) {
      const RGBA c = sector->prelight != nullptr ? sector->prelight[v] : RGBA{255, 255, 255, 255};
      andAlpha &= c.alpha;
      const std::uint32_t packed = VertexColour(c, im->material, (flags & 0x40) != 0);
      std::memcpy(p + at, &packed, 4);
      at += 4;
    }
    const TexCoord none{0, 0};
    if (flags & kWorldTexCoords1) {
      std::memcpy(p + at, sector->texCoords[0] != nullptr ? &sector->texCoords[0][v] : &none, 8);
    } else if (flags & kWorldTexCoords2) {
      std::memcpy(p + at, sector->texCoords[0] != nullptr ? &sector->texCoords[0][v] : &none, 8);
      std::memcpy(p + at + 8, sector->texCoords[1] != nullptr ? &sector->texCoords[1][v] : &none, 8);
    }
  }
  im->vertexAlpha = (flags & kWorldPrelit) ? andAlpha != 255 : 0;
  im->vertexBuffer->Unlock();
  return true;
}

namespace {

// Numbers the vertices a mesh's indices use from 0 in their first use and
// rewrites the indices to them, when that leaves fewer vertices than the
// mesh's range; the list back to the source vertices stays with the mesh.
bool CompactMeshVertices(InstancedMesh* im) {
  BYTE* p = nullptr;
  if (FAILED(im->indexBuffer->Lock(0, 0, &p, 0))) return false;
  auto* indices = reinterpret_cast<std::uint16_t*>(p);
  const auto span = std::uint32_t(im->vertexCount);
  auto* table = static_cast<std::uint16_t*>(EngineMalloc(span * 2));
  bool ok = table != nullptr;
  std::uint32_t distinct = 0;
  if (ok) {
    // Filling with 0xFF makes every 16-bit entry 0xFFFF, the mark for a vertex no index has used
    // yet.
    std::memset(table, 0xFF, span * 2);
    for (std::int32_t i = 0; i < im->indexCount; ++i) {
      if (indices[i] >= span) continue;  // rebased indices lie in the range
      if (table[indices[i]] == 0xFFFF) table[indices[i]] = std::uint16_t(distinct++);
    }
    im->remapped = 0;
    if (distinct < span) {
      im->remap = static_cast<std::uint16_t*>(EngineMalloc(distinct * 2));
      ok = im->remap != nullptr;
      if (ok) {
        // remap is the inverse of the table and must be complete before the table is freed;
        // WriteAtomicVertices needs it on every later refill.
        for (std::uint32_t v = 0; v < span; ++v)
          if (table[v] != 0xFFFF) im->remap[table[v]] = std::uint16_t(v);
        for (std::int32_t i = 0; i < im->indexCount; ++i)
          if (indices[i] < span) indices[i] = table[indices[i]];
        im->remapped = 1;
        im->vertexCount = std::int32_t(distinct);
      }
    }
  }
  EngineFree(table);
  im->indexBuffer->Unlock();
  return ok;
}

// Shared body of the two public instance callbacks. A first call settles vertex count, layout and
// buffer before writing everything; a reinstance keeps all of those and writes only the changed
// components where the buffer allows it.
bool InstanceAtomic(Atomic* atomic, InstancedMesh* im, bool reinstance, bool compact) {
  Geometry* g = atomic->geometry;
  if (im->vertexCount <= 0 || im->firstVertex + std::uint32_t(im->vertexCount) > std::uint32_t(g->vertexCount) ||
      g->morphTargets == nullptr || g->morphTargets[0].positions == nullptr)
    return false;
  // Compaction must come before the buffer is sized, because it can lower vertexCount. The remap
  // test keeps a mesh from being compacted twice, as its indices are already rewritten. It is
  // tried only when there are no more indices than vertices, where unused vertices are likeliest.
  if (compact && !reinstance && g->morphTargetCount == 1 && im->indexBuffer != nullptr && im->remap == nullptr &&
      im->indexCount <= im->vertexCount && !CompactMeshVertices(im))
    return false;
  if (!reinstance) {
    DWORD format = D3DFVF_XYZ;
    std::int32_t stride = 12;
    if (g->flags & kGeometryNormals) format |= D3DFVF_NORMAL, stride += 12;
    if (g->flags & kGeometryPrelit) format |= D3DFVF_DIFFUSE, stride += 4;
    const std::int32_t sets = std::min(std::max(g->texCoordSetCount, 0), kMaxTexCoordSets);
    // The vertex format holds the number of texture coordinate sets from bit 8 up, so 2 sets give
    // 0x200, which is D3DFVF_TEX2.
    format |= DWORD(sets) << 8;
    stride += 8 * sets;
    // Done before the pooled mark is overwritten below, since that mark tells how the current
    // buffer was got.
    ReleaseMeshVertexBuffer(im);
    im->stride = stride;
    const std::uint32_t bytes = std::uint32_t(stride * im->vertexCount);
    // Morphing vertices are rewritten often, so with hardware transform they get a buffer of their
    // own, which can be locked with discard. A pooled buffer cannot be, as discarding would lose
    // the other meshes in it.
    if (g->morphTargetCount >= 2 && HasHardwareTnl()) {
      im->pooled = 0;
      im->baseIndex = 0;
      if (!AcquireVertexBuffer(format, bytes, &im->vertexBuffer)) return false;
    } else {
      im->pooled = 1;
      if (!AcquirePooledVertexBuffer(format, bytes, &im->vertexBuffer, &im->baseIndex)) return false;
    }
    im->vertexFormat = format;
  }
  std::uint32_t parts = reinstance ? g->lockFlags : kGeometryLockAll;
  // A moved interpolator changes positions (0x02) and normals (0x04) without any lock on the
  // geometry.
  if (reinstance && (atomic->interpolator.flags & kInterpolatorInstanceStale)) parts |= 0x06;
  DWORD lock = D3DLOCK_NOSYSLOCK;
  if (reinstance && !im->pooled) {
    lock = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
    // Discarding gives up the old contents of the buffer, so a partial write would leave the other
    // components undefined.
    parts = kGeometryLockAll;
  }
  std::uint8_t* out = nullptr;
  if (!LockMeshVertices(im, lock, &out)) return false;
  WriteAtomicVertices(atomic, im, out, parts);
  im->vertexBuffer->Unlock();
  return true;
}

}  // namespace

bool InstanceAtomicMesh(void* atomic, InstancedMesh* im, bool reinstance) {
  return InstanceAtomic(static_cast<Atomic*>(atomic), im, reinstance, true);
}

// Keeps one output vertex per source vertex in the mesh's range, so a caller can address the
// buffer by source vertex.
bool InstanceAtomicMeshInPlace(void* atomic, InstancedMesh* im, bool reinstance) {
  return InstanceAtomic(static_cast<Atomic*>(atomic), im, reinstance, false);
}

// Refreshes existing instance data. A single target goes through the instance callback for its
// meshes; several targets are written here directly, and the callback is not used. Returning false
// makes GetAtomicInstanceData free the entry.
bool ReinstanceAtomic(void* object, InstanceHeader* data, MeshHeader*, AllInOneInstanceFn instance) {
  auto* atomic = static_cast<Atomic*>(object);
  Geometry* g = atomic->geometry;
  if (g->morphTargetCount == 1) return ReinstanceAllMeshes(atomic, data, instance);
  // Several targets: only what the interpolator or the locks changed is
  // written again; an untouched morphing atomic costs nothing per frame.
  // A device reset empties the device layer's buffers: those are taken and
  // written again.
  InstancedMesh* meshes = GetInstancedMeshes(data);
  // Only meshes with a buffer of their own count as emptied when their pointer is null. One is
  // enough to run the loop over all the meshes.
  bool emptied = false;
  for (std::uint16_t m = 0; m < data->meshCount; ++m)
    emptied |= meshes[m].vertexCount > 0 && !meshes[m].pooled && meshes[m].vertexBuffer == nullptr;
  if ((atomic->interpolator.flags & kInterpolatorInstanceStale) == 0 && g->lockFlags == 0 && !emptied) return true;
  for (std::uint16_t m = 0; m < data->meshCount; ++m) {
    InstancedMesh* im = &meshes[m];
    if (im->vertexCount <= 0) continue;
    if (im->vertexBuffer == nullptr) {
      if (im->pooled) continue;
      // Format, stride and vertex count were settled at the first instancing, so a replacement
      // buffer needs no new layout.
      if (!AcquireVertexBuffer(im->vertexFormat, std::uint32_t(im->stride * im->vertexCount), &im->vertexBuffer))
        return false;
    }
    std::uint32_t parts = g->lockFlags | 0x06;
    DWORD lock = D3DLOCK_NOSYSLOCK;
    // A discarded buffer has to be filled completely. A pooled one gets positions, normals and
    // whatever the locks name.
    if (!im->pooled) lock |= D3DLOCK_DISCARD, parts = kGeometryLockAll;
    std::uint8_t* out = nullptr;
    if (!LockMeshVertices(im, lock, &out)) return false;
    WriteAtomicVertices(atomic, im, out, parts);
    im->vertexBuffer->Unlock();
  }
  return true;
}

// Global lights are set first, then those tied to the sector. ApplyD3D8Lights runs in every case,
// so a world without lighting, or no world, passes false instead of keeping the last object's
// lights.
void LightWorldSector(void* object) {
  auto* sector = static_cast<WorldSector*>(object);
  World* world = CurrentWorld();
  bool any = false;
  if (world != nullptr && (world->flags & kWorldLighting)) {
    any = SetGlobalD3D8Lights(kLightLightsSectors);
    // The stamp moves on before the local lights are gathered, so that each lit object has a new
    // one.
    ++GetEngineInstance()->lightFrameStamp;
    LightSectorLocalLights(sector, &any);
  }
  ApplyD3D8Lights(any);
}

// The same sequence as for a sector, but the geometry's own 0x20 flag decides whether the atomic
// is lit, not the world's lighting flag.
void LightAtomic(void* object) {
  auto* atomic = static_cast<Atomic*>(object);
  bool any = false;
  if ((atomic->geometry->flags & 0x20) && CurrentWorld() != nullptr) {
    any = SetGlobalD3D8Lights(kLightLightsAtomics);
    const std::uint16_t stamp = ++GetEngineInstance()->lightFrameStamp;
    LightAtomicLocalLights(atomic, stamp, &any);
  }
  ApplyD3D8Lights(any);
}

// Pipelines -------------------------------------------------------------------------------------

namespace {

// Nodes may be added only between the lock and the unlock, and the unlock can fail too. On any
// failure the half-made pipeline is destroyed and null returned; otherwise the caller owns the
// result.
Pipeline* MakeSingleNodePipeline(NodeDefinition* definition) {
  Pipeline* pipeline = CreatePipeline();
  if (pipeline == nullptr) return nullptr;
  pipeline->ownerId = 2;
  if (LockPipeline(pipeline) == nullptr || AddPipelineFragment(pipeline, nullptr, definition, nullptr) == nullptr ||
      UnlockPipeline(pipeline) == nullptr) {
    DestroyPipeline(pipeline);
    return nullptr;
  }
  return pipeline;
}

}  // namespace

bool CreateD3D8WorldSectorPipeline() {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  if (slots == nullptr) return false;
  Pipeline* pipeline = MakeSingleNodePipeline(&s_sectorNode);
  if (pipeline == nullptr) return false;
  slots->platformWorldSector = pipeline;
  return SetDefaultWorldSectorPipeline(pipeline);
}

// Every slot that names the pipeline is cleared before it is destroyed, so none is left pointing
// at freed memory. Calling it again, or without a pipeline, does nothing.
void DestroyD3D8WorldSectorPipeline() {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  if (slots == nullptr || slots->platformWorldSector == nullptr) return;
  Pipeline* pipeline = slots->platformWorldSector;
  slots->platformWorldSector = nullptr;
  if (slots->worldSector == pipeline) slots->worldSector = nullptr;
  SetDefaultWorldSectorPipeline(nullptr);
  DestroyPipeline(pipeline);
}

// Also opens the vertex-buffer pool and device lighting, which the sector node uses as well.
// Lighting is not opened if the pool fails; the pipeline then stays in its slot, where
// DestroyD3D8AtomicPipeline finds it.
bool CreateD3D8AtomicPipeline() {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  if (slots == nullptr) return false;
  Pipeline* pipeline = MakeSingleNodePipeline(&s_atomicNode);
  if (pipeline == nullptr) return false;
  slots->platformAtomic = pipeline;
  SetDefaultAtomicPipeline(pipeline);
  return OpenVertexBufferPool() && OpenD3D8Lighting();
}

void DestroyD3D8AtomicPipeline() {
  // Closed in the reverse of the opening order, and before the slot test, so both are closed even
  // when no pipeline was made.
  CloseD3D8Lighting();
  CloseVertexBufferPool();
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  if (slots == nullptr || slots->platformAtomic == nullptr) return;
  Pipeline* pipeline = slots->platformAtomic;
  slots->platformAtomic = nullptr;
  if (slots->atomic == pipeline) slots->atomic = nullptr;
  SetDefaultAtomicPipeline(nullptr);
  DestroyPipeline(pipeline);
}
