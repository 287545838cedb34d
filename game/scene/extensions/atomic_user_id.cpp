/*
 * Puts a 32-bit id on atomics, streams it with them, and finds or sets ids across a group.
 * registerExtension() has to succeed first; until then lookups give -1 or null and setters change
 * no atomic. A new atomic takes default_, a copy takes its source's id, and a stream read replaces
 * what was there.
 */
#include "game/scene/extensions/atomic_user_id.h"

#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "game/scene/extensions/extension_ids.h"

namespace {

std::int32_t* IdOf(void* atomic, std::int32_t offset) { return ExtensionData<std::int32_t>(atomic, offset); }

}  // namespace

std::int32_t AtomicUserId::registerExtension() {
  // Also puts default_ back to -1, so a default set under an earlier registration does not reach
  // new atomics.
  forget();
  const std::int32_t offset = RegisterAtomicPlugin(
      sizeof(std::int32_t), kAtomicUserIdPluginId,
      [](void* atomic, std::int32_t offset, std::int32_t) -> void* {
        *IdOf(atomic, offset) = default_;
        return atomic;
      },
      NoOpPluginCallback,
      [](void* destination, const void* source, std::int32_t offset, std::int32_t) -> void* {
        *IdOf(destination, offset) = *ExtensionData<std::int32_t>(source, offset);
        return destination;
      });
  if (offset < 0) return -1;
  const std::int32_t stream = RegisterAtomicPluginStream(
      kAtomicUserIdPluginId,
      [](BinaryStream* stream, std::int32_t length, void* atomic, std::int32_t offset, std::int32_t) -> BinaryStream* {
        // Read into a local, so a wrong length or failed read leaves the atomic's id alone.
        std::int32_t id = 0;
        if (length != 4 || !ReadStreamInts(stream, &id, sizeof id)) return nullptr;
        *IdOf(atomic, offset) = id;
        return stream;
      },
      [](BinaryStream* stream, std::int32_t, const void* atomic, std::int32_t offset, std::int32_t) -> BinaryStream* {
        return WriteStreamInts(stream, ExtensionData<std::int32_t>(atomic, offset), sizeof(std::int32_t));
      },
      [](const void*, std::int32_t, std::int32_t) -> std::int32_t { return 4; });
  if (stream < 0) return -1;
  // Set last: if either registration fails, registered() stays false.
  offset_ = offset;
  return offset;
}

void AtomicUserId::forget() {
  offset_ = -1;
  default_ = -1;
}

int AtomicUserId::setDefault(std::int32_t id) {
  if (!registered()) return -1;
  default_ = id;
  return 0;
}

// Returns the id it replaced. As -1 is also a possible id, that result alone does not prove
// failure.
std::int32_t AtomicUserId::set(Atomic* atomic, std::int32_t id) {
  if (!registered() || atomic == nullptr) return -1;
  std::int32_t* slot = IdOf(atomic, offset_);
  const std::int32_t previous = *slot;
  *slot = id;
  return previous;
}

std::int32_t AtomicUserId::get(const Atomic* atomic) {
  if (!registered() || atomic == nullptr) return -1;
  return *ExtensionData<std::int32_t>(atomic, offset_);
}

Atomic* FindAtomicById(AtomicGroup* group, std::int32_t id) {
  // get() gives -1 when not registered, so without this test a search for -1 would match the first
  // atomic.
  if (!AtomicUserId::registered() || group == nullptr) return nullptr;
  // The walk passes on a single pointer, so the wanted id and the result travel together.
  struct Search {
    std::int32_t id;
    Atomic* found;
  } search{id, nullptr};
  ForEachAtomic(
      group,
      [](Atomic* atomic, void* data) -> Atomic* {
        auto* s = static_cast<Search*>(data);
        if (AtomicUserId::get(atomic) != s->id) return atomic;
        s->found = atomic;
        return nullptr;  // the first one found ends the walk
      },
      &search);
  return search.found;
}

// Afterwards the atomics of the group share one id, and FindAtomicById() with it returns the first
// in walk order.
int SetGroupUserId(AtomicGroup* group, std::int32_t id) {
  if (!AtomicUserId::registered()) return -1;
  if (group == nullptr) return 0;
  ForEachAtomic(
      group,
      [](Atomic* atomic, void* data) -> Atomic* {
        AtomicUserId::set(atomic, *static_cast<std::int32_t*>(data));
        return atomic;
      },
      &id);
  return 0;
}
