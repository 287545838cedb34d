#include "engine/world/world.h"

#include "engine/core/freelist.h"
#include "engine/core/plugin_stream.h"

PluginRegistry g_worldPluginRegistry = MakePluginRegistry(sizeof(World));
PluginRegistry g_worldSectorPluginRegistry = MakePluginRegistry(sizeof(WorldSector));

namespace {
std::int32_t s_worldOffset = -1;
}  // namespace

WorldModuleData* GetWorldModuleData() {
  return s_worldOffset < 0 ? nullptr : GetEngineModuleData<WorldModuleData>(s_worldOffset);
}

void* OpenWorldModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<WorldModuleData>(instance, offset);
  data->records = CreateFreeList(sizeof(WorldListRecord), 3, 0);
  if (data->records == nullptr) return nullptr;
  RingInit(&data->worlds);
  data->defaults = SurfaceProperties{0, 0, 0};
  data->pipelines = WorldPipelineSlots{};
  ++data->openCount;
  s_worldOffset = offset;
  return instance;
}

void* CloseWorldModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<WorldModuleData>(instance, offset);
  if (data->records != nullptr) DestroyFreeList(data->records);
  data->records = nullptr;
  --data->openCount;
  s_worldOffset = -1;
  return instance;
}
