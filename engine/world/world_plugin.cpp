/*
 * Registers the world library's modules with the engine and manages the default pipelines for
 * atomics, sectors and materials. The defaults live in the world module's data, so setting one
 * fails, and asking for one gives null, until that module is open. Each kind has a current slot
 * besides its generic one, and a setter given null falls back to what the module itself provides.
 */
#include "engine/world/world_plugin.h"

#include "engine/core/kernel/plugin_stream.h"
#include "engine/world/atomic.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/material.h"
#include "engine/world/mesh.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"

namespace {

// These two modules keep no engine data; opening and closing them only moves these counters.
std::int32_t s_sectorModuleOpens = 0;
std::int32_t s_pipelineModuleOpens = 0;

void* OpenSectorModule(void* instance, std::int32_t, std::int32_t) {
  ++s_sectorModuleOpens;
  return instance;
}
void* CloseSectorModule(void* instance, std::int32_t, std::int32_t) {
  --s_sectorModuleOpens;
  return instance;
}
void* OpenWorldPipelineModule(void* instance, std::int32_t, std::int32_t) {
  ++s_pipelineModuleOpens;
  return instance;
}
void* CloseWorldPipelineModule(void* instance, std::int32_t, std::int32_t) {
  --s_pipelineModuleOpens;
  return instance;
}

// First non-null of the three, in order of preference; null only if none is set.
Pipeline* Fallback(Pipeline* pipeline, Pipeline* platform, Pipeline* generic) {
  return pipeline != nullptr ? pipeline : platform != nullptr ? platform : generic;
}

}  // namespace

// Must succeed before the engine opens these modules, since it is what makes them known to it.
bool AttachWorldPlugin() {
  // A braced list is evaluated left to right, so the modules are registered in the order written.
  // All eight calls are made before any result is checked.
  const std::int32_t offsets[] = {
      RegisterEnginePlugin(sizeof(MaterialModuleData), kMaterialModuleId, OpenMaterialModule, CloseMaterialModule),
      RegisterEnginePlugin(sizeof(MeshModuleData), kMeshModuleId, OpenMeshModule, CloseMeshModule),
      RegisterEnginePlugin(0, kGeometryModuleId, OpenGeometryModule, CloseGeometryModule),
      RegisterEnginePlugin(sizeof(AtomicModuleData), kAtomicModuleId, OpenAtomicModule, CloseAtomicModule),
      RegisterEnginePlugin(sizeof(LightModuleData), kLightModuleId, OpenLightModule, CloseLightModule),
      RegisterEnginePlugin(0, kWorldSectorModuleId, OpenSectorModule, CloseSectorModule),
      RegisterEnginePlugin(sizeof(WorldModuleData), kWorldModuleId, OpenWorldModule, CloseWorldModule),
      RegisterEnginePlugin(0, kWorldPipelineModuleId, OpenWorldPipelineModule, CloseWorldPipelineModule),
  };
  for (std::int32_t offset : offsets) {
    if (offset < 0) return false;
  }
  // Runs in order and stops at the first step that fails.
  return AttachPlacementPlugins() && AttachAtomicGroupLinks() && RegisterNativeDataStreams() &&
         RegisterD3D8LightExtension();
}

WorldPipelineSlots* GetWorldPipelineSlots() {
  WorldModuleData* data = GetWorldModuleData();
  return data == nullptr ? nullptr : &data->pipelines;
}

bool SetDefaultAtomicPipeline(Pipeline* pipeline) {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  if (slots == nullptr) return SetWorldError(ErrEngineNotStarted);
  slots->atomic = Fallback(pipeline, slots->platformAtomic, slots->genericAtomic);
  return true;
}

// Null selects the platform's sector pipeline, or the generic one if there is none.
// DefaultWorldSectorRender uses the result for sectors when neither they nor the current world
// name a pipeline.
bool SetDefaultWorldSectorPipeline(Pipeline* pipeline) {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  if (slots == nullptr) return SetWorldError(ErrEngineNotStarted);
  slots->worldSector = Fallback(pipeline, slots->platformWorldSector, slots->genericWorldSector);
  return true;
}

bool SetDefaultMaterialPipeline(Pipeline* pipeline) {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  if (slots == nullptr) return SetWorldError(ErrEngineNotStarted);
  // Materials have no platform slot, so null leads straight to the generic pipeline.
  slots->material = Fallback(pipeline, nullptr, slots->genericMaterial);
  return true;
}

Pipeline* GetDefaultAtomicPipeline() {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  return slots == nullptr ? nullptr : slots->atomic;
}

// Null means either that the module is closed or that no pipeline is set; the caller cannot tell
// which.
Pipeline* GetDefaultWorldSectorPipeline() {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  return slots == nullptr ? nullptr : slots->worldSector;
}

Pipeline* GetDefaultMaterialPipeline() {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  return slots == nullptr ? nullptr : slots->material;
}
