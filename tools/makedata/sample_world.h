// The sample court: court surface with its lines, net posts, the ground
// around it and two stands, prelit and textured, in centimetres (y up, the
// court's centre at the origin, its length along x with the net at x = 0, its
// width along z). It is the heart of stad01's world, whose hall the venues
// build round it, and the physics tests and benchmarks read it as it is.
#pragma once

#include "tools/chunkwriter/world_writer.h"

namespace makedata {

inline constexpr float kCourtLength = 2377.0f;  // centimetres
inline constexpr float kCourtWidth = 1097.0f;   // doubles
// The stands' environment map and the ground's detail texture.
inline constexpr const char* kCourtEnvTexture = "envgsteel";
inline constexpr const char* kCourtDetailTexture = "grassdet";

chunkwriter::WorldRecord CourtWorld();

}  // namespace makedata
