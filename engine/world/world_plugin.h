// The world plug-in: attaching every module of the world objects to the
// engine, and the slots through which the engine finds the default
// pipelines that draw atomics, world sectors and materials.
#pragma once

#include <cstdint>

struct Pipeline;

// Between InitEngine and OpenEngine; true when every registration succeeded.
bool AttachWorldPlugin();

struct WorldPipelineSlots {
  Pipeline* atomic;  // current defaults
  Pipeline* worldSector;
  Pipeline* material;
  Pipeline* genericAtomic;
  Pipeline* genericWorldSector;
  Pipeline* genericMaterial;
  Pipeline* platformAtomic;
  Pipeline* platformWorldSector;
};

// The slots while the world module is open, else null.
WorldPipelineSlots* GetWorldPipelineSlots();
// Null falls back to the platform pipeline, then to the generic one.
bool SetDefaultAtomicPipeline(Pipeline* pipeline);
bool SetDefaultWorldSectorPipeline(Pipeline* pipeline);
bool SetDefaultMaterialPipeline(Pipeline* pipeline);
Pipeline* GetDefaultAtomicPipeline();
Pipeline* GetDefaultWorldSectorPipeline();
Pipeline* GetDefaultMaterialPipeline();
