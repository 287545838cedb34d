#include "game/scene/stadium/venue_files.h"

#include <algorithm>

#include "game/scene/stadium_table.h"

const std::vector<std::string>& RequiredVenueFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out = {"stadium\\sky.dff"};
    for (int row = 0; row < kStadiumCount; ++row)
      for (const char* extension : {".bsp", ".col", ".dff", ".sct"})
        out.push_back(std::string("stadium\\") + GetStadiumInfo(row)->folder + extension);
    std::sort(out.begin(), out.end());
    return out;
  }();
  return files;
}
