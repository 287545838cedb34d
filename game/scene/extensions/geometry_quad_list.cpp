/*
 * Hangs a heap block of triangle pairs on each geometry that needs one, and reads, writes and
 * edits those pairs. The geometry itself holds only a pointer, at the offset the engine returned
 * on registration; construction and copying null it, destruction frees the block. A list comes
 * either from the stream reader or from create; both build it through NewList and refuse a
 * geometry that already has one. The editing calls go through count and entries, so an
 * unregistered extension or a missing list already fails their range check.
 */
#include "game/scene/extensions/geometry_quad_list.h"

#include <array>

#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/geometry.h"
#include "game/scene/extensions/extension_ids.h"

namespace {

// Bytes of the list head and of one entry on file.
constexpr std::uint64_t kHeadBytes = 8;
constexpr std::uint64_t kEntryBytes = 4;
// More entries than 16-bit triangle indices can pair up cannot name distinct quads.
constexpr std::int32_t kMaxEntries = 1 << 20;

// Head and entries share one zeroed block, with entries pointing just past the head, so a single
// EngineFree releases both. An n of 0 still gives a real list, which occupies the geometry's slot.
QuadList* NewList(std::int32_t n) {
  if (n < 0 || n > kMaxEntries) return nullptr;
  void* block = EngineCalloc(1, sizeof(QuadList) + sizeof(QuadEntry) * static_cast<std::size_t>(n));
  if (block == nullptr) return nullptr;
  auto* list = static_cast<QuadList*>(block);
  list->count = n;
  list->entries = reinterpret_cast<QuadEntry*>(list + 1);
  return list;
}

// The reader checks indices, but entries() hands out writable pairs, so every use checks them
// again here.
const GeometryTriangle* TriangleOf(const Geometry* g, std::uint16_t index) {
  return g->triangles != nullptr && index < g->triangleCount ? &g->triangles[index] : nullptr;
}

}  // namespace

// Returns a reference into the geometry's own memory, so assigning to it attaches or detaches a
// list. Call it only when registered: with offset_ at -1 the address would fall before the
// geometry.
QuadList*& GeometryQuadList::slot(const Geometry* geometry) {
  return *const_cast<QuadList**>(ExtensionData<QuadList*>(geometry, offset_));
}

// offset_ is set only after both registrations succeed, so a half-finished one leaves registered()
// false. The callbacks use the offset the engine passes them, not offset_.
std::int32_t GeometryQuadList::registerExtension() {
  offset_ = -1;
  const std::int32_t offset = RegisterGeometryPlugin(
      sizeof(QuadList*), kGeometryQuadListPluginId,
      [](void* geometry, std::int32_t offset, std::int32_t) -> void* {
        *ExtensionData<QuadList*>(geometry, offset) = nullptr;
        return geometry;
      },
      [](void* geometry, std::int32_t offset, std::int32_t) -> void* {
        QuadList*& list = *ExtensionData<QuadList*>(geometry, offset);
        EngineFree(list);
        list = nullptr;
        return geometry;
      },
      // A copy of a geometry starts without a list.
      [](void* destination, const void*, std::int32_t offset, std::int32_t) -> void* {
        *ExtensionData<QuadList*>(destination, offset) = nullptr;
        return destination;
      });
  if (offset < 0) return -1;
  const std::int32_t stream = RegisterGeometryPluginStream(
      kGeometryQuadListPluginId,
      [](BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset, std::int32_t) -> BinaryStream* {
        auto* geometry = static_cast<Geometry*>(object);
        QuadList*& list = *ExtensionData<QuadList*>(geometry, offset);
        std::int32_t head[2];
        // A geometry that already has a list refuses a second chunk; replacing the pointer would
        // leak the first block.
        if (length < 0 || static_cast<std::uint64_t>(length) < kHeadBytes || list != nullptr ||
            !ReadStreamInts(stream, head, sizeof head))
          return nullptr;
        // The count sizes an allocation: it must fit in the body before anything is made.
        const std::int32_t n = head[0];
        // Worked in 64 bits so that a huge count cannot wrap: 0x40000000 entries of 4 bytes would
        // come to 0 in 32 bits. Three entries need 8 + 4 x 3 = 20 bytes, so a length of 19 is
        // refused.
        if (n < 0 || kHeadBytes + kEntryBytes * static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(length))
          return nullptr;
        QuadList* made = NewList(n);
        if (made == nullptr) return nullptr;
        for (std::int32_t i = 0; i < n; ++i) {
          std::array<std::uint8_t, kEntryBytes> raw;
          if (ReadStream(stream, raw.data(), raw.size()) != raw.size()) {
            EngineFree(made);
            return nullptr;
          }
          // Indices are stored low byte first and put together by hand, so the host's byte order
          // plays no part: bytes 34 12 (hex) give 0x1234.
          const QuadEntry e{static_cast<std::uint16_t>(raw[0] | raw[1] << 8),
                            static_cast<std::uint16_t>(raw[2] | raw[3] << 8)};
          // The geometry's triangle count must already be set when this chunk is read. The new
          // list is not attached yet, so each failing path has to free it here.
          if (e.first >= geometry->triangleCount || e.second >= geometry->triangleCount) {
            EngineFree(made);
            return nullptr;
          }
          made->entries[i] = e;
        }
        // Attached only once every entry has been read and checked; a failed read leaves the slot
        // null.
        list = made;
        return stream;
      },
      // Field by field, with the spare word 0: no address reaches a file.
      [](BinaryStream* stream, std::int32_t, const void* object, std::int32_t offset, std::int32_t) -> BinaryStream* {
        const QuadList* list = *ExtensionData<QuadList*>(object, offset);
        const std::int32_t head[2] = {list->count, 0};
        if (!WriteStreamInts(stream, head, sizeof head)) return nullptr;
        for (std::int32_t i = 0; i < list->count; ++i) {
          const QuadEntry& e = list->entries[i];
          const std::array<std::uint8_t, kEntryBytes> raw = {
              static_cast<std::uint8_t>(e.first), static_cast<std::uint8_t>(e.first >> 8),
              static_cast<std::uint8_t>(e.second), static_cast<std::uint8_t>(e.second >> 8)};
          if (!WriteStream(stream, raw.data(), raw.size())) return nullptr;
        }
        return stream;
      },
      [](const void* object, std::int32_t offset, std::int32_t) -> std::int32_t {
        const QuadList* list = *ExtensionData<QuadList*>(object, offset);
        // Has to agree with what the writer puts out: 8 + 4 x 3 = 20 bytes for three entries.
        return list != nullptr ? static_cast<std::int32_t>(kHeadBytes + kEntryBytes * list->count) : 0;
      });
  if (stream < 0) return -1;
  offset_ = offset;
  return offset;
}

// An existing list is never resized or replaced; call free first. New entries are 0 and 0, naming
// triangle 0 twice until the caller fills them in.
Geometry* GeometryQuadList::create(Geometry* geometry, std::int32_t n) {
  if (!registered() || geometry == nullptr || slot(geometry) != nullptr) return nullptr;
  QuadList* list = NewList(n);
  if (list == nullptr) return nullptr;
  slot(geometry) = list;
  return geometry;
}

void GeometryQuadList::free(Geometry* geometry) {
  if (!registered() || geometry == nullptr) return;
  EngineFree(slot(geometry));
  // Nulling the slot keeps the destructor from freeing the block again and lets create succeed
  // afterwards.
  slot(geometry) = nullptr;
}

std::int32_t GeometryQuadList::count(const Geometry* geometry) {
  if (!registered() || geometry == nullptr) return 0;
  const QuadList* list = slot(geometry);
  return list != nullptr ? list->count : 0;
}

QuadEntry* GeometryQuadList::entries(const Geometry* geometry) {
  if (!registered() || geometry == nullptr) return nullptr;
  QuadList* list = slot(geometry);
  return list != nullptr ? list->entries : nullptr;
}

// The triangles are handled one after the other, so on a null result the first may already have
// the new material.
Geometry* GeometryQuadList::setQuadMaterial(Geometry* geometry, std::int32_t entry, Material* material) {
  if (entry < 0 || entry >= count(geometry)) return nullptr;
  const QuadEntry e = entries(geometry)[entry];
  for (std::uint16_t t : {e.first, e.second}) {
    if (TriangleOf(geometry, t) == nullptr) return nullptr;
    if (SetTriangleMaterial(geometry, &geometry->triangles[t], material) == nullptr) return nullptr;
  }
  return geometry;
}

Geometry* GeometryQuadList::offsetQuadTexCoords(Geometry* geometry, std::int32_t entry, float du, float dv) {
  if (entry < 0 || entry >= count(geometry)) return nullptr;
  TexCoord* uv = geometry->texCoords[0];
  if (uv == nullptr || geometry->texCoordSetCount < 1) return nullptr;
  const QuadEntry e = entries(geometry)[entry];
  const GeometryTriangle* a = TriangleOf(geometry, e.first);
  const GeometryTriangle* b = TriangleOf(geometry, e.second);
  if (a == nullptr || b == nullptr) return nullptr;
  // Texture coordinates belong to vertices, so a vertex shared with a neighbouring quad shifts
  // that quad's texture too. An index beyond the vertex count is skipped and the others still
  // move.
  auto move = [&](std::uint16_t v) {
    if (v >= geometry->vertexCount) return;
    uv[v].u += du;
    uv[v].v += dv;
  };
  // With triangles (0, 1, 2) and (2, 1, 3), this moves 0, 1 and 2 and the loop below moves only 3,
  // so the shared edge is not shifted twice.
  for (std::uint16_t v : a->vertex) move(v);
  // The fourth corner: the second triangle's first vertex outside the first.
  // When it has none, the quad is the first triangle alone.
  for (std::uint16_t v : b->vertex) {
    if (v != a->vertex[0] && v != a->vertex[1] && v != a->vertex[2]) {
      move(v);
      break;
    }
  }
  return geometry;
}
