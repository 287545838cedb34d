/*
 * Keeps a many-to-many relation between the sectors of a world and the atomics and lights that
 * reach them, and a sector array for each camera. Plugin blocks in the objects hold their world
 * and the sync callback that was there before; the hooks put in its place call it first, then
 * rebuild the ties or the array. Adding an object mostly records the world and marks its frame
 * dirty, so the real work happens at the next sync. The plugins must be attached and the tie
 * module opened before objects are placed, since all block and free list lookups go through the
 * static offsets.
 */
#include "engine/world/placement.h"

#include <cstddef>
#include <initializer_list>

#include "engine/core/frame/camera.h"
#include "engine/core/kernel/freelist.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/placement_internal.h"
#include "engine/world/world.h"

namespace {

// One sector and object pair, linked into two rings at once: sectorLink in a ring of the sector,
// objectLink in the object's sectorTies. Either side can thus find and drop the pair, but both
// links must be undone before the entry goes back to its free list.
struct SectorTie {
  ListLink sectorLink;
  void* object;  // Atomic or Light; null for a walk's marker
  ListLink objectLink;
  WorldSector* sector;
};

// World is null while the atomic is in none. The callback in saved is run by the hook that
// replaced it and put back when the block is destroyed.
struct AtomicPlacement {
  World* world;
  FrameObjectSync saved;
};

struct LightPlacement {
  World* world;
  FrameObjectSync saved;
};

struct GroupPlacement {
  World* world;
};

// The block owns the sectors array, which grows on demand and is freed when the camera leaves its
// world or is destroyed. Only the first count entries are valid, and capacity is counted in
// entries, not bytes.
struct CameraSectorList {
  WorldSector** sectors;
  std::int32_t capacity;
  std::int32_t count;
  World* world;
  CameraUpdateHook savedBegin;
  CameraUpdateHook savedEnd;
  FrameObjectSync savedSync;
  ListLink worldLink;  // in the world's camera list
};

// Atomic ties and light ties come from separate free lists, so an entry must go back to the list
// it was taken from.
struct PlacementModuleData {
  FreeList* atomicTies;
  FreeList* lightTies;
  std::int32_t openCount;
};

// Entries added each time a camera's array is full, so the capacity goes 0, 50, 100 and so on.
constexpr std::int32_t kSectorListGrowth = 50;

// Set when the module opens, while the four offsets below are set by AttachPlacementPlugins. All
// are -1 until then, which no lookup may use.
std::int32_t s_moduleOffset = -1;
std::int32_t s_atomicOffset = -1;
std::int32_t s_lightOffset = -1;
std::int32_t s_groupOffset = -1;
std::int32_t s_cameraOffset = -1;

PlacementModuleData* ModuleData() { return GetEngineModuleData<PlacementModuleData>(s_moduleOffset); }
// The overloads of Of cast const away so that the getters can share them with the code that writes
// to the block.
AtomicPlacement* Of(const Atomic* a) { return PluginBlock<AtomicPlacement>(const_cast<Atomic*>(a), s_atomicOffset); }
LightPlacement* Of(const Light* l) { return PluginBlock<LightPlacement>(const_cast<Light*>(l), s_lightOffset); }
GroupPlacement* Of(const AtomicGroup* g) {
  return PluginBlock<GroupPlacement>(const_cast<AtomicGroup*>(g), s_groupOffset);
}
CameraSectorList* Of(const Camera* c) { return PluginBlock<CameraSectorList>(const_cast<Camera*>(c), s_cameraOffset); }

// The two links lie at different offsets in the tie, so the function must match the ring being
// walked: this one for a sector's rings, the next for an object's sectorTies.
SectorTie* TieOfSectorLink(ListLink* l) { return FromLink<SectorTie>(l, offsetof(SectorTie, sectorLink)); }
SectorTie* TieOfObjectLink(ListLink* l) { return FromLink<SectorTie>(l, offsetof(SectorTie, objectLink)); }

// Drops all ties of one object. Taking the first entry until the ring is empty avoids holding a
// pointer to a freed tie, and unlinking the sector side needs no knowledge of which of the
// sector's rings held it.
void ReleaseTies(ListLink* objectTies, FreeList* list) {
  while (!RingEmpty(objectTies)) {
    SectorTie* tie = TieOfObjectLink(objectTies->next);
    RingUnlink(&tie->sectorLink);
    RingUnlink(&tie->objectLink);
    EngineFreeEntry(list, tie);
  }
}

// Allocates before touching either ring, so a failure leaves both as they were. New ties go to the
// front, which ForEachAtomicInSector relies on to leave ties made during a walk behind it.
bool Tie(FreeList* list, ListLink* sectorTies, ListLink* objectTies, void* object, WorldSector* sector) {
  auto* tie = static_cast<SectorTie*>(EngineAllocEntry(list));
  if (tie == nullptr) return SetWorldError(ErrOutOfMemory);
  tie->object = object;
  tie->sector = sector;
  RingInsertFront(sectorTies, &tie->sectorLink);
  RingInsertFront(objectTies, &tie->objectLink);
  return true;
}

// Calls reach(sector) for every atomic sector the box reaches.
template <typename Reach>
void WalkBox(World* world, const BoundingBox& box, Reach reach) {
  // Holds the right halves still to visit while the walk goes down the left ones.
  void* stack[kMaxWorldDepth + 1];
  std::int32_t top = 0;
  void* node = world->root;
  while (node != nullptr) {
    if (IsAtomicSector(node)) {
      reach(static_cast<WorldSector*>(node));
      node = top > 0 ? stack[--top] : nullptr;
      continue;
    }
    // The left half ends at leftValue and the right half begins at rightValue, and the two may
    // differ. With both at 8, a box from 7 to 13 reaches both halves, while one from 9 to 13
    // reaches only the right. A box lying in a gap between them reaches neither, and the walk
    // takes the next stacked node.
    auto* plane = static_cast<PlaneSector*>(node);
    const bool left = AxisValue(box.min, plane->type) < plane->leftValue;
    const bool right = AxisValue(box.max, plane->type) > plane->rightValue;
    if (left && right && top < kMaxWorldDepth) stack[top++] = plane->right;
    node = left ? plane->left : right ? plane->right : (top > 0 ? stack[--top] : nullptr);
  }
}

// Ties the atomic to each sector reached by the box around its world bounding sphere. The box
// corners can reach sectors that the sphere itself doesn't, so a tie means possible contact only.
// Old ties must be released first, or sectors would be tied twice.
void TieAtomicToSectors(World* world, Atomic* atomic) {
  const BoundingSphere* s = GetAtomicWorldBoundingSphere(atomic);
  const Vec3 r{s->radius, s->radius, s->radius};
  const BoundingBox box{s->centre + r, s->centre - r};
  FreeList* list = ModuleData()->atomicTies;
  WalkBox(world, box, [&](WorldSector* sector) {
    // The flag is read when the tie is made, so a change to it moves the atomic to the other ring
    // only at the next rebuild.
    ListLink* ties = (atomic->header.flags & kAtomicCollisionTest) ? &sector->collisionAtomicTies : &sector->atomicTies;
    // A failed Tie sets the error but doesn't end the walk, so the atomic may end up tied to only
    // some of its sectors.
    Tie(list, ties, &atomic->sectorTies, atomic, sector);
  });
}

// Uses the world position of the light's frame, so the caller must make sure there is one. At x =
// 10 with radius 3 the box runs from 7 to 13 on that axis.
void TieLightToSectors(World* world, Light* light) {
  Frame* frame = GetLightFrame(light);
  const Vec3 p = GetFrameWorldMatrix(frame)->pos;
  const Vec3 r{light->radius, light->radius, light->radius};
  const BoundingBox box{p + r, p - r};
  FreeList* list = ModuleData()->lightTies;
  WalkBox(world, box, [&](WorldSector* sector) { Tie(list, &sector->lightTies, &light->sectorTies, light, sector); });
}

// Hooks ---------------------------------------------------------------------------------------

void* AtomicPlacementSyncHook(void* object) {
  auto* atomic = static_cast<Atomic*>(object);
  AtomicPlacement* p = Of(atomic);
  // The earlier callback runs before the ties are rebuilt; if it returns null, the old ties stay
  // and the null is passed on.
  if (p->saved != nullptr && p->saved(atomic) == nullptr) return nullptr;
  if (p->world != nullptr) {
    // All ties are dropped and made anew rather than compared with the new position, so nothing is
    // left in sectors the atomic has moved out of.
    ReleaseTies(&atomic->sectorTies, ModuleData()->atomicTies);
    TieAtomicToSectors(p->world, atomic);
  }
  return atomic;
}

void* LightPlacementSyncHook(void* object) {
  auto* light = static_cast<Light*>(object);
  LightPlacement* p = Of(light);
  // Unlike the atomic hook, a failure here sets an error and still returns the light, with its
  // ties unchanged.
  if (p->saved != nullptr && p->saved(light) == nullptr) {
    SetWorldError(ErrNullArgument);
    return light;
  }
  // Only local lights are tied to sectors; the others are found through the world's globalLights
  // ring.
  if (IsLocalLight(light) && p->world != nullptr && GetLightFrame(light) != nullptr) {
    ReleaseTies(&light->sectorTies, ModuleData()->lightTies);
    TieLightToSectors(p->world, light);
  }
  return light;
}

// Refills the camera's array from the sector tree in the world's render order. It reads the
// camera's frustum box and planes as they stand, so these must be up to date before the call.
void BuildFrustumSectorList(World* world, Camera* camera) {
  CameraSectorList* list = Of(camera);
  list->count = 0;
  const Vec3 eye = GetCameraFrame(camera) ? GetFrameWorldMatrix(GetCameraFrame(camera))->pos : Vec3{0, 0, 0};
  const BoundingBox& frustum = camera->frustumBox;
  void* stack[kMaxWorldDepth + 1];
  std::int32_t top = 0;
  void* node = world->root;
  while (node != nullptr) {
    if (!IsAtomicSector(node)) {
      auto* plane = static_cast<PlaneSector*>(node);
      // A value of zero or more means the frustum box doesn't reach that half. With both plane
      // values at 10, a box from 12 to 20 gives d1 = 2 and d2 = -10, so only the right half is
      // followed. A box from 4 to 20 gives -6 and -10, so both halves are needed.
      const float d1 = AxisValue(frustum.min, plane->type) - plane->leftValue;
      const float d2 = plane->rightValue - AxisValue(frustum.max, plane->type);
      if (d1 >= 0 || d2 >= 0) {
        node = d1 < 0 ? plane->left : plane->right;
        continue;
      }
      const float at = AxisValue(eye, plane->type);
      // Back to front, the half away from the eye comes first; otherwise the eye's own half does.
      // With value at 10 and the eye at 4, back to front takes the right half first and stacks the
      // left.
      const bool rightFirst = world->renderOrder == kRenderOrderBackToFront ? at <= plane->value : at > plane->value;
      if (top < kMaxWorldDepth) stack[top++] = rightFirst ? plane->left : plane->right;
      node = rightFirst ? plane->right : plane->left;
      continue;
    }
    auto* sector = static_cast<WorldSector*>(node);
    bool outside = false;
    // The boxes above cover more than the frustum does, so each sector reached is also tested
    // against the planes. One corner of its box is picked per plane by the sign flags, and a
    // positive distance from a single plane is enough to leave the sector out.
    for (const FrustumPlane& p : camera->frustumPlanes) {
      const Vec3 corner{p.signX ? sector->box.min.x : sector->box.max.x,
                        p.signY ? sector->box.min.y : sector->box.max.y,
                        p.signZ ? sector->box.min.z : sector->box.max.z};
      if (DotVec3(p.normal, corner) - p.distance > 0) outside = true;
    }
    if (!outside) {
      if (list->count == list->capacity) {
        const std::int32_t capacity = list->capacity + kSectorListGrowth;
        auto* grown = static_cast<WorldSector**>(
            EngineRealloc(list->sectors, sizeof(WorldSector*) * static_cast<std::size_t>(capacity)));
        // The array pointer and capacity change only after success. On failure the list stays
        // usable but ends with the sectors found so far.
        if (grown == nullptr) {
          SetWorldError(ErrOutOfMemory);
          return;
        }
        list->sectors = grown;
        list->capacity = capacity;
      }
      list->sectors[list->count++] = sector;
    }
    node = top > 0 ? stack[--top] : nullptr;
  }
}

Camera* CameraBeginUpdateHook(Camera* camera) {
  EngineInstance* instance = GetEngineInstance();
  // Set before the saved callback runs, so that it already sees this camera's world, or null when
  // the camera is in none. The stamp is also raised first, giving each camera update its own
  // number.
  instance->currentWorld = Of(camera)->world;
  ++instance->renderFrameStamp;
  return Of(camera)->savedBegin(camera);
}

Camera* CameraEndUpdateHook(Camera* camera) {
  // Cleared before the saved callback, which therefore runs with no current world.
  GetEngineInstance()->currentWorld = nullptr;
  return Of(camera)->savedEnd(camera);
}

void* CameraFrameSyncHook(void* object) {
  auto* camera = static_cast<Camera*>(object);
  CameraSectorList* list = Of(camera);
  // The camera's own sync goes first because the sector list is built from the frustum data in the
  // camera.
  if (list->savedSync != nullptr && list->savedSync(camera) == nullptr) return nullptr;
  if (list->world != nullptr) {
    BuildFrustumSectorList(list->world, camera);
    EngineInstance* instance = GetEngineInstance();
    if (StandardFunction f = instance->standardFunctions[StdNone22]) {
      f(nullptr, nullptr, list->world->renderOrder == 1 ? 1 : 0);
    }
  }
  return camera;
}

// Placement data -------------------------------------------------------------------------------

void* ConstructAtomicPlacement(void* object, std::int32_t offset, std::int32_t) {
  auto* atomic = static_cast<Atomic*>(object);
  auto* p = PluginBlock<AtomicPlacement>(object, offset);
  p->world = nullptr;
  p->saved = atomic->frameLink.sync;
  atomic->frameLink.sync = AtomicPlacementSyncHook;
  // One less than the current stamp, so a new atomic doesn't look as if it had been drawn in the
  // current update. With the stamp at 1 this stores 0.
  atomic->lastRenderStamp = static_cast<std::uint16_t>(GetEngineInstance()->renderFrameStamp - 1);
  return object;
}

void* DestroyAtomicPlacement(void* object, std::int32_t offset, std::int32_t) {
  auto* atomic = static_cast<Atomic*>(object);
  auto* p = PluginBlock<AtomicPlacement>(object, offset);
  ReleaseTies(&atomic->sectorTies, ModuleData()->atomicTies);
  p->world = nullptr;
  atomic->frameLink.sync = p->saved;
  return object;
}

void* ConstructLightPlacement(void* object, std::int32_t offset, std::int32_t) {
  auto* light = static_cast<Light*>(object);
  auto* p = PluginBlock<LightPlacement>(object, offset);
  p->world = nullptr;
  p->saved = light->frameLink.sync;
  light->frameLink.sync = LightPlacementSyncHook;
  return object;
}

// A light destroyed while still in a world leaves it first.
void* DestroyLightPlacement(void* object, std::int32_t offset, std::int32_t) {
  auto* light = static_cast<Light*>(object);
  auto* p = PluginBlock<LightPlacement>(object, offset);
  // Needed even for a global light, which has no ties but is still linked into one of the world's
  // rings.
  if (p->world != nullptr) RemoveLightFromWorld(p->world, light);
  ReleaseTies(&light->sectorTies, ModuleData()->lightTies);
  return object;
}

void* ConstructGroupPlacement(void* object, std::int32_t offset, std::int32_t) {
  PluginBlock<GroupPlacement>(object, offset)->world = nullptr;
  return object;
}

void* DestroyGroupPlacement(void* object, std::int32_t offset, std::int32_t) {
  auto* group = static_cast<AtomicGroup*>(object);
  if (World* world = PluginBlock<GroupPlacement>(object, offset)->world) RemoveGroupFromWorld(world, group);
  return object;
}

void* CopyGroupPlacement(void* destination, const void* source, std::int32_t offset, std::int32_t) {
  // Must be null before the call below, since AddGroupToWorld refuses a group that already has a
  // world.
  PluginBlock<GroupPlacement>(destination, offset)->world = nullptr;
  if (World* world = PluginBlock<GroupPlacement>(const_cast<void*>(source), offset)->world) {
    AddGroupToWorld(world, static_cast<AtomicGroup*>(destination));
  }
  return destination;
}

void* ConstructCameraPlacement(void* object, std::int32_t offset, std::int32_t) {
  auto* camera = static_cast<Camera*>(object);
  auto* list = PluginBlock<CameraSectorList>(object, offset);
  *list = CameraSectorList{nullptr, 0, 0, nullptr, camera->beginUpdate, camera->endUpdate, camera->frameLink.sync, {}};
  // A link that is in no list must still be a ring of its own, because AddCameraToWorld and the
  // destructor unlink it without asking whether it was ever inserted.
  RingInit(&list->worldLink);
  camera->beginUpdate = CameraBeginUpdateHook;
  camera->endUpdate = CameraEndUpdateHook;
  camera->frameLink.sync = CameraFrameSyncHook;
  return object;
}

void* DestroyCameraPlacement(void* object, std::int32_t offset, std::int32_t) {
  auto* camera = static_cast<Camera*>(object);
  auto* list = PluginBlock<CameraSectorList>(object, offset);
  RingUnlink(&list->worldLink);
  if (list->sectors != nullptr) EngineFree(list->sectors);
  list->sectors = nullptr;
  list->count = list->capacity = 0;
  list->world = nullptr;
  camera->beginUpdate = list->savedBegin;
  camera->endUpdate = list->savedEnd;
  camera->frameLink.sync = list->savedSync;
  return object;
}

// The copy starts with no array, so the two cameras never own the same memory. If the source is in
// a world, the copy joins it and gets its own list at its next frame sync.
void* CopyCameraPlacement(void* destination, const void* source, std::int32_t offset, std::int32_t) {
  auto* list = PluginBlock<CameraSectorList>(destination, offset);
  list->sectors = nullptr;
  list->count = list->capacity = 0;
  list->world = nullptr;
  RingInit(&list->worldLink);
  if (World* world = PluginBlock<CameraSectorList>(const_cast<void*>(source), offset)->world) {
    AddCameraToWorld(world, static_cast<Camera*>(destination));
  }
  return destination;
}

// Creates both free lists or neither: when the second fails, the first is destroyed again. The
// offset is stored only on success, and from then on ModuleData works.
void* OpenTieModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<PlacementModuleData>(instance, offset);
  data->atomicTies = CreateFreeList(sizeof(SectorTie), 100, 0);
  if (data->atomicTies == nullptr) return nullptr;
  data->lightTies = CreateFreeList(sizeof(SectorTie), 20, 0);
  if (data->lightTies == nullptr) {
    DestroyFreeList(data->atomicTies);
    data->atomicTies = nullptr;
    return nullptr;
  }
  static_cast<EngineInstance*>(instance)->renderFrameStamp = 1;
  ++data->openCount;
  s_moduleOffset = offset;
  return instance;
}

// Destroying the free lists ends the life of their entries, so objects should have released their
// ties by now.
void* CloseTieModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<PlacementModuleData>(instance, offset);
  if (data->lightTies != nullptr) DestroyFreeList(data->lightTies);
  if (data->atomicTies != nullptr) DestroyFreeList(data->atomicTies);
  data->atomicTies = data->lightTies = nullptr;
  --data->openCount;
  return instance;
}

// Makes no ties itself: marking the frame dirty leaves that to the sync hook. An atomic without a
// frame only gets its world recorded.
void AddAtomicToWorld(World* world, Atomic* atomic) {
  Of(atomic)->world = world;
  if (Frame* frame = GetAtomicFrame(atomic)) MarkFrameDirty(frame);
}

// Drops the ties at once instead of waiting for a sync, and clears the world so that later syncs
// don't make new ones.
void RemoveAtomicFromWorld(Atomic* atomic) {
  FreeOwnedResourceEntry(&atomic->resourceEntry);
  ReleaseTies(&atomic->sectorTies, ModuleData()->atomicTies);
  Of(atomic)->world = nullptr;
}

}  // namespace

// Stream extensions of sectors and worlds (world_stream.cpp).
BinaryStream* ReadSectorMeshes(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                               std::int32_t size);
BinaryStream* WriteSectorMeshes(BinaryStream* stream, std::int32_t length, const void* object, std::int32_t offset,
                                std::int32_t size);
std::int32_t SizeSectorMeshes(const void* object, std::int32_t offset, std::int32_t size);
BinaryStream* ReadWorldRights(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                              std::int32_t size);
BinaryStream* WriteWorldRights(BinaryStream* stream, std::int32_t length, const void* object, std::int32_t offset,
                               std::int32_t size);
std::int32_t SizeWorldRights(const void* object, std::int32_t offset, std::int32_t size);
BinaryStream* WriteSectorRights(BinaryStream* stream, std::int32_t length, const void* object, std::int32_t offset,
                                std::int32_t size);
std::int32_t SizeSectorRights(const void* object, std::int32_t offset, std::int32_t size);

// Registers everything first and checks afterwards, so false means at least one registration
// failed while the others remain in place.
bool AttachPlacementPlugins() {
  s_atomicOffset = RegisterAtomicPlugin(sizeof(AtomicPlacement), kPlacementModuleId, ConstructAtomicPlacement,
                                        DestroyAtomicPlacement, nullptr);
  s_groupOffset = RegisterAtomicGroupPlugin(sizeof(GroupPlacement), kPlacementModuleId, ConstructGroupPlacement,
                                            DestroyGroupPlacement, CopyGroupPlacement);
  s_lightOffset = RegisterLightPlugin(sizeof(LightPlacement), kPlacementModuleId, ConstructLightPlacement,
                                      DestroyLightPlacement, nullptr);
  s_cameraOffset = RegisterCameraPlugin(sizeof(CameraSectorList), kPlacementModuleId, ConstructCameraPlacement,
                                        DestroyCameraPlacement, CopyCameraPlacement);
  // Entries in braces are evaluated in order, so each extension is registered before its stream
  // functions. Sectors read their rights with the same function as worlds but have their own write
  // and size functions.
  const std::int32_t offsets[] = {
      RegisterEnginePlugin(sizeof(PlacementModuleData), kPlacementModuleId, OpenTieModule, CloseTieModule),
      s_atomicOffset,
      s_groupOffset,
      s_lightOffset,
      s_cameraOffset,
      RegisterGeometryPlugin(0, kMeshExtensionId, nullptr, nullptr, nullptr),
      RegisterGeometryPluginStream(kMeshExtensionId, ReadGeometryMeshes, WriteGeometryMeshes, SizeGeometryMeshes),
      RegisterWorldSectorPlugin(0, kMeshExtensionId, nullptr, nullptr, nullptr),
      RegisterWorldSectorPluginStream(kMeshExtensionId, ReadSectorMeshes, WriteSectorMeshes, SizeSectorMeshes),
      RegisterAtomicPlugin(0, kRenderRightsExtensionId, nullptr, nullptr, nullptr),
      RegisterAtomicPluginStream(kRenderRightsExtensionId, ReadAtomicRights, WriteAtomicRights, SizeAtomicRights),
      RegisterWorldPlugin(0, kRenderRightsExtensionId, nullptr, nullptr, nullptr),
      RegisterWorldPluginStream(kRenderRightsExtensionId, ReadWorldRights, WriteWorldRights, SizeWorldRights),
      RegisterWorldSectorPlugin(0, kRenderRightsExtensionId, nullptr, nullptr, nullptr),
      RegisterWorldSectorPluginStream(kRenderRightsExtensionId, ReadWorldRights, WriteSectorRights, SizeSectorRights),
  };
  for (std::int32_t offset : offsets) {
    if (offset < 0) return false;
  }
  return true;
}

World* AddGroupToWorld(World* world, AtomicGroup* group) {
  GroupPlacement* p = Of(group);
  // A group is refused even when the world is the one it is already in; it has to be removed
  // before it can be added again.
  if (p->world != nullptr) return SetWorldError(ErrGroupInWorld);
  RingUnlink(&group->worldLink);
  RingInsertFront(&world->groups, &group->worldLink);
  ++world->groupCount;
  p->world = world;
  ForEachAtomic(
      group,
      [](Atomic* a, void* w) {
        AddAtomicToWorld(static_cast<World*>(w), a);
        return a;
      },
      world);
  ForEachLightInGroup(
      group,
      [](Light* l, void* w) {
        // A light that already has a world is refused and stays there; the result is ignored, so
        // the remaining lights are still added.
        AddLightToWorld(static_cast<World*>(w), l);
        return l;
      },
      world);
  ForEachCameraInGroup(
      group,
      [](Camera* c, void* w) {
        AddCameraToWorld(static_cast<World*>(w), c);
        return c;
      },
      world);
  if (Frame* frame = GetGroupFrame(group)) {
    OptimizeMatrix(&frame->model, nullptr);
    MarkFrameDirty(frame);
  }
  return world;
}

// The world must be the one the group was added to, because its count and cursor are adjusted
// without comparing it with the group's own record.
World* RemoveGroupFromWorld(World* world, AtomicGroup* group) {
  GroupPlacement* p = Of(group);
  if (p->world == nullptr) return SetWorldError(ErrGroupInNoWorld);
  --world->groupCount;
  // Lets a walk over the world's groups survive the removal of the group it stands on. This must
  // come before the unlink, while next still leads to the following entry.
  if (world->groupCursor == &group->worldLink) world->groupCursor = group->worldLink.next;
  RingUnlink(&group->worldLink);
  ForEachAtomic(
      group,
      [](Atomic* a, void* w) {
        // Members may have been moved or removed on their own since the group was added, so only
        // those still in this world are taken out.
        if (Of(a)->world == w) RemoveAtomicFromWorld(a);
        return a;
      },
      world);
  ForEachLightInGroup(
      group,
      [](Light* l, void* w) {
        if (Of(l)->world == w) RemoveLightFromWorld(static_cast<World*>(w), l);
        return l;
      },
      world);
  ForEachCameraInGroup(
      group,
      [](Camera* c, void* w) {
        if (Of(c)->world == w) RemoveCameraFromWorld(static_cast<World*>(w), c);
        return c;
      },
      world);
  p->world = nullptr;
  return world;
}

World* AddLightToWorld(World* world, Light* light) {
  LightPlacement* p = Of(light);
  // Linking it a second time would tie it into two lists at once.
  if (p->world != nullptr) return SetWorldError(ErrAlreadyPlaced);
  p->world = world;
  if (IsLocalLight(light)) {
    RingInsertFront(&world->localLights, &light->worldLink);
    // Only a local light needs its frame synced here, since only it gets sector ties.
    if (Frame* frame = GetLightFrame(light)) MarkFrameDirty(frame);
  } else {
    RingInsertFront(&world->globalLights, &light->worldLink);
  }
  return world;
}

// Works for both kinds of light: unlinking needs no ring head, and a light without ties passes
// through ReleaseTies unchanged.
World* RemoveLightFromWorld(World* world, Light* light) {
  Of(light)->world = nullptr;
  ReleaseTies(&light->sectorTies, ModuleData()->lightTies);
  RingUnlink(&light->worldLink);
  return world;
}

// Unlike a light, a camera already in a world is not refused but moved, since its link is taken
// out of the old list first. The sector list is filled by the sync hook, not here.
World* AddCameraToWorld(World* world, Camera* camera) {
  CameraSectorList* list = Of(camera);
  RingUnlink(&list->worldLink);
  list->world = world;
  RingInsertFront(&world->cameras, &list->worldLink);
  if (Frame* frame = GetCameraFrame(camera)) MarkFrameDirty(frame);
  return world;
}

World* RemoveCameraFromWorld(World* world, Camera* camera) {
  CameraSectorList* list = Of(camera);
  // A camera in no world gives null without an error being set. Past this point it is linked,
  // which is what lets RemoveEverythingFromWorld empty the ring.
  if (list->world == nullptr) return nullptr;
  if (list->sectors != nullptr) EngineFree(list->sectors);
  list->sectors = nullptr;
  list->count = list->capacity = 0;
  list->world = nullptr;
  RingUnlink(&list->worldLink);
  return world;
}

World* GetGroupWorld(const AtomicGroup* group) { return Of(group)->world; }
World* GetLightWorld(const Light* light) { return Of(light)->world; }
World* GetAtomicWorld(const Atomic* atomic) { return Of(atomic)->world; }
World* GetCameraWorld(const Camera* camera) { return Of(camera)->world; }

Atomic* ForEachSectorOfAtomic(Atomic* atomic, SectorCallback callback, void* data) {
  for (ListLink* l = atomic->sectorTies.next; l != &atomic->sectorTies;) {
    // Read before the callback, so the callback may release the current tie, but not the following
    // one. A null result ends the walk.
    ListLink* next = l->next;
    if (callback(TieOfObjectLink(l)->sector, data) == nullptr) break;
    l = next;
  }
  return atomic;
}

Light* ForEachSectorOfLight(Light* light, SectorCallback callback, void* data) {
  for (ListLink* l = light->sectorTies.next; l != &light->sectorTies;) {
    ListLink* next = l->next;
    if (callback(TieOfObjectLink(l)->sector, data) == nullptr) break;
    l = next;
  }
  return light;
}

// Visits only atomics that were tied with the collision flag set; those in the sector's other
// atomic ring are skipped.
WorldSector* ForEachAtomicInSector(WorldSector* sector, SectorAtomicCallback callback, void* data) {
  // A marker after the current tie lets the callback release ties of the sector.
  SectorTie marker{{}, nullptr, {}, sector};
  RingInit(&marker.objectLink);
  ListLink* head = &sector->collisionAtomicTies;
  ListLink* l = head->next;
  while (l != head) {
    SectorTie* tie = TieOfSectorLink(l);
    // The marker is linked in right behind the current tie. Whatever the callback releases, the
    // marker stays in the ring and its next, read afterwards, is a live entry. Ties added at the
    // front during the call lie behind the walk, so an atomic tied again isn't visited twice.
    marker.sectorLink.next = l->next;
    marker.sectorLink.previous = l;
    l->next->previous = &marker.sectorLink;
    l->next = &marker.sectorLink;
    // A null object is the marker of another walk over the same sector further up the call stack,
    // and is stepped over.
    const bool stop = tie->object != nullptr && callback(static_cast<Atomic*>(tie->object), data) == nullptr;
    ListLink* next = marker.sectorLink.next;
    RingUnlink(&marker.sectorLink);
    if (stop) break;
    l = next;
  }
  return sector;
}

// Sectors come in the order in which the last camera sync stored them, so the callback sees them
// in the world's render order.
Camera* ForEachSectorInFrustum(Camera* camera, SectorCallback callback, void* data) {
  CameraSectorList* list = Of(camera);
  for (std::int32_t i = 0; i < list->count; ++i) {
    if (callback(list->sectors[i], data) == nullptr) break;
  }
  return camera;
}

// For the world module -------------------------------------------------------------------------

Atomic* TiedAtomic(ListLink* sectorLink) { return static_cast<Atomic*>(TieOfSectorLink(sectorLink)->object); }
Light* TiedLight(ListLink* sectorLink) { return static_cast<Light*>(TieOfSectorLink(sectorLink)->object); }

// Clears a sector from its own side. The objects keep their world and their ties to other sectors,
// and both atomic rings give back to the same free list.
void ReleaseSectorTies(WorldSector* sector) {
  PlacementModuleData* data = ModuleData();
  for (ListLink* head : {&sector->collisionAtomicTies, &sector->atomicTies}) {
    while (!RingEmpty(head)) {
      SectorTie* tie = TieOfSectorLink(head->next);
      RingUnlink(&tie->sectorLink);
      RingUnlink(&tie->objectLink);
      EngineFreeEntry(data->atomicTies, tie);
    }
  }
  while (!RingEmpty(&sector->lightTies)) {
    SectorTie* tie = TieOfSectorLink(sector->lightTies.next);
    RingUnlink(&tie->sectorLink);
    RingUnlink(&tie->objectLink);
    EngineFreeEntry(data->lightTies, tie);
  }
}

void RemoveEverythingFromWorld(World* world) {
  // Groups go first and take their own lights and cameras along, so the loops below meet only what
  // was placed separately. Each removal unlinks the first entry, which is what ends the loops.
  while (!RingEmpty(&world->groups)) {
    RemoveGroupFromWorld(world, FromLink<AtomicGroup>(world->groups.next, offsetof(AtomicGroup, worldLink)));
  }
  for (ListLink* head : {&world->globalLights, &world->localLights}) {
    while (!RingEmpty(head)) RemoveLightFromWorld(world, FromLink<Light>(head->next, offsetof(Light, worldLink)));
  }
  while (!RingEmpty(&world->cameras)) {
    auto* list = FromLink<CameraSectorList>(world->cameras.next, offsetof(CameraSectorList, worldLink));
    // The list is a block inside the camera, so stepping back by the plugin offset gives the
    // camera that holds it.
    Camera* camera = reinterpret_cast<Camera*>(reinterpret_cast<std::byte*>(list) - s_cameraOffset);
    RemoveCameraFromWorld(world, camera);
  }
}
