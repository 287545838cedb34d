// A sample venue's files as the stadium_files target and its seeds lay them
// out: the world, stadium model, collision world and script of one of
// makedata's venues, the shared sky and the camera paths its script names,
// in a fixed order (the order of the target's selector byte).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/scene/stadium_table.h"
#include "tools/chunkwriter/spline_writer.h"
#include "tools/makedata/camera_paths.h"
#include "tools/makedata/court_collision.h"
#include "tools/makedata/venues.h"

namespace fuzz {

struct StadiumVenue {
  struct File {
    std::string path;  // relative to the data folder, '/' separators
    std::vector<std::uint8_t> bytes;
  };
  const StadiumInfo* info = nullptr;
  std::vector<File> files;  // .bsp, .dff, .col, .sct, sky.dff, then the camera paths
};

// The first floodlit venue with flares, spot effect and fog (so that every
// command has its part), else the first; needs a started engine with the
// game's extensions.
inline bool MakeStadiumVenue(StadiumVenue& venue) {
  int row = 0;
  for (int r = 0; r < kStadiumCount; ++r) {
    const std::string s = makedata::VenueScript(r);
    if (s.find("#Flare") != std::string::npos && s.find("#SpotEffect") != std::string::npos &&
        s.find("#FogParms") != std::string::npos) {
      row = r;
      break;
    }
  }
  venue.info = GetStadiumInfo(row);
  const std::string base = std::string("stadium/") + venue.info->folder;
  std::vector<std::uint8_t> world, collision;
  if (!makedata::WorldWithTrees(makedata::VenueWorld(row), &world) ||
      !makedata::WorldWithTrees(makedata::VenueCollisionWorld(row), &collision))
    return false;
  chunkwriter::ChunkWriter model, sky;
  chunkwriter::atomicGroupChunk(model, makedata::VenueModel(row));
  chunkwriter::atomicGroupChunk(sky, makedata::SkyModel());
  const std::string script = makedata::VenueScript(row);
  venue.files = {{base + ".bsp", world},
                 {base + ".dff", model.take()},
                 {base + ".col", collision},
                 {base + ".sct", std::vector<std::uint8_t>(script.begin(), script.end())},
                 {"stadium/sky.dff", sky.take()}};
  for (const makedata::SampleCameraPath& p : makedata::SampleCameraPaths()) {
    chunkwriter::ChunkWriter w;
    chunkwriter::splineChunk(w, p.spline);
    std::string path = p.path;
    for (char& c : path)
      if (c == '\\') c = '/';
    venue.files.push_back({path, w.take()});
  }
  return true;
}

}  // namespace fuzz
