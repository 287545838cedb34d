// Reading worlds (chunk 11): the world and all its sectors in one block whose
// size follows from the counts of the world's struct; every sector is checked
// against what remains of the block and of the chunk.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/world/atomic.h"
#include "engine/world/world.h"

namespace {

// Thirteen 32-bit words. ReadWorld takes them by offset, from the root's kind at 0 to the flags at
// 48; a longer struct is accepted and its tail skipped.
constexpr std::uint32_t kWorldStructSize = 52;
constexpr std::uint32_t kPlaneStructSize = 24;
// Eleven words, of which the one at offset 36 tells whether collision nodes follow the geometry.
// The vertex and triangle arrays lie in the same struct, right after these words.
constexpr std::uint32_t kSectorStructSize = 44;
// The smallest chunks of a plane sector (header, struct) and an atomic sector
// (header, struct, extension header).
constexpr std::uint64_t kMinPlaneChunk = 12 + 12 + kPlaneStructSize;
// Comes to 80 bytes against 48 for a plane, so a world that claims 1000 atomic sectors is refused
// unless its chunk still has 80000 bytes to give.
constexpr std::uint64_t kMinSectorChunk = 12 + 12 + kSectorStructSize + 12;

// The state that the recursive readers share while one world is read. ReadWorld fills it once. The
// readers then only move the cursor forward and lower the totals, so nothing they have taken is
// given back before the whole block is freed.
struct ReadContext {
  BinaryStream* stream;
  World* world;
  std::uint8_t* next;  // the cursor into the world's block
  std::uint8_t* end;
  // A sector enters only after its plug-ins were constructed, because FailRead destructs the
  // plug-ins of each one listed here.
  std::vector<WorldSector*> sectors;  // constructed so far, for the failure path
  // What the world's totals leave for the sectors still to come.
  std::uint64_t vertices;
  // Starts at the total in the world's struct and drops with each atomic sector, so the sum over
  // the sectors cannot pass what the block was sized for.
  std::uint64_t triangles;
};

// Hands out the next piece of the world's block, rounded up to an 8-byte boundary: a cursor at
// address 1013 yields 1016. The memory comes zeroed from ReadWorld's EngineCalloc, so fields that
// a reader leaves alone are null or zero.
void* Take(ReadContext& c, std::uint64_t bytes) {
  const auto at = (reinterpret_cast<std::uintptr_t>(c.next) + 7) & ~std::uintptr_t{7};
  auto* start = reinterpret_cast<std::uint8_t*>(at);
  // Rounding up can carry start past the end, so that is tested first; the difference would
  // otherwise be negative and turn into a huge unsigned number. Comparing with the remaining size,
  // not with start + bytes, keeps the test free of overflow.
  if (start > c.end || bytes > static_cast<std::uint64_t>(c.end - start)) return SetWorldError(ErrBadModelData);
  c.next = start + bytes;
  return start;
}

// Reads one array into the block, bounded twice: by the bytes left in the sector's struct and,
// through Take, by the block. With zero bytes it succeeds and leaves out as it was. Since bytes is
// at most *left, the casts to 32 bits lose nothing.
bool ReadInto(ReadContext& c, void*& out, std::uint64_t bytes, std::uint32_t* left) {
  if (bytes == 0) return true;
  if (bytes > *left) return SetWorldError(ErrBadModelData);
  out = Take(c, bytes);
  if (out == nullptr) return false;
  if (ReadStream(c.stream, out, static_cast<std::uint32_t>(bytes)) != bytes) return SetWorldError(ErrShortRead);
  *left -= static_cast<std::uint32_t>(bytes);
  return true;
}

// An explicit count in bits 16 to 23 wins over the two older-style flags: 0x00030000 gives 3
// whatever else is set. The byte can say up to 255, so ReadWorld must still compare the result
// with kMaxTexCoordSets.
std::int32_t SetCount(std::uint32_t flags) {
  if (const std::uint32_t s = (flags >> 16) & 0xFF) return static_cast<std::int32_t>(s);
  if (flags & kWorldTexCoords2) return 2;
  if (flags & kWorldTexCoords1) return 1;
  return 0;
}

// Declared ahead because ReadPlaneSector and ReadNode call each other.
void* ReadNode(ReadContext& c, bool atomic, std::int32_t depth, std::uint32_t* limit);

// Boxes, planes and positions place every sector and atomic: no NaN or infinity gets in.
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Reads one leaf of the tree: the fixed words, then positions, normals, prelight colours, texture
// coordinates, triangles and collision nodes in that order, then the plug-in data. On failure it
// returns null without undoing anything; ReadWorld passes the whole context to FailRead.
WorldSector* ReadAtomicSector(ReadContext& c, std::uint32_t* limit) {
  std::uint8_t raw[kSectorStructSize];
  std::uint32_t length = 0;
  if (!ReadWorldStruct(c.stream, limit, raw, kSectorStructSize, kSectorStructSize, &length)) return nullptr;
  // What the struct holds beyond its fixed words. Every array read below is paid from it, so a
  // sector cannot read on into the chunk that follows.
  std::uint32_t left = length - kSectorStructSize;
  const std::uint32_t base = LoadU32(raw), triangles = LoadU32(raw + 4), vertices = LoadU32(raw + 8);
  // The record keeps 16-bit counts: larger ones would be cut, not read.
  if (base > 0xFFFF || triangles > 0xFFFF || vertices > 0xFFFF) return SetWorldError(ErrBadModelData);
  // The block was sized by the world's totals: no sector takes more than they leave.
  if (vertices > c.vertices || triangles > c.triangles) return SetWorldError(ErrBadModelData);
  // The check above keeps this from wrapping. With a world total of 1000 vertices, a sector of 600
  // leaves 400, and a following one that claims 500 is refused.
  c.vertices -= vertices;
  c.triangles -= triangles;
  // The registry's size covers the sector together with the data of its plug-ins, so
  // sizeof(WorldSector) would be too little.
  auto* sector = static_cast<WorldSector*>(Take(c, static_cast<std::uint64_t>(g_worldSectorPluginRegistry.size)));
  if (sector == nullptr) return nullptr;
  sector->type = kSectorTypeAtomic;
  sector->tightBox.min = Vec3{LoadF32(raw + 12), LoadF32(raw + 16), LoadF32(raw + 20)};
  sector->tightBox.max = Vec3{LoadF32(raw + 24), LoadF32(raw + 28), LoadF32(raw + 32)};
  if (!Finite(sector->tightBox.min) || !Finite(sector->tightBox.max)) return SetWorldError(ErrBadModelData);
  sector->materialBase = static_cast<std::uint16_t>(base);
  sector->triangleCount = static_cast<std::uint16_t>(triangles);
  sector->vertexCount = static_cast<std::uint16_t>(vertices);
  // The rings must be valid empty lists before ConstructPlugins hands the sector to plug-in code;
  // zeroed memory alone is not enough for them.
  RingInit(&sector->collisionAtomicTies);
  RingInit(&sector->atomicTies);
  RingInit(&sector->lightTies);
  const std::uint32_t flags = c.world->flags;
  const std::uint64_t v = vertices;
  // A native world has no arrays here. Its sectors keep null pointers, and what the struct holds
  // besides the collision nodes is skipped below.
  if (!(flags & kWorldNative)) {
    void* p = nullptr;
    if (v != 0) {
      if (!ReadInto(c, p, 12 * v, &left)) return nullptr;
      sector->positions = static_cast<Vec3*>(p);
      for (std::uint64_t i = 0; i < v; ++i)
        if (!Finite(sector->positions[i])) return SetWorldError(ErrBadModelData);
      if ((flags & kWorldNormals) && !ReadInto(c, p, 4 * v, &left)) return nullptr;
      if (flags & kWorldNormals) sector->normals = static_cast<std::uint32_t*>(p);
      if ((flags & kWorldPrelit) && !ReadInto(c, p, 4 * v, &left)) return nullptr;
      if (flags & kWorldPrelit) sector->prelight = static_cast<RGBA*>(p);
      // One array of 8 bytes a vertex for each set. ReadWorld has already refused counts above
      // kMaxTexCoordSets, which keeps s within texCoords.
      for (std::int32_t s = 0; s < c.world->texCoordSetCount; ++s) {
        if (!ReadInto(c, p, 8 * v, &left)) return nullptr;
        sector->texCoords[s] = static_cast<TexCoord*>(p);
      }
    }
    if (triangles != 0) {
      if (v == 0) return SetWorldError(ErrBadModelData);
      if (!ReadInto(c, p, 8ull * triangles, &left)) return nullptr;
      sector->triangles = static_cast<SectorTriangle*>(p);
      // Later users can index without checking once this loop has passed. The material number is
      // relative to the sector's base: base 10 and material 3 need a list of at least 14
      // materials.
      for (std::uint32_t t = 0; t < triangles; ++t) {
        const SectorTriangle& tri = sector->triangles[t];
        if (tri.vertex[0] >= v || tri.vertex[1] >= v || tri.vertex[2] >= v ||
            base + tri.material >= static_cast<std::uint32_t>(c.world->materials.count)) {
          return SetWorldError(ErrBadModelData);
        }
      }
    }
  }
  if (LoadU32(raw + 36) != 0) {
    // The stream holds a fixed number of bytes, while the block keeps only the used part. The
    // nodes therefore go through a local buffer and are measured before memory is taken for them.
    std::uint8_t nodes[kCollisionNodeBytes];
    if (left < kCollisionNodeBytes) return SetWorldError(ErrBadModelData);
    if (ReadStream(c.stream, nodes, kCollisionNodeBytes) != kCollisionNodeBytes) return SetWorldError(ErrShortRead);
    left -= kCollisionNodeBytes;
    const std::uint32_t used = GetSectorCollisionSize(nodes);
    if (used == 0) return SetWorldError(ErrBadModelData);
    // Rounded up to a multiple of four: 15 used bytes take 16.
    sector->collision = static_cast<std::uint8_t*>(Take(c, (used + 3) & ~3u));
    if (sector->collision == nullptr) return nullptr;
    std::memcpy(sector->collision, nodes, used);
  }
  // Moves the stream to the end of the struct, where the plug-in data begins.
  if (left != 0 && SkipStream(c.stream, left) == nullptr) return nullptr;
  if (ConstructPlugins(&g_worldSectorPluginRegistry, sector) == nullptr) return nullptr;
  // Must follow ConstructPlugins and precede ReadPluginData: if the data fails to read, the
  // plug-ins already exist and FailRead has to destruct them.
  c.sectors.push_back(sector);
  // Rights left by an object read earlier must not reach this sector. They are taken and invoked
  // only after all plug-in data is in, when every plug-in of the sector has its data.
  ClearRenderRights();
  if (ReadPluginData(&g_worldSectorPluginRegistry, c.stream, sector, limit) == nullptr) return nullptr;
  std::uint32_t rightsId = 0, rightsData = 0;
  if (TakeRenderRights(&rightsId, &rightsData)) {
    InvokePluginRights(&g_worldSectorPluginRegistry, rightsId, sector, rightsData);
  }
  return sector;
}

// Reads an inner node, then its left and right subtrees depth first, in stream order. The root has
// depth 0, so planes may stand at depths 0 to kMaxWorldDepth - 1, which also bounds this
// recursion.
PlaneSector* ReadPlaneSector(ReadContext& c, std::int32_t depth, std::uint32_t* limit) {
  // The walkers' stacks hold 64 pending nodes.
  if (depth >= kMaxWorldDepth) return SetWorldError(ErrBadModelData);
  std::uint8_t raw[kPlaneStructSize];
  std::uint32_t length = 0;
  if (!ReadWorldStruct(c.stream, limit, raw, kPlaneStructSize, kPlaneStructSize, &length)) return nullptr;
  if (length > kPlaneStructSize && SkipStream(c.stream, length - kPlaneStructSize) == nullptr) return nullptr;
  const auto axis = static_cast<std::int32_t>(LoadU32(raw));
  if (axis != 0 && axis != 4 && axis != 8) return SetWorldError(ErrBadModelData);
  auto* plane = static_cast<PlaneSector*>(Take(c, sizeof(PlaneSector)));
  if (plane == nullptr) return nullptr;
  // The axis doubles as the node's type; an atomic sector carries kSectorTypeAtomic in its place,
  // which tells the two kinds apart.
  plane->type = axis;
  plane->value = LoadF32(raw + 4);
  // Without split bounds both sides meet at the plane itself, so users of leftValue and rightValue
  // need no case of their own.
  const bool split = (c.world->flags & kWorldSplitBounds) != 0;
  plane->leftValue = split ? LoadF32(raw + 16) : plane->value;
  plane->rightValue = split ? LoadF32(raw + 20) : plane->value;
  if (!std::isfinite(plane->value) || !std::isfinite(plane->leftValue) || !std::isfinite(plane->rightValue)) {
    return SetWorldError(ErrBadModelData);
  }
  // The words at 8 and 12 tell whether each child is an atomic sector or another plane. The
  // child's chunk must then be of that kind.
  plane->left = ReadNode(c, LoadU32(raw + 8) != 0, depth + 1, limit);
  if (plane->left == nullptr) return nullptr;
  plane->right = ReadNode(c, LoadU32(raw + 12) != 0, depth + 1, limit);
  return plane->right != nullptr ? plane : nullptr;
}

// Finds the chunk of the expected kind and gives the sector reader its length as the limit.
// Whatever the reader leaves is skipped, so the next sibling's chunk is found in its place.
void* ReadNode(ReadContext& c, bool atomic, std::int32_t depth, std::uint32_t* limit) {
  std::uint32_t length = 0;
  if (!FindWorldChunk(c.stream, atomic ? kChunkAtomicSector : kChunkPlaneSector, &length, limit)) return nullptr;
  void* node = atomic ? static_cast<void*>(ReadAtomicSector(c, &length)) : ReadPlaneSector(c, depth, &length);
  if (node != nullptr && length != 0 && SkipStream(c.stream, length) == nullptr) return nullptr;
  return node;
}

// Undoes a partly read world in the reverse of its building. Meshes and plug-in data go first,
// while the materials and the list entry still stand. Sectors and arrays need no free of their
// own, as they lie in the world's block. Pass worldPlugins as true only once the world's plug-ins
// were constructed.
World* FailRead(ReadContext& c, bool worldPlugins) {
  for (WorldSector* sector : c.sectors) {
    if (sector->mesh != nullptr) DestroyMeshHeader(sector->mesh);
    DestructPlugins(&g_worldSectorPluginRegistry, sector);
  }
  if (worldPlugins) DestructPlugins(&g_worldPluginRegistry, c.world);
  DestroyMaterialList(&c.world->materials);
  RemoveWorldFromWorldList(c.world);
  EngineFree(c.world);
  return nullptr;
}

// Writes the owner's id and data as two 32-bit words. The pipeline must not be null; RightsSize
// gives 0 for that case.
BinaryStream* WriteRights(BinaryStream* stream, const Pipeline* pipeline) {
  const std::int32_t words[2] = {static_cast<std::int32_t>(pipeline->ownerId),
                                 static_cast<std::int32_t>(pipeline->ownerData)};
  return WriteStreamInts(stream, words, sizeof words);
}

// Eight bytes are the two words of WriteRights. The two functions must change together.
std::int32_t RightsSize(const Pipeline* pipeline) { return pipeline != nullptr && pipeline->ownerId != 0 ? 8 : 0; }

}  // namespace

// Walks an implicit binary tree of 3-byte nodes: the root is node 1, and the children of n are 2n
// and 2n + 1, present when the top bit of the node's first byte is set. The result reaches through
// the highest node used, counting the unused slot 0. A lone root gives 6 bytes, a root with two
// leaves 12. Zero means that a child falls outside the table.
std::uint32_t GetSectorCollisionSize(const std::uint8_t* nodes) {
  std::uint32_t stack[kCollisionNodeBytes / 3];
  std::uint32_t top = 0, largest = 1;
  stack[top++] = 1;
  while (top > 0) {
    const std::uint32_t n = stack[--top];
    // Tested before the node is looked at, so nodes[3 * n] stays inside the kCollisionNodeBytes
    // that the caller must supply.
    if (n >= kCollisionNodeBytes / 3) return 0;
    if (n > largest) largest = n;
    if ((nodes[3 * n] & 0x80) && top + 2 <= kCollisionNodeBytes / 3) {
      stack[top++] = 2 * n + 1;
      stack[top++] = 2 * n;
    }
  }
  return 3 * largest + 3;
}

// Reads the struct, sizes and allocates one block, then fills it with the material list, the
// sector tree and the plug-in data, and builds the meshes last. A null limit means that only the
// stream bounds the read. Returns null on failure, with all that was built taken down again.
World* ReadWorld(BinaryStream* stream, std::uint32_t* limit) {
  std::uint32_t unlimited = 0xFFFFFFFFu;
  if (limit == nullptr) limit = &unlimited;
  ClampLimitToStream(stream, limit);
  std::uint8_t raw[kWorldStructSize];
  std::uint32_t length = 0;
  if (!ReadWorldStruct(stream, limit, raw, kWorldStructSize, kWorldStructSize, &length)) return nullptr;
  if (length > kWorldStructSize && SkipStream(stream, length - kWorldStructSize) == nullptr) return nullptr;
  // Widened to 64 bits so that the products and the sum below cannot wrap: 8 times 0x20000000
  // triangles would be 0 in 32 bits and pass the check.
  const std::uint64_t triangles = LoadU32(raw + 28), vertices = LoadU32(raw + 32), planes = LoadU32(raw + 36),
                      atomics = LoadU32(raw + 40), collision = LoadU32(raw + 44);
  const std::uint32_t flags = LoadU32(raw + 48);
  const std::int32_t sets = SetCount(flags);
  // Counts the chunk cannot hold are refused before the block is sized from them.
  if (sets > kMaxTexCoordSets || atomics == 0 || planes + 1 != atomics || planes * kMinPlaneChunk > *limit ||
      atomics * kMinSectorChunk > *limit || 12 * vertices > *limit || 8 * triangles > *limit ||
      collision > atomics * kCollisionNodeBytes || collision > *limit) {
    // Among the tests is the shape of the tree: each plane has two children, so there is one
    // atomic sector more than planes, for example 3 for 2. A single atomic sector without planes
    // is the smallest world.
    return SetWorldError(ErrBadModelData);
  }
  // The last term pays for the rounding in Take. An atomic sector takes at most kMaxTexCoordSets +
  // 6 pieces: itself, positions, normals, prelight, triangles, collision and one for each texture
  // set. A plane takes one. A new array in the sector needs its bytes and its 8 spare bytes added
  // here.
  std::uint64_t size = static_cast<std::uint64_t>(g_worldPluginRegistry.size) +
                       atomics * static_cast<std::uint64_t>(g_worldSectorPluginRegistry.size) +
                       planes * sizeof(PlaneSector) + collision + 8 * (atomics * (kMaxTexCoordSets + 6) + planes + 1);
  if (!(flags & kWorldNative)) {
    // With normals and one texture set a vertex costs 12 + 4 + 8 = 24 bytes.
    size += vertices * (12 + ((flags & kWorldNormals) ? 4 : 0) + ((flags & kWorldPrelit) ? 4 : 0) + 8 * sets) +
            triangles * 8;
  }
  // Zeroing matters: FailRead tests sector->mesh, and absent arrays are recognised by their null
  // pointers.
  auto* block = static_cast<std::uint8_t*>(EngineCalloc(1, static_cast<std::size_t>(size)));
  if (block == nullptr) return SetWorldError(ErrOutOfMemory);
  auto* world = reinterpret_cast<World*>(block);
  world->header = ObjectHeader{kObjectTypeWorld, 0, 0, kWorldOneBlock, nullptr};
  InitMaterialList(&world->materials);
  InitWorldLists(world);
  // The world and its plug-in data take the front of the block, so the cursor starts behind them
  // and freeing the world frees everything.
  ReadContext c{stream, world, block + g_worldPluginRegistry.size, block + size, {}, vertices, triangles};
  // Until the world is listed, freeing the block is enough. Afterwards a failure must also take it
  // off the list and drop its materials, so the paths below go through FailRead.
  if (!AddWorldToWorldList(world, static_cast<std::size_t>(size))) {
    EngineFree(block);
    return nullptr;
  }
  world->flags = flags;
  world->renderOrder = kRenderOrderBackToFront;
  world->surface = SurfaceProperties{LoadF32(raw + 16), LoadF32(raw + 20), LoadF32(raw + 24)};
  // The stream holds the origin with its signs reversed.
  world->origin = Vec3{-LoadF32(raw + 4), -LoadF32(raw + 8), -LoadF32(raw + 12)};
  if (!Finite(world->origin)) {
    SetWorldError(ErrBadModelData);
    return FailRead(c, false);
  }
  world->texCoordSetCount = sets;
  world->render = DefaultWorldSectorRender;

  std::uint32_t listLength = 0;
  // The materials must come before the sectors, whose triangles are checked against
  // materials.count.
  if (!FindWorldChunk(stream, kChunkMaterialList, &listLength, limit) ||
      ReadMaterialList(stream, &world->materials, &listLength) == nullptr ||
      (listLength != 0 && SkipStream(stream, listLength) == nullptr)) {
    return FailRead(c, false);
  }
  world->root = ReadNode(c, LoadU32(raw) != 0, 0, limit);
  if (world->root == nullptr) return FailRead(c, false);
  // The boxes are worked out from the finished tree, and before the world's plug-ins are
  // constructed, so that those see a complete world.
  FindWorldBoundingBox(world, &world->box);
  ComputeSectorBoundingBoxes(world);
  if (ConstructPlugins(&g_worldPluginRegistry, world) == nullptr) return FailRead(c, false);
  ClearRenderRights();
  if (ReadPluginData(&g_worldPluginRegistry, stream, world, limit) == nullptr) return FailRead(c, true);
  std::uint32_t rightsId = 0, rightsData = 0;
  if (TakeRenderRights(&rightsId, &rightsData)) InvokePluginRights(&g_worldPluginRegistry, rightsId, world, rightsData);
  // By now the world is whole, so the ordinary DestroyWorld takes it down instead of FailRead.
  if (BuildWorldSectorMeshes(world) == nullptr) {
    DestroyWorld(world);
    return nullptr;
  }
  return world;
}

// Stream extensions ------------------------------------------------------------------------------

BinaryStream* ReadSectorMeshes(BinaryStream* stream, std::int32_t length, void* object, std::int32_t, std::int32_t) {
  auto* sector = static_cast<WorldSector*>(object);
  World* world = GetSectorWorld(sector);
  if (world == nullptr) return SetWorldError(ErrBadModelData);
  MeshHeader* header =
      ReadMeshes(stream, length, &world->materials, sector->vertexCount, (world->flags & kWorldNative) != 0);
  if (header == nullptr) return nullptr;
  // The old header goes only after the new one was read, so a failed read leaves the sector with
  // the mesh it had.
  if (sector->mesh != nullptr) DestroyMeshHeader(sector->mesh);
  sector->mesh = header;
  return stream;
}

BinaryStream* WriteSectorMeshes(BinaryStream* stream, std::int32_t, const void* object, std::int32_t, std::int32_t) {
  const auto* sector = static_cast<const WorldSector*>(object);
  World* world = GetSectorWorld(sector);
  // A sector without a mesh writes nothing and counts as success, even when no world is found for
  // it.
  if (sector->mesh == nullptr) return stream;
  if (world == nullptr) return SetWorldError(ErrBadModelData);
  return WriteMeshes(sector->mesh, stream, &world->materials, (world->flags & kWorldNative) != 0);
}

// Has to agree with WriteSectorMeshes, so it passes the same header and the same native flag.
std::int32_t SizeSectorMeshes(const void* object, std::int32_t, std::int32_t) {
  const auto* sector = static_cast<const WorldSector*>(object);
  World* world = GetSectorWorld(sector);
  return world == nullptr ? 0 : SizeMeshes(sector->mesh, (world->flags & kWorldNative) != 0);
}

BinaryStream* ReadWorldRights(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                              std::int32_t size) {
  return ReadAtomicRights(stream, length, object, offset, size);
}

// Needs a world with a pipeline; SizeWorldRights reports 0 when there is none or when it has no
// owner.
BinaryStream* WriteWorldRights(BinaryStream* stream, std::int32_t, const void* object, std::int32_t, std::int32_t) {
  return WriteRights(stream, static_cast<const World*>(object)->pipeline);
}

std::int32_t SizeWorldRights(const void* object, std::int32_t, std::int32_t) {
  return RightsSize(static_cast<const World*>(object)->pipeline);
}

BinaryStream* WriteSectorRights(BinaryStream* stream, std::int32_t, const void* object, std::int32_t, std::int32_t) {
  return WriteRights(stream, static_cast<const WorldSector*>(object)->pipeline);
}

std::int32_t SizeSectorRights(const void* object, std::int32_t, std::int32_t) {
  return RightsSize(static_cast<const WorldSector*>(object)->pipeline);
}
