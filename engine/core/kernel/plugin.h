// Plug-in registries: one per extensible object kind. A module or plug-in
// attaches a data block to every object of the kind and gets its offset; the
// registry runs the attached constructors, destructors and copiers.
#pragma once

#include <cstdint>

struct BinaryStream;
struct PluginRegistry;

using PluginConstructor = void* (*)(void* object, std::int32_t offset, std::int32_t size);
using PluginDestructor = void* (*)(void* object, std::int32_t offset, std::int32_t size);
using PluginCopier = void* (*)(void* destination, const void* source, std::int32_t offset, std::int32_t size);

// Extension-chunk callbacks (used by the stream half of the registry).
using PluginStreamRead = BinaryStream* (*)(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                                           std::int32_t size);
using PluginStreamWrite = BinaryStream* (*)(BinaryStream* stream, std::int32_t length, const void* object,
                                            std::int32_t offset, std::int32_t size);
using PluginStreamGetSize = std::int32_t (*)(const void* object, std::int32_t offset, std::int32_t size);
using PluginStreamAlways = void* (*)(void* object, std::int32_t offset, std::int32_t size);
using PluginStreamRights = void* (*)(void* object, std::int32_t offset, std::int32_t size, std::uint32_t extra);

struct PluginEntry {
  std::int32_t offset;
  std::int32_t size;  // as asked for; the space taken is rounded up to kPluginDataAlignment
  std::uint32_t pluginId;
  PluginStreamRead read;
  PluginStreamWrite write;
  PluginStreamGetSize getSize;
  PluginStreamAlways always;
  PluginStreamRights rights;
  PluginConstructor constructor;  // never null
  PluginDestructor destructor;    // never null
  PluginCopier copier;            // never null
  PluginEntry* next;
  PluginEntry* previous;
  PluginRegistry* owner;
};

struct PluginRegistry {
  std::int32_t size;         // base record plus every attached block
  std::int32_t baseSize;     // restored when the registry is closed
  std::int32_t maximumSize;  // 0 for none
  PluginEntry* firstEntry;
  PluginEntry* lastEntry;
};

// Blocks hold pointers and doubles: offsets are multiples of 8.
inline constexpr std::int32_t kPluginDataAlignment = 8;

// A registry at its base size with no entries, for static initialisation.
constexpr PluginRegistry MakePluginRegistry(std::int32_t baseSize) {
  return PluginRegistry{baseSize, baseSize, 0, nullptr, nullptr};
}

bool OpenPluginRegistry();
bool ClosePluginRegistry();

// Offset of the block, or -1. Refused (-1) while an engine instance is open,
// and for an id already attached with a smaller size.
std::int32_t AttachPluginData(PluginRegistry* registry, std::int32_t size, std::uint32_t pluginId,
                              PluginConstructor constructor, PluginDestructor destructor, PluginCopier copier);
std::int32_t FindPluginOffset(const PluginRegistry* registry, std::uint32_t pluginId);
PluginEntry* FindPluginEntry(const PluginRegistry* registry, std::uint32_t pluginId);

PluginRegistry* ConstructPlugins(PluginRegistry* registry, void* object);
PluginRegistry* DestructPlugins(PluginRegistry* registry, void* object);
PluginRegistry* CopyPlugins(PluginRegistry* registry, void* destination, const void* source);

void* NoOpPluginCallback(void* object, std::int32_t offset, std::int32_t size);
void* NoOpPluginCopier(void* destination, const void* source, std::int32_t offset, std::int32_t size);

// The engine instance's registry, whose base size is the instance core.
extern PluginRegistry g_enginePluginRegistry;

// Registries of the frame, camera and raster kinds; the frame, camera and
// raster modules define them with their base records' sizes.
extern PluginRegistry g_framePluginRegistry;
extern PluginRegistry g_cameraPluginRegistry;
extern PluginRegistry g_rasterPluginRegistry;

// Engine plug-ins: open(instance, offset, size) -> instance or null; close
// likewise. Modules open in registration order at StartEngine.
std::int32_t RegisterEnginePlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor open,
                                  PluginDestructor close);
std::int32_t GetEnginePluginOffset(std::uint32_t pluginId);

inline std::int32_t RegisterFramePlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                        PluginDestructor destructor, PluginCopier copier) {
  return AttachPluginData(&g_framePluginRegistry, size, pluginId, constructor, destructor, copier);
}
inline std::int32_t GetFramePluginOffset(std::uint32_t pluginId) {
  return FindPluginOffset(&g_framePluginRegistry, pluginId);
}
inline std::int32_t RegisterCameraPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                         PluginDestructor destructor, PluginCopier copier) {
  return AttachPluginData(&g_cameraPluginRegistry, size, pluginId, constructor, destructor, copier);
}
inline std::int32_t GetCameraPluginOffset(std::uint32_t pluginId) {
  return FindPluginOffset(&g_cameraPluginRegistry, pluginId);
}
inline std::int32_t RegisterRasterPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                         PluginDestructor destructor, PluginCopier copier) {
  return AttachPluginData(&g_rasterPluginRegistry, size, pluginId, constructor, destructor, copier);
}
inline std::int32_t GetRasterPluginOffset(std::uint32_t pluginId) {
  return FindPluginOffset(&g_rasterPluginRegistry, pluginId);
}
