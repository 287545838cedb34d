/*
 * Reserves extra bytes behind the base record of an object kind and runs callbacks on them.
 * AttachPluginData appends an entry to a registry, grows its size and returns the block's offset;
 * ConstructPlugins, CopyPlugins and DestructPlugins later walk those entries for one object.
 * OpenPluginRegistry must come first, since all registries draw entries from one free list, and
 * attaching must be finished before an engine instance opens. ClosePluginRegistry puts the
 * registries that have entries back to their base size.
 */
#include "engine/core/kernel/plugin.h"

#include <limits>

#include "engine/core/kernel/engine.h"

namespace {

// Relies on the alignment being a power of two: 13 becomes 16, and 16 stays 16.
constexpr std::int32_t RoundUp(std::int32_t value) {
  return (value + kPluginDataAlignment - 1) & ~(kPluginDataAlignment - 1);
}

// Every registry's entries, for the engine's lifetime.
FreeList* s_entryList = nullptr;

// Registries are reached through their entries' owner. The first entry met resets its registry;
// the others then find firstEntry null and are merely freed.
void* ResetRegistryAndFree(void* entryMemory, void*) {
  auto* entry = static_cast<PluginEntry*>(entryMemory);
  PluginRegistry* registry = entry->owner;
  if (registry != nullptr && registry->firstEntry != nullptr) {
    registry->size = registry->baseSize;
    registry->firstEntry = nullptr;
    registry->lastEntry = nullptr;
  }
  EngineFreeEntry(s_entryList, entry);
  return entryMemory;
}

}  // namespace

PluginRegistry g_enginePluginRegistry = MakePluginRegistry(RoundUp(static_cast<std::int32_t>(sizeof(EngineInstance))));

// Returns the object because ConstructPlugins takes null as a failure.
void* NoOpPluginCallback(void* object, std::int32_t, std::int32_t) { return object; }
void* NoOpPluginCopier(void* destination, const void*, std::int32_t, std::int32_t) { return destination; }

bool OpenPluginRegistry() {
  if (s_entryList != nullptr) return true;
  // Alignment 0 makes the list fall back to its minimum, pointer alignment.
  s_entryList = CreateFreeList(sizeof(PluginEntry), 20, 0);
  return s_entryList != nullptr;
}

bool ClosePluginRegistry() {
  if (s_entryList == nullptr) return true;
  // Must precede the destruction, or the registries would keep pointers into freed blocks.
  ForEachFreeListEntry(s_entryList, ResetRegistryAndFree, nullptr);
  DestroyFreeList(s_entryList);
  s_entryList = nullptr;
  return true;
}

PluginEntry* FindPluginEntry(const PluginRegistry* registry, std::uint32_t pluginId) {
  if (registry == nullptr) return nullptr;
  for (PluginEntry* entry = registry->firstEntry; entry != nullptr; entry = entry->next) {
    if (entry->pluginId == pluginId) return entry;
  }
  return nullptr;
}

std::int32_t FindPluginOffset(const PluginRegistry* registry, std::uint32_t pluginId) {
  const PluginEntry* entry = FindPluginEntry(registry, pluginId);
  return entry != nullptr ? entry->offset : -1;
}

std::int32_t AttachPluginData(PluginRegistry* registry, std::int32_t size, std::uint32_t pluginId,
                              PluginConstructor constructor, PluginDestructor destructor, PluginCopier copier) {
  if (s_entryList == nullptr) return SetError(ErrWrongStatus);  // the engine is not initialised
  // Applies to every registry passed in, not only the engine's own.
  if (GetEngineInstanceCount() != 0) {
    return SetError(ErrPluginAttachWhileOpen);
  }
  if (registry == nullptr) {
    return SetError(ErrNullArgument);
  }
  if (size < 0) {
    return SetError(ErrBadMode);  // Negative plug-in data size
  }
  if (PluginEntry* existing = FindPluginEntry(registry, pluginId)) {
    // Its block cannot grow once later blocks lie behind it.
    if (size > existing->size) {
      return SetError(ErrBadMode);  // Plug-in attached again with a larger size
    }
    // The first attachment stays in force: the callbacks passed this time are ignored.
    return existing->offset;
  }
  // A registry of size 44 that gets a 12-byte block places it at offset 48 and grows to 64. In 64
  // bits neither rounding nor sum can overflow before the limits are tested.
  const std::int64_t offset =
      (std::int64_t{registry->size} + kPluginDataAlignment - 1) & ~std::int64_t{kPluginDataAlignment - 1};
  const std::int64_t newSize =
      offset + ((std::int64_t{size} + kPluginDataAlignment - 1) & ~std::int64_t{kPluginDataAlignment - 1});
  if (newSize > std::numeric_limits<std::int32_t>::max()) return SetError(ErrBadMode);             // beyond any offset
  if (registry->maximumSize != 0 && newSize > registry->maximumSize) return SetError(ErrBadMode);  // beyond the maximum

  auto* entry = static_cast<PluginEntry*>(EngineAllocEntry(s_entryList));
  // The registry has not been touched yet, so a failed allocation leaves it unchanged.
  if (entry == nullptr) return -1;
  entry->offset = static_cast<std::int32_t>(offset);
  entry->size = size;
  entry->pluginId = pluginId;
  entry->read = nullptr;
  entry->write = nullptr;
  entry->getSize = nullptr;
  entry->always = nullptr;
  entry->rights = nullptr;
  entry->constructor = constructor != nullptr ? constructor : NoOpPluginCallback;
  entry->destructor = destructor != nullptr ? destructor : NoOpPluginCallback;
  entry->copier = copier != nullptr ? copier : NoOpPluginCopier;
  entry->next = nullptr;
  // Appending at the tail keeps the chain in attachment order, which construction follows and
  // destruction reverses.
  entry->previous = registry->lastEntry;
  entry->owner = registry;
  if (registry->lastEntry != nullptr) {
    registry->lastEntry->next = entry;
  } else {
    registry->firstEntry = entry;
  }
  registry->lastEntry = entry;
  registry->size = static_cast<std::int32_t>(newSize);
  return entry->offset;
}

PluginRegistry* ConstructPlugins(PluginRegistry* registry, void* object) {
  for (PluginEntry* entry = registry->firstEntry; entry != nullptr; entry = entry->next) {
    if (entry->constructor(object, entry->offset, entry->size) == nullptr) {
      // Undoes only the constructors that succeeded, newest first. If the third fails, the second
      // and first are destroyed; the third's own destructor is not called, so it must clean up
      // after itself.
      for (PluginEntry* done = entry->previous; done != nullptr; done = done->previous) {
        done->destructor(object, done->offset, done->size);
      }
      return nullptr;
    }
  }
  return registry;
}

PluginRegistry* DestructPlugins(PluginRegistry* registry, void* object) {
  for (PluginEntry* entry = registry->lastEntry; entry != nullptr; entry = entry->previous) {
    entry->destructor(object, entry->offset, entry->size);
  }
  return registry;
}

PluginRegistry* CopyPlugins(PluginRegistry* registry, void* destination, const void* source) {
  for (PluginEntry* entry = registry->firstEntry; entry != nullptr; entry = entry->next) {
    // The result is ignored, so a copier cannot stop the copy or report failure.
    entry->copier(destination, source, entry->offset, entry->size);
  }
  return registry;
}

std::int32_t RegisterEnginePlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor open,
                                  PluginDestructor close) {
  // The null copier is replaced by NoOpPluginCopier when attached.
  return AttachPluginData(&g_enginePluginRegistry, size, pluginId, open, close, nullptr);
}

std::int32_t GetEnginePluginOffset(std::uint32_t pluginId) {
  return FindPluginOffset(&g_enginePluginRegistry, pluginId);
}
