// Extension chunks through the plug-in registries.
#include "engine/core/kernel/plugin_stream.h"

#include <algorithm>
#include <limits>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/stream.h"

namespace {

// A window of exactly one sub-chunk's bytes on the stream underneath, handed
// to a plug-in's callback as a custom stream.
struct Window {
  BinaryStream* parent;
  std::uint32_t budget;  // bytes still allowed
  bool overrun;          // the callback asked for more than its bytes
};

// A request past the budget is cut down, not refused: with 8 bytes left and 12 asked for, the
// callback still gets 8, but overrun is set and ReadPluginData fails once the callback returns,
// whatever the callback itself reports.
std::uint32_t WindowRead(void* userData, void* buffer, std::uint32_t length) {
  auto* w = static_cast<Window*>(userData);
  if (length > w->budget) {
    w->overrun = true;
    SetError(ErrEndOfData);
    length = w->budget;
  }
  const std::uint32_t got = ReadStream(w->parent, buffer, length);
  // Charging what really arrived, not what was asked for, keeps the budget in step with the
  // parent's position, so the final skip in ReadPluginData starts from the right byte.
  w->budget -= got;
  return got;
}

// Unlike a read, a skip that is too long moves nothing. The budget is charged after the parent has
// moved, so a failed skip leaves it unchanged.
std::int32_t WindowSkip(void* userData, std::uint32_t length) {
  auto* w = static_cast<Window*>(userData);
  if (length > w->budget) {
    w->overrun = true;
    SetError(ErrEndOfData);
    return 0;
  }
  if (SkipStream(w->parent, length) == nullptr) return 0;
  w->budget -= length;
  return 1;
}

// A write that is too long is refused whole. No byte of it reaches the parent, so one plug-in
// cannot spill into the next sub-chunk's header.
std::int32_t WindowWrite(void* userData, const void* buffer, std::uint32_t length) {
  auto* w = static_cast<Window*>(userData);
  if (length > w->budget) {
    w->overrun = true;
    SetError(ErrShortWrite);
    return 0;
  }
  if (WriteStream(w->parent, buffer, length) == nullptr) return 0;
  w->budget -= length;
  return 1;
}

// Owned is 0 because the window record lives on the caller's stack. InitStream copies the callback
// set, so the local may go out of scope, but w is kept by pointer and must outlive the window. The
// callbacks of the other direction stay null, which makes a read on a writing window give 0 bytes
// and a write on a reading window give null.
BinaryStream* OpenWindow(BinaryStream* window, Window* w, bool writing) {
  const StreamCustom callbacks{nullptr, writing ? nullptr : WindowRead, writing ? WindowWrite : nullptr,
                               writing ? nullptr : WindowSkip, w};
  return InitStream(window, 0, kStreamCustom, writing ? kStreamWrite : kStreamRead, &callbacks);
}

// The one test both the size count and the writer use.
std::int32_t SubChunkSize(const PluginEntry* entry, const void* object) {
  if (entry->getSize == nullptr || entry->write == nullptr) return 0;
  const std::int32_t n = entry->getSize(object, entry->offset, entry->size);
  // A negative size counts as nothing to write, so callers need only test for zero.
  return n > 0 ? n : 0;
}

}  // namespace

// Replaces all three callbacks at once, so a null argument clears the earlier one. Without read,
// the plug-in's sub-chunks are skipped; without write or getSize, it writes none.
std::int32_t SetPluginStreamCallbacks(PluginRegistry* registry, std::uint32_t pluginId, PluginStreamRead read,
                                      PluginStreamWrite write, PluginStreamGetSize getSize) {
  PluginEntry* entry = FindPluginEntry(registry, pluginId);
  if (entry == nullptr) return -1;
  entry->read = read;
  entry->write = write;
  entry->getSize = getSize;
  return entry->offset;
}

std::int32_t SetPluginStreamAlwaysCallback(PluginRegistry* registry, std::uint32_t pluginId,
                                           PluginStreamAlways always) {
  PluginEntry* entry = FindPluginEntry(registry, pluginId);
  if (entry == nullptr) return -1;
  // ReadPluginData calls this after the last sub-chunk, even for a plug-in that had no sub-chunk
  // in the stream.
  entry->always = always;
  return entry->offset;
}

std::int32_t SetPluginStreamRightsCallback(PluginRegistry* registry, std::uint32_t pluginId,
                                           PluginStreamRights rights) {
  PluginEntry* entry = FindPluginEntry(registry, pluginId);
  if (entry == nullptr) return -1;
  entry->rights = rights;
  return entry->offset;
}

// Two plug-ins with 8 and 20 bytes give (8 + 12) + (20 + 12) = 52. The sum is kept in 64 bits so
// that it cannot wrap before the range test; a total too large for the return type gives -1, which
// WritePluginData turns into an error.
std::int32_t GetPluginDataSize(PluginRegistry* registry, const void* object) {
  std::int64_t total = 0;
  for (const PluginEntry* entry = registry->firstEntry; entry != nullptr; entry = entry->next) {
    const std::int32_t n = SubChunkSize(entry, object);
    if (n > 0) total += std::int64_t{n} + kChunkHeaderSize;
  }
  return total > std::numeric_limits<std::int32_t>::max() ? -1 : static_cast<std::int32_t>(total);
}

PluginRegistry* WritePluginData(PluginRegistry* registry, BinaryStream* stream, const void* object) {
  const std::int32_t total = GetPluginDataSize(registry, object);
  if (total < 0) {
    return SetError(ErrOutOfMemory);
  }
  // Written even when total is 0: an object without plug-in data still gets an empty extension
  // chunk, which ReadPluginData and SkipPluginData expect to find.
  if (WriteChunkHeader(stream, kChunkExtension, static_cast<std::uint32_t>(total), kChunkWriteVersion,
                       kChunkWriteBuild) == nullptr) {
    return nullptr;
  }
  std::int64_t written = 0;
  for (const PluginEntry* entry = registry->firstEntry; entry != nullptr; entry = entry->next) {
    const std::int32_t n = SubChunkSize(entry, object);
    if (n <= 0) continue;
    written += std::int64_t{n} + kChunkHeaderSize;
    // A size callback that answers differently the second time would break the declared length.
    if (written > total) {
      return SetError(ErrShortWrite);
    }
    if (WriteChunkHeader(stream, entry->pluginId, static_cast<std::uint32_t>(n), kChunkWriteVersion,
                         kChunkWriteBuild) == nullptr) {
      return nullptr;
    }
    // The header above promised n bytes: a callback that writes another
    // number would shift every chunk after it.
    Window w{stream, static_cast<std::uint32_t>(n), false};
    BinaryStream window;
    OpenWindow(&window, &w, true);
    if (entry->write(&window, n, object, entry->offset, entry->size) == nullptr) return nullptr;
    // A budget left over means too few bytes were written. The overrun flag catches a callback
    // that tried to write too many and then reported success all the same.
    if (w.overrun || w.budget != 0) {
      return SetError(ErrShortWrite);
    }
  }
  // The test inside the loop stops sizes that grew since the first count; this one catches sizes
  // that shrank, which would leave the declared length too large.
  if (written != total) {
    return SetError(ErrShortWrite);
  }
  return registry;
}

PluginRegistry* ReadPluginData(PluginRegistry* registry, BinaryStream* stream, void* object, std::uint32_t* limit) {
  std::uint32_t remaining, version;
  if (!FindChunk(stream, kChunkExtension, &remaining, &version, limit)) return nullptr;
  if (limit != nullptr) *limit -= remaining;  // FindChunk saw that the body fits
  while (remaining != 0) {
    std::uint32_t id, length;
    // A sub-chunk must lie wholly inside the extension chunk.
    if (remaining < kChunkHeaderSize) {
      return SetError(ErrEndOfData);
    }
    if (!ReadChunkHeader(stream, &id, &length, nullptr, nullptr)) return nullptr;
    // The header is charged before length is compared, so neither subtraction can wrap. With a
    // body of 52: 40 after the first header, 32 after its 8 bytes, 20 after the second header, 0
    // after its 20 bytes.
    remaining -= kChunkHeaderSize;
    if (length > remaining) {
      return SetError(ErrEndOfData);
    }
    // A memory stream that holds less than the sub-chunk claims could only
    // fail later, after a reader had sized its records from the claim.
    std::uint32_t held = length;
    ClampLimitToStream(stream, &held);
    if (held < length) return SetError(ErrEndOfData);
    remaining -= length;
    const PluginEntry* entry = FindPluginEntry(registry, id);
    if (entry == nullptr || entry->read == nullptr) {
      if (SkipStream(stream, length) == nullptr) return nullptr;
      continue;
    }
    Window w{stream, length, false};
    BinaryStream window;
    OpenWindow(&window, &w, false);
    // The callback takes a signed length, so a larger claim is capped for it. The window still
    // holds the full length, and whatever the callback leaves is skipped below.
    if (entry->read(&window, static_cast<std::int32_t>(std::min<std::uint32_t>(length, 0x7FFFFFFFu)), object,
                    entry->offset, entry->size) == nullptr) {
      return nullptr;
    }
    if (w.overrun) return nullptr;
    // Brings the stream to the next sub-chunk's header. When the callback used every byte the
    // budget is 0 and SkipStream returns at once.
    if (SkipStream(stream, w.budget) == nullptr) return nullptr;
  }
  // Runs after all sub-chunks are read, so a callback here can count on every plug-in's data being
  // in place. The first null fails the whole read.
  for (const PluginEntry* entry = registry->firstEntry; entry != nullptr; entry = entry->next) {
    if (entry->always != nullptr && entry->always(object, entry->offset, entry->size) == nullptr) return nullptr;
  }
  return registry;
}

BinaryStream* SkipPluginData(BinaryStream* stream, std::uint32_t* limit) {
  std::uint32_t length, version;
  if (!FindChunk(stream, kChunkExtension, &length, &version, limit)) return nullptr;
  if (limit != nullptr) *limit -= length;
  // The chunk's own length covers its sub-chunks; nothing inside needs reading to pass it.
  return SkipStream(stream, length);
}

// Null covers three cases the caller cannot tell apart: the id is not attached, it has no rights
// callback, or the callback failed.
PluginRegistry* InvokePluginRights(PluginRegistry* registry, std::uint32_t pluginId, void* object,
                                   std::uint32_t extra) {
  const PluginEntry* entry = FindPluginEntry(registry, pluginId);
  if (entry == nullptr || entry->rights == nullptr) return nullptr;
  return entry->rights(object, entry->offset, entry->size, extra) != nullptr ? registry : nullptr;
}
