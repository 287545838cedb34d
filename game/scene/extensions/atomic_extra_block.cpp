/*
 * Reserves 24 bytes of plugin space on atomics and moves six floats between it and the model
 * stream. registerExtension() must succeed before values() gives anything but null; the callbacks
 * it registers zero, copy, read and write the block.
 */
#include "game/scene/extensions/atomic_extra_block.h"

#include <cstring>

#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "game/scene/extensions/extension_ids.h"

namespace {
constexpr std::int32_t kBytes = AtomicExtraBlock::kValues * sizeof(float);
}

std::int32_t AtomicExtraBlock::registerExtension() {
  // Cleared first and set again only after both registrations succeed, so a failed attempt leaves
  // registered() false.
  offset_ = -1;
  const std::int32_t offset = RegisterAtomicPlugin(
      kBytes, kAtomicExtraBlockPluginId,
      [](void* atomic, std::int32_t offset, std::int32_t) -> void* {
        std::memset(ExtensionData<float>(atomic, offset), 0, kBytes);
        return atomic;
      },
      NoOpPluginCallback,
      [](void* destination, const void* source, std::int32_t offset, std::int32_t) -> void* {
        std::memcpy(ExtensionData<float>(destination, offset), ExtensionData<float>(source, offset), kBytes);
        return destination;
      });
  if (offset < 0) return -1;
  const std::int32_t stream = RegisterAtomicPluginStream(
      kAtomicExtraBlockPluginId,
      [](BinaryStream* stream, std::int32_t length, void* atomic, std::int32_t offset, std::int32_t) -> BinaryStream* {
        // Read into a local first: a body that is not 24 bytes, or a failed read, returns null
        // without touching the atomic's values.
        float values[kValues];
        if (length != kBytes || !ReadStreamReals(stream, values, sizeof values)) return nullptr;
        std::memcpy(ExtensionData<float>(atomic, offset), values, kBytes);
        return stream;
      },
      [](BinaryStream* stream, std::int32_t, const void* atomic, std::int32_t offset, std::int32_t) -> BinaryStream* {
        return WriteStreamReals(stream, ExtensionData<float>(atomic, offset), kBytes);
      },
      [](const void*, std::int32_t, std::int32_t) -> std::int32_t { return kBytes; });
  if (stream < 0) return -1;
  offset_ = offset;
  return offset;
}

// The pointer leads into the atomic's own memory: writes through it change what is later streamed,
// and it is dead once the atomic is destroyed.
float* AtomicExtraBlock::values(Atomic* atomic) {
  return registered() && atomic != nullptr ? ExtensionData<float>(atomic, offset_) : nullptr;
}
