/*
 * Stores a kind and an owner pointer on atomics, in plugin space that registerExtension()
 * reserves. A new atomic starts with the pair in default_, a copied one takes its source's pair,
 * and set() or tagGroup() overwrite it. The owner is a bare pointer that nothing here frees or
 * clears, so it is only good while the owner lives.
 */
#include "game/scene/extensions/atomic_owner.h"

#include "engine/world/atomic.h"
#include "game/scene/extensions/extension_ids.h"

std::int32_t AtomicOwner::registerExtension() {
  offset_ = -1;
  default_ = Pair{0, nullptr};
  const std::int32_t offset = RegisterAtomicPlugin(
      sizeof(Pair), kAtomicOwnerPluginId,
      [](void* atomic, std::int32_t offset, std::int32_t) -> void* {
        *ExtensionData<Pair>(atomic, offset) = default_;
        return atomic;
      },
      NoOpPluginCallback,
      [](void* destination, const void* source, std::int32_t offset, std::int32_t) -> void* {
        *ExtensionData<Pair>(destination, offset) = *ExtensionData<Pair>(source, offset);
        return destination;
      });
  if (offset < 0) return -1;
  offset_ = offset;
  return offset;
}

// Reaches only atomics created afterwards; those already made keep their pair.
int AtomicOwner::setDefault(std::int32_t kind, void* owner) {
  if (!registered()) return -1;
  default_ = Pair{kind, owner};
  return 0;
}

int AtomicOwner::set(Atomic* atomic, std::int32_t kind, void* owner) {
  if (!registered() || atomic == nullptr) return -1;
  *ExtensionData<Pair>(atomic, offset_) = Pair{kind, owner};
  return 0;
}

// A null group has nothing to tag and gives 0, unlike set(), where a null atomic gives -1.
int AtomicOwner::tagGroup(AtomicGroup* group, std::int32_t kind, void* owner) {
  if (!registered()) return -1;
  if (group == nullptr) return 0;
  Pair pair{kind, owner};
  ForEachAtomic(
      group,
      [](Atomic* atomic, void* data) -> Atomic* {
        *ExtensionData<Pair>(atomic, offset_) = *static_cast<Pair*>(data);
        return atomic;
      },
      &pair);
  return 0;
}

// A 0 can mean kAtomicOwnerNone, a null atomic or no registration.
std::int32_t AtomicOwner::kind(const Atomic* atomic) {
  return registered() && atomic != nullptr ? ExtensionData<Pair>(atomic, offset_)->kind : 0;
}

void* AtomicOwner::owner(const Atomic* atomic) {
  return registered() && atomic != nullptr ? ExtensionData<Pair>(atomic, offset_)->owner : nullptr;
}
