// The sample court world: court surface with its lines, net posts, the
// ground around it and two stands, prelit and textured, in metres (y up,
// the court's length along z, the net at z = 0).
#pragma once

#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

inline constexpr const char* kCourtWorldPath = "stadium\\stad01.bsp";
inline constexpr float kCourtLength = 23.77f;
inline constexpr float kCourtWidth = 10.97f;  // doubles

chunkwriter::WorldRecord CourtWorld();
void AddSampleWorld(PackFiles& files);

}  // namespace makedata
