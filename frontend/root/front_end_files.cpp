/*
 * Builds a sorted list of the data paths of menu models, effects and pictures on the first call
 * and returns that same list afterwards.
 */
#include "frontend/root/front_end_files.h"

#include <algorithm>
#include <cstdio>

const std::vector<std::string>& RequiredFrontEndFiles() {
  // The lambda runs once, and callers share the resulting vector, so the returned reference stays
  // valid after the call.
  static const std::vector<std::string> files = [] {
    std::vector<std::string> f;
    char name[32];
    for (const char* model : {"globe", "glober", "logover", "logobox"})
      f.push_back(std::string("menu\\") + model + ".dff");
    for (int i = 1; i <= 24; ++i) {
      std::snprintf(name, sizeof name, "menu\\stad%02d.dff", i);
      f.push_back(name);
    }
    for (int i = 1; i <= 4; ++i) {
      std::snprintf(name, sizeof name, "menu\\trophy%02d.dff", i);
      f.push_back(name);
    }
    // the career's end screen: the lost career's trophy and the won one's
    for (const char* model : {"trophy07", "trophy08"}) f.push_back(std::string("menu\\") + model + ".dff");
    f.push_back("effects\\back.dff");
    f.push_back("effects\\textures\\zevalogo.bmp");
    for (const char* picture :
         {"xbut", "xbuta", "xbuto", "obart01", "obart01a", "obarf01", "obarf01a", "xvolon", "xvoloff"})
      f.push_back(std::string("menu\\textures\\") + picture + ".dds");
    // The icon numbers have gaps at 7 and 9, hence a list and not a counting loop.
    for (int icon : {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14}) {
      std::snprintf(name, sizeof name, "menu\\textures\\oicon%02d.dds", icon);
      f.push_back(name);
    }
    // Paths are added by kind, menu models first; sorting moves the "effects" ones to the front.
    std::sort(f.begin(), f.end());
    return f;
  }();
  return files;
}
