/*
 * Copies the drawn court's solid triangles into a plain world, and writes worlds with a collision
 * tree in their sectors. The world writer calls back per sector; the engine then builds that
 * sector's tree and serialises it through a memory stream. A failed sector does not stop the rest:
 * one shared flag gathers failures for the final result.
 */
#include "tools/makedata/court_collision.h"

#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/collision.h"
#include "tools/chunkwriter/collision_writer.h"
#include "tools/makedata/sample_world.h"

namespace makedata {

chunkwriter::WorldRecord CourtCollisionWorld() {
  const chunkwriter::WorldRecord court = CourtWorld();
  chunkwriter::WorldRecord world;
  chunkwriter::MaterialRecord solid;
  world.materials = {solid};
  world.maxTrianglesPerSector = court.maxTrianglesPerSector;
  world.surface = court.surface;
  // The lines lie a few millimetres above the court; a ball meets the court itself.
  for (const chunkwriter::WorldTriangle& t : court.triangles) {
    if (court.materials[t.material].texture == "line01") continue;
    chunkwriter::WorldTriangle copy = t;
    // The new world has a single material, so an index kept from the court's list could point past
    // its end.
    copy.material = 0;
    world.triangles.push_back(copy);
  }
  return world;
}

std::vector<std::uint8_t> SectorTreeBytes(const chunkwriter::SectorRecord& sector, bool* failed) {
  std::vector<std::uint8_t> bytes;
  // An empty sector is no failure: the flag stays untouched.
  if (sector.triangles.empty()) return bytes;
  std::vector<Vec3> positions;
  for (const chunkwriter::Vec3f& p : sector.positions) positions.push_back({p[0], p[1], p[2]});
  // The builder takes 8-byte records with the vertex indices first.
  std::vector<std::uint16_t> records;
  // Entry 0 is left out and a zero pads the record: indices 4, 5, 6 become 4, 5, 6, 0, four 16-bit
  // values.
  for (const auto& t : sector.triangles) records.insert(records.end(), {t[1], t[2], t[3], 0});
  CollisionData* data = CreateCollisionData(static_cast<std::int32_t>(positions.size()), positions.data(),
                                            static_cast<std::int32_t>(sector.triangles.size()), records.data());
  BinaryStream* stream = data ? OpenStream(kStreamMemory, kStreamWrite, nullptr) : nullptr;
  bool ok = stream != nullptr && WriteCollisionData(stream, data) != nullptr;
  if (stream) {
    StreamMemory out{};
    CloseStream(stream, &out);
    if (ok) bytes.assign(out.start, out.start + out.length);
    // The closed stream's buffer is ours to free, even after a failed write, and only once its
    // bytes are copied.
    EngineFree(out.start);
  }
  if (data) DestroyCollisionData(data);
  // Only ever set, never cleared, so the caller must start it at false and may share it between
  // sectors.
  if (!ok) *failed = true;
  return bytes;
}

bool WorldWithTrees(const chunkwriter::WorldRecord& world, std::vector<std::uint8_t>* bytes) {
  chunkwriter::WorldRecord withTrees = world;
  bool failed = false;
  // Any sub-chunks the world's own writer gives a sector come first.
  withTrees.sectorExtension = [&failed, own = world.sectorExtension](chunkwriter::ChunkWriter& w,
                                                                     const chunkwriter::SectorRecord& sector) {
    if (own) own(w, sector);
    const std::vector<std::uint8_t> tree = SectorTreeBytes(sector, &failed);
    if (!tree.empty()) w.subChunk(chunkwriter::kCollisionExtensionId, tree);
  };
  chunkwriter::ChunkWriter w;
  chunkwriter::worldChunk(w, withTrees);
  *bytes = w.take();
  // The bytes are handed over even on failure, then lacking the failed sectors' trees.
  return !failed;
}

}  // namespace makedata
