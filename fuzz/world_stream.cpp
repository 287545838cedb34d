// Random world chunks from a memory stream: the world struct, its material
// list, the tree of plane and atomic sectors with their arrays, collision
// nodes and extensions (the mesh extension among them). What was read is
// written again with the project's chunk writers and read back, which must
// give the same tree; then a group is placed in it, a camera renders it, and
// everything is destroyed with no engine block left behind.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "fuzz/support/check.h"
#include "fuzz/support/memory_reader.h"
#include "fuzz/support/world_engine.h"
#include "tools/chunkwriter/world_writer.h"

namespace {

using fuzz::Check;
namespace cw = chunkwriter;

World* FindAndReadWorld(BinaryStream* stream) {
  std::uint32_t length = 0, version = 0;
  if (!FindChunk(stream, kChunkWorld, &length, &version)) return nullptr;
  return ReadWorld(stream, &length);
}

cw::SectorRecord SectorRecordOf(const WorldSector* s) {
  cw::SectorRecord r;
  r.materialBase = s->materialBase;
  for (std::uint16_t v = 0; s->positions && v < s->vertexCount; ++v) {
    r.positions.push_back({s->positions[v].x, s->positions[v].y, s->positions[v].z});
    // The writer's worlds are prelit with one texture set: what the input lacks is zero.
    r.prelight.push_back(
        s->prelight ? cw::Colour{s->prelight[v].red, s->prelight[v].green, s->prelight[v].blue, s->prelight[v].alpha}
                    : cw::Colour{0, 0, 0, 0});
    r.uvs.push_back(s->texCoords[0] ? cw::Vec2f{s->texCoords[0][v].u, s->texCoords[0][v].v} : cw::Vec2f{0, 0});
  }
  for (std::uint16_t t = 0; s->triangles && t < s->triangleCount; ++t) {
    const SectorTriangle& tri = s->triangles[t];
    r.triangles.push_back({tri.material, tri.vertex[0], tri.vertex[1], tri.vertex[2]});
  }
  return r;
}

void WriteNode(cw::ChunkWriter& w, const World* world, const void* node, std::uint32_t flags) {
  if (IsAtomicSector(node)) {
    cw::atomicSectorChunk(w, SectorRecordOf(static_cast<const WorldSector*>(node)), flags);
    return;
  }
  const auto* p = static_cast<const PlaneSector*>(node);
  cw::planeSectorChunk(w, p->type, p->value, p->leftValue, p->rightValue, IsAtomicSector(p->left),
                       IsAtomicSector(p->right), [&](cw::ChunkWriter& c) {
                         WriteNode(c, world, p->left, flags);
                         WriteNode(c, world, p->right, flags);
                       });
}

std::vector<WorldSector*> Sectors(World* world) {
  std::vector<WorldSector*> out;
  ForEachWorldSector(
      world,
      [](WorldSector* s, void* d) {
        static_cast<std::vector<WorldSector*>*>(d)->push_back(s);
        return s;
      },
      &out);
  return out;
}

void RoundTrip(World* world) {
  // The writer knows prelit worlds with one texture set and split bounds.
  const std::uint32_t flags = cw::kWorldPrelit | cw::kWorldTexCoords1 | cw::kWorldSplitBounds;
  const std::vector<WorldSector*> sectors = Sectors(world);
  cw::WorldStruct s;
  s.rootIsAtomic = IsAtomicSector(world->root);
  s.atomics = static_cast<std::uint32_t>(sectors.size());
  s.planes = s.atomics - 1;
  s.flags = flags;
  for (const WorldSector* sector : sectors) {
    if (sector->positions == nullptr && sector->vertexCount != 0) return;  // native: nothing to write
    s.vertices += sector->vertexCount;
    s.triangles += sector->triangleCount;
  }
  cw::ChunkWriter w;
  w.chunk(cw::kChunkWorld, [&](cw::ChunkWriter& c) {
    cw::worldStruct(c, s);
    std::vector<cw::MaterialRecord> materials(static_cast<std::size_t>(world->materials.count));
    cw::materialListChunk(c, materials);
    WriteNode(c, world, world->root, flags);
    c.emptyExtension();
  });
  const std::vector<std::uint8_t> bytes = w.take();
  fuzz::MemoryReader r(bytes.data(), bytes.size());
  World* again = FindAndReadWorld(&r.stream);
  Check(again != nullptr, "a world written again does not read");
  const std::vector<WorldSector*> other = Sectors(again);
  Check(other.size() == sectors.size(), "sector count read back differs");
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    const WorldSector* a = sectors[i];
    const WorldSector* b = other[i];
    Check(
        a->vertexCount == b->vertexCount && a->triangleCount == b->triangleCount && a->materialBase == b->materialBase,
        "sector counts read back differ");
    Check(a->positions == nullptr || std::memcmp(a->positions, b->positions, 12u * a->vertexCount) == 0,
          "sector positions read back differ");
    Check(a->triangles == nullptr || std::memcmp(a->triangles, b->triangles, 8u * a->triangleCount) == 0,
          "sector triangles read back differ");
  }
  DestroyWorld(again);
}

void Use(World* world) {
  AtomicGroup* group = CreateAtomicGroup();
  Frame* frame = CreateFrame();
  SetGroupFrame(group, frame);
  Atomic* atomic = CreateAtomic();
  Geometry* geometry = CreateGeometry(1, 0, 0);
  if (group == nullptr || frame == nullptr || atomic == nullptr || geometry == nullptr) std::abort();
  geometry->morphTargets[0].sphere = {{0, 0, 0}, 5};
  SetAtomicGeometry(atomic, geometry, 0);
  DestroyGeometry(geometry);
  SetAtomicFrame(atomic, frame);
  AddAtomicToGroup(group, atomic);
  AddGroupToWorld(world, group);
  Camera* camera = CreateCamera();
  Frame* eye = CreateFrame();
  const Vec3 back{0, 2, -20};
  TranslateFrame(eye, &back, 0);
  SetCameraFrame(camera, eye);
  SetCameraFarClipPlane(camera, 1000);
  AddCameraToWorld(world, camera);
  SyncDirtyFrames();
  if (BeginCameraUpdate(camera) != nullptr) {
    RenderWorld(world);
    EndCameraUpdate(camera);
  }
  const Vec3 move{3, 0, 7};
  TranslateFrame(frame, &move, 2);
  SyncDirtyFrames();
  // The world goes first: what is placed in it leaves with it.
  DestroyWorld(world);
  DestroyAtomicGroup(group);
  DestroyCamera(camera);
  DestroyFrame(eye);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::WorldEngine* engine = new fuzz::WorldEngine({"court01", "grass01", "line01", "post01", "stand01"});
  if (!engine->ok()) return 0;
  const std::size_t live = engine->liveBlocks();
  {
    fuzz::MemoryReader r(data, size);
    if (World* world = FindAndReadWorld(&r.stream)) {
      RoundTrip(world);
      Use(world);
    }
  }
  Check(engine->liveBlocks() == live, "engine blocks left behind");
  return 0;
}
