/*
 * Builds the list of menu files once, on the first call, and hands out the same vector afterwards.
 * Groups of names are expanded into full data paths by adding folder and extension, numbered
 * series are generated by loops, and the whole is sorted at the end, so the order of the groups
 * does not matter.
 */
#include "ui/models/menu_files.h"

#include <algorithm>
#include <cstdio>

namespace ui {

const std::vector<std::string>& RequiredMenuFiles() {
  // A function-local static is initialised once, even with several threads calling, and lives
  // until the program exits, so callers may keep the reference.
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out = {"menu\\quest.dff", "menu\\expo.dff", "menu\\replay.dff"};
    // The title logo's animated keys.
    for (const char* key : {"logokey1", "logokey2", "logokey3"}) {
      // Each key needs both files, because AnimPlayer::load builds the .dff and the .anm path from
      // one name: "logokey1" gives "menu\logokey1.dff" and "menu\logokey1.anm".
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
    // The heads-up display's pictures.
    for (const char* picture :
         {"isstart1", "ismidt1",  "ispoint1", "isstart2", "ismidt2", "ispoint2", "iss",    "isbox",    "isend",
          "iball",    "igstart",  "igicon",   "igend",    "games",   "tiebreak", "itb",    "itbicon1", "iserve01",
          "iserve02", "iserve03", "imph",     "iad",      "ideuce",  "itie",     "i-",     "iwcom",    "iwwin",
          "icourt",   "ichange",  "iboard",   "ibtop",    "ibmidt",  "ibbot",    "igbb01", "igbb02"})
      out.push_back(std::string("menu\\textures\\") + picture + ".dds");
    // Digits count from 0 here, while the numbered series further down start at 1.
    for (int i = 0; i < 10; ++i) {
      out.push_back("menu\\textures\\g" + std::to_string(i) + ".dds");
      out.push_back("menu\\textures\\i" + std::to_string(i) + ".dds");
    }
    // The player preview's backdrops.
    for (const char* picture : {"backd01", "xcelcr", "xcelcb"})
      out.push_back(std::string("menu\\textures\\") + picture + ".dds");
    for (int i = 1; i <= 4; ++i) {
      out.push_back("menu\\textures\\iwp" + std::to_string(i) + ".dds");
      out.push_back("menu\\textures\\iwteam" + std::to_string(i) + ".dds");
    }
    // The player set-up's and the save-slot screens' pictures and storage models.
    out.push_back("menu\\safe.dff");
    out.push_back("menu\\munit.dff");
    for (const char* picture :
         {"xhdslott", "xhdslotm", "xhdslotb", "xhdcela", "xcbutx", "xmc1",    "xmc1a",   "xmc1b",  "xmc23",
          "xmc23a",   "xmc23b",   "xmc4",     "xmc4a",   "xmc4b",  "xmem",    "but1",    "but2",   "but3",
          "xbarowl",  "xbarowr",  "cgcel1",   "cgcel2",  "cgcela", "xframeb", "xframer", "xpboxm", "xpboxf"})
      out.push_back(std::string("menu\\textures\\") + picture + ".dds");
    for (int i = 1; i <= 4; ++i)
      for (const char* tag : {"ip%db", "ip%dr", "icom%db", "icom%dr"}) {
        char name[16];
        // The tag is the format string itself: "icom%db" with i = 3 gives "icom3b". The longest
        // result is six characters, well within the 16 of name.
        std::snprintf(name, sizeof name, tag, i);
        out.push_back(std::string("menu\\textures\\") + name + ".dds");
      }
    // The quick game's and the arcade's pictures and models.
    for (const char* picture : {"eicon01", "eicon02", "eicon03", "eicon04", "eicon10", "ebarf01", "ebarf01a", "ebart01",
                                "ebart01a", "ecur", "etcel", "etvs", "eticon"})
      out.push_back(std::string("menu\\textures\\") + picture + ".dds");
    // The numbers carry no leading zero, so this yields "ec1" to "ec24", unlike names such as
    // "eicon01" that are spelled out above.
    for (int i = 1; i <= 24; ++i) out.push_back("menu\\textures\\ec" + std::to_string(i) + ".dds");
    for (int i = 1; i <= 5; ++i) out.push_back("menu\\textures\\acircle" + std::to_string(i) + ".dds");
    for (int i = 1; i <= 4; ++i) out.push_back("menu\\suricon" + std::to_string(i) + ".dff");
    out.push_back("menu\\ballmenu.dff");
    // The order is by character, not by number: "ec10.dds" comes before "ec2.dds". Repeats are not
    // removed, so a name put in two groups would be listed twice.
    std::sort(out.begin(), out.end());
    return out;
  }();
  return files;
}

}  // namespace ui
