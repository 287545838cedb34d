// The world's default pipelines: the device-independent atomic, world-sector
// and material pipelines with software lighting, beside the Direct3D 8 ones
// (d3d8_world.h) that become the defaults.
#pragma once

struct NodeDefinition;

bool OpenWorldPipelines();
void CloseWorldPipelines();

bool CreateGenericMaterialPipeline();
bool CreateGenericAtomicPipeline();
bool CreateGenericWorldSectorPipeline();
void DestroyGenericMaterialPipeline();
void DestroyGenericAtomicPipeline();
void DestroyGenericWorldSectorPipeline();

NodeDefinition* GetLightNodeDefinition();
NodeDefinition* GetPostLightNodeDefinition();
NodeDefinition* GetAtomicInstanceNodeDefinition();
NodeDefinition* GetAtomicEnumerateLightsNodeDefinition();
NodeDefinition* GetMaterialScatterNodeDefinition();
NodeDefinition* GetWorldSectorInstanceNodeDefinition();
NodeDefinition* GetWorldSectorEnumerateLightsNodeDefinition();
