// The world's default pipelines, opened and closed with the world module:
// the generic material, atomic and world-sector pipelines (generic_world.h)
// and the Direct3D 8 atomic and world-sector pipelines (d3d8_world.h).
#pragma once

bool OpenWorldPipelines();
void CloseWorldPipelines();
