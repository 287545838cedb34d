/*
 * Creates, edits, reads and frees reference-counted geometries. The record, plug-in data and
 * vertex and triangle arrays share one zeroed block; morph targets have a second block so that
 * they can grow. The mesh header is derived from the triangles: LockGeometry drops it before they
 * change and UnlockGeometry rebuilds it. ReadGeometry checks the counts, calls CreateGeometry,
 * fills the arrays, then reads the materials before the plug-in data, because the mesh extension
 * needs the material list.
 */
#include "engine/world/geometry.h"

#include <cmath>
#include <cstring>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"

// CreateGeometry takes the record size from here, not from sizeof(Geometry), so plug-in data sits
// between the struct and the arrays. Plug-ins have to register before the first geometry is made,
// as an allocated block has no room for more.
PluginRegistry g_geometryPluginRegistry = MakePluginRegistry(sizeof(Geometry));

namespace {

std::int32_t s_geometryOpenCount = 0;

// The count byte wins over the two flag bits: 0x00030004 gives 3 sets, while 0x84 gives 2. The
// byte can hold up to 255, so CreateGeometry checks the result against kMaxTexCoordSets.
std::int32_t SetCountOf(std::uint32_t flags) {
  if (const std::uint32_t s = (flags >> 16) & 0xFF) return static_cast<std::int32_t>(s);
  if (flags & kGeometryTexCoords2) return 2;
  if (flags & kGeometryTexCoords1) return 1;
  return 0;
}

// Bytes of one target's arrays: 10 vertices with normals take 240. Native geometry yields 0, which
// GrowMorphTargets turns into null array pointers.
std::size_t TargetVertexBytes(const Geometry* g) {
  if (g->flags & kGeometryNative) return 0;
  const std::size_t v = static_cast<std::size_t>(g->vertexCount);
  return (g->flags & kGeometryNormals) ? 24 * v : 12 * v;
}

// Grows the morph target block by `extra` targets: all records first, then
// per target its positions and normals. New targets are zeroed.
bool GrowMorphTargets(Geometry* g, std::int32_t extra) {
  // The old block stays in use until the new one is filled, so a failed allocation leaves the
  // geometry as it was.
  const std::size_t oldCount = static_cast<std::size_t>(g->morphTargetCount);
  const std::size_t count = oldCount + static_cast<std::size_t>(extra);
  const std::size_t perTarget = TargetVertexBytes(g);
  auto* block = static_cast<std::uint8_t*>(EngineCalloc(1, count * (sizeof(MorphTarget) + perTarget)));
  if (block == nullptr) return SetWorldError(ErrOutOfMemory);
  auto* targets = reinterpret_cast<MorphTarget*>(block);
  std::uint8_t* data = block + count * sizeof(MorphTarget);
  const std::size_t v = static_cast<std::size_t>(g->vertexCount);
  for (std::size_t i = 0; i < count; ++i) {
    targets[i].geometry = g;
    targets[i].sphere = i < oldCount ? g->morphTargets[i].sphere : BoundingSphere{{0, 0, 0}, 0};
    // Pointers are recomputed, since the old ones lead into the block about to be freed. With 10
    // vertices and normals, target 1 has its positions at data + 240 and its normals 120 bytes
    // further on.
    targets[i].positions = perTarget ? reinterpret_cast<Vec3*>(data + i * perTarget) : nullptr;
    targets[i].normals = perTarget && (g->flags & kGeometryNormals) ? targets[i].positions + v : nullptr;
    if (i < oldCount && perTarget) std::memcpy(data + i * perTarget, g->morphTargets[i].positions, perTarget);
  }
  if (g->morphTargets != nullptr) EngineFree(g->morphTargets);
  g->morphTargets = targets;
  g->morphTargetCount = static_cast<std::int32_t>(count);
  return true;
}

Material* TriangleMaterial(const Geometry* g, const GeometryTriangle& t) {
  return t.material < 0 ? nullptr : GetMaterialFromList(&g->materials, t.material);
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Reads n bytes into out, or fails the struct.
bool Take(BinaryStream* stream, void* out, std::size_t n, std::uint32_t* left) {
  // Testing the bound before reading keeps an oversized array from running into the next chunk.
  if (n > *left) return SetWorldError(ErrBadModelData);
  if (ReadStream(stream, out, static_cast<std::uint32_t>(n)) != n) return SetWorldError(ErrShortRead);
  *left -= static_cast<std::uint32_t>(n);
  return true;
}

// The arrays of the struct after its 28 bytes; left is what remains of it.
bool ReadGeometryArrays(BinaryStream* stream, Geometry* g, std::int32_t targets, std::uint32_t* left) {
  const std::size_t v = static_cast<std::size_t>(g->vertexCount);
  if (!(g->flags & kGeometryNative) && v != 0) {
    if ((g->flags & kGeometryPrelit) && !Take(stream, g->prelight, 4 * v, left)) return false;
    for (std::int32_t s = 0; s < g->texCoordSetCount; ++s) {
      if (!Take(stream, g->texCoords[s], 8 * v, left)) return false;
    }
    for (std::int32_t i = 0; i < g->triangleCount; ++i) {
      std::uint8_t raw[8];
      if (!Take(stream, raw, 8, left)) return false;
      // The first value of each word is in its high half: w0 = 0x00050007 and w1 = 0x0009FFFF give
      // vertices 5, 7 and 9 and material -1.
      const std::uint32_t w0 = LoadU32(raw), w1 = LoadU32(raw + 4);
      GeometryTriangle& t = g->triangles[i];
      t = GeometryTriangle{
          {static_cast<std::uint16_t>(w0 >> 16), static_cast<std::uint16_t>(w0), static_cast<std::uint16_t>(w1 >> 16)},
          static_cast<std::int16_t>(w1 & 0xFFFF)};
      // BuildGeometryMeshes passes these indices on without a range check, so one of v or more has
      // to stop here.
      if (t.vertex[0] >= v || t.vertex[1] >= v || t.vertex[2] >= v) return SetWorldError(ErrBadModelData);
    }
  }
  // CreateGeometry already made the first target; the others are added in one step, so existing
  // data is copied once.
  if (targets > 1 && !GrowMorphTargets(g, targets - 1)) return false;
  for (std::int32_t i = 0; i < targets; ++i) {
    std::uint8_t raw[24];
    if (!Take(stream, raw, 24, left)) return false;
    MorphTarget& target = g->morphTargets[i];
    target.sphere = BoundingSphere{{LoadF32(raw), LoadF32(raw + 4), LoadF32(raw + 8)}, LoadF32(raw + 12)};
    // Positions and bounds feed every matrix and placement after: no NaN or infinity gets in.
    if (!Finite(target.sphere.centre) || !std::isfinite(target.sphere.radius)) {
      return SetWorldError(ErrBadModelData);
    }
    // The two words tell whether the arrays follow in the stream. An absent array keeps the zeros
    // it was allocated with.
    const bool positions = LoadU32(raw + 16) != 0, normals = LoadU32(raw + 20) != 0;
    // A flag for an array the geometry does not have would read into nothing.
    if ((positions && target.positions == nullptr) || (normals && target.normals == nullptr)) {
      return SetWorldError(ErrBadModelData);
    }
    if (positions && !Take(stream, target.positions, 12 * v, left)) return false;
    for (std::size_t k = 0; positions && k < v; ++k)
      if (!Finite(target.positions[k])) return SetWorldError(ErrBadModelData);
    if (normals && !Take(stream, target.normals, 12 * v, left)) return false;
  }
  return true;
}

}  // namespace

void* OpenGeometryModule(void* instance, std::int32_t, std::int32_t) {
  ++s_geometryOpenCount;
  return instance;
}

void* CloseGeometryModule(void* instance, std::int32_t, std::int32_t) {
  --s_geometryOpenCount;
  return instance;
}

// Returns a geometry with one reference, one morph target and no materials; native geometry keeps
// its counts but gets no vertex or triangle arrays. Plug-in constructors run last, on a filled-in
// record.
Geometry* CreateGeometry(std::int32_t vertexCount, std::int32_t triangleCount, std::uint32_t flags) {
  if (vertexCount < 0 || vertexCount > kMaxGeometryVertices) {
    if (vertexCount < 0) return SetWorldError(ErrBadModelData);
    return SetWorldError(ErrGeometryVertexCount);
  }
  if (triangleCount < 0) return SetWorldError(ErrBadModelData);
  const std::int32_t sets = SetCountOf(flags);
  if (sets > kMaxTexCoordSets) return SetWorldError(ErrBadModelData);
  // The set flags are rebuilt from the count so that they agree with it: 0x00030004 means 3 sets
  // and is stored as 0x80. The count itself lives on in texCoordSetCount.
  const std::uint32_t derived = sets == 1   ? std::uint32_t{kGeometryTexCoords1}
                                : sets >= 2 ? std::uint32_t{kGeometryTexCoords2}
                                            : 0u;
  const std::uint32_t stored = (flags & 0x0F000000u) | (flags & 0x7Bu) | derived;
  const bool native = (stored & kGeometryNative) != 0;
  const std::size_t v = static_cast<std::size_t>(vertexCount), t = static_cast<std::size_t>(triangleCount);
  const std::size_t prelight = (!native && (stored & kGeometryPrelit)) ? 4 * v : 0;
  const std::size_t texCoords = native ? 0 : static_cast<std::size_t>(sets) * 8 * v;
  const std::size_t triangles = native ? 0 : 8 * t;
  const std::size_t record = static_cast<std::size_t>(g_geometryPluginRegistry.size);
  // Later code relies on the zeroing: GrowMorphTargets needs a count of 0 and a null pointer on
  // its first call, and LockGeometry tests mesh for null.
  auto* block = static_cast<std::uint8_t*>(EngineCalloc(1, record + prelight + texCoords + triangles));
  if (block == nullptr) return SetWorldError(ErrOutOfMemory);
  auto* g = reinterpret_cast<Geometry*>(block);
  g->header = ObjectHeader{kObjectTypeGeometry, 0, 0, 0, nullptr};
  g->flags = stored;
  g->refCount = 1;
  g->triangleCount = triangleCount;
  g->vertexCount = vertexCount;
  g->texCoordSetCount = sets;
  InitMaterialList(&g->materials);
  std::uint8_t* next = block + record;
  if (!native) {
    if (prelight) g->prelight = reinterpret_cast<RGBA*>(next);
    next += prelight;
    for (std::int32_t s = 0; s < sets; ++s) g->texCoords[s] = reinterpret_cast<TexCoord*>(next + 8 * v * s);
    next += texCoords;
    g->triangles = triangleCount ? reinterpret_cast<GeometryTriangle*>(next) : nullptr;
    // A zeroed index would mean the first material in the list, so each triangle is set to none.
    for (std::size_t i = 0; i < t; ++i) g->triangles[i].material = -1;
  }
  if (AddMorphTarget(g) < 0) {
    EngineFree(block);
    return nullptr;
  }
  g->surface = SurfaceProperties{1.0f, 1.0f, 1.0f};
  if (ConstructPlugins(&g_geometryPluginRegistry, g) == nullptr) {
    EngineFree(g->morphTargets);
    EngineFree(block);
    return nullptr;
  }
  return g;
}

// Returns the index of the new target. The whole target block moves, so MorphTarget pointers taken
// earlier have to be fetched again.
std::int32_t AddMorphTarget(Geometry* geometry) {
  if (!GrowMorphTargets(geometry, 1)) return -1;
  return geometry->morphTargetCount - 1;
}

bool DestroyGeometry(Geometry* geometry) {
  if (geometry == nullptr) return SetWorldError(ErrNullArgument);
  if (geometry->refCount > 1) {
    --geometry->refCount;
    return true;
  }
  // The extra count guards the teardown: if a plug-in destructor calls DestroyGeometry on this
  // geometry, that call sees 2 and merely decrements.
  ++geometry->refCount;
  LockGeometry(geometry, kGeometryLockAll);
  DestructPlugins(&g_geometryPluginRegistry, geometry);
  FreeOwnedResourceEntry(&geometry->resourceEntry);
  if (geometry->morphTargets != nullptr) EngineFree(geometry->morphTargets);
  DestroyMaterialList(&geometry->materials);
  EngineFree(geometry);
  return true;
}

// The triangle has to belong to this geometry, as the index refers to its list. A listed material
// is reused; a new one is appended, which takes a reference. An existing mesh is not updated, so
// call LockGeometry with kGeometryLockTriangles before and UnlockGeometry after.
Geometry* SetTriangleMaterial(Geometry* geometry, GeometryTriangle* triangle, Material* material) {
  if (material == nullptr) {
    triangle->material = -1;
    return geometry;
  }
  std::int32_t index = FindMaterialInList(&geometry->materials, material);
  if (index < 0) index = AppendMaterialToList(&geometry->materials, material);
  // The index is stored in 16 signed bits: 32767 still fits, while 32768 would become -32768 and
  // read as no material.
  if (index < 0 || index > 0x7FFF) return nullptr;
  triangle->material = static_cast<std::int16_t>(index);
  return geometry;
}

Geometry* ForEachGeometryMaterial(Geometry* geometry, MaterialCallback callback, void* data) {
  // A null from the callback ends the walk. The count is read again on each pass, so materials the
  // callback appends are visited too.
  for (std::int32_t i = 0; i < geometry->materials.count; ++i) {
    if (callback(geometry->materials.materials[i], data) == nullptr) break;
  }
  return geometry;
}

// Call this before changing triangles. With the triangle bit set the mesh goes, as it would no
// longer match them; other bits are just recorded.
Geometry* LockGeometry(Geometry* geometry, std::uint16_t lockFlags) {
  geometry->lockFlags |= lockFlags;
  if ((lockFlags & kGeometryLockTriangles) && geometry->mesh != nullptr) {
    DestroyMeshHeader(geometry->mesh);
    geometry->mesh = nullptr;
  }
  return geometry;
}

// Feeds each triangle with its material to a builder. Native geometry has no triangle array and
// gets a header built from none. The mesh pointer has to be null on entry, as both callers here
// check, because it is overwritten without being freed.
Geometry* BuildGeometryMeshes(Geometry* geometry) {
  const std::int32_t t = geometry->triangles ? geometry->triangleCount : 0;
  MeshBuilder* builder = CreateMeshBuilder(t);
  if (builder == nullptr) return nullptr;
  for (std::int32_t i = 0; i < t; ++i) {
    const GeometryTriangle& tri = geometry->triangles[i];
    AddMeshBuilderTriangle(builder, TriangleMaterial(geometry, tri), tri.vertex[0], tri.vertex[1], tri.vertex[2]);
  }
  MeshHeader* header = BuildMeshHeader(builder, geometry->flags & kGeometryStrips);
  if (header == nullptr) {
    DestroyMeshBuilder(builder);
    return nullptr;
  }
  geometry->mesh = header;
  return geometry;
}

Geometry* UnlockGeometry(Geometry* geometry) {
  if (geometry->mesh == nullptr && BuildGeometryMeshes(geometry) == nullptr) return nullptr;
  return geometry;
}

std::int32_t RegisterGeometryPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                    PluginDestructor destructor, PluginCopier copier) {
  return AttachPluginData(&g_geometryPluginRegistry, size, pluginId, constructor, destructor, copier);
}

std::int32_t RegisterGeometryPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                          PluginStreamGetSize getSize) {
  return SetPluginStreamCallbacks(&g_geometryPluginRegistry, pluginId, read, write, getSize);
}

// After CreateGeometry, each step is skipped once ok is false, and the single failure exit
// destroys the geometry, so a half-read one is not returned.
Geometry* ReadGeometry(BinaryStream* stream, std::uint32_t* limit) {
  std::uint32_t unlimited = 0xFFFFFFFFu;
  if (limit == nullptr) limit = &unlimited;
  ClampLimitToStream(stream, limit);
  std::uint8_t raw[28];
  std::uint32_t length = 0;
  if (!ReadWorldStruct(stream, limit, raw, 28, 28, &length)) return nullptr;
  std::uint32_t left = length - 28;
  const std::uint32_t flags = LoadU32(raw);
  const auto triangles = static_cast<std::int32_t>(LoadU32(raw + 4));
  const auto vertices = static_cast<std::int32_t>(LoadU32(raw + 8));
  const auto targets = static_cast<std::int32_t>(LoadU32(raw + 12));
  const bool native = (flags & kGeometryNative) != 0;
  // Counts the struct cannot hold are refused before anything is allocated:
  // 8 bytes per triangle, 24 per morph target; triangles need vertices.
  if (triangles < 0 || vertices < 0 || targets < 1 || static_cast<std::uint32_t>(targets) > left / 24 ||
      (!native && static_cast<std::uint32_t>(triangles) > left / 8) || (!native && triangles > 0 && vertices == 0)) {
    return SetWorldError(ErrBadModelData);
  }
  // Every morph target gets its arrays whether the file carries them or not.
  const std::size_t perTarget =
      native ? 0 : static_cast<std::size_t>(vertices) * ((flags & kGeometryNormals) ? 24 : 12);
  // A target can cost the file just 24 bytes but need 24 * 65535 = 1572840 bytes of arrays in
  // memory, so the total is capped before allocation.
  if (static_cast<std::size_t>(targets) * (sizeof(MorphTarget) + perTarget) > kMaxReadObjectBytes) {
    return SetWorldError(ErrBadModelData);
  }
  Geometry* g = CreateGeometry(vertices, triangles, flags);
  if (g == nullptr) return nullptr;
  g->surface = SurfaceProperties{LoadF32(raw + 16), LoadF32(raw + 20), LoadF32(raw + 24)};
  bool ok = ReadGeometryArrays(stream, g, targets, &left) && (left == 0 || SkipStream(stream, left) != nullptr);
  // materials: the geometry's coefficients are the defaults of those that carry none
  std::uint32_t listLength = 0;
  ok = ok && FindWorldChunk(stream, kChunkMaterialList, &listLength, limit);
  if (ok) {
    // These defaults are shared by the whole material module, so they are reset below whether or
    // not the list could be read. Otherwise materials created later would start with this
    // geometry's coefficients.
    SetMaterialReadDefaults(&g->surface);
    ok = ReadMaterialList(stream, &g->materials, &listLength) != nullptr &&
         (listLength == 0 || SkipStream(stream, listLength) != nullptr);
    SetMaterialReadDefaults(nullptr);
  }
  // This check has to wait until the list is read, which comes after the triangles. Negative
  // indices pass, as they mean no material.
  for (std::int32_t i = 0; ok && g->triangles != nullptr && i < triangles; ++i) {
    if (g->triangles[i].material >= g->materials.count) ok = SetWorldError(ErrBadModelData);
  }
  // A mesh extension can set g->mesh here; building from the triangles is the fallback.
  ok = ok && ReadPluginData(&g_geometryPluginRegistry, stream, g, limit) != nullptr;
  ok = ok && (g->mesh != nullptr || BuildGeometryMeshes(g) != nullptr);
  if (!ok) {
    DestroyGeometry(g);
    return nullptr;
  }
  return g;
}

// Mesh extension ------------------------------------------------------------------------

BinaryStream* ReadGeometryMeshes(BinaryStream* stream, std::int32_t length, void* object, std::int32_t, std::int32_t) {
  auto* g = static_cast<Geometry*>(object);
  // The new header is read before the old one is destroyed, so a failed read leaves the current
  // mesh in place.
  MeshHeader* header = ReadMeshes(stream, length, &g->materials, g->vertexCount, (g->flags & kGeometryNative) != 0);
  if (header == nullptr) return nullptr;
  if (g->mesh != nullptr) DestroyMeshHeader(g->mesh);
  g->mesh = header;
  return stream;
}

BinaryStream* WriteGeometryMeshes(BinaryStream* stream, std::int32_t, const void* object, std::int32_t, std::int32_t) {
  const auto* g = static_cast<const Geometry*>(object);
  if (g->mesh == nullptr) return stream;
  return WriteMeshes(g->mesh, stream, &g->materials, (g->flags & kGeometryNative) != 0);
}

std::int32_t SizeGeometryMeshes(const void* object, std::int32_t, std::int32_t) {
  const auto* g = static_cast<const Geometry*>(object);
  return SizeMeshes(g->mesh, (g->flags & kGeometryNative) != 0);
}
