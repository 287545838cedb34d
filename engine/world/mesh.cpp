/*
 * Groups triangles by material into one block of index arrays, and saves and loads such blocks. A
 * builder taken from the module's free list collects triangles one by one. BuildMeshHeader then
 * sorts them by material, cuts the sorted entries into runs, writes each run as a list or a strip,
 * and gives the builder back. ReadMeshes fills the same kind of block straight from a stream, with
 * no builder. The module offset and its serial counter are shared by both paths, so OpenMeshModule
 * has to run before a builder is made.
 */
#include "engine/world/mesh.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/image/texture.h"
#include "engine/core/kernel/freelist.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/material.h"
#include "engine/world/mesh_strips.h"

// Shared by its owners, so it must not be written to; DestroyMeshHeader leaves it alone.
MeshHeader g_emptyMeshHeader{0, 0, 0, 0, 0};

namespace {

// Negative while the module is closed, which makes ModuleData return null.
std::int32_t s_meshOffset = -1;
// Indexed by the low five flag bits, with 0 for a combination that names no type.
// kFlagsByPrimitive is the inverse, indexed by type less one: flags 1 give type 4, and entry 3
// there gives 1 back.
constexpr std::int32_t kPrimitiveByFlags[32] = {3, 4, 5, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                                6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint32_t kFlagsByPrimitive[6] = {4, 8, 0, 1, 2, 16};

MeshModuleData* ModuleData() { return s_meshOffset < 0 ? nullptr : GetEngineModuleData<MeshModuleData>(s_meshOffset); }

// Gives 0 when the module is closed. Otherwise the 16-bit counter runs to 65535, wraps to 0 and
// goes on from 1.
std::uint16_t NextSerial() {
  MeshModuleData* data = ModuleData();
  if (data == nullptr) return 0;
  // Serial 0 is the shared empty header's: a header of no meshes given it
  // after the counter wraps would read as that one and never be freed.
  if (data->serial == 0) data->serial = 1;
  return data->serial++;
}

// A material counts as transparent by its own alpha or by a raster format that has alpha bits; the
// texels themselves are not looked at.
bool IsTransparent(const Material* material) {
  if (material->color.alpha != 255) return true;
  if (material->texture == nullptr || material->texture->raster == nullptr) return false;
  const std::uint32_t format = GetRasterFormat(material->texture->raster) & 0xF00;
  return format == kRasterFormat1555 || format == kRasterFormat4444 || format == kRasterFormat8888;
}

// Compared from part 0 up, the first difference deciding.
struct SortKey {
  std::uintptr_t part[5];
};

// Opaque materials come before transparent ones, and those sharing a raster, then a pipeline, then
// a texture lie together. The material's own address comes last, so two different materials never
// compare equal and each gets a single run. Null has an all-zero key and sorts first. The address
// parts can order materials differently from one run of the program to the next.
SortKey KeyOf(const Material* m) {
  if (m == nullptr) return SortKey{{0, 0, 0, 0, 0}};
  const Raster* raster = m->texture ? m->texture->raster : nullptr;
  return SortKey{{IsTransparent(m) ? 1u : 0u, reinterpret_cast<std::uintptr_t>(raster),
                  reinterpret_cast<std::uintptr_t>(m->pipeline), reinterpret_cast<std::uintptr_t>(m->texture),
                  reinterpret_cast<std::uintptr_t>(m)}};
}

int CompareBuilderTriangles(const void* left, const void* right) {
  const Material* a = (*static_cast<MeshBuilderEntry* const*>(left))->material;
  const Material* b = (*static_cast<MeshBuilderEntry* const*>(right))->material;
  if (a == b) return 0;
  const SortKey ka = KeyOf(a), kb = KeyOf(b);
  for (int i = 0; i < 5; ++i) {
    if (ka.part[i] != kb.part[i]) return ka.part[i] < kb.part[i] ? -1 : 1;
  }
  return 0;
}

// The builder's entries, sorted by material; false when out of memory.
bool SortedEntries(MeshBuilder* builder, std::vector<MeshBuilderEntry*>& sorted) {
  try {
    sorted.resize(static_cast<std::size_t>(builder->count));
  } catch (...) {
    return SetWorldError(ErrOutOfMemory);
  }
  // The sorted pointers point into the builder's own array, so no triangle may be added while they
  // are in use.
  for (std::int32_t i = 0; i < builder->count; ++i) sorted[i] = &builder->entries[i];
  // Stable, so that a material's triangles keep the order they were added in
  // and the strips built from them are the same on every library.
  std::stable_sort(sorted.begin(), sorted.end(), [](const MeshBuilderEntry* a, const MeshBuilderEntry* b) {
    return CompareBuilderTriangles(&a, &b) < 0;
  });
  return true;
}

// One block: head, `meshes` records, then `indices` indices.
MeshHeader* AllocateHeader(std::uint32_t flags, std::size_t meshes, std::size_t indices) {
  // With 8-byte pointers, 2 meshes and 12 indices take 16 + 2 * 24 + 12 * 2 = 88 bytes. The mesh
  // records and indices are left unset for the caller to fill. The mesh count is stored in 16
  // bits, so callers check it against 0xFFFF first.
  const std::size_t bytes = sizeof(MeshHeader) + meshes * sizeof(Mesh) + indices * sizeof(std::uint16_t);
  auto* header = static_cast<MeshHeader*>(EngineMalloc(bytes));
  if (header == nullptr) return SetWorldError(ErrOutOfMemory);
  header->flags = flags;
  header->meshCount = static_cast<std::uint16_t>(meshes);
  header->serial = NextSerial();
  header->totalIndexCount = static_cast<std::uint32_t>(indices);
  header->firstMeshOffset = 0;
  return header;
}

// Reads meshCount to step over the records, so it works only once the head is filled in.
std::uint16_t* FirstIndex(MeshHeader* header) {
  return reinterpret_cast<std::uint16_t*>(GetMeshes(header) + header->meshCount);
}

// Runs of one material in the sorted entries: (start, length).
std::vector<std::pair<std::size_t, std::size_t>> MaterialRuns(const std::vector<MeshBuilderEntry*>& sorted) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // A new run starts with length 0 because the next line counts its first entry too: materials
    // A, A, B give (0, 2) and (2, 1). This relies on the entries being sorted.
    if (i == 0 || sorted[i]->material != sorted[i - 1]->material) runs.push_back({i, 0});
    ++runs.back().second;
  }
  return runs;
}

MeshHeader* BuildMeshLists(MeshBuilder* builder) {
  std::vector<MeshBuilderEntry*> sorted;
  if (!SortedEntries(builder, sorted)) return nullptr;
  const auto runs = MaterialRuns(sorted);
  if (runs.size() > 0xFFFF) return SetWorldError(ErrBadModelData);
  MeshHeader* header = AllocateHeader(0, runs.size(), 3 * sorted.size());
  if (header == nullptr) return nullptr;
  std::uint16_t* next = FirstIndex(header);
  Mesh* mesh = GetMeshes(header);
  for (const auto& [start, length] : runs) {
    // The index arrays lie back to back in mesh order, so next ends each mesh where the following
    // one starts.
    mesh->indices = next;
    mesh->indexCount = static_cast<std::uint32_t>(3 * length);
    mesh->material = sorted[start]->material;
    for (std::size_t i = start; i < start + length; ++i) {
      for (std::uint16_t v : sorted[i]->vertex) *next++ = v;
    }
    // Reordering stays inside this mesh's own indices, so next is still right afterwards. It needs
    // indices and indexCount to be set already.
    ReorderMeshTriangles(mesh);
    ++mesh;
  }
  return header;
}

// One strip per material, built across the triangles' shared edges.
MeshHeader* BuildMeshStrips(MeshBuilder* builder) {
  std::vector<MeshBuilderEntry*> sorted;
  if (!SortedEntries(builder, sorted)) return nullptr;
  const auto runs = MaterialRuns(sorted);
  if (runs.size() > 0xFFFF) return SetWorldError(ErrBadModelData);
  // The strips are all made before the block is allocated, since their total length is known only
  // after joining.
  std::vector<Strip> strips(runs.size());
  std::size_t total = 0;
  try {
    std::vector<StripTriangleIndices> group;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      group.clear();
      for (std::size_t i = runs[r].first; i < runs[r].first + runs[r].second; ++i) {
        const std::uint16_t* v = sorted[i]->vertex;
        group.push_back({v[0], v[1], v[2]});
      }
      strips[r] = JoinStrips(BuildGroupStrips(group));
      total += strips[r].size();
    }
  } catch (const std::bad_alloc&) {
    return SetWorldError(ErrOutOfMemory);
  }
  MeshHeader* header = AllocateHeader(kMeshFlagStrips, runs.size(), total);
  if (header == nullptr) return nullptr;
  std::uint16_t* next = FirstIndex(header);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    Mesh& mesh = GetMeshes(header)[r];
    mesh.indices = next;
    mesh.indexCount = static_cast<std::uint32_t>(strips[r].size());
    mesh.material = sorted[runs[r].first]->material;
    std::copy(strips[r].begin(), strips[r].end(), next);
    next += strips[r].size();
  }
  return header;
}

}  // namespace

// The mask keeps the lookup inside the table, but it also drops higher bits, so a caller that must
// refuse them has to test them itself.
std::int32_t GetMeshPrimitiveType(std::uint32_t flags) { return kPrimitiveByFlags[flags & 0x1F]; }

// An unknown type gives 0, which is also the answer for type 3, so the two cannot be told apart by
// the result.
std::uint32_t GetMeshFlagsForPrimitive(std::int32_t primitiveType) {
  return primitiveType >= 1 && primitiveType <= 6 ? kFlagsByPrimitive[primitiveType - 1] : 0;
}

void* OpenMeshModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<MeshModuleData>(instance, offset);
  data->serial = 1;
  // The count goes up on every open, but the free list is created only on the first or when there
  // is none. If that fails the count is taken back and the offset stays as it was.
  if (data->openCount++ == 0 || data->builders == nullptr) {
    data->builders = CreateFreeList(sizeof(MeshBuilder), 50, 0);
    if (data->builders == nullptr) {
      --data->openCount;
      return nullptr;
    }
  }
  s_meshOffset = offset;
  return instance;
}

void* CloseMeshModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<MeshModuleData>(instance, offset);
  if (--data->openCount <= 0 && data->builders != nullptr) {
    DestroyFreeList(data->builders);
    data->builders = nullptr;
  }
  s_meshOffset = -1;
  return instance;
}

// A capacity of 0 is allowed and leaves entries null until the first triangle is added.
MeshBuilder* CreateMeshBuilder(std::int32_t capacity) {
  MeshModuleData* data = ModuleData();
  if (data == nullptr) return SetWorldError(ErrEngineNotStarted);
  if (capacity < 0) return SetWorldError(ErrBadModelData);
  auto* builder = static_cast<MeshBuilder*>(EngineAllocEntry(data->builders));
  if (builder == nullptr) return SetWorldError(ErrOutOfMemory);
  builder->capacity = capacity;
  builder->count = 0;
  builder->entries = nullptr;
  if (capacity > 0) {
    builder->entries =
        static_cast<MeshBuilderEntry*>(EngineMalloc(sizeof(MeshBuilderEntry) * static_cast<std::size_t>(capacity)));
    if (builder->entries == nullptr) {
      EngineFreeEntry(data->builders, builder);
      return SetWorldError(ErrOutOfMemory);
    }
  }
  return builder;
}

MeshBuilder* AddMeshBuilderTriangle(MeshBuilder* builder, Material* material, std::uint16_t a, std::uint16_t b,
                                    std::uint16_t c) {
  // Growth is by one entry at a time, so a builder given the full triangle count at creation
  // avoids a reallocation per triangle. The new pointer is held apart until it is known to be
  // good, so a failure leaves the builder's fields unchanged.
  if (builder->count >= builder->capacity) {
    const std::size_t grown = static_cast<std::size_t>(builder->capacity) + 1;
    auto* entries = static_cast<MeshBuilderEntry*>(EngineRealloc(builder->entries, sizeof(MeshBuilderEntry) * grown));
    if (entries == nullptr) return SetWorldError(ErrOutOfMemory);
    builder->entries = entries;
    builder->capacity = static_cast<std::int32_t>(grown);
  }
  builder->entries[builder->count++] = MeshBuilderEntry{{a, b, c}, material};
  return builder;
}

// The builder goes back to the module's free list, so the module must still be open.
bool DestroyMeshBuilder(MeshBuilder* builder) {
  if (builder->entries != nullptr) EngineFree(builder->entries);
  EngineFreeEntry(ModuleData()->builders, builder);
  return true;
}

// Only bit 0 of strips is looked at. An empty builder yields the shared empty header.
MeshHeader* BuildMeshHeader(MeshBuilder* builder, std::uint32_t strips) {
  MeshHeader* header = &g_emptyMeshHeader;
  if (builder->count > 0) {
    header = (strips & 1) ? BuildMeshStrips(builder) : BuildMeshLists(builder);
    if (header == nullptr) return nullptr;
  }
  DestroyMeshBuilder(builder);
  return header;
}

// Null, the shared header and a header whose fields are all zero are accepted and not freed.
bool DestroyMeshHeader(MeshHeader* header) {
  if (header != nullptr && header != &g_emptyMeshHeader &&
      (header->flags | header->meshCount | header->serial | header->totalIndexCount | header->firstMeshOffset) != 0) {
    EngineFree(header);
  }
  return true;
}

// A callback that returns null ends the walk early; the header is returned either way.
MeshHeader* ForEachMesh(MeshHeader* header, MeshCallback callback, void* data) {
  for (std::uint16_t i = 0; i < header->meshCount; ++i) {
    if (callback(&GetMeshes(header)[i], header, data) == nullptr) break;
  }
  return header;
}

Mesh* ReorderMeshTriangles(Mesh* mesh) {
  // Works on whole triangles only; one or two indices left at the end stay where they are.
  const std::uint32_t n = mesh->indexCount / 3 * 3;
  if (n == 0) return mesh;
  std::uint32_t m = 0;
  // The OR of all indices is never below the largest, so it can size the bitmap: 5 and 8 give 13,
  // and (13 + 32) / 8 = 5 bytes hold bits 0 to 39.
  for (std::uint32_t i = 0; i < n; ++i) m |= mesh->indices[i];
  std::vector<std::uint8_t> marks;
  std::vector<std::uint16_t> copy;
  try {
    marks.resize((m + 32) / 8);
    copy.assign(mesh->indices, mesh->indices + n);
  } catch (...) {
    return mesh;  // left as it was
  }
  // 0xFFFF marks a triangle already written back (an index can be 0xFFFF only
  // with 65536 vertices, which no owner has).
  std::uint32_t written = 0;
  // Each pass clears the marks and takes every remaining triangle that touches no vertex marked so
  // far. (0,1,2), (2,1,3), (4,5,6) come out as first, third, second. The first triangle left
  // always fits, so every pass makes progress. A fan around one vertex yields one triangle per
  // pass, so the time grows with the square of its size.
  while (written < n) {
    std::fill(marks.begin(), marks.end(), 0);
    for (std::uint32_t t = 0; t < n; t += 3) {
      const std::uint16_t* v = &copy[t];
      if (v[0] == 0xFFFF && v[1] == 0xFFFF && v[2] == 0xFFFF) continue;
      bool shared = false;
      // All three vertices are tested before any is marked, so a triangle that repeats a vertex
      // does not block itself.
      for (int k = 0; k < 3; ++k) shared = shared || (marks[v[k] >> 3] & (1u << (v[k] & 7)));
      if (shared) continue;
      for (int k = 0; k < 3; ++k) {
        marks[v[k] >> 3] |= static_cast<std::uint8_t>(1u << (v[k] & 7));
        mesh->indices[written++] = v[k];
        copy[t + k] = 0xFFFF;
      }
    }
  }
  return mesh;
}

// Mesh extension -----------------------------------------------------------------------

std::int32_t SizeMeshes(const MeshHeader* header, bool native) {
  if (header == nullptr) return 0;
  // Three head ints, two ints per mesh and one 32-bit int per index: 2 meshes with 12 indices take
  // 12 + 16 + 48 = 76 bytes, or 28 when native. A size beyond 32 signed bits gives 0, as a null
  // header does.
  std::int64_t size = 12 + 8 * std::int64_t{header->meshCount};
  if (!native) size += 4 * std::int64_t{header->totalIndexCount};
  return size > 0x7FFFFFFF ? 0 : static_cast<std::int32_t>(size);
}

// The head and earlier meshes are already in the stream when a later one fails, so a null result
// can leave a partly written extension.
BinaryStream* WriteMeshes(const MeshHeader* header, BinaryStream* stream, const MaterialList* list, bool native) {
  std::int32_t head[3] = {static_cast<std::int32_t>(header->flags), header->meshCount,
                          static_cast<std::int32_t>(header->totalIndexCount)};
  if (WriteStreamInts(stream, head, sizeof head) == nullptr) return nullptr;
  for (std::uint16_t m = 0; m < header->meshCount; ++m) {
    const Mesh& mesh = GetMeshes(header)[m];
    const std::int32_t index = FindMaterialInList(list, mesh.material);
    // Index 0 would give the mesh another material when read back.
    if (index < 0) return SetWorldError(ErrBadModelData);
    std::int32_t record[2] = {static_cast<std::int32_t>(mesh.indexCount), index};
    if (WriteStreamInts(stream, record, sizeof record) == nullptr) return nullptr;
    if (native) continue;
    // Indices are widened from 16 to 32 bits in batches: 600 of them go out as 256, 256 and 88.
    std::int32_t batch[256];
    for (std::uint32_t i = 0; i < mesh.indexCount;) {
      const std::uint32_t n = std::min<std::uint32_t>(256, mesh.indexCount - i);
      for (std::uint32_t k = 0; k < n; ++k) batch[k] = mesh.indices[i + k];
      if (WriteStreamInts(stream, batch, 4 * n) == nullptr) return nullptr;
      i += n;
    }
  }
  return stream;
}

MeshHeader* ReadMeshes(BinaryStream* stream, std::int32_t length, const MaterialList* list, std::int32_t vertexCount,
                       bool native) {
  std::int32_t head[3];
  if (length < 12 || ReadStreamInts(stream, head, sizeof head) == nullptr) return SetWorldError(ErrShortRead);
  const auto flags = static_cast<std::uint32_t>(head[0]);
  const auto meshCount = static_cast<std::uint32_t>(head[1]);
  const auto total = static_cast<std::uint32_t>(head[2]);
  // The primitive table has 32 entries; the records and indices must lie in the sub-chunk.
  const std::uint64_t needed = 12 + 8ull * meshCount + (native ? 0 : 4ull * total);
  // Done before allocating, so the counts read cannot ask for more than the sub-chunk could hold;
  // the 64-bit sum cannot wrap. Flags above 0x1F are refused separately because the primitive
  // lookup ignores them: 32 would pass as 0.
  if (flags > 0xFF || GetMeshPrimitiveType(flags) == 0 || (flags & ~0x1Fu) != 0 || meshCount > 0xFFFF ||
      needed > static_cast<std::uint32_t>(length)) {
    return SetWorldError(ErrBadModelData);
  }
  MeshHeader* header = AllocateHeader(flags, meshCount, native ? 0 : total);
  if (header == nullptr) return nullptr;
  // A native block is allocated for no indices, which set the total to 0; the stored total is put
  // back here.
  header->totalIndexCount = total;
  std::uint16_t* next = FirstIndex(header);
  std::uint64_t sum = 0;
  bool ok = true;
  for (std::uint32_t m = 0; ok && m < meshCount; ++m) {
    std::int32_t record[2];
    Mesh& mesh = GetMeshes(header)[m];
    if (ReadStreamInts(stream, record, sizeof record) == nullptr) {
      ok = false;
      break;
    }
    mesh.indexCount = static_cast<std::uint32_t>(record[0]);
    sum += mesh.indexCount;
    // Checked before this mesh's indices are read, so next cannot run past the block. The sum has
    // 64 bits, so huge counts cannot wrap it back below the total.
    ok = sum <= total && record[1] >= 0 && record[1] < list->count;
    if (!ok) break;
    mesh.material = list->materials[record[1]];
    mesh.indices = native ? nullptr : next;
    if (native) continue;
    std::int32_t batch[256];
    for (std::uint32_t i = 0; ok && i < mesh.indexCount;) {
      const std::uint32_t n = std::min<std::uint32_t>(256, mesh.indexCount - i);
      ok = ReadStreamInts(stream, batch, 4 * n) != nullptr;
      for (std::uint32_t k = 0; ok && k < n; ++k) {
        ok = batch[k] >= 0 && batch[k] < vertexCount;
        next[i + k] = static_cast<std::uint16_t>(batch[k]);
      }
      i += n;
    }
    next += mesh.indexCount;
  }
  // A sum below the total is refused as well. Any failure past the head is reported as bad model
  // data, a short read included, and frees the whole block.
  if (ok && sum == total) return header;
  SetWorldError(ErrBadModelData);
  EngineFree(header);
  return nullptr;
}
