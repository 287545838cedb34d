// Collision trees for the sample court: every sector of the court world
// carries its tree, and the collision world "stadium\stad01.col" holds the
// court's solid surfaces (court, ground, net posts, stands; not the painted
// lines) under one untextured material, each sector with its tree too. The
// trees are built and written by the engine's collision plug-in, so this part
// of the generator runs inside an engine session of its own.
#pragma once

#include <vector>

#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/pack_contents.h"

namespace makedata {

inline constexpr const char* kCourtCollisionPath = "stadium\\stad01.col";

chunkwriter::WorldRecord CourtCollisionWorld();

// The 0x11D sub-chunk body of a sector's tree, built and written by the
// engine (which must be started); empty when the sector has no triangles or
// the build fails.
std::vector<std::uint8_t> SectorTreeBytes(const chunkwriter::SectorRecord& sector, bool* failed);

// The world chunk with a tree in every sector's extension; false when a tree
// could not be built. Needs a started engine.
bool WorldWithTrees(const chunkwriter::WorldRecord& world, std::vector<std::uint8_t>* bytes);

// "stadium\stad01.bsp" and "stadium\stad01.col", both with their trees.
bool AddSampleWorlds(PackFiles& files);

}  // namespace makedata
