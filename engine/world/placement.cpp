#include "engine/world/placement.h"

#include "engine/core/plugin_stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"

bool AttachPlacementPlugins() {
  const std::int32_t offsets[] = {
      RegisterGeometryPlugin(0, kMeshExtensionId, nullptr, nullptr, nullptr),
      RegisterGeometryPluginStream(kMeshExtensionId, ReadGeometryMeshes, WriteGeometryMeshes, SizeGeometryMeshes),
      RegisterAtomicPlugin(0, kRenderRightsExtensionId, nullptr, nullptr, nullptr),
      RegisterAtomicPluginStream(kRenderRightsExtensionId, ReadAtomicRights, WriteAtomicRights, SizeAtomicRights),
  };
  for (std::int32_t offset : offsets) {
    if (offset < 0) return false;
  }
  return true;
}
