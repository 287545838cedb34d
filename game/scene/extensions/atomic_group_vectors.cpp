/*
 * Gives an atomic group a pointer to a heap array of vectors that the group owns. The registered
 * callbacks carry the array through the group's life: null at creation, filled from a stream,
 * duplicated when the group is copied, freed at destruction. set() and get() reach the same
 * pointer once registration has succeeded, and copyInto() hands the vectors to animation keys.
 */
#include "game/scene/extensions/atomic_group_vectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "engine/world/atomic.h"
#include "game/scene/extensions/extension_ids.h"

namespace {

// Size of one vector in the stream: three 4-byte floats.
constexpr std::int32_t kVectorBytes = 12;
// Bounds the count before it is multiplied into an allocation size, which matters most for counts
// that come from a stream's length.
constexpr std::int32_t kMaxVectors = 1 << 20;

VectorArray*& Slot(void* group, std::int32_t offset) { return *ExtensionData<VectorArray*>(group, offset); }

}  // namespace

std::int32_t AtomicGroupVectors::registerExtension() {
  offset_ = -1;
  const std::int32_t offset = RegisterAtomicGroupPlugin(
      sizeof(VectorArray*), kAtomicGroupVectorsPluginId,
      [](void* group, std::int32_t offset, std::int32_t) -> void* {
        Slot(group, offset) = nullptr;
        return group;
      },
      [](void* group, std::int32_t offset, std::int32_t) -> void* {
        // Inside this class the name free means the static member, which ends in EngineFree(), not
        // the C library's function.
        free(Slot(group, offset));
        Slot(group, offset) = nullptr;
        return group;
      },
      [](void* destination, const void* source, std::int32_t offset, std::int32_t) -> void* {
        // The destination drops its own array and gets a separate one; if both groups held the
        // source's array, it would be freed twice.
        free(Slot(destination, offset));
        Slot(destination, offset) = duplicate(*ExtensionData<VectorArray*>(source, offset));
        return destination;
      });
  if (offset < 0) return -1;
  const std::int32_t stream = RegisterAtomicGroupPluginStream(
      kAtomicGroupVectorsPluginId,
      [](BinaryStream* stream, std::int32_t length, void* group, std::int32_t offset, std::int32_t) -> BinaryStream* {
        // Only whole vectors: a body that is not a multiple of 12 is broken.
        if (length < kVectorBytes || length % kVectorBytes != 0) return nullptr;
        // A body of 36 bytes makes 3 vectors. The array is filled completely before the slot is
        // touched, so a broken body leaves the group with the array it had.
        VectorArray* array = create(length / kVectorBytes);
        if (array == nullptr) return nullptr;
        for (std::int32_t i = 0; i < array->count; ++i) {
          float xyz[3];
          // A vector that is not finite would reach the skeleton's keys: the body is broken.
          if (!ReadStreamReals(stream, xyz, sizeof xyz) || !std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) ||
              !std::isfinite(xyz[2])) {
            free(array);
            return nullptr;
          }
          array->vectors[i] = Vec3{xyz[0], xyz[1], xyz[2]};
        }
        free(Slot(group, offset));
        Slot(group, offset) = array;
        return stream;
      },
      [](BinaryStream* stream, std::int32_t, const void* group, std::int32_t offset, std::int32_t) -> BinaryStream* {
        const VectorArray* array = *ExtensionData<VectorArray*>(group, offset);
        for (std::int32_t i = 0; i < array->count; ++i) {
          const float xyz[3] = {array->vectors[i].x, array->vectors[i].y, array->vectors[i].z};
          if (!WriteStreamReals(stream, xyz, sizeof xyz)) return nullptr;
        }
        return stream;
      },
      [](const void* group, std::int32_t offset, std::int32_t) -> std::int32_t {
        // Has to match the bytes the writer puts out: 3 vectors give 36. A group without an array
        // reports 0.
        const VectorArray* array = *ExtensionData<VectorArray*>(group, offset);
        return array != nullptr ? array->count * kVectorBytes : 0;
      });
  if (stream < 0) return -1;
  offset_ = offset;
  return offset;
}

// Ownership passes only beyond the first check; on the early return the caller still holds the
// array. Passing null frees the held array and empties the slot.
void AtomicGroupVectors::set(AtomicGroup* group, VectorArray* array) {
  if (!registered() || group == nullptr) return;
  VectorArray*& slot = Slot(group, offset_);
  // Setting the array the group already holds must not free it, or the slot would keep a dead
  // pointer.
  if (slot != array) free(slot);
  slot = array;
}

VectorArray* AtomicGroupVectors::get(const AtomicGroup* group) {
  return registered() && group != nullptr ? *ExtensionData<VectorArray*>(group, offset_) : nullptr;
}

VectorArray* AtomicGroupVectors::create(std::int32_t n) {
  if (n < 0 || n > kMaxVectors) return nullptr;
  void* block = EngineCalloc(1, sizeof(VectorArray) + sizeof(Vec3) * static_cast<std::size_t>(n));
  if (block == nullptr) return nullptr;
  auto* array = static_cast<VectorArray*>(block);
  array->count = n;
  // The vectors start right behind the head in the same block, so one free() releases both and the
  // vectors must not be freed alone. An n of 0 still gives a valid head.
  array->vectors = reinterpret_cast<Vec3*>(array + 1);
  return array;
}

void AtomicGroupVectors::free(VectorArray* array) { EngineFree(array); }

// Null comes back both for a null array and when memory runs out.
VectorArray* AtomicGroupVectors::duplicate(const VectorArray* array) {
  if (array == nullptr) return nullptr;
  VectorArray* copy = create(array->count);
  if (copy != nullptr)
    std::memcpy(copy->vectors, array->vectors, sizeof(Vec3) * static_cast<std::size_t>(array->count));
  return copy;
}

void AtomicGroupVectors::clear(VectorArray* array) {
  if (array != nullptr) std::memset(array->vectors, 0, sizeof(Vec3) * static_cast<std::size_t>(array->count));
}

// A count of 3 and a keyCount of 5 fill keys 1 and 2; a count of 0 or 1 copies nothing. Only t is
// written, so the rest of each key stays.
void AtomicGroupVectors::copyInto(const VectorArray* array, StandardKeyFrame* keys, std::int32_t keyCount) {
  if (array == nullptr || keys == nullptr) return;
  const std::int32_t n = std::min(array->count, keyCount);
  for (std::int32_t i = 1; i < n; ++i) keys[i].t = array->vectors[i];
}
