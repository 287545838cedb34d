// The world's default pipelines (the Direct3D 8 ones), opened with the world
// module and closed in the reverse order.
#include "engine/world/world_pipelines.h"

#include "engine/world/d3d8_world.h"

bool OpenWorldPipelines() {
  if (!CreateD3D8AtomicPipeline() || !CreateD3D8WorldSectorPipeline()) {
    CloseWorldPipelines();
    return false;
  }
  return true;
}

void CloseWorldPipelines() {
  DestroyD3D8WorldSectorPipeline();
  DestroyD3D8AtomicPipeline();
}
