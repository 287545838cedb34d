/*
 * Gets extension data in its stored form by having the game's own writers produce it. The
 * material, atomic and geometry helpers each build a throwaway object, set one extension on it,
 * and pass it to GameSubChunks, which serialises the object's plugin data to memory and cuts the
 * result into records. Each record owns a copy of its bytes, so the object can be destroyed before
 * the records are returned. Tag chunks skip this path and go straight to a byte vector.
 */
#include "tools/makedata/game_data_writers.h"

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/extensions/extension_ids.h"
#include "game/scene/extensions/geometry_quad_list.h"
#include "game/scene/extensions/material_name.h"
#include "game/scene/extensions/tag_list.h"
#include "tools/makedata/engine_bytes.h"

namespace makedata {

std::vector<chunkwriter::SubChunkRecord> GameSubChunks(PluginRegistry* registry, const void* object) {
  std::vector<std::uint8_t> bytes;
  std::vector<chunkwriter::SubChunkRecord> out;
  if (!Written(bytes, [&](BinaryStream* s) { return WritePluginData(registry, s, object) != nullptr; })) return out;
  // Reads little-endian whatever the host: bytes 05 49 03 17 give 0x17034905.
  auto word = [&](std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
  };
  // The extension chunk's header, then one sub-chunk per extension.
  for (std::size_t at = kChunkHeaderSize; at + kChunkHeaderSize <= bytes.size();) {
    const std::uint32_t id = word(at), length = word(at + 4);
    const std::size_t body = at + kChunkHeaderSize;
    // A length running past the buffer ends the walk; records already collected are kept.
    if (body + length > bytes.size()) break;
    // Ignoring the low byte accepts the whole id family 0x170349xx and drops the engine's own
    // extensions.
    if ((id & 0xFFFFFF00u) == (kTagListPluginId & 0xFFFFFF00u))
      out.push_back({id, std::vector<std::uint8_t>(bytes.begin() + long(body), bytes.begin() + long(body + length))});
    at = body + length;
  }
  return out;
}

std::vector<chunkwriter::SubChunkRecord> MaterialNameSubChunks(const char* name) {
  Material* m = CreateMaterial();
  if (m == nullptr) return {};
  std::vector<chunkwriter::SubChunkRecord> out;
  if (MaterialName::set(m, name) == 0) out = GameSubChunks(&g_materialPluginRegistry, m);
  DestroyMaterial(m);
  return out;
}

std::vector<chunkwriter::SubChunkRecord> AtomicUserIdSubChunks(std::int32_t id) {
  Atomic* a = CreateAtomic();
  if (a == nullptr) return {};
  std::vector<chunkwriter::SubChunkRecord> out;
  AtomicUserId::set(a, id);
  // Other game extensions on the atomic may write sub-chunks too, so only the user id's is kept.
  for (chunkwriter::SubChunkRecord& r : GameSubChunks(&g_atomicPluginRegistry, a))
    if (r.pluginId == kAtomicUserIdPluginId) out.push_back(std::move(r));
  DestroyAtomic(a);
  return out;
}

std::vector<chunkwriter::SubChunkRecord> QuadListSubChunks(std::int32_t triangles,
                                                           const std::vector<std::pair<int, int>>& quads) {
  Geometry* g = CreateGeometry(3, triangles, 0);
  if (g == nullptr) return {};
  std::vector<chunkwriter::SubChunkRecord> out;
  // The list must be created at its full size before its entries are filled. If that fails, the
  // result is empty.
  if (GeometryQuadList::create(g, std::int32_t(quads.size())) != nullptr) {
    QuadEntry* e = GeometryQuadList::entries(g);
    // Entries hold 16-bit triangle indices, so values must stay within 0..65535.
    for (std::size_t i = 0; i < quads.size(); ++i)
      e[i] = {std::uint16_t(quads[i].first), std::uint16_t(quads[i].second)};
    for (chunkwriter::SubChunkRecord& r : GameSubChunks(&g_geometryPluginRegistry, g))
      if (r.pluginId == kGeometryQuadListPluginId) out.push_back(std::move(r));
  }
  DestroyGeometry(g);
  return out;
}

bool AppendTagChunk(const TagList* list, std::vector<std::uint8_t>& bytes) {
  // Built apart from the caller's bytes, so a failed write leaves them untouched.
  std::vector<std::uint8_t> chunk;
  const bool ok = Written(chunk, [&](BinaryStream* s) {
    // The header precedes the body, so the size is computed up front and must match what the list
    // writes.
    const auto length = static_cast<std::uint32_t>(list != nullptr ? TagList::streamSize(list) : 0);
    return WriteChunkHeader(s, kTagListPluginId, length, kChunkWriteVersion, kChunkWriteBuild) != nullptr &&
           (list == nullptr || TagList::write(list, s));
  });
  if (ok) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  return ok;
}

}  // namespace makedata
