// Native (device) data of geometries and world sectors in extension 0x510:
// the instance record and each mesh's indices and vertex bytes, so that a
// model loads without being instanced again. Every field read is checked
// against the owner before a buffer is made from it.
#include <cstring>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/geometry.h"
#include "engine/world/mesh.h"
#include "engine/world/world.h"

namespace {

// Written as the first word of the body; ReadNative rejects data with another value.
constexpr std::uint32_t kNativePlatform = 8;
// The version given to new chunks and also the highest one ReadNative accepts.
constexpr std::uint32_t kNativeVersion = 0x33002;
// Ten 32-bit words and four single bytes, as laid out by PackRecord. PackRecord, CheckMesh and
// this size must change together.
constexpr std::uint32_t kRecordMeshBytes = 44;
// Vertex formats the instancers make: a position, then optional normal,
// colour and texture sets of two floats.
constexpr DWORD kKnownFormatBits = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEXCOUNT_MASK;

// What the shared code needs from a geometry or a sector. It borrows everything: slot points at
// the object's own resource entry pointer, so ReadNative can replace the entry through it.
struct Owner {
  void** slot;
  MeshHeader* header;
  const MaterialList* materials;
  std::uint32_t vertexCount;
  bool native;
};

Owner GeometryOwner(const void* object) {
  // The cast is there because reading and writing share this function; WriteNative and SizeNative
  // do not change the object.
  auto* g = const_cast<Geometry*>(static_cast<const Geometry*>(object));
  return Owner{&g->resourceEntry, g->mesh, &g->materials, std::uint32_t(g->vertexCount),
               (g->flags & kGeometryNative) != 0};
}

Owner SectorOwner(const void* object) {
  auto* s = const_cast<WorldSector*>(static_cast<const WorldSector*>(object));
  // A sector has neither materials nor a native flag of its own and takes both from its world.
  // Without a world it counts as not native: writing yields nothing and reading is refused.
  World* world = GetSectorWorld(s);
  return Owner{&s->resourceEntry, s->mesh, world != nullptr ? &world->materials : nullptr, s->vertexCount,
               world != nullptr && (world->flags & kWorldNative) != 0};
}

// Null while the owner has no resource entry, that is, no device data.
InstanceHeader* DataOf(const Owner& o) {
  auto* entry = static_cast<ResourceEntry*>(*o.slot);
  return entry == nullptr ? nullptr : static_cast<InstanceHeader*>(GetResourceEntryData(entry));
}

// Two bytes of serial, two of mesh count, then the mesh records: three meshes take 4 + 3 * 44 =
// 136 bytes.
std::uint32_t RecordSize(const InstanceHeader* data) { return 4 + kRecordMeshBytes * data->meshCount; }

std::uint32_t BodyLength(InstanceHeader* data) {
  // The 8 covers the platform word and the record size. One mesh with 6 indices and 4 vertices of
  // 24 bytes gives 48 + 8 + 12 + 96 = 164. This goes into the chunk header, so it has to follow
  // what WriteNative puts out.
  std::uint32_t l = RecordSize(data) + 8;
  InstancedMesh* meshes = GetInstancedMeshes(data);
  for (std::uint16_t m = 0; m < data->meshCount; ++m)
    l += 2 * std::uint32_t(meshes[m].indexCount) + std::uint32_t(meshes[m].stride * meshes[m].vertexCount);
  return l;
}

// Low byte first whatever the host order, so 0x33002 becomes 02 30 03 00.
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

void PackRecord(InstanceHeader* data, const MaterialList* list, std::uint8_t* out) {
  out[0] = std::uint8_t(data->serial);
  out[1] = std::uint8_t(data->serial >> 8);
  out[2] = std::uint8_t(data->meshCount);
  out[3] = std::uint8_t(data->meshCount >> 8);
  InstancedMesh* meshes = GetInstancedMeshes(data);
  for (std::uint16_t m = 0; m < data->meshCount; ++m) {
    const InstancedMesh& im = meshes[m];
    std::uint8_t* p = out + 4 + kRecordMeshBytes * m;
    // A pointer means nothing in a file, so the material is stored as its position in the owner's
    // list, and CheckMesh turns it back into a pointer. The two zero words hold their place in the
    // layout and are not read back.
    const std::uint32_t words[10] = {im.firstVertex,
                                     std::uint32_t(im.stride),
                                     std::uint32_t(im.vertexCount),
                                     std::uint32_t(im.indexCount),
                                     std::uint32_t(FindMaterialInList(list, im.material)),
                                     im.vertexFormat,
                                     std::uint32_t(im.primitiveType),
                                     0,
                                     0,
                                     im.baseIndex};
    for (int w = 0; w < 10; ++w) Put32(p + 4 * w, words[w]);
    p[40] = im.vertexAlpha;
    p[41] = im.pooled;
    p[42] = im.remapped;
    p[43] = 0;
  }
}

// Writes the chunk header, platform and record size, the packed record, and then for each mesh its
// indices followed by its vertices; ReadNative relies on that order. An owner that is not native
// or has no data writes nothing and still succeeds, while null reports a failure.
BinaryStream* WriteNative(BinaryStream* stream, const Owner& o) {
  InstanceHeader* data = DataOf(o);
  if (!o.native || data == nullptr) return stream;
  const std::uint32_t s = RecordSize(data);
  std::uint8_t* record = static_cast<std::uint8_t*>(EngineMalloc(s));
  if (record == nullptr) return nullptr;
  PackRecord(data, o.materials, record);
  std::uint8_t head[8];
  Put32(head, kNativePlatform);
  Put32(head + 4, s);
  bool ok = WriteChunkHeader(stream, kChunkStruct, BodyLength(data), kNativeVersion, 0xFFFF) != nullptr &&
            WriteStream(stream, head, 8) != nullptr && WriteStream(stream, record, s) != nullptr;
  EngineFree(record);
  InstancedMesh* meshes = GetInstancedMeshes(data);
  // Once ok is false the loop ends, so nothing more is written after a failed lock or write.
  for (std::uint16_t m = 0; ok && m < data->meshCount; ++m) {
    InstancedMesh& im = meshes[m];
    BYTE* p = nullptr;
    const UINT indexBytes = UINT(im.indexCount) * 2;
    if (im.indexBuffer != nullptr && indexBytes > 0) {
      // Zero offset and zero size lock the whole index buffer, which belongs to this mesh alone
      // when ReadNative made it.
      ok = SUCCEEDED(im.indexBuffer->Lock(0, 0, &p, 0));
      if (ok) {
        ok = WriteStream(stream, p, indexBytes) != nullptr;
        im.indexBuffer->Unlock();
      }
    }
    const UINT vertexBytes = UINT(im.stride * im.vertexCount);
    if (ok && im.vertexBuffer != nullptr) {
      // Vertex buffers can be shared between meshes, so only this mesh's part is locked. A
      // baseIndex of 100 with a stride of 24 starts at byte 2400.
      ok = SUCCEEDED(im.vertexBuffer->Lock(im.baseIndex * UINT(im.stride), vertexBytes, &p, D3DLOCK_NOSYSLOCK));
      if (ok) {
        ok = WriteStream(stream, p, vertexBytes) != nullptr;
        im.vertexBuffer->Unlock();
      }
    }
  }
  return ok ? stream : nullptr;
}

std::int32_t SizeNative(const Owner& o) {
  InstanceHeader* data = DataOf(o);
  // The same test as in WriteNative, so that the size is 0 exactly when nothing would be written.
  if (!o.native || data == nullptr) return 0;
  // The 12 is for the chunk header in front of the body.
  return std::int32_t(BodyLength(data) + 12);
}

// Returns false so that a check can set the error and fail in one statement.
bool Refuse() {
  SetWorldError(ErrBadModelData);
  return false;
}

// One mesh record checked against the owner's mesh and vertices.
bool CheckMesh(const std::uint8_t* p, const Owner& o, const Mesh& mesh, InstancedMesh* im) {
  im->firstVertex = LoadU32(p);
  im->stride = std::int32_t(LoadU32(p + 4));
  im->vertexCount = std::int32_t(LoadU32(p + 8));
  im->indexCount = std::int32_t(LoadU32(p + 12));
  const std::uint32_t material = LoadU32(p + 16);
  im->vertexFormat = LoadU32(p + 20);
  const std::uint32_t primitive = LoadU32(p + 24);
  // The stored place in the old vertex buffer has no meaning here; AcquirePooledVertexBuffer fills
  // in the new one.
  im->baseIndex = 0;
  im->vertexAlpha = p[40] != 0;
  // ReadNative takes vertex space from the pool, whatever the file says.
  im->pooled = 1;
  im->remapped = 0;
  const DWORD format = im->vertexFormat;
  // The sign is tested first, since the cast would turn a negative count into a large positive
  // one.
  if (im->indexCount < 0 || std::uint32_t(im->indexCount) != mesh.indexCount) return Refuse();
  // A mesh without indices was never given vertices or buffers.
  const bool empty = mesh.indexCount == 0 && im->vertexCount == 0;
  if (!empty) {
    // Only a plain position with the known extras passes, with at most eight texture sets.
    if ((format & ~kKnownFormatBits) != 0 || (format & D3DFVF_POSITION_MASK) != D3DFVF_XYZ ||
        ((format & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 8)
      return Refuse();
    // The stride has to be the size the format implies: position and normal alone make 24 bytes.
    // Later sizes and lock offsets are computed from it.
    if (im->stride <= 0 || std::uint32_t(im->stride) != GetVertexFormatSize(format)) return Refuse();
    // Written as a subtraction because firstVertex + vertexCount could wrap round. The test before
    // it keeps the difference from going below zero: with 100 owner vertices and firstVertex 90,
    // at most 10 are allowed.
    if (im->vertexCount <= 0 || im->firstVertex > o.vertexCount ||
        std::uint32_t(im->vertexCount) > o.vertexCount - im->firstVertex)
      return Refuse();
  }
  // Indexed by the engine's primitive kind; entry 0 is a filler, and kinds outside 1 to 6 are
  // refused before the lookup.
  static constexpr D3DPRIMITIVETYPE kTypes[7] = {D3DPRIMITIVETYPE(0), D3DPT_LINELIST,      D3DPT_LINESTRIP,
                                                 D3DPT_TRIANGLELIST,  D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN,
                                                 D3DPT_POINTLIST};
  const std::int32_t kind = GetMeshPrimitiveType(o.header->flags);
  if (kind <= 0 || kind > 6 || primitive != std::uint32_t(kTypes[kind])) return Refuse();
  im->primitiveType = D3DPRIMITIVETYPE(primitive);
  // This also applies to empty meshes, so every accepted mesh has a material from the owner's
  // list.
  if (o.materials == nullptr || material >= std::uint32_t(o.materials->count)) return Refuse();
  im->material = o.materials->materials[material];
  return true;
}

// Reads in stages: header and version, the record, the check of each mesh, the total size, and
// only then the device buffers. The new entry reaches the owner's slot at the very end, so a
// failure returns null and leaves the owner's previous data in place.
BinaryStream* ReadNative(BinaryStream* stream, std::int32_t length, const Owner& o) {
  std::uint32_t limit = std::uint32_t(length), body = 0, version = 0;
  if (!FindChunk(stream, kChunkStruct, &body, &version, &limit)) return nullptr;
  if (version < 0x31000 || version > kNativeVersion) {
    const ErrorRecord record{kErrorSourceWorld, ErrBadChunkVersion};
    SetEngineError(&record);
    return nullptr;
  }
  std::uint8_t head[8];
  // At least 8 bytes are needed here, or the subtraction below would wrap.
  if (body < 8 || ReadStream(stream, head, 8) != 8) return nullptr;
  if (LoadU32(head) != kNativePlatform) return nullptr;
  const std::uint32_t s = LoadU32(head + 4);
  body -= 8;
  // Native data describes meshes the owner already has: without them, or
  // with another count, nothing in it can be trusted.
  if (!o.native || o.header == nullptr || o.header->meshCount == 0 || s < 4 || s > body ||
      s != 4 + kRecordMeshBytes * o.header->meshCount) {
    // The record has to be exactly as long as the owner's mesh count demands: two meshes need 4 +
    // 2 * 44 = 92 bytes.
    Refuse();
    return nullptr;
  }
  std::uint8_t* record = static_cast<std::uint8_t*>(EngineMalloc(s));
  if (record == nullptr) return nullptr;
  if (ReadStream(stream, record, s) != s) {
    EngineFree(record);
    return nullptr;
  }
  // From here on body is the number of bytes left for indices and vertices.
  body -= s;
  const std::uint16_t meshCount = std::uint16_t(record[2] | record[3] << 8);
  // Sized by the owner's mesh count; the count in the record is compared with it before any mesh
  // is filled. Entry, header and meshes share one allocation.
  const std::uint32_t dataSize = sizeof(InstanceHeader) + sizeof(InstancedMesh) * o.header->meshCount;
  auto* entry = static_cast<ResourceEntry*>(EngineMalloc(sizeof(ResourceEntry) + dataSize));
  // Both failures share one clean-up and differ in the error they set.
  if (entry == nullptr || meshCount != o.header->meshCount) {
    if (entry == nullptr)
      SetWorldError(ErrOutOfMemory);
    else
      Refuse();
    EngineFree(entry);
    EngineFree(record);
    return nullptr;
  }
  *entry = ResourceEntry{nullptr,
                         nullptr,
                         dataSize,
                         o.slot != nullptr ? *o.slot : nullptr,
                         reinterpret_cast<ResourceEntry**>(o.slot),
                         DestroyInstanceData};
  entry->userData = nullptr;
  auto* data = static_cast<InstanceHeader*>(GetResourceEntryData(entry));
  // Leaves the buffer pointers null, so that if loading stops halfway DestroyInstanceData does not
  // meet garbage in the meshes not reached.
  std::memset(data, 0, dataSize);
  // The serial is the owner's: one from the file would not match the mesh
  // header made at load and would throw the data away at the first draw.
  data->serial = o.header->serial;
  data->meshCount = meshCount;
  InstancedMesh* meshes = GetInstancedMeshes(data);
  const Mesh* ownerMeshes = GetMeshes(o.header);
  bool ok = true;
  // CheckMesh compares each record with the owner's mesh at the same position, so the order of
  // meshes in the file matters.
  for (std::uint16_t m = 0; ok && m < meshCount; ++m)
    ok = CheckMesh(record + 4 + kRecordMeshBytes * m, o, ownerMeshes[m], &meshes[m]);
  EngineFree(record);
  std::uint32_t need = 0;
  for (std::uint16_t m = 0; ok && m < meshCount; ++m) {
    // Computed in 64 bits, since stride times vertex count can exceed 32.
    const std::uint64_t bytes = 2ull * std::uint32_t(meshes[m].indexCount) +
                                std::uint64_t(std::uint32_t(meshes[m].stride)) * std::uint32_t(meshes[m].vertexCount);
    // need never passes body while ok holds, so body - need cannot wrap. A mesh of 6 indices and 4
    // vertices of 24 bytes needs 12 + 96 = 108 bytes: with 108 left it fits, with 107 it is
    // refused.
    if (bytes > body - need) ok = Refuse();
    need += std::uint32_t(bytes);
  }
  // The buffers: indices checked against the mesh's vertices; vertex space
  // from the managed pool only, so that a device reset loses nothing.
  for (std::uint16_t m = 0; ok && m < meshCount; ++m) {
    InstancedMesh& im = meshes[m];
    BYTE* p = nullptr;
    if (im.indexCount > 0) {
      ok =
          CreateDeviceIndexBuffer(UINT(im.indexCount), &im.indexBuffer) && SUCCEEDED(im.indexBuffer->Lock(0, 0, &p, 0));
      // Leaves before the Unlock below, since there is no lock to undo.
      if (!ok) break;
      const UINT bytes = UINT(im.indexCount) * 2;
      ok = ReadStream(stream, p, bytes) == bytes;
      for (std::int32_t i = 0; ok && i < im.indexCount; ++i) {
        std::uint16_t index;
        std::memcpy(&index, p + 2 * i, 2);
        // An index counts from the mesh's own first vertex, so with 4 vertices 3 passes and 4 is
        // refused.
        if (index >= std::uint32_t(im.vertexCount)) ok = Refuse();
      }
      // Runs before the test of ok, so the buffer is unlocked after a short read or a bad index
      // too.
      im.indexBuffer->Unlock();
      if (!ok) break;
    }
    // CheckMesh lets a zero vertex count through only for a mesh without indices, which needs no
    // buffers.
    if (im.vertexCount == 0) continue;
    const std::uint32_t bytes = std::uint32_t(im.stride * im.vertexCount);
    // The order matters: the acquire sets baseIndex, and the lock uses it to find this mesh's part
    // of the shared buffer.
    ok = AcquirePooledVertexBuffer(im.vertexFormat, bytes, &im.vertexBuffer, &im.baseIndex) &&
         SUCCEEDED(im.vertexBuffer->Lock(im.baseIndex * UINT(im.stride), bytes, &p, D3DLOCK_NOSYSLOCK));
    if (!ok) break;
    ok = ReadStream(stream, p, bytes) == bytes;
    im.vertexBuffer->Unlock();
  }
  if (!ok) {
    // The entry is not in the owner's slot yet, so it is taken down here: first the device data it
    // holds, then its memory.
    DestroyInstanceData(entry);
    EngineFree(entry);
    return nullptr;
  }
  // The old entry goes only now that its replacement is complete.
  if (*o.slot != nullptr) FreeResourceEntry(static_cast<ResourceEntry*>(*o.slot));
  *o.slot = entry;
  return stream;
}

}  // namespace

BinaryStream* WriteGeometryNativeData(BinaryStream* stream, std::int32_t, const void* object, std::int32_t,
                                      std::int32_t) {
  return WriteNative(stream, GeometryOwner(object));
}
BinaryStream* WriteSectorNativeData(BinaryStream* stream, std::int32_t, const void* object, std::int32_t,
                                    std::int32_t) {
  return WriteNative(stream, SectorOwner(object));
}
// The geometry must already have its meshes, materials, vertex count and native flag when this
// runs, because the data is checked against them.
BinaryStream* ReadGeometryNativeData(BinaryStream* stream, std::int32_t length, void* object, std::int32_t,
                                     std::int32_t) {
  return ReadNative(stream, length, GeometryOwner(object));
}
// The sector must already belong to its world, which supplies the materials and the native flag.
BinaryStream* ReadSectorNativeData(BinaryStream* stream, std::int32_t length, void* object, std::int32_t,
                                   std::int32_t) {
  return ReadNative(stream, length, SectorOwner(object));
}
std::int32_t SizeGeometryNativeData(const void* object, std::int32_t, std::int32_t) {
  return SizeNative(GeometryOwner(object));
}
std::int32_t SizeSectorNativeData(const void* object, std::int32_t, std::int32_t) {
  return SizeNative(SectorOwner(object));
}

bool RegisterNativeDataStreams() {
  // The extension takes no bytes in the object and needs no constructor, since the data hangs on
  // the resource entry. Each plugin is registered before its stream functions, and the first
  // failure skips the rest.
  return RegisterGeometryPlugin(0, kNativeDataExtensionId, nullptr, nullptr, nullptr) >= 0 &&
         RegisterWorldSectorPlugin(0, kNativeDataExtensionId, nullptr, nullptr, nullptr) >= 0 &&
         RegisterGeometryPluginStream(kNativeDataExtensionId, ReadGeometryNativeData, WriteGeometryNativeData,
                                      SizeGeometryNativeData) >= 0 &&
         RegisterWorldSectorPluginStream(kNativeDataExtensionId, ReadSectorNativeData, WriteSectorNativeData,
                                         SizeSectorNativeData) >= 0;
}
