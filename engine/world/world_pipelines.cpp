// The world's default pipelines, opened with the world module and closed in
// the reverse order.
#include "engine/world/world_pipelines.h"

#include "engine/world/d3d8_world.h"

bool OpenWorldPipelines() {
  if (!CreateGenericMaterialPipeline() || !CreateGenericAtomicPipeline() || !CreateGenericWorldSectorPipeline() ||
      !CreateD3D8AtomicPipeline() || !CreateD3D8WorldSectorPipeline()) {
    CloseWorldPipelines();
    return false;
  }
  return true;
}

void CloseWorldPipelines() {
  DestroyD3D8WorldSectorPipeline();
  DestroyD3D8AtomicPipeline();
  DestroyGenericWorldSectorPipeline();
  DestroyGenericAtomicPipeline();
  DestroyGenericMaterialPipeline();
}
