/*
 * Defers draws by swapping an atomic's render callback for one that records it in its world's
 * queue. setupWorld() marks the atomics and sizes the queue, rendering the world fills it, and
 * flush() sorts, draws and empties it. The list hangs from a pointer in the world's extension
 * data, so it is freed along with the world. Callers' own draws share the queue and its capacity,
 * so flush() has to run after each render to make room again.
 */
#include "game/scene/drawing/depth_sorted_draw_list.h"

#include <algorithm>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/maths/vector.h"
#include "engine/world/atomic.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/extensions/extension_ids.h"

namespace {

// Returns a reference, so callers can replace the stored pointer as well as read it.
DepthSortedList*& Slot(void* world, std::int32_t offset) { return *ExtensionData<DepthSortedList*>(world, offset); }

// Draws a queued atomic through the engine's renderer, then hands it back to
// the queue for the next frame.
bool DrawQueuedAtomic(void* data) {
  auto* atomic = static_cast<Atomic*>(data);
  // With queueAtomic still in place, the call below would put the atomic back in the queue instead
  // of drawing it.
  atomic->render = DefaultAtomicRender;
  const bool ok = atomic->render(atomic) != nullptr;
  atomic->render = DepthSortedDrawList::queueAtomic;
  return ok;
}

}  // namespace

std::int32_t DepthSortedDrawList::registerExtension() {
  offset_ = -1;
  const std::int32_t offset = RegisterWorldPlugin(
      sizeof(DepthSortedList*), kDepthSortedDrawListPluginId,
      [](void* world, std::int32_t offset, std::int32_t) -> void* {
        // create() takes a non-null slot to mean that a list exists, so a new world must start at
        // null.
        Slot(world, offset) = nullptr;
        return world;
      },
      [](void* world, std::int32_t offset, std::int32_t) -> void* {
        EngineFree(Slot(world, offset));
        Slot(world, offset) = nullptr;
        return world;
      },
      [](void* destination, const void*, std::int32_t offset, std::int32_t) -> void* {
        // A copied world starts without a list: sharing the pointer would make both destructors
        // free the same block.
        Slot(destination, offset) = nullptr;
        return destination;
      });
  if (offset < 0) return -1;
  offset_ = offset;
  return offset;
}

World* DepthSortedDrawList::create(World* world, std::int32_t capacity) {
  if (!registered() || world == nullptr || capacity < 0 || capacity > (1 << 20)) return nullptr;
  DepthSortedList*& slot = Slot(world, offset_);
  // An existing list is kept as it is, so its capacity cannot be changed by a second call.
  if (slot != nullptr) return nullptr;
  void* block =
      EngineCalloc(1, sizeof(DepthSortedList) + sizeof(DepthSortedEntry) * static_cast<std::size_t>(capacity));
  if (block == nullptr) return nullptr;
  auto* list = static_cast<DepthSortedList*>(block);
  list->capacity = capacity;
  // The entries start right behind the head in the same block, which is why one free is enough.
  list->entries = reinterpret_cast<DepthSortedEntry*>(list + 1);
  slot = list;
  return world;
}

DepthSortedList* DepthSortedDrawList::get(const World* world) {
  return registered() && world != nullptr ? *ExtensionData<DepthSortedList*>(world, offset_) : nullptr;
}

int DepthSortedDrawList::setupWorld(std::int32_t spare, World* world, DepthSortFilter filter) {
  if (!registered() || world == nullptr || filter == nullptr) return -1;
  // Carries the arguments and the running count through the data pointer, as the callbacks capture
  // nothing.
  struct Marking {
    World* world;
    DepthSortFilter filter;
    std::int32_t count;
  } marking{world, filter, 0};
  ForEachAtomicGroupInWorld(
      world,
      [](AtomicGroup* group, void* data) -> AtomicGroup* {
        ForEachAtomic(
            group,
            [](Atomic* atomic, void* data) -> Atomic* {
              auto* m = static_cast<Marking*>(data);
              // queueAtomic finds its list through the atomic's own world, so an atomic that
              // belongs to another world is left alone and not counted.
              if (GetAtomicWorld(atomic) == m->world && m->filter(atomic)) {
                ++m->count;
                atomic->render = queueAtomic;
              }
              return atomic;
            },
            data);
        return group;
      },
      &marking);
  // The spare entries make room for add(): 10 spare and 25 accepted atomics give 35.
  return create(world, spare + marking.count) != nullptr ? 0 : -1;
}

Atomic* DepthSortedDrawList::queueAtomic(Atomic* atomic) {
  DepthSortedList* list = get(GetAtomicWorld(atomic));
  // Without a list there is nothing to hold it back for: it draws now.
  if (list == nullptr) return DefaultAtomicRender(atomic);
  // A full queue drops the atomic for this frame; the world goes on.
  if (list->used >= list->capacity) return atomic;
  // The distance is taken now, from the camera current at this moment, and is not refreshed before
  // flush().
  list->entries[list->used++] = DepthSortedEntry{atomic, DrawQueuedAtomic, SquaredCameraDistance(atomic)};
  return atomic;
}

int DepthSortedDrawList::add(World* world, float squaredDistance, DeferredDraw draw, void* data) {
  DepthSortedList* list = get(world);
  if (list == nullptr || list->used >= list->capacity) return -1;
  // The distance must be squared, like that of the atomics, or the two kinds would sort wrongly
  // against each other.
  list->entries[list->used++] = DepthSortedEntry{data, draw, squaredDistance};
  return 0;
}

int DepthSortedDrawList::flush(World* world) {
  DepthSortedList* list = get(world);
  if (list == nullptr) return 0;
  DepthSortedEntry* first = list->entries;
  // The end is fixed before drawing, so a draw that queues another during the flush does not get
  // it drawn: the reset below discards it.
  DepthSortedEntry* last = first + list->used;
  // Distances 4, 100 and 25 are drawn as 100, 25, 4, so that nearer surfaces blend over farther
  // ones. The order of equal distances is unspecified.
  std::sort(first, last, [](const DepthSortedEntry& a, const DepthSortedEntry& b) { return a.distance > b.distance; });
  for (DepthSortedEntry* e = first; e != last; ++e)
    if (e->draw != nullptr) e->draw(e->data);
  list->used = 0;
  return 0;
}

float SquaredCameraDistance(Atomic* atomic) {
  const EngineInstance* instance = GetEngineInstance();
  const Camera* camera = instance != nullptr ? instance->currentCamera : nullptr;
  const Frame* cameraFrame = camera != nullptr ? GetCameraFrame(camera) : nullptr;
  // Zero sorts as nearest, so such an atomic is drawn last.
  if (atomic == nullptr || cameraFrame == nullptr) return 0.0f;
  // The stored sphere may be out of date with the geometry, so it is refreshed before its centre
  // is read.
  if ((atomic->interpolator.flags & kInterpolatorSphereStale) && atomic->geometry != nullptr)
    UpdateAtomicBoundingSphere(atomic);
  // A copy, since the transform below works in place and the atomic must keep its local centre.
  Vec3 centre = atomic->sphere.centre;
  if (Frame* frame = GetAtomicFrame(atomic)) TransformPoints(&centre, &centre, 1, GetFrameWorldMatrix(frame));
  const Vec3 eye = GetFrameWorldMatrix(const_cast<Frame*>(cameraFrame))->pos;
  const float dx = centre.x - eye.x, dy = centre.y - eye.y, dz = centre.z - eye.z;
  // The root is left out because squares sort in the same order.
  return dx * dx + dy * dy + dz * dz;
}
