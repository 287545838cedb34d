// A dressed sample venue as the venue_dressing target and its seeds lay it
// out: the sample court's world and, from makedata's writers, stad01's crowd
// (.sea), court (.ct) and prop markers (.spw), then the accessory and npc
// models its officials layout and its props read, in a fixed order (the
// order of the target's selector byte). The other dressing models follow,
// so that every name the load asks for is there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/court_collision.h"
#include "tools/makedata/court_dressing.h"
#include "tools/makedata/net_models.h"
#include "tools/makedata/sample_models.h"
#include "tools/makedata/sample_world.h"
#include "tools/makedata/venues.h"

namespace fuzz {

struct DressingVenue {
  struct File {
    std::string path;  // relative to the data folder, '/' separators
    std::vector<std::uint8_t> bytes;
  };
  std::vector<File> files;     // the world, then the files the selector picks from
  std::size_t selectable = 0;  // files[1 .. selectable] may be replaced
};

inline std::string SlashPath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

inline std::vector<std::uint8_t> GroupBytes(const chunkwriter::AtomicGroupRecord& r) {
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

// Needs a started engine with the game's extensions.
inline bool MakeDressingVenue(DressingVenue& venue) {
  std::vector<std::uint8_t> world;
  if (!makedata::WorldWithTrees(makedata::CourtWorld(), &world)) return false;
  venue.files = {{"stadium/stad01.bsp", world},
                 {"stadium/stad01.sea", GroupBytes(makedata::VenueCrowd(0))},
                 {"stadium/stad01.ct", GroupBytes(makedata::VenueCourt(0))},
                 {"stadium/stad01.spw", GroupBytes(makedata::VenueMarkers(0))}};
  // the men's singles layout of stad01 (2) and its props, first
  const char* const read[] = {"accessor\\lines01.dff", "accessor\\chair04.dff", "accessor\\uchair06.dff",
                              "accessor\\net06_a.dff", "accessor\\net06_b.dff", "npc\\mg01l.dff",
                              "npc\\mg01s.dff",        "npc\\ballboy1.dff",     "npc\\mguard3.dff",
                              "npc\\mnetg01.dff",      "npc\\mumpire1.dff",     "accessor\\bench02.dff",
                              "accessor\\chair01.dff", "accessor\\cbox01.dff",  "accessor\\wbot01.dff"};
  std::vector<makedata::DressingModel> models = makedata::CourtDressingModels();
  for (const makedata::SampleModel& m : makedata::SampleModels())
    if (m.path == "accessor\\chair01.dff") models.push_back({m.path, m.group});
  for (const makedata::SampleModel& m : makedata::NetCollisionModels()) models.push_back({m.path, m.group});
  for (const char* name : read)
    for (const makedata::DressingModel& m : models)
      if (m.path == name) venue.files.push_back({SlashPath(m.path), GroupBytes(m.model)});
  venue.selectable = venue.files.size() - 1;
  for (const makedata::DressingModel& m : models) {
    const std::string path = SlashPath(m.path);
    const bool listed = std::any_of(venue.files.begin(), venue.files.end(),
                                    [&](const DressingVenue::File& f) { return f.path == path; });
    if (!listed) venue.files.push_back({path, GroupBytes(m.model)});
  }
  return true;
}

}  // namespace fuzz
