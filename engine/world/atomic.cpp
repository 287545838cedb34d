/*
 * Creates, clones, draws and destroys atomics and the groups that hold them. Both come from pools
 * made when the module opens, sized to include the data that plug-ins registered before. A group
 * keeps its atomics, lights and cameras on rings and owns them: destroying it destroys them and
 * its frame hierarchy. Bounding spheres are worked out lazily: changes of geometry, frame or
 * interpolation only set stale flags, and GetAtomicWorldBoundingSphere does the work when asked.
 * Lights and cameras carry their group link as plug-in data, so AttachAtomicGroupLinks must
 * succeed before they can join a group.
 */
#include "engine/world/atomic.h"

#include <algorithm>
#include <cstddef>

#include "engine/core/frame/camera.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/world_plugin.h"

// Starts at the size of the bare struct and grows with each registered plug-in. OpenAtomicModule
// reads the size once for its pool, so plug-ins have to register before that.
PluginRegistry g_atomicPluginRegistry = MakePluginRegistry(sizeof(Atomic));
PluginRegistry g_atomicGroupPluginRegistry = MakePluginRegistry(sizeof(AtomicGroup));

namespace {

// Negative while the module is closed, which is how ModuleData knows to return null.
std::int32_t s_atomicOffset = -1;
std::int32_t s_lightLinkOffset = -1;
std::int32_t s_cameraLinkOffset = -1;

// What the last render-rights extension read named.
std::uint32_t s_rightsId = 0;
std::uint32_t s_rightsData = 0;

// The create functions test the result for null, but the destroy functions use it directly, so
// atomics and groups must be destroyed before the module closes.
AtomicModuleData* ModuleData() {
  return s_atomicOffset < 0 ? nullptr : GetEngineModuleData<AtomicModuleData>(s_atomicOffset);
}

// A link in no group forms a ring of its own, so the add functions can unlink it without first
// asking whether it is in a group.
void* ConstructGroupLink(void* object, std::int32_t offset, std::int32_t) {
  auto* link = PluginBlock<GroupLink>(object, offset);
  link->group = nullptr;
  RingInit(&link->link);
  return object;
}

// An object destroyed while still in a group leaves it, so the group never
// walks into a freed record.
void* DestroyGroupLink(void* object, std::int32_t offset, std::int32_t) {
  auto* link = PluginBlock<GroupLink>(object, offset);
  RingUnlink(&link->link);
  link->group = nullptr;
  return object;
}

// Steps back from a ring link to the object that carries it: first to the start of the GroupLink,
// then by the plug-in offset to the start of the light or camera. The offset must be the one
// registered for type T.
template <typename T>
T* ObjectOfGroupLink(ListLink* link, std::int32_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<std::byte*>(link) - offsetof(GroupLink, link) - offset);
}

AtomicGroup* DefaultGroupCallback(AtomicGroup* group, void*) { return group; }

void InitAtomicGroup(AtomicGroup* group) {
  group->header = ObjectHeader{kObjectTypeAtomicGroup, 0, 0, 0, nullptr};
  RingInit(&group->atomics);
  RingInit(&group->lights);
  RingInit(&group->cameras);
  RingInit(&group->worldLink);
  group->callback = DefaultGroupCallback;
}

Vec3 Lerp(Vec3 a, Vec3 b, float f) { return a + (b - a) * f; }

}  // namespace

// The offset is published only once both pools exist, so after a failed open the create functions
// still report that the engine is not started. If the second pool fails, the first is destroyed
// again.
void* OpenAtomicModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<AtomicModuleData>(instance, offset);
  data->atomics = CreateFreeList(g_atomicPluginRegistry.size, 20, 0);
  if (data->atomics == nullptr) return nullptr;
  data->groups = CreateFreeList(g_atomicGroupPluginRegistry.size, 10, 0);
  if (data->groups == nullptr) {
    DestroyFreeList(data->atomics);
    data->atomics = nullptr;
    return nullptr;
  }
  ++data->openCount;
  s_atomicOffset = offset;
  return instance;
}

void* CloseAtomicModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<AtomicModuleData>(instance, offset);
  // Either pool can be null after an open that failed.
  if (data->groups != nullptr) DestroyFreeList(data->groups);
  if (data->atomics != nullptr) DestroyFreeList(data->atomics);
  data->groups = data->atomics = nullptr;
  --data->openCount;
  s_atomicOffset = -1;
  return instance;
}

// Lights and cameras have separate registries, so the same plug-in id gets an offset of its own in
// each.
bool AttachAtomicGroupLinks() {
  s_cameraLinkOffset =
      RegisterCameraPlugin(sizeof(GroupLink), kGroupLinkPluginId, ConstructGroupLink, DestroyGroupLink, nullptr);
  s_lightLinkOffset =
      RegisterLightPlugin(sizeof(GroupLink), kGroupLinkPluginId, ConstructGroupLink, DestroyGroupLink, nullptr);
  return s_cameraLinkOffset >= 0 && s_lightLinkOffset >= 0;
}

// The flag must match the object's real type, because the two offsets need not be equal.
GroupLink* GetGroupLink(void* lightOrCamera, bool camera) {
  return PluginBlock<GroupLink>(lightOrCamera, camera ? s_cameraLinkOffset : s_lightLinkOffset);
}

// Atomics ---------------------------------------------------------------------------------

Atomic* CreateAtomic() {
  AtomicModuleData* data = ModuleData();
  if (data == nullptr) return SetWorldError(ErrEngineNotStarted);
  auto* atomic = static_cast<Atomic*>(EngineAllocEntry(data->atomics));
  if (atomic == nullptr) return SetWorldError(ErrOutOfMemory);
  // A new atomic is drawn and collision tested by default, and its world sphere counts as out of
  // date.
  atomic->header =
      ObjectHeader{kObjectTypeAtomic, 0, kAtomicCollisionTest | kAtomicRender, kAtomicWorldSphereStale, nullptr};
  // Registers AtomicFrameSync as the function the frame calls for this atomic.
  InitFrameObjectLink(atomic, AtomicFrameSync);
  atomic->resourceEntry = nullptr;
  atomic->geometry = nullptr;
  atomic->sphere = atomic->worldSphere = BoundingSphere{{0, 0, 0}, 0};
  atomic->group = nullptr;
  RingInit(&atomic->groupLink);
  atomic->render = DefaultAtomicRender;
  // With the sphere flag set, the first sphere query after a geometry is assigned takes the sphere
  // from its morph targets.
  atomic->interpolator = Interpolator{kInterpolatorInstanceStale | kInterpolatorSphereStale, 0, 0, 1.0f, 1.0f, 0.0f};
  atomic->lastRenderStamp = 0;
  RingInit(&atomic->sectorTies);
  atomic->pipeline = nullptr;
  // Runs last, so plug-in constructors see a fully initialised atomic. On failure the atomic holds
  // no geometry or frame yet, so returning the pool entry is enough.
  if (ConstructPlugins(&g_atomicPluginRegistry, atomic) == nullptr) {
    EngineFreeEntry(data->atomics, atomic);
    return nullptr;
  }
  return atomic;
}

// The copy shares the geometry through a new reference. Frame, group and resource entry are not
// copied: the caller has to give the copy a frame and a group.
Atomic* CloneAtomic(Atomic* atomic) {
  Atomic* copy = CreateAtomic();
  if (copy == nullptr) return nullptr;
  copy->header.subType = atomic->header.subType;
  copy->header.flags = atomic->header.flags;
  copy->header.privateFlags = atomic->header.privateFlags | kAtomicWorldSphereStale;
  // Flag 1 leaves the sphere alone, since the source's sphere, which may differ from the
  // geometry's, is copied next.
  SetAtomicGeometry(copy, atomic->geometry, 1);
  copy->sphere = atomic->sphere;
  copy->render = atomic->render;
  copy->pipeline = atomic->pipeline;
  copy->interpolator = atomic->interpolator;
  if (CopyPlugins(&g_atomicPluginRegistry, copy, atomic) == nullptr) {
    // A full destroy is needed here, because the copy already holds a geometry reference.
    DestroyAtomic(copy);
    return nullptr;
  }
  return copy;
}

// The order matters: plug-in destructors run while the geometry and frame are still attached, and
// the pool entry goes back only after everything that refers to the atomic has been undone.
bool DestroyAtomic(Atomic* atomic) {
  if (atomic == nullptr) return SetWorldError(ErrNullArgument);
  if (atomic->group != nullptr) RemoveAtomicFromGroup(atomic->group, atomic);
  DestructPlugins(&g_atomicPluginRegistry, atomic);
  FreeOwnedResourceEntry(&atomic->resourceEntry);
  SetAtomicGeometry(atomic, nullptr, 1);
  DetachObjectFromFrame(atomic);
  EngineFreeEntry(ModuleData()->atomics, atomic);
  return true;
}

// Takes a reference to the new geometry and gives up the one to the old. With bit 0 of flags
// clear, the sphere is replaced by that of morph target 0, so the geometry must have at least one
// target. Setting the geometry it already has changes nothing, the sphere included.
Atomic* SetAtomicGeometry(Atomic* atomic, Geometry* geometry, std::uint32_t flags) {
  if (atomic->geometry == geometry) return atomic;
  if (geometry != nullptr) AddRefGeometry(geometry);
  if (atomic->geometry != nullptr) DestroyGeometry(atomic->geometry);
  atomic->geometry = geometry;
  if (!(flags & 1) && geometry != nullptr) {
    atomic->sphere = geometry->morphTargets[0].sphere;
    atomic->header.privateFlags |= kAtomicWorldSphereStale;
    // Marking the frame dirty has it synchronised again, so that whatever depends on the atomic's
    // extent follows the new sphere.
    if (GetAtomicFrame(atomic) != nullptr) MarkFrameDirty(GetAtomicFrame(atomic));
  }
  return atomic;
}

Atomic* SetAtomicFrame(Atomic* atomic, Frame* frame) {
  AttachObjectToFrame(atomic, frame);
  // The new frame may itself be clean, so without this flag the world sphere computed under the
  // old frame would still be returned.
  atomic->header.privateFlags |= kAtomicWorldSphereStale;
  return atomic;
}

// Blends the spheres of the two morph targets being interpolated. When start and end are equal,
// the sphere of that target is used; when either index is outside the geometry's targets, target 0
// is used. Without a geometry nothing changes and the stale flag stays set.
Atomic* UpdateAtomicBoundingSphere(Atomic* atomic) {
  const Geometry* g = atomic->geometry;
  if (g == nullptr) return atomic;
  const Interpolator& in = atomic->interpolator;
  const std::int32_t n = g->morphTargetCount, s = in.startTarget, e = in.endTarget;
  const bool inRange = s >= 0 && e >= 0 && s < n && e < n;
  if (inRange && s != e) {
    const BoundingSphere& a = g->morphTargets[s].sphere;
    const BoundingSphere& b = g->morphTargets[e].sphere;
    // The fraction is not clamped. For example, position 1 with recipTime 0.25 gives 0.25, and
    // radii of 2 and 6 then blend to 3.
    const float f = in.position * in.recipTime;
    atomic->sphere = BoundingSphere{Lerp(a.centre, b.centre, f), a.radius + (b.radius - a.radius) * f};
  } else {
    atomic->sphere = g->morphTargets[inRange ? s : 0].sphere;
  }
  atomic->interpolator.flags &= ~kInterpolatorSphereStale;
  // The world sphere derives from the one just changed, so it has to be transformed again.
  atomic->header.privateFlags |= kAtomicWorldSphereStale;
  return atomic;
}

// Brings the object-space sphere up to date first and then, if needed, the world one. The pointer
// refers to the atomic's own field, so later calls can change what it shows. Without a frame the
// last stored world sphere is returned untransformed.
BoundingSphere* GetAtomicWorldBoundingSphere(Atomic* atomic) {
  if ((atomic->interpolator.flags & kInterpolatorSphereStale) && atomic->geometry != nullptr) {
    UpdateAtomicBoundingSphere(atomic);
  }
  Frame* frame = GetAtomicFrame(atomic);
  if (frame == nullptr) return &atomic->worldSphere;
  // The frame test catches a move that has not been synchronised yet, which the atomic's own flag
  // does not show.
  if (IsFrameHierarchyDirty(frame) || (atomic->header.privateFlags & kAtomicWorldSphereStale)) {
    const Matrix* m = GetFrameWorldMatrix(frame);
    TransformPoints(&atomic->worldSphere.centre, &atomic->sphere.centre, 1, m);
    float radius = atomic->sphere.radius;
    // Unless both low flag bits of the matrix are set, the radius is scaled by the longest axis:
    // axes of length 1, 2 and 3 have squares 1, 4 and 9, so a radius of 2 becomes about 6.
    if ((m->flags & 3) != 3) {
      const float scale = std::max({DotVec3(m->right, m->right), DotVec3(m->up, m->up), DotVec3(m->at, m->at)});
      radius *= FastSqrt(scale);
    }
    atomic->worldSphere.radius = radius;
    atomic->header.privateFlags &= ~kAtomicWorldSphereStale;
  }
  return &atomic->worldSphere;
}

// Only marks the world sphere, so an atomic that moves often but is seldom queried costs no
// transforms.
void* AtomicFrameSync(void* object) {
  auto* atomic = static_cast<Atomic*>(object);
  if (atomic->interpolator.flags & kInterpolatorSphereStale) UpdateAtomicBoundingSphere(atomic);
  atomic->header.privateFlags |= kAtomicWorldSphereStale;
  return atomic;
}

// The atomic's own pipeline takes precedence over the default one. Null is returned only when a
// pipeline ran and failed.
Atomic* DefaultAtomicRender(Atomic* atomic) {
  Pipeline* pipeline = atomic->pipeline != nullptr ? atomic->pipeline : GetDefaultAtomicPipeline();
  // Without any atomic pipeline there is nothing that could draw it.
  if (pipeline == nullptr) return atomic;
  return ExecutePipeline(pipeline, atomic, 1) != nullptr ? atomic : nullptr;
}

// Groups ------------------------------------------------------------------------------------

AtomicGroup* CreateAtomicGroup() {
  AtomicModuleData* data = ModuleData();
  if (data == nullptr) return SetWorldError(ErrEngineNotStarted);
  auto* group = static_cast<AtomicGroup*>(EngineAllocEntry(data->groups));
  if (group == nullptr) return SetWorldError(ErrOutOfMemory);
  InitAtomicGroup(group);
  if (ConstructPlugins(&g_atomicGroupPluginRegistry, group) == nullptr) {
    EngineFreeEntry(data->groups, group);
    return nullptr;
  }
  return group;
}

// An atomic has a single group link, so it leaves its old group before joining. It goes in at the
// front, which makes the list newest first; CloneAtomicGroup relies on this order.
AtomicGroup* AddAtomicToGroup(AtomicGroup* group, Atomic* atomic) {
  if (atomic->group != nullptr) RemoveAtomicFromGroup(atomic->group, atomic);
  RingInsertFront(&group->atomics, &atomic->groupLink);
  atomic->group = group;
  return group;
}

// The atomic is unlinked from whatever ring it is on; the group argument is only handed back. Its
// frame is left as it is.
AtomicGroup* RemoveAtomicFromGroup(AtomicGroup* group, Atomic* atomic) {
  RingUnlink(&atomic->groupLink);
  atomic->group = nullptr;
  return group;
}

AtomicGroup* AddLightToGroup(AtomicGroup* group, Light* light) {
  GroupLink* link = GetGroupLink(light, false);
  // Takes the light out of any group it was in, since inserting a link that is still on another
  // ring would corrupt that ring.
  RingUnlink(&link->link);
  RingInsertFront(&group->lights, &link->link);
  link->group = group;
  return group;
}

AtomicGroup* AddCameraToGroup(AtomicGroup* group, Camera* camera) {
  GroupLink* link = GetGroupLink(camera, true);
  RingUnlink(&link->link);
  RingInsertFront(&group->cameras, &link->link);
  link->group = group;
  return group;
}

// Reuses the plug-in destructor, which only unlinks and clears the group. The light itself lives
// on and can join a group again.
Light* RemoveLightFromGroup(Light* light) {
  DestroyGroupLink(light, s_lightLinkOffset, 0);
  return light;
}

Camera* RemoveCameraFromGroup(Camera* camera) {
  DestroyGroupLink(camera, s_cameraLinkOffset, 0);
  return camera;
}

// Walks the whole ring, so the cost grows with the size of the group.
std::int32_t CountAtomicsInGroup(const AtomicGroup* group) {
  std::int32_t count = 0;
  for (const ListLink* l = group->atomics.next; l != &group->atomics; l = l->next) ++count;
  return count;
}

// The next link is read before the callback runs, so the callback may remove or destroy the atomic
// it is given, but not the one after it. A null result ends the walk early; the group is returned
// either way.
AtomicGroup* ForEachAtomic(AtomicGroup* group, AtomicCallback callback, void* data) {
  for (ListLink* l = group->atomics.next; l != &group->atomics;) {
    ListLink* next = l->next;
    if (callback(FromLink<Atomic>(l, offsetof(Atomic, groupLink)), data) == nullptr) break;
    l = next;
  }
  return group;
}

AtomicGroup* ForEachLightInGroup(AtomicGroup* group, LightCallback callback, void* data) {
  // Same rules as ForEachAtomic, but the ring runs through plug-in data, so the light is found
  // through its registered offset.
  for (ListLink* l = group->lights.next; l != &group->lights;) {
    ListLink* next = l->next;
    if (callback(ObjectOfGroupLink<Light>(l, s_lightLinkOffset), data) == nullptr) break;
    l = next;
  }
  return group;
}

AtomicGroup* ForEachCameraInGroup(AtomicGroup* group, CameraCallback callback, void* data) {
  for (ListLink* l = group->cameras.next; l != &group->cameras;) {
    ListLink* next = l->next;
    if (callback(ObjectOfGroupLink<Camera>(l, s_cameraLinkOffset), data) == nullptr) break;
    l = next;
  }
  return group;
}

AtomicGroup* RenderAtomicGroup(AtomicGroup* group) {
  ForEachAtomic(
      group,
      [](Atomic* atomic, void*) -> Atomic* {
        if (atomic->header.flags & kAtomicRender) {
          // The result is dropped on purpose: the call brings the world matrix up to date before
          // the render callback runs.
          if (Frame* frame = GetAtomicFrame(atomic)) GetFrameWorldMatrix(frame);
          atomic->render(atomic);
        }
        // Returned whatever the render callback gave, so one failed draw does not stop the rest of
        // the group.
        return atomic;
      },
      nullptr);
  return group;
}

// Copies the frame hierarchy, the atomics and the group's plug-in data, but not its lights and
// cameras. A group without a frame, or with an atomic that has none, cannot be cloned.
AtomicGroup* CloneAtomicGroup(AtomicGroup* group) {
  AtomicGroup* copy = CreateAtomicGroup();
  if (copy == nullptr) return nullptr;
  Frame* root = GetGroupFrame(group);
  Frame* rootCopy = root != nullptr ? CloneFrameHierarchy(root) : nullptr;
  // Covers both a missing source frame and a failed hierarchy copy; only the first needs an error
  // set here.
  if (rootCopy == nullptr) {
    DestroyAtomicGroup(copy);
    if (root == nullptr) return SetWorldError(ErrAtomicWithoutFrame);
    return nullptr;
  }
  // Attached before the atomics are cloned, so that destroying the copy after a later failure also
  // frees the copied frames.
  SetGroupFrame(copy, rootCopy);
  // Oldest first, so that the copy's list comes out in the source's order.
  bool ok = true;
  // Atomics added as A, B, C are listed C, B, A. Walking backwards clones A first, and inserting
  // each clone at the front gives C, B, A again.
  for (ListLink* l = group->atomics.previous; ok && l != &group->atomics; l = l->previous) {
    Atomic* atomic = FromLink<Atomic>(l, offsetof(Atomic, groupLink));
    Atomic* clone = CloneAtomic(atomic);
    if (clone == nullptr) {
      ok = false;
    } else if (GetAtomicFrame(atomic) == nullptr) {
      // This clone has not joined the copy yet, so destroying the group later would not reach it.
      DestroyAtomic(clone);
      ok = SetWorldError(ErrAtomicWithoutFrame);
    } else {
      // The clone of the hierarchy left each source frame naming its copy.
      SetAtomicFrame(clone, GetAtomicFrame(atomic)->root);
      AddAtomicToGroup(copy, clone);
    }
  }
  // Restores the root pointers of the source frames, which named their copies until now. It must
  // come after the loop that reads them and must run on failure too, or the source hierarchy would
  // stay linked to the copy.
  UpdateFrameRoot(root);
  if (ok) {
    copy->callback = group->callback;
    ok = CopyPlugins(&g_atomicGroupPluginRegistry, copy, group) != nullptr;
  }
  if (!ok) {
    // Takes the clones made so far and the copied frames with it.
    DestroyAtomicGroup(copy);
    return nullptr;
  }
  return copy;
}

// Plug-in destructors run first, while the members are still there. The atomics, lights and
// cameras go next, and the frames after them, because destroying an atomic detaches it from its
// frame.
bool DestroyAtomicGroup(AtomicGroup* group) {
  if (group == nullptr) return SetWorldError(ErrNullArgument);
  DestructPlugins(&g_atomicGroupPluginRegistry, group);
  // Each walk reads the next link first; the destroyed objects leave the group.
  ForEachAtomic(
      group, [](Atomic* atomic, void*) { return DestroyAtomic(atomic) ? atomic : nullptr; }, nullptr);
  ForEachLightInGroup(
      group, [](Light* light, void*) { return DestroyLight(light) ? light : nullptr; }, nullptr);
  ForEachCameraInGroup(
      group, [](Camera* camera, void*) { return DestroyCamera(camera) ? camera : nullptr; }, nullptr);
  // Takes the group off the ring its worldLink is on, so nothing walks into the freed entry.
  RingUnlink(&group->worldLink);
  DestroyFrameHierarchy(GetGroupFrame(group));
  EngineFreeEntry(ModuleData()->groups, group);
  return true;
}

// Registration -----------------------------------------------------------------------------

std::int32_t RegisterAtomicPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                  PluginDestructor destructor, PluginCopier copier) {
  return AttachPluginData(&g_atomicPluginRegistry, size, pluginId, constructor, destructor, copier);
}

std::int32_t RegisterAtomicGroupPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                       PluginDestructor destructor, PluginCopier copier) {
  return AttachPluginData(&g_atomicGroupPluginRegistry, size, pluginId, constructor, destructor, copier);
}

std::int32_t RegisterAtomicPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                        PluginStreamGetSize getSize) {
  return SetPluginStreamCallbacks(&g_atomicPluginRegistry, pluginId, read, write, getSize);
}

std::int32_t RegisterAtomicGroupPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                             PluginStreamGetSize getSize) {
  return SetPluginStreamCallbacks(&g_atomicGroupPluginRegistry, pluginId, read, write, getSize);
}

std::int32_t SetAtomicStreamAlwaysCallback(std::uint32_t pluginId, PluginStreamAlways callback) {
  return SetPluginStreamAlwaysCallback(&g_atomicPluginRegistry, pluginId, callback);
}

std::int32_t SetAtomicStreamRightsCallback(std::uint32_t pluginId, PluginStreamRights callback) {
  return SetPluginStreamRightsCallback(&g_atomicPluginRegistry, pluginId, callback);
}

std::int32_t GetAtomicGroupPluginOffset(std::uint32_t pluginId) {
  return FindPluginOffset(&g_atomicGroupPluginRegistry, pluginId);
}

// Render rights ------------------------------------------------------------------------------

void ClearRenderRights() { s_rightsId = s_rightsData = 0; }

// Holds one pair only: a second read before TakeRenderRights replaces the first.
void StoreRenderRights(std::uint32_t pluginId, std::uint32_t data) {
  s_rightsId = pluginId;
  s_rightsData = data;
}

// Hands the stored pair over once. Clearing it keeps an atomic read later without this extension
// from inheriting the rights of an earlier one. An id of 0 means nothing was stored.
bool TakeRenderRights(std::uint32_t* pluginId, std::uint32_t* data) {
  *pluginId = s_rightsId;
  *data = s_rightsData;
  ClearRenderRights();
  return *pluginId != 0;
}

// Accepts a short form holding only the id as well as the full pair. The values are not applied to
// the atomic here but kept until TakeRenderRights collects them.
BinaryStream* ReadAtomicRights(BinaryStream* stream, std::int32_t length, void*, std::int32_t, std::int32_t) {
  std::int32_t words[2] = {0, 0};
  if (length < 4) return SetWorldError(ErrShortRead);
  // A length of 4 to 7 reads the id alone and leaves the data word at 0; from 8 up both words are
  // read and the rest is left unread.
  const std::uint32_t bytes = length >= 8 ? 8 : 4;
  if (ReadStreamInts(stream, words, bytes) == nullptr) return nullptr;
  StoreRenderRights(static_cast<std::uint32_t>(words[0]), static_cast<std::uint32_t>(words[1]));
  return stream;
}

// Needs an atomic that has a pipeline, which is the case whenever SizeAtomicRights returns 8.
BinaryStream* WriteAtomicRights(BinaryStream* stream, std::int32_t, const void* object, std::int32_t, std::int32_t) {
  const Pipeline* pipeline = static_cast<const Atomic*>(object)->pipeline;
  const std::int32_t words[2] = {static_cast<std::int32_t>(pipeline->ownerId),
                                 static_cast<std::int32_t>(pipeline->ownerData)};
  return WriteStreamInts(stream, words, sizeof words);
}

// A size of 0 means there is nothing to store. An owner id of 0 counts as none, matching the test
// in TakeRenderRights.
std::int32_t SizeAtomicRights(const void* object, std::int32_t, std::int32_t) {
  const Pipeline* pipeline = static_cast<const Atomic*>(object)->pipeline;
  return pipeline != nullptr && pipeline->ownerId != 0 ? 8 : 0;
}
