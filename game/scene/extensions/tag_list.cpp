#include "game/scene/extensions/tag_list.h"

#include <cmath>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/plugin.h"
#include "engine/core/kernel/stream.h"
#include "game/scene/extensions/extension_ids.h"

namespace {

constexpr std::uint64_t kHeadBytes = 8;
constexpr std::uint64_t kEntryBytes = 8;
// Far beyond the tags of any animation: a file stream's claimed length
// cannot be checked against the data, so the count is bounded too.
constexpr std::int32_t kMaxEntries = 1 << 16;

// Passes what is left of a body, so that the next chunk header is next.
void SkipRest(BinaryStream* stream, std::uint64_t length, std::uint64_t consumed) {
  if (consumed < length) SkipStream(stream, static_cast<std::uint32_t>(length - consumed));
}

}  // namespace

std::int32_t TagList::registerChunk() {
  return RegisterEnginePlugin(0, kTagListPluginId, NoOpPluginCallback, NoOpPluginCallback);
}

TagList* TagList::create(std::int32_t n) {
  if (n < 0 || n > kMaxEntries) return nullptr;
  void* block = EngineCalloc(1, sizeof(TagList) + sizeof(TagEntry) * static_cast<std::size_t>(n));
  if (block == nullptr) return nullptr;
  auto* list = static_cast<TagList*>(block);
  list->count = n;
  list->entries = reinterpret_cast<TagEntry*>(list + 1);
  return list;
}

void TagList::destroy(TagList* list) { EngineFree(list); }

std::int32_t TagList::streamSize(const TagList* list) {
  return list != nullptr ? static_cast<std::int32_t>(kEntryBytes * list->count + kHeadBytes) : 0;
}

TagList* TagList::read(BinaryStream* stream, std::uint32_t length) {
  if (stream == nullptr) return nullptr;
  std::int32_t head[2];
  if (length < kHeadBytes) {
    SkipRest(stream, length, 0);
    return nullptr;
  }
  if (!ReadStreamInts(stream, head, sizeof head)) return nullptr;
  const std::int32_t n = head[0];
  if (n < 0 || kHeadBytes + kEntryBytes * static_cast<std::uint64_t>(n) > length) {
    SkipRest(stream, length, kHeadBytes);
    return nullptr;
  }
  TagList* list = create(n);
  if (list == nullptr) {
    SkipRest(stream, length, kHeadBytes);
    return nullptr;
  }
  bool finite = true;
  for (std::int32_t i = 0; i < n; ++i) {
    float time = 0;
    std::int32_t key = 0;
    if (!ReadStreamReals(stream, &time, sizeof time) || !ReadStreamInts(stream, &key, sizeof key)) {
      destroy(list);
      return nullptr;
    }
    finite = finite && std::isfinite(time);
    list->entries[i] = TagEntry{time, key};
  }
  SkipRest(stream, length, kHeadBytes + kEntryBytes * static_cast<std::uint64_t>(n));
  // A time that is no time at all refuses the list; the body has been passed all the same.
  if (!finite) {
    destroy(list);
    return nullptr;
  }
  return list;
}

bool TagList::write(const TagList* list, BinaryStream* stream) {
  if (list == nullptr || stream == nullptr) return false;
  // Field by field, with the spare word 0: no address reaches a file.
  const std::int32_t head[2] = {list->count, 0};
  if (!WriteStreamInts(stream, head, sizeof head)) return false;
  for (std::int32_t i = 0; i < list->count; ++i) {
    if (!WriteStreamReals(stream, &list->entries[i].time, sizeof(float)) ||
        !WriteStreamInts(stream, &list->entries[i].key, sizeof(std::int32_t)))
      return false;
  }
  return true;
}

TagList* TagList::readFile(const char* path) {
  if (path == nullptr) return nullptr;
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path);
  if (stream == nullptr) return nullptr;
  TagList* list = nullptr;
  std::uint32_t length = 0;
  if (FindChunk(stream, kTagListPluginId, &length, nullptr)) {
    ClampLimitToStream(stream, &length);
    list = read(stream, length);
  }
  CloseStream(stream, nullptr);
  return list;
}

const TagEntry* TagList::find(const TagList* list, std::int32_t key) {
  if (list == nullptr || list->count <= 0) return nullptr;
  for (std::int32_t i = 0; i < list->count; ++i)
    if (list->entries[i].key == key) return &list->entries[i];
  return nullptr;
}
