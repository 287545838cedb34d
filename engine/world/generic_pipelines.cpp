// The device-independent world pipelines.
#include "engine/world/world_pipelines.h"

#include "engine/core/pipeline.h"
#include "engine/world/world_plugin.h"

// Each creator reports success at once without building a pipeline or touching the pipeline slots,
// and each destroyer does nothing.
bool CreateGenericMaterialPipeline() { return true; }
bool CreateGenericAtomicPipeline() { return true; }
bool CreateGenericWorldSectorPipeline() { return true; }
void DestroyGenericMaterialPipeline() {}
void DestroyGenericAtomicPipeline() {}
void DestroyGenericWorldSectorPipeline() {}
