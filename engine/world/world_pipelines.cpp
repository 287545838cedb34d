// The world's default pipelines, opened with the world module and closed in
// the reverse order: the generic ones first, then the Direct3D 8 ones, which
// become the current defaults for atomics and sectors.
#include "engine/world/world_pipelines.h"

#include "engine/world/d3d8_world.h"
#include "engine/world/generic_world.h"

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
