/*
 * Builds, draws, searches and destroys worlds, whose sectors are the leaves of a tree of split
 * planes. The engine module block holds a ring of records, one per listed world, through which a
 * sector can be traced back to its world. Drawing goes from the current camera's frustum to the
 * sectors, then through the world's render callback to a pipeline, and last to the atomics tied to
 * the sector. The module must be open before a world is created, and plug-in data is attached
 * behind the World and WorldSector structs through two registries.
 */
#include "engine/world/world.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/frame/camera.h"
#include "engine/core/kernel/freelist.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/world/atomic.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "engine/world/placement_internal.h"
#include "engine/world/world_pipelines.h"

// Sizes start at the bare structs, so plug-in data lies behind the declared members. CreateWorld
// reads both sizes when it allocates.
PluginRegistry g_worldPluginRegistry = MakePluginRegistry(sizeof(World));
PluginRegistry g_worldSectorPluginRegistry = MakePluginRegistry(sizeof(WorldSector));

namespace {

// Offset of this module's data in the engine instance; -1 while the module is closed, which makes
// GetWorldModuleData give null.
std::int32_t s_worldOffset = -1;

// Clears the declared members only; plug-in data behind them is left as allocated. The type must
// be set after the clear, because a zero there would read as a plane split on the x axis. The
// rings need their own setup too: an empty ring is a head linked to itself, not a zeroed one.
void InitSector(WorldSector* sector, const BoundingBox* box) {
  std::memset(sector, 0, sizeof(WorldSector));
  sector->type = kSectorTypeAtomic;
  RingInit(&sector->collisionAtomicTies);
  RingInit(&sector->atomicTies);
  RingInit(&sector->lightTies);
  if (box != nullptr) sector->box = sector->tightBox = *box;
}

// Releases what a sector holds besides its arrays: resource entry, ties, plug-in data.
void ReleaseSector(WorldSector* sector) {
  FreeOwnedResourceEntry(&sector->resourceEntry);
  ReleaseSectorTies(sector);
  DestructPlugins(&g_worldSectorPluginRegistry, sector);
}

// Frees a tree whose nodes and arrays are separate allocations, so it must not be used on a
// one-block world. Meshes are not freed here; DestroyWorld has done that before. ReleaseSector
// runs ahead of the array frees, so plug-in destructors still find the sector's arrays in place.
void FreeTree(void* node) {
  if (node == nullptr) return;
  if (IsAtomicSector(node)) {
    auto* sector = static_cast<WorldSector*>(node);
    ReleaseSector(sector);
    void* arrays[] = {sector->positions, sector->normals, sector->prelight, sector->triangles, sector->collision};
    for (void* a : arrays) {
      if (a != nullptr) EngineFree(a);
    }
    for (TexCoord* set : sector->texCoords) {
      if (set != nullptr) EngineFree(set);
    }
    EngineFree(sector);
    return;
  }
  // Both children are read from the plane, so it can be freed only after them.
  auto* plane = static_cast<PlaneSector*>(node);
  FreeTree(plane->left);
  FreeTree(plane->right);
  EngineFree(plane);
}

// Linear search by address; null when the module is closed or the world is not listed.
WorldListRecord* FindRecord(const World* world) {
  WorldModuleData* data = GetWorldModuleData();
  if (data == nullptr) return nullptr;
  for (ListLink* l = data->worlds.next; l != &data->worlds; l = l->next) {
    auto* record = FromLink<WorldListRecord>(l, offsetof(WorldListRecord, link));
    if (record->world == world) return record;
  }
  return nullptr;
}

// Compares leaf addresses and does not read through `sector`, which may therefore belong to
// another world. A tree too deep for the stack ends the search with false.
bool TreeHolds(const void* node, const WorldSector* sector) {
  const void* stack[kMaxWorldDepth + 1];
  std::int32_t top = 0;
  stack[top++] = node;
  while (top > 0) {
    const void* n = stack[--top];
    if (n == nullptr) continue;
    if (IsAtomicSector(n)) {
      if (n == sector) return true;
      continue;
    }
    const auto* plane = static_cast<const PlaneSector*>(n);
    // The popped plane has freed one slot and needs two. With 65 slots, 64 planes nested along the
    // left side still fit: at the last one top is 63, and 63 + 2 = 65.
    if (top + 2 > kMaxWorldDepth + 1) return false;
    stack[top++] = plane->right;
    stack[top++] = plane->left;
  }
  return false;
}

World* CurrentWorld() { return GetEngineInstance()->currentWorld; }

}  // namespace

WorldModuleData* GetWorldModuleData() {
  return s_worldOffset < 0 ? nullptr : GetEngineModuleData<WorldModuleData>(s_worldOffset);
}

void* OpenWorldModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<WorldModuleData>(instance, offset);
  data->records = CreateFreeList(sizeof(WorldListRecord), 3, 0);
  if (data->records == nullptr) return nullptr;
  RingInit(&data->worlds);
  data->defaults = SurfaceProperties{0, 0, 0};
  data->pipelines = WorldPipelineSlots{};
  ++data->openCount;
  // Published before the pipelines open, because GetWorldPipelineSlots gives null while the offset
  // is negative.
  s_worldOffset = offset;
  if (!OpenWorldPipelines()) {
    // A module that fails to open is not closed by the engine.
    DestroyFreeList(data->records);
    data->records = nullptr;
    --data->openCount;
    s_worldOffset = -1;
    return nullptr;
  }
  return instance;
}

void* CloseWorldModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<WorldModuleData>(instance, offset);
  // Closed while the offset is still set, so the pipeline slots can be reached during the
  // shutdown.
  CloseWorldPipelines();
  if (data->records != nullptr) DestroyFreeList(data->records);
  data->records = nullptr;
  --data->openCount;
  s_worldOffset = -1;
  return instance;
}

// blockSize is the length of the allocation that starts at `world`. GetSectorWorld relies on it
// for one-block worlds, to tell whether a sector lies inside.
bool AddWorldToWorldList(World* world, std::size_t blockSize) {
  WorldModuleData* data = GetWorldModuleData();
  if (data == nullptr) return SetWorldError(ErrEngineNotStarted);
  auto* record = static_cast<WorldListRecord*>(EngineAllocEntry(data->records));
  if (record == nullptr) return SetWorldError(ErrOutOfMemory);
  record->world = world;
  record->blockSize = blockSize;
  RingInsertFront(&data->worlds, &record->link);
  return true;
}

// Does nothing for a world that is not listed. A record that was found implies an open module, so
// its free list can be used without a check.
void RemoveWorldFromWorldList(World* world) {
  if (WorldListRecord* record = FindRecord(world)) {
    RingUnlink(&record->link);
    EngineFreeEntry(GetWorldModuleData()->records, record);
  }
}

// Ring heads and the cursor hold addresses inside the world itself, so this must run on the world
// at its final place; a copied or moved world would need it again.
void InitWorldLists(World* world) {
  world->groupCount = 0;
  RingInit(&world->groups);
  world->groupCursor = &world->groups;
  RingInit(&world->localLights);
  RingInit(&world->globalLights);
  RingInit(&world->cameras);
}

// Makes a world with a single empty sector as its root. `box` must not be null, since it is copied
// into the world. The zeroed allocation leaves flags and pipeline empty, and without
// kWorldOneBlock in the private flags DestroyWorld frees world and sector separately.
World* CreateWorld(const BoundingBox* box) {
  WorldModuleData* data = GetWorldModuleData();
  if (data == nullptr) return SetWorldError(ErrEngineNotStarted);
  auto* world = static_cast<World*>(EngineCalloc(1, static_cast<std::size_t>(g_worldPluginRegistry.size)));
  if (world == nullptr) return SetWorldError(ErrOutOfMemory);
  world->header = ObjectHeader{kObjectTypeWorld, 0, 0, 0, nullptr};
  InitMaterialList(&world->materials);
  world->renderOrder = kRenderOrderBackToFront;
  auto* sector = static_cast<WorldSector*>(EngineCalloc(1, static_cast<std::size_t>(g_worldSectorPluginRegistry.size)));
  if (sector == nullptr) {
    EngineFree(world);
    return SetWorldError(ErrOutOfMemory);
  }
  InitSector(sector, box);
  world->root = sector;
  InitWorldLists(world);
  world->box = *box;
  world->surface = data->defaults;
  world->render = DefaultWorldSectorRender;
  // From here on the world can be found through the list, so the later failure paths have to take
  // it off again before freeing it.
  if (!AddWorldToWorldList(world, static_cast<std::size_t>(g_worldPluginRegistry.size))) {
    EngineFree(sector);
    EngineFree(world);
    return nullptr;
  }
  if (ConstructPlugins(&g_worldPluginRegistry, world) == nullptr) {
    RemoveWorldFromWorldList(world);
    EngineFree(sector);
    EngineFree(world);
    return nullptr;
  }
  // The root has no triangles yet, but it still gets a mesh header.
  if (ConstructPlugins(&g_worldSectorPluginRegistry, sector) == nullptr || BuildWorldSectorMeshes(world) == nullptr) {
    DestructPlugins(&g_worldPluginRegistry, world);
    RemoveWorldFromWorldList(world);
    EngineFree(sector);
    EngineFree(world);
    return nullptr;
  }
  return world;
}

// Sectors are released after the world has left the list, so a sector plug-in's destructor can no
// longer find it with GetSectorWorld. The world's own plug-in data is destructed last, when the
// sectors are already released.
bool DestroyWorld(World* world) {
  if (world == nullptr) return SetWorldError(ErrNullArgument);
  // Whatever is still placed leaves first, so that nothing keeps pointing into the world.
  RemoveEverythingFromWorld(world);
  RemoveWorldFromWorldList(world);
  // Meshes go first, while the material list they were built from still exists.
  ForEachWorldSector(
      world,
      [](WorldSector* sector, void*) {
        if (sector->mesh != nullptr) DestroyMeshHeader(sector->mesh);
        sector->mesh = nullptr;
        return sector;
      },
      nullptr);
  DestroyMaterialList(&world->materials);
  // Sectors of a one-block world lie inside the world's allocation. They are released but not
  // freed one by one; freeing the world returns their memory.
  if (world->header.privateFlags & kWorldOneBlock) {
    ForEachWorldSector(
        world,
        [](WorldSector* sector, void*) {
          ReleaseSector(sector);
          return sector;
        },
        nullptr);
    DestructPlugins(&g_worldPluginRegistry, world);
    EngineFree(world);
    return true;
  }
  FreeTree(world->root);
  DestructPlugins(&g_worldPluginRegistry, world);
  EngineFree(world);
  return true;
}

// Picks the first pipeline set: the sector's own, then the current world's, then the module
// default. Null is returned only when the pipeline fails, and RenderWorldSector then skips the
// sector's atomics.
WorldSector* DefaultWorldSectorRender(WorldSector* sector) {
  if (sector->triangleCount == 0) return sector;
  Pipeline* pipeline = sector->pipeline;
  if (pipeline == nullptr && CurrentWorld() != nullptr) pipeline = CurrentWorld()->pipeline;
  if (pipeline == nullptr) pipeline = GetDefaultWorldSectorPipeline();
  // Without any sector pipeline there is nothing that could draw it.
  if (pipeline == nullptr) return sector;
  return ExecutePipeline(pipeline, sector, 1) != nullptr ? sector : nullptr;
}

namespace {

// An atomic can be tied to several sectors, so its stamp keeps it from being handled twice in one
// frame. The next link is read after the render callback, which therefore must not unlink this
// tie.
void RenderTiedAtomics(ListLink* ties) {
  EngineInstance* instance = GetEngineInstance();
  for (ListLink* l = ties->next; l != ties; l = l->next) {
    Atomic* atomic = TiedAtomic(l);
    if (atomic == nullptr || !(atomic->header.flags & kAtomicRender) ||
        atomic->lastRenderStamp == instance->renderFrameStamp) {
      continue;
    }
    const BoundingSphere* sphere = GetAtomicWorldBoundingSphere(atomic);
    if (instance->currentCamera != nullptr && TestSphereInFrustum(instance->currentCamera, sphere) != kSphereOutside) {
      atomic->render(atomic);
    }
    // Stamped even when the sphere was outside or no camera is set, so the frustum test is not
    // repeated for the atomic's other ties.
    atomic->lastRenderStamp = instance->renderFrameStamp;
  }
}

}  // namespace

// A null from the world's callback skips this sector's atomics, yet the sector is still returned,
// so the caller does not see it as a failure. Without a current world the atomics alone are drawn.
WorldSector* RenderWorldSector(WorldSector* sector) {
  World* world = CurrentWorld();
  if (world != nullptr && world->render(sector) == nullptr) return sector;
  RenderTiedAtomics(&sector->collisionAtomicTies);
  RenderTiedAtomics(&sector->atomicTies);
  return sector;
}

// Draws nothing without a current camera. The sectors come from the camera's frustum walk, and
// their callback from the engine's current world rather than from the argument.
World* RenderWorld(World* world) {
  if (Camera* camera = GetEngineInstance()->currentCamera) {
    ForEachSectorInFrustum(
        camera, [](WorldSector* sector, void*) { return RenderWorldSector(sector); }, nullptr);
  }
  return world;
}

World* SetWorldSectorRenderCallback(World* world, WorldSectorRenderCallback callback) {
  // Null restores the default, so RenderWorldSector can call the callback without checking it.
  world->render = callback != nullptr ? callback : DefaultWorldSectorRender;
  return world;
}

World* SetWorldSurfaceProperties(World* world, const SurfaceProperties* properties) {
  world->surface = *properties;
  return world;
}

// Tries each listed world in turn, using only the sector's address. In a one-block world any
// address within the block counts: with a block of 1000 bytes, offset 999 matches and offset 1000
// does not. Other worlds have their tree searched.
World* GetSectorWorld(const WorldSector* sector) {
  WorldModuleData* data = GetWorldModuleData();
  if (data == nullptr || sector == nullptr) return nullptr;
  for (ListLink* l = data->worlds.next; l != &data->worlds; l = l->next) {
    auto* record = FromLink<WorldListRecord>(l, offsetof(WorldListRecord, link));
    World* world = record->world;
    if (world->header.privateFlags & kWorldOneBlock) {
      const auto* start = reinterpret_cast<const std::byte*>(world);
      const auto* at = reinterpret_cast<const std::byte*>(sector);
      if (at >= start && at < start + record->blockSize) return world;
    } else if (TreeHolds(world->root, sector)) {
      return world;
    }
  }
  return nullptr;
}

// The position is kept in the world, not in a local, so that removing a group can adjust it. Walks
// on one world must not be nested: an inner walk leaves the cursor on the head, which ends the
// outer one too.
World* ForEachAtomicGroupInWorld(World* world, WorldGroupCallback callback, void* data) {
  for (world->groupCursor = world->groups.next; world->groupCursor != &world->groups;) {
    ListLink* current = world->groupCursor;
    // Removing the current group moves the cursor on; otherwise it moves here.
    if (callback(FromLink<AtomicGroup>(current, offsetof(AtomicGroup, worldLink)), data) == nullptr) break;
    if (world->groupCursor == current) world->groupCursor = current->next;
  }
  world->groupCursor = &world->groups;
  return world;
}

World* ForEachWorldMaterial(World* world, MaterialCallback callback, void* data) {
  for (std::int32_t i = 0; i < world->materials.count; ++i) {
    if (callback(world->materials.materials[i], data) == nullptr) break;
  }
  return world;
}

// Global lights come before local ones. The next link is saved before the call, so the callback
// may remove the light it was given, but not the one after it.
World* ForEachWorldLight(World* world, WorldLightCallback callback, void* data) {
  for (ListLink* head : {&world->globalLights, &world->localLights}) {
    for (ListLink* l = head->next; l != head;) {
      ListLink* next = l->next;
      // Returns rather than breaks, since a break would leave only the inner loop and go on with
      // the local lights.
      if (callback(FromLink<Light>(l, offsetof(Light, worldLink)), data) == nullptr) return world;
      l = next;
    }
  }
  return world;
}

// Null children are skipped, and a null from the callback ends the walk. The world is returned
// either way, so callers that need to know of a failure pass a flag through `data`, as
// BuildWorldSectorMeshes does.
World* ForEachWorldSector(World* world, WorldSectorCallback callback, void* data) {
  void* stack[kMaxWorldDepth + 1];
  std::int32_t top = 0;
  stack[top++] = world->root;
  while (top > 0) {
    void* node = stack[--top];
    if (node == nullptr) continue;
    if (IsAtomicSector(node)) {
      if (callback(static_cast<WorldSector*>(node), data) == nullptr) break;
      continue;
    }
    auto* plane = static_cast<PlaneSector*>(node);
    // The reader keeps trees within the stack's depth.
    if (top + 2 > kMaxWorldDepth + 1) break;
    // The right child is pushed first so that the left one is popped first.
    stack[top++] = plane->right;
    stack[top++] = plane->left;
  }
  return world;
}

// Walks the current world's global lights; the result is 1 even without a world or after an early
// stop.
std::int32_t ForEachGlobalLight(WorldLightCallback callback, void* data) {
  World* world = CurrentWorld();
  if (world == nullptr) return 1;
  for (ListLink* l = world->globalLights.next; l != &world->globalLights;) {
    ListLink* next = l->next;
    if (callback(FromLink<Light>(l, offsetof(Light, worldLink)), data) == nullptr) break;
    l = next;
  }
  return 1;
}

WorldSector* ForEachLightInSector(WorldSector* sector, WorldLightCallback callback, void* data) {
  for (ListLink* l = sector->lightTies.next; l != &sector->lightTies;) {
    ListLink* next = l->next;
    Light* light = TiedLight(l);
    // TiedLight gives null for a walk's marker in the list, which is passed over.
    if (light != nullptr && callback(light, data) == nullptr) break;
    l = next;
  }
  return sector;
}

// Attach before creating worlds: a world keeps the block size the registry had when it was
// allocated.
std::int32_t RegisterWorldPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                 PluginDestructor destructor, PluginCopier copier) {
  return AttachPluginData(&g_worldPluginRegistry, size, pluginId, constructor, destructor, copier);
}

std::int32_t RegisterWorldSectorPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                       PluginDestructor destructor, PluginCopier copier) {
  return AttachPluginData(&g_worldSectorPluginRegistry, size, pluginId, constructor, destructor, copier);
}

std::int32_t RegisterWorldPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                       PluginStreamGetSize getSize) {
  return SetPluginStreamCallbacks(&g_worldPluginRegistry, pluginId, read, write, getSize);
}

std::int32_t RegisterWorldSectorPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                             PluginStreamGetSize getSize) {
  return SetPluginStreamCallbacks(&g_worldSectorPluginRegistry, pluginId, read, write, getSize);
}

// Joins the vertex boxes of the sectors, not their cells: x ranges 0 to 4 and 3 to 9 give 0 to 9.
// A world without sectors leaves `box` untouched, and the result is still true.
bool FindWorldBoundingBox(World* world, BoundingBox* box) {
  struct Grow {
    BoundingBox* box;
    bool first;
  } grow{box, true};
  ForEachWorldSector(
      world,
      [](WorldSector* sector, void* d) {
        auto* g = static_cast<Grow*>(d);
        if (g->first) {
          // The first sector's corner seeds the box, so its earlier contents do not count.
          InitBoundingBox(g->box, &sector->tightBox.min);
          g->first = false;
        }
        AddPointToBoundingBox(g->box, &sector->tightBox.max);
        AddPointToBoundingBox(g->box, &sector->tightBox.min);
        return sector;
      },
      &grow);
  return true;
}

// Derives each sector's cell from the world box by narrowing it at every plane on the way down.
// With x from 0 to 10, leftValue 6 and rightValue 4, the left cell spans 0 to 6 and the right one
// 4 to 10, so cells may overlap.
World* ComputeSectorBoundingBoxes(World* world) {
  struct Pending {
    void* node;
    BoundingBox box;
  } stack[kMaxWorldDepth + 1];
  std::int32_t top = 0;
  void* node = world->root;
  BoundingBox box = world->box;
  for (;;) {
    if (node != nullptr && !IsAtomicSector(node)) {
      auto* plane = static_cast<PlaneSector*>(node);
      if (top >= kMaxWorldDepth) return world;
      // The right child is stored with the box as it was before the left cut; only its minimum is
      // then raised on the split axis.
      stack[top] = Pending{plane->right, box};
      AxisValue(stack[top].box.min, plane->type) = plane->rightValue;
      ++top;
      AxisValue(box.max, plane->type) = plane->leftValue;
      node = plane->left;
      continue;
    }
    if (node != nullptr) static_cast<WorldSector*>(node)->box = box;
    if (top == 0) return world;
    --top;
    node = stack[top].node;
    box = stack[top].box;
  }
}

// Gives a mesh to each visited sector that lacks one, so a repeated call leaves finished sectors
// alone. On failure the walk stops and null is returned, while meshes built so far stay with their
// sectors.
World* BuildWorldSectorMeshes(World* world) {
  struct Build {
    World* world;
    bool ok;
  } build{world, true};
  ForEachWorldSector(
      world,
      [](WorldSector* sector, void* d) -> WorldSector* {
        auto* b = static_cast<Build*>(d);
        if (sector->mesh != nullptr) return sector;
        const std::int32_t t = sector->triangles ? sector->triangleCount : 0;
        MeshBuilder* builder = CreateMeshBuilder(t);
        if (builder == nullptr) {
          b->ok = false;
          return nullptr;
        }
        for (std::int32_t i = 0; i < t; ++i) {
          const SectorTriangle& tri = sector->triangles[i];
          // Triangle materials count from the sector's base: base 10 and material 2 take entry 12
          // of the world's list.
          Material* material = GetMaterialFromList(&b->world->materials, sector->materialBase + tri.material);
          AddMeshBuilderTriangle(builder, material, tri.vertex[0], tri.vertex[1], tri.vertex[2]);
        }
        MeshHeader* header = BuildMeshHeader(builder, b->world->flags & kWorldStrips);
        if (header == nullptr) {
          DestroyMeshBuilder(builder);
          b->ok = false;
          return nullptr;
        }
        sector->mesh = header;
        return sector;
      },
      &build);
  return build.ok ? world : nullptr;
}
