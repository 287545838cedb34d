// Seeds of storage: scripts of what the game does with its saves (a slot
// folder with its files, root files, lookups by prefix), in the script's
// encoding: an operation byte, names as a length and characters, data as a
// length and bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"

namespace {

class ScriptWriter {
 public:
  ScriptWriter& op(std::uint8_t code) { return put(code); }
  ScriptWriter& name(const std::string& n) {
    put(static_cast<std::uint8_t>(n.size()));
    for (char c : n) put(static_cast<std::uint8_t>(c));
    return *this;
  }
  ScriptWriter& data(const std::string& d) { return name(d); }
  ScriptWriter& put(std::uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

enum : std::uint8_t {
  kMount = 0,
  kWrite = 1,
  kRead = 2,
  kExists = 3,
  kDelete = 4,
  kFolderExists = 5,
  kDeleteFolders = 6,
  kCreateFolder = 7,
  kOpenFolder = 8,
  kCloseFolder = 9,
  kWriteInFolder = 10,
  kReadInFolder = 11,
};

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  ScriptWriter w;
  w.op(kMount).op(kCreateFolder).name("Career01").op(kWriteInFolder).name("game.dat").data("twenty bytes of rule");
  w.op(kReadInFolder).name("game.dat").put(20).op(kCloseFolder);
  w.op(kOpenFolder).name("Career").put(0).op(kReadInFolder).name("game.dat").put(20).op(kCloseFolder);
  w.op(kFolderExists).name("Career01").put(1).op(kDeleteFolders).name("Career").put(0);
  seeds.add("slot_folder", w.take());

  w.op(kMount).op(kWrite).name("settings.dat").data("volume and options");
  w.op(kExists).name("SETTINGS.*").op(kRead).name("settings.dat").put(18).op(kDelete).name("settings.dat");
  w.op(kWrite).name("x.tmp").data("a").op(kWrite).name("x").data("b").op(kRead).name("x.tmp").put(1);
  seeds.add("root_files", w.take());

  w.op(kMount).op(kWrite).name("..\\escape").data("x").op(kCreateFolder).name("../up").op(kOpenFolder).name("").put(0);
  w.op(kWriteInFolder).name("C:x").data("x").op(kDeleteFolders).name("").put(0);
  seeds.add("names_outside", w.take());
}
