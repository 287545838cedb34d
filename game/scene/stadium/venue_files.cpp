/*
 * Builds two sorted lists of data paths, one from the stadium table and one from the name tables
 * of the dressing classes. Each list is made on the first call and kept in a function-local
 * static, so later calls return the same vector by reference.
 */
#include "game/scene/stadium/venue_files.h"

#include <algorithm>

#include "game/scene/stadium/court_objects.h"
#include "game/scene/stadium/court_surface.h"
#include "game/scene/stadium/crowd.h"
#include "game/scene/stadium/packed_venue.h"
#include "game/scene/stadium/stadium_props.h"
#include "game/scene/stadium_table.h"

const std::vector<std::string>& RequiredVenueFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out = {"stadium\\sky.dff"};
    // The 32 rows with 7 extensions give 224 paths; the sky and the packed file bring the list to
    // 226.
    for (int row = 0; row < kStadiumCount; ++row)
      for (const char* extension : {".bsp", ".col", ".dff", ".sct", ".ct", ".sea", ".spw"})
        out.push_back(std::string("stadium\\") + GetStadiumInfo(row)->folder + extension);
    out.push_back(std::string("stadium\\") + GetStadiumInfo(packed_venue::kPackedStadium)->folder +
                  packed_venue::kExtension);
    std::sort(out.begin(), out.end());
    return out;
  }();
  return files;
}

const std::vector<std::string>& RequiredDressingFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    CourtObjects::AppendFileNames(out);
    StadiumProps::AppendFileNames(out);
    CourtSurface::AppendFileNames(out);
    Crowd::AppendFileNames(out);
    std::sort(out.begin(), out.end());
    // unique() drops only neighbouring equals, so the sort has to come first; a name held by two
    // tables then appears once.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }();
  return files;
}
