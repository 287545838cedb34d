// "PreLight.def": a node for generic pipelines that seeds the lighting
// colours of a packet's camera-space vertices with the pre-lit colours of its
// object-space vertices, so that lighting nodes behind it add to them. No
// pipeline of the engine's own uses it.
#pragma once

#include <cstdint>

#include "engine/core/pipeline/pipeline.h"

NodeDefinition* GetPreLightNodeDefinition();
std::int32_t PreLightNode(PipelineNode* node, PipelineParams* params);
