// Extension chunks: the data that plug-ins attach to an object, written into
// and read from the object's chunk of type 3 as one sub-chunk per plug-in.
#pragma once

#include <cstdint>

#include "engine/core/kernel/plugin.h"

struct BinaryStream;

// Each gives the plug-in's offset, or -1 when the id is not attached.
std::int32_t SetPluginStreamCallbacks(PluginRegistry* registry, std::uint32_t pluginId, PluginStreamRead read,
                                      PluginStreamWrite write, PluginStreamGetSize getSize);
std::int32_t SetPluginStreamAlwaysCallback(PluginRegistry* registry, std::uint32_t pluginId, PluginStreamAlways always);
std::int32_t SetPluginStreamRightsCallback(PluginRegistry* registry, std::uint32_t pluginId, PluginStreamRights rights);
inline std::int32_t SetFramePluginStreamCallbacks(std::uint32_t pluginId, PluginStreamRead read,
                                                  PluginStreamWrite write, PluginStreamGetSize getSize) {
  return SetPluginStreamCallbacks(&g_framePluginRegistry, pluginId, read, write, getSize);
}

// Reads the next extension chunk into the object. Each plug-in's read
// callback sees exactly its sub-chunk: reading past it fails the read, and
// what it leaves unread is skipped. Sub-chunks of ids nobody attached are
// skipped. With limit (the bytes left in the enclosing container, as
// FindChunk takes it) the extension chunk must lie inside the container, and
// *limit is charged with its header and body.
PluginRegistry* ReadPluginData(PluginRegistry* registry, BinaryStream* stream, void* object,
                               std::uint32_t* limit = nullptr);
// Writes the extension chunk; each write callback must write exactly the
// size its size callback gave, or the write fails.
PluginRegistry* WritePluginData(PluginRegistry* registry, BinaryStream* stream, const void* object);
// The extension chunk's body length: (n + 12) summed over the plug-ins that
// write a sub-chunk (size and write callbacks, size n > 0).
std::int32_t GetPluginDataSize(PluginRegistry* registry, const void* object);
// Passes the next extension chunk; limit as for ReadPluginData.
BinaryStream* SkipPluginData(BinaryStream* stream, std::uint32_t* limit = nullptr);
PluginRegistry* InvokePluginRights(PluginRegistry* registry, std::uint32_t pluginId, void* object, std::uint32_t extra);
