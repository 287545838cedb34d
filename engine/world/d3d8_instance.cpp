// Instanced resources: the vertex-buffer pool, instance data built from a
// mesh header, and the default draw of instance data.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/frame/camera.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/world/atomic.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "engine/world/mesh.h"
#include "engine/world/world.h"

namespace {

// An unused stretch of a pooled buffer. The start is counted in vertices but the length in bytes,
// so code comparing positions multiplies baseIndex by the vertex size first. Several ranges may
// lie in one buffer.
struct FreeVertexRange {
  std::uint32_t baseIndex;
  std::uint32_t freeBytes;
  IDirect3DVertexBuffer8* buffer;
  FreeVertexRange* next;
  FreeVertexRange* previous;
};

// Holds the pool's reference on a buffer until the pool closes. Ranges and meshes only borrow the
// pointer, and a buffer that becomes entirely free is kept for reuse.
struct CreatedVertexBuffer {
  IDirect3DVertexBuffer8* buffer;
  CreatedVertexBuffer* next;
};

// Buffers are kept apart by vertex format, so all ranges of a pool share one vertex size and any
// of them that is large enough can serve a request.
struct VertexFormatPool {
  DWORD vertexFormat;
  VertexFormatPool* next;
  FreeVertexRange* ranges;
  CreatedVertexBuffer* buffers;
};

// The records of all pools come from these three free lists. A null poolRecords means the pool is
// closed, and AcquirePooledVertexBuffer then refuses.
struct PoolState {
  VertexFormatPool* pools;
  FreeList* poolRecords;
  FreeList* rangeRecords;
  FreeList* bufferRecords;
};
PoolState s_pool{};

// The usual size of a new buffer, 131072 bytes. A larger request gets a buffer of exactly its own
// size.
constexpr std::uint32_t kPoolBufferBytes = 0x20000;

VertexFormatPool* FindPool(DWORD format) {
  for (VertexFormatPool* p = s_pool.pools; p != nullptr; p = p->next)
    if (p->vertexFormat == format) return p;
  return nullptr;
}

// Takes the range out of the list but does not free its record; that is left to the caller.
void Unlink(VertexFormatPool* pool, FreeVertexRange* range) {
  if (range->previous != nullptr)
    range->previous->next = range->next;
  else
    pool->ranges = range->next;
  if (range->next != nullptr) range->next->previous = range->previous;
}

// New ranges go to the front, so the search in AcquirePooledVertexBuffer tries the latest space
// first.
void PushRange(VertexFormatPool* pool, FreeVertexRange* range) {
  range->previous = nullptr;
  range->next = pool->ranges;
  if (pool->ranges != nullptr) pool->ranges->previous = range;
  pool->ranges = range;
}

}  // namespace

// Pool ----------------------------------------------------------------------------------------

std::uint32_t GetVertexFormatSize(DWORD format) {
  // Adds up the bytes of each part the format names. Position, normal and one set of two texture
  // coordinates give 12 + 12 + 8 = 32.
  std::uint32_t size = 0;
  switch (format & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW:
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: break;
  }
  if (format & D3DFVF_NORMAL) size += 12;
  if (format & D3DFVF_PSIZE) size += 4;
  if (format & D3DFVF_DIFFUSE) size += 4;
  if (format & D3DFVF_SPECULAR) size += 4;
  const std::uint32_t sets = (format >> 8) & 0xF;
  // The count field can say up to 15, but the format has room for just eight two-bit size codes
  // above bit 16; a ninth would shift by 32, which is undefined.
  for (std::uint32_t i = 0; i < sets && i < 8; ++i) {
    // Indexed by the two-bit code of the set: 0 stands for two floats, 1 for three, 2 for four and
    // 3 for a single one.
    static constexpr std::uint32_t kSetBytes[4] = {8, 12, 16, 4};
    size += kSetBytes[(format >> (16 + 2 * i)) & 3];
  }
  return size;
}

bool OpenVertexBufferPool() {
  // Opening again discards the earlier pool with its buffers, so no mesh may still be drawing from
  // them.
  CloseVertexBufferPool();
  s_pool.poolRecords = CreateFreeList(sizeof(VertexFormatPool), 16, 0);
  s_pool.rangeRecords = CreateFreeList(sizeof(FreeVertexRange), 100, 0);
  s_pool.bufferRecords = CreateFreeList(sizeof(CreatedVertexBuffer), 100, 0);
  if (s_pool.poolRecords == nullptr || s_pool.rangeRecords == nullptr || s_pool.bufferRecords == nullptr) {
    CloseVertexBufferPool();
    return false;
  }
  return true;
}

void CloseVertexBufferPool() {
  // Ranges, buffers and pools go back to their free lists before those lists are destroyed further
  // down. A mesh released after this finds no pool for its format and is ignored.
  for (VertexFormatPool* p = s_pool.pools; p != nullptr;) {
    for (FreeVertexRange* r = p->ranges; r != nullptr;) {
      FreeVertexRange* next = r->next;
      EngineFreeEntry(s_pool.rangeRecords, r);
      r = next;
    }
    for (CreatedVertexBuffer* b = p->buffers; b != nullptr;) {
      CreatedVertexBuffer* next = b->next;
      if (b->buffer != nullptr) b->buffer->Release();
      EngineFreeEntry(s_pool.bufferRecords, b);
      b = next;
    }
    VertexFormatPool* next = p->next;
    EngineFreeEntry(s_pool.poolRecords, p);
    p = next;
  }
  s_pool.pools = nullptr;
  // Each list is tested by itself, because OpenVertexBufferPool also comes here when only some of
  // them could be created.
  for (FreeList** list : {&s_pool.poolRecords, &s_pool.rangeRecords, &s_pool.bufferRecords}) {
    if (*list != nullptr) DestroyFreeList(*list);
    *list = nullptr;
  }
}

bool AcquirePooledVertexBuffer(DWORD format, std::uint32_t size, IDirect3DVertexBuffer8** buffer,
                               std::uint32_t* baseIndex) {
  const std::uint32_t vertexSize = GetVertexFormatSize(format);
  IDirect3DDevice8* device = GetD3D8Device();
  // The size has to be a whole number of vertices, since positions are handed out as vertex
  // indices and a partial vertex would put every later one out of step.
  if (s_pool.poolRecords == nullptr || device == nullptr || vertexSize == 0 || size == 0 || size % vertexSize != 0)
    return false;
  VertexFormatPool* pool = FindPool(format);
  if (pool == nullptr) {
    pool = static_cast<VertexFormatPool*>(EngineAllocEntry(s_pool.poolRecords));
    if (pool == nullptr) return false;
    *pool = VertexFormatPool{format, s_pool.pools, nullptr, nullptr};
    // The new pool stays listed even if making its buffer fails below; it is then just empty, and
    // the next request for the format uses it.
    s_pool.pools = pool;
  }
  // First fit: the first range with enough room is taken, even if a later one would fit more
  // closely.
  FreeVertexRange* range = pool->ranges;
  while (range != nullptr && range->freeBytes < size) range = range->next;
  if (range == nullptr) {
    range = static_cast<FreeVertexRange*>(EngineAllocEntry(s_pool.rangeRecords));
    auto* created = static_cast<CreatedVertexBuffer*>(EngineAllocEntry(s_pool.bufferRecords));
    // Rounds down to whole vertices. With 36 bytes each, 131072 / 36 gives 3640 vertices or 131040
    // bytes, so no odd remainder is left that would keep freeBytes from ever reaching 0.
    const std::uint32_t bytes = std::max(vertexSize * (kPoolBufferBytes / vertexSize), size);
    IDirect3DVertexBuffer8* vb = nullptr;
    if (range == nullptr || created == nullptr ||
        FAILED(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED, &vb))) {
      // Any of the three steps may have failed, so each record is returned only if it was
      // obtained.
      if (range != nullptr) EngineFreeEntry(s_pool.rangeRecords, range);
      if (created != nullptr) EngineFreeEntry(s_pool.bufferRecords, created);
      return false;
    }
    *range = FreeVertexRange{0, bytes, vb, nullptr, nullptr};
    PushRange(pool, range);
    *created = CreatedVertexBuffer{vb, pool->buffers};
    pool->buffers = created;
  }
  *buffer = range->buffer;
  *baseIndex = range->baseIndex;
  // Space is cut from the front of the range. Taking 3200 bytes of 32-byte vertices from a fresh
  // buffer returns base 0 and leaves a range at base 100 with 127872 bytes.
  range->baseIndex += size / vertexSize;
  range->freeBytes -= size;
  // A used-up range is removed, so every listed range has space and CountFreeVertexRanges does not
  // count empty ones.
  if (range->freeBytes == 0) {
    Unlink(pool, range);
    EngineFreeEntry(s_pool.rangeRecords, range);
  }
  return true;
}

// Format, size and base have to be those of the acquisition: nothing here can tell if they differ,
// and a wrong span would overlap vertices still in use.
void ReleasePooledVertexBuffer(DWORD format, std::uint32_t size, IDirect3DVertexBuffer8* buffer, std::uint32_t base) {
  VertexFormatPool* pool = FindPool(format);
  const std::uint32_t v = GetVertexFormatSize(format);
  if (pool == nullptr || v == 0 || size == 0) return;
  const std::uint32_t begin = base * v, end = begin + size;
  FreeVertexRange* merged = nullptr;
  for (FreeVertexRange* r = pool->ranges; r != nullptr; r = r->next) {
    if (r->buffer != buffer) continue;
    const std::uint32_t rb = r->baseIndex * v, re = rb + r->freeBytes;
    // The free range ends where the returned span begins, so it grows upwards and keeps its base.
    if (re == begin) {
      r->freeBytes += size;
      merged = r;
      break;
    }
    // The free range begins where the span ends, so its start moves down to the span's base.
    if (rb == end) {
      r->freeBytes += size;
      r->baseIndex = base;
      merged = r;
      break;
    }
  }
  if (merged == nullptr) {
    auto* range = static_cast<FreeVertexRange*>(EngineAllocEntry(s_pool.rangeRecords));
    if (range == nullptr) return;  // the space stays lost inside its buffer
    *range = FreeVertexRange{base, size, buffer, nullptr, nullptr};
    PushRange(pool, range);
    return;
  }
  // The grown range may now touch another one. With vertices 0-99 and 200-299 free, returning
  // 100-199 first extends one of the two, and this loop then joins both into 0-299. It repeats
  // until no neighbour in the same buffer is left.
  for (;;) {
    const std::uint32_t mb = merged->baseIndex * v, me = mb + merged->freeBytes;
    FreeVertexRange* other = pool->ranges;
    for (; other != nullptr; other = other->next) {
      if (other == merged || other->buffer != buffer) continue;
      const std::uint32_t ob = other->baseIndex * v, oe = ob + other->freeBytes;
      if (oe == mb || ob == me) break;
    }
    if (other == nullptr) return;
    const std::uint32_t ob = other->baseIndex * v;
    other->freeBytes += merged->freeBytes;
    // When the surviving range lies above the merged one, it has to take over the lower start;
    // otherwise its own base is already right.
    if (ob > mb) other->baseIndex = merged->baseIndex;
    Unlink(pool, merged);
    EngineFreeEntry(s_pool.rangeRecords, merged);
    merged = other;
  }
}

std::int32_t CountFreeVertexRanges(DWORD format) {
  std::int32_t n = 0;
  if (VertexFormatPool* pool = FindPool(format))
    for (FreeVertexRange* r = pool->ranges; r != nullptr; r = r->next) ++n;
  return n;
}

// Instance data ---------------------------------------------------------------------------------

std::uint32_t GetIndexRange(const std::uint16_t* indices, std::uint32_t count, std::uint32_t* smallest) {
  // Gives the width of the span the indices cover, not the number of different vertices: 10, 12
  // and 17 return 8 with a smallest of 10. Without indices both results are 0.
  if (count == 0) {
    *smallest = 0;
    return 0;
  }
  std::uint32_t lo = 0xFFFF, hi = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    lo = std::min<std::uint32_t>(lo, indices[i]);
    hi = std::max<std::uint32_t>(hi, indices[i]);
  }
  *smallest = lo;
  return hi - lo + 1;
}

// Orders triangles by their vertex numbers sorted upwards, so (5, 2, 9) and (9, 5, 2) compare as
// equal. Only copies are sorted: the triangles keep their own index order and with it their
// winding.
int CompareTriangles(const void* a, const void* b) {
  std::uint16_t x[3], y[3];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  std::sort(x, x + 3);
  std::sort(y, y + 3);
  for (int i = 0; i < 3; ++i)
    if (x[i] != y[i]) return int(x[i]) - int(y[i]);
  return 0;
}

namespace {

D3DPRIMITIVETYPE PrimitiveOf(const MeshHeader* header) {
  static constexpr D3DPRIMITIVETYPE kTypes[7] = {D3DPRIMITIVETYPE(0), D3DPT_LINELIST,      D3DPT_LINESTRIP,
                                                 D3DPT_TRIANGLELIST,  D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN,
                                                 D3DPT_POINTLIST};
  // Kind 0 and kinds outside the table both give 0, which is no Direct3D primitive type.
  const std::int32_t kind = GetMeshPrimitiveType(header->flags);
  return kind >= 0 && kind < 7 ? kTypes[kind] : D3DPRIMITIVETYPE(0);
}

// With this flag a mesh's indexCount is its number of vertices, and no index buffer is made.
constexpr std::uint32_t kMeshUnindexed = 0x100;

// If the lock fails, the new index buffer stays in the mesh, where DestroyInstanceData finds and
// releases it.
bool FillIndexBuffer(InstancedMesh* im, const Mesh* mesh) {
  if (!CreateDeviceIndexBuffer(UINT(mesh->indexCount), &im->indexBuffer)) return false;
  BYTE* p = nullptr;
  if (FAILED(im->indexBuffer->Lock(0, mesh->indexCount * 2, &p, 0))) return false;
  auto* out = reinterpret_cast<std::uint16_t*>(p);
  // Indices are made relative to the mesh's lowest vertex, so the vertex buffer needs to hold only
  // the span in use: with firstVertex 10, index 17 becomes 7.
  for (std::uint32_t i = 0; i < mesh->indexCount; ++i) out[i] = std::uint16_t(mesh->indices[i] - im->firstVertex);
  // Sorting moves whole triangles of 6 bytes and applies only to triangle lists. It is left out
  // when the first triangle uses the mesh's lowest vertex, which is 0 after the subtraction above.
  if (im->primitiveType == D3DPT_TRIANGLELIST && mesh->indexCount >= 3 && out[0] != 0 && out[1] != 0 && out[2] != 0)
    std::qsort(out, mesh->indexCount / 3, 6, CompareTriangles);
  im->indexBuffer->Unlock();
  return true;
}

}  // namespace

InstanceHeader* CreateInstanceData(void* object, void* owner, void** ownerSlot, MeshHeader* header,
                                   AllInOneInstanceFn instance) {
  // Header and mesh array share one resource entry, so they are allocated and freed together.
  const std::uint32_t size = sizeof(InstanceHeader) + sizeof(InstancedMesh) * header->meshCount;
  ResourceEntry* entry =
      AllocateResourceEntry(owner, reinterpret_cast<ResourceEntry**>(ownerSlot), size, DestroyInstanceData);
  if (entry == nullptr) return nullptr;
  auto* data = static_cast<InstanceHeader*>(GetResourceEntryData(entry));
  // Cleanup depends on these zeros: if a mesh fails, DestroyInstanceData walks all of them,
  // including those not reached yet, and has to find null buffers there.
  std::memset(data, 0, size);
  data->serial = header->serial;
  data->meshCount = header->meshCount;
  const Mesh* meshes = GetMeshes(header);
  InstancedMesh* out = GetInstancedMeshes(data);
  std::uint32_t running = 0;
  for (std::uint16_t m = 0; m < header->meshCount; ++m) {
    InstancedMesh* im = &out[m];
    const Mesh* mesh = &meshes[m];
    im->indexCount = std::int32_t(mesh->indexCount);
    im->primitiveType = PrimitiveOf(header);
    im->material = mesh->material;
    bool ok = true;
    if (header->flags & kMeshUnindexed) {
      // Unindexed meshes follow one another in the geometry's vertices: meshes of 30 and 12
      // vertices start at 0 and 30.
      im->firstVertex = running;
      im->vertexCount = std::int32_t(mesh->indexCount);
      running += mesh->indexCount;
    } else {
      std::uint32_t lo = 0;
      im->vertexCount = std::int32_t(GetIndexRange(mesh->indices, mesh->indexCount, &lo));
      im->firstVertex = lo;
      // An index buffer that cannot be made would draw whatever the
      // vertices happen to make as a list: the instancing fails instead.
      ok = mesh->indexCount == 0 || FillIndexBuffer(im, mesh);
    }
    // A mesh without indices has no vertices to fill, and nothing to draw.
    if (ok && instance != nullptr && im->vertexCount > 0) ok = instance(object, im, false);
    if (!ok) {
      // Gives up the whole entry, including the meshes that had succeeded, so a caller gets
      // complete instance data or none.
      FreeResourceEntry(entry);
      return nullptr;
    }
  }
  return data;
}

void ReleaseMeshVertexBuffer(InstancedMesh* im) {
  if (im->vertexBuffer == nullptr) return;
  // The pool takes back the span described by stride, vertexCount and baseIndex, so these may not
  // change while the mesh holds the buffer. A buffer that is not pooled is handed back whole.
  if (im->pooled)
    ReleasePooledVertexBuffer(im->vertexFormat, std::uint32_t(im->stride * im->vertexCount), im->vertexBuffer,
                              im->baseIndex);
  else
    ReturnVertexBuffer(im->vertexBuffer);
  // Clearing the pointer makes a second release do nothing, and the draw loop skips a mesh without
  // a vertex buffer.
  im->vertexBuffer = nullptr;
}

// The callback given to AllocateResourceEntry. It frees what the meshes own, not the entry itself,
// and also copes with data that is only partly built.
void DestroyInstanceData(ResourceEntry* entry) {
  auto* data = static_cast<InstanceHeader*>(GetResourceEntryData(entry));
  InstancedMesh* meshes = GetInstancedMeshes(data);
  for (std::uint16_t m = 0; m < data->meshCount; ++m) {
    InstancedMesh* im = &meshes[m];
    if (im->indexBuffer != nullptr) im->indexBuffer->Release();
    im->indexBuffer = nullptr;
    EngineFree(im->remap);
    im->remap = nullptr;
    ReleaseMeshVertexBuffer(im);
  }
}

// Passes true to the callback where CreateInstanceData passes false, which tells a refill from a
// first fill. It stops at the first failure, so earlier meshes are then already refilled.
bool ReinstanceAllMeshes(void* object, InstanceHeader* data, AllInOneInstanceFn instance) {
  if (instance == nullptr) return true;
  InstancedMesh* meshes = GetInstancedMeshes(data);
  for (std::uint16_t m = 0; m < data->meshCount; ++m)
    if (meshes[m].vertexCount > 0 && !instance(object, &meshes[m], true)) return false;
  return true;
}

void SetAllInOneRenderCallback(PipelineNode* node, AllInOneRenderFn render) {
  // The cast is unchecked: the node's private data has to be an AllInOneCallbacks.
  static_cast<AllInOneCallbacks*>(node->privateData)->render = render;
}

AllInOneRenderFn GetAllInOneRenderCallback(PipelineNode* node) {
  return static_cast<AllInOneCallbacks*>(node->privateData)->render;
}

// Draw --------------------------------------------------------------------------------------------

void SetAllInOneClipping(void* object, std::int32_t kind) {
  // Clipping is turned off only when the bounds test inside the current camera's frustum. Without
  // a camera it stays on, which costs time but draws correctly.
  Camera* camera = GetEngineInstance()->currentCamera;
  bool inside = false;
  if (camera != nullptr) {
    // The kind alone decides the cast, so it has to match the object: anything other than an
    // atomic is taken for a WorldSector.
    if (kind == kObjectKindAtomic)
      inside = IsSphereInCameraFrustum(camera, GetAtomicWorldBoundingSphere(static_cast<Atomic*>(object)));
    else
      inside = IsBoxInCameraFrustum(camera, &static_cast<WorldSector*>(object)->tightBox);
  }
  SetDeviceRenderState(D3DRS_CLIPPING, !inside);
}

bool DrawInstancedMesh(const InstancedMesh* im) {
  SetDeviceStreamSource(0, im->vertexBuffer, UINT(im->stride));
  // The indices count from the mesh's own first vertex, so baseIndex is added to reach its place
  // in a shared buffer. Without indices the draw simply starts at baseIndex.
  if (im->indexBuffer != nullptr) {
    SetDeviceIndices(im->indexBuffer, im->baseIndex);
    return DrawDeviceIndexedPrimitive(im->primitiveType, 0, UINT(im->vertexCount), 0, UINT(im->indexCount));
  }
  return DrawDevicePrimitive(im->primitiveType, im->baseIndex, UINT(im->vertexCount));
}

void DefaultAllInOneRender(InstanceHeader* data, void* object, std::int32_t kind, std::uint32_t flags) {
  DWORD lighting = 0;
  GetDeviceRenderState(D3DRS_LIGHTING, &lighting);
  const bool prelit = (flags & 0x08) != 0;
  // With neither lighting nor prelit colours there is no colour source, so the object is drawn in
  // opaque black from the texture factor.
  const bool black = !lighting && !prelit;
  DWORD dither = 0, shade = 0;
  if (lighting) {
    SetDeviceRenderState(D3DRS_COLORVERTEX, prelit);
    SetDeviceRenderState(D3DRS_EMISSIVEMATERIALSOURCE, prelit ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
  } else if (black) {
    // Saved because they are changed just for the black drawing and put back at the end.
    GetDeviceRenderState(D3DRS_DITHERENABLE, &dither);
    GetDeviceRenderState(D3DRS_SHADEMODE, &shade);
    SetDeviceRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000);
    SetDeviceRenderState(D3DRS_DITHERENABLE, FALSE);
    SetDeviceRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  }
  SetAllInOneClipping(object, kind);
  const bool textured = (flags & (0x04 | 0x80)) != 0;
  // Without textures the stage is the same for all meshes, so it is set once here instead of in
  // the loop.
  if (!textured) {
    SetDeviceTexture(nullptr, 0);
    if (black) {
      SetDeviceTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
      SetDeviceTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
      SetDeviceTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
  }
  // Follows the device's current setting, so the loop changes it only when a mesh needs the other
  // one.
  bool vertexAlpha = GetDeviceVertexAlpha();
  InstancedMesh* meshes = GetInstancedMeshes(data);
  SetDevicePixelShader(0);
  // The format of the first mesh that has vertices: an empty one has none.
  for (std::uint16_t m = 0; m < data->meshCount; ++m) {
    if (meshes[m].vertexBuffer == nullptr) continue;
    // Set once and used for all the draws below, so the meshes of one instance need to share a
    // vertex format.
    SetDeviceVertexShader(meshes[m].vertexFormat);
    break;
  }
  for (std::uint16_t m = 0; m < data->meshCount; ++m) {
    InstancedMesh* im = &meshes[m];
    const Material* material = im->material;
    if (im->vertexBuffer == nullptr || material == nullptr) continue;
    if (textured) {
      if (material->texture != nullptr) {
        const D3D8TextureParts parts{material->texture->raster, material->texture->filterAddressing};
        SetDeviceTexture(&parts, 0);
      } else {
        SetDeviceTexture(nullptr, 0);
      }
      // Repeated after each texture change, because binding a texture may set the stage's colour
      // operation again and bring back its colours.
      if (black) {
        SetDeviceTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        SetDeviceTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
      }
    }
    // Either source is enough: vertices with alpha, or a material alpha below 255.
    const bool wantAlpha = im->vertexAlpha != 0 || material->color.alpha != 255;
    if (wantAlpha != vertexAlpha) {
      vertexAlpha = wantAlpha;
      SetDeviceVertexAlpha(wantAlpha);
    }
    if (lighting) {
      // Diffuse colour comes from the vertices only if they carry alpha; otherwise the material's
      // colour and alpha apply.
      SetDeviceRenderState(D3DRS_DIFFUSEMATERIALSOURCE, im->vertexAlpha ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
      SetDeviceMaterial(&material->color, &material->surface, (flags & 0x40) != 0);
    }
    DrawInstancedMesh(im);
  }
  if (black) {
    SetDeviceRenderState(D3DRS_DITHERENABLE, dither);
    SetDeviceRenderState(D3DRS_SHADEMODE, shade);
    // Back to what the bound texture asks for: the next object with the
    // same texture does not bind it again, and would otherwise lose it.
    const bool bound = GetDeviceStageRaster(0) != nullptr;
    SetDeviceTextureStageState(0, D3DTSS_COLOROP, bound ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    SetDeviceTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  }
}
