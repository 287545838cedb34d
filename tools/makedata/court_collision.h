// Collision trees for the venues' worlds, built and written by the engine's
// collision plug-in (so they are made inside an engine session), and the
// sample court's collision world, "stadium\stad01.col": the court's solid
// surfaces (court, ground, net posts, stands; not the painted lines) under
// one untextured material, each sector with its tree.
#pragma once

#include <vector>

#include "tools/chunkwriter/world_writer.h"

namespace makedata {

chunkwriter::WorldRecord CourtCollisionWorld();

// The 0x11D sub-chunk body of a sector's tree, built and written by the
// engine (which must be started); empty when the sector has no triangles or
// the build fails.
std::vector<std::uint8_t> SectorTreeBytes(const chunkwriter::SectorRecord& sector, bool* failed);

// The world chunk with a tree in every sector's extension; false when a tree
// could not be built. Needs a started engine.
bool WorldWithTrees(const chunkwriter::WorldRecord& world, std::vector<std::uint8_t>* bytes);

}  // namespace makedata
