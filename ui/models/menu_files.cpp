#include "ui/models/menu_files.h"

#include <algorithm>

namespace ui {

const std::vector<std::string>& RequiredMenuFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out = {"menu\\quest.dff", "menu\\expo.dff"};
    // The title logo's animated keys.
    for (const char* key : {"logokey1", "logokey2", "logokey3"}) {
      out.push_back(std::string("menu\\") + key + ".dff");
      out.push_back(std::string("menu\\") + key + ".anm");
    }
    // The pictures the entries draw.
    for (const char* picture : {"xcircle", "itopbarb", "itopbarr", "xsarowr", "xsarowl", "blankbut"})
      out.push_back(std::string("menu\\textures\\") + picture + ".dds");
    // The frames, arrows and answer buttons of lists and popups.
    for (const char* picture :
         {"xbarowu", "xbarowd", "xoutlt", "xoutlm", "xoutlb", "xoutlct", "xoutlcm", "xoutlcb", "xcbuta", "xcbutb"})
      out.push_back(std::string("menu\\textures\\") + picture + ".dds");
    std::sort(out.begin(), out.end());
    return out;
  }();
  return files;
}

}  // namespace ui
