// Seeds of paths: the patterns the save storage looks up and the paths the
// game opens, in the target's layout (byte 0 even: pattern, zero, name; odd:
// a path below the tree).
#include <string>

#include "fuzz/support/seeds.h"

namespace {

void Pattern(fuzz::Seeds& seeds, const std::string& seed, const std::string& pattern, const std::string& name) {
  seeds.add(seed, std::string(1, '\0') + pattern + std::string(1, '\0') + name);
}

void Path(fuzz::Seeds& seeds, const std::string& seed, const std::string& path) {
  seeds.add(seed, std::string(1, '\1') + path);
}

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  Pattern(seeds, "prefix", "Career*", "career01");
  Pattern(seeds, "extension", "SETTINGS.*", "settings.dat");
  Pattern(seeds, "no_extension", "name.*", "name");
  Pattern(seeds, "trailing_dot", "name.", "name");
  Pattern(seeds, "question", "slot?.sav", "SLOT3.sav");
  Pattern(seeds, "stars", "*a*b*", "xaybz");
  Path(seeds, "case_choice", "DATA\\x.BIN");
  Path(seeds, "nested", "data\\TEXTURES\\ball.bmp");
  Path(seeds, "missing_tail", "Data\\New\\file.dat");
  Path(seeds, "separators", "data//textures\\\\Ball.bmp");
  Path(seeds, "parent", "data\\..\\Data\\x.bin");
}
