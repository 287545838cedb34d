// Save storage driven by a script of operations whose names and data come
// from the input: nothing may appear outside the save folder, a file written
// reads back the same and is found by its own name, and no partial file
// stays behind.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/storage/storage_device.h"
#include "fuzz/support/check.h"
#include "fuzz/support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Check;

// The script: one byte per operation, then its operands.
class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  // Past the end this gives 0 instead of failing, so an operation whose operands are cut off still
  // runs, with zeros for what is missing.
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A name: a length byte (at most 24), then its characters.
  std::string name() {
    std::string n;
    // The remainder by 25 keeps the length within 0 to 24: a length byte of 30 asks for 5
    // characters. The loop also ends with the script, so a cut-off name is just shorter.
    for (std::size_t length = byte() % 25; length > 0 && !done(); --length) n += static_cast<char>(byte());
    // A name stops at its first zero, as a C string does.
    return n.substr(0, n.find('\0'));
  }
  std::vector<std::uint8_t> bytes() {
    // Gives 0 to 63 bytes. Unlike a name, the block keeps its length when the script ends early: a
    // length byte of 70 gives 6 bytes, and if only two remain the other four are 0.
    std::vector<std::uint8_t> b(byte() % 64);
    for (std::uint8_t& c : b) c = byte();
    return b;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Directory iteration has no fixed order, so the names are sorted to let two listings be compared
// with ==. A folder that cannot be opened gives an empty list.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool AnyPartial(const fs::path& folder) {
  std::error_code ec;
  // Searches subfolders too, since a save may lie in a slot folder. The rfind from position 0
  // matches only names that start with the prefix.
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.path().filename().string().rfind(".~partial-", 0) == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  // The program's folder beside a folder the saves must never reach.
  static const fs::path program = fuzz::Sandbox() / "program";
  static const fs::path outside = fuzz::Sandbox() / "outside";
  std::error_code ec;
  // One process runs many inputs, so both folders are emptied first; otherwise a result would
  // depend on the inputs before it.
  fs::remove_all(program, ec);
  fs::remove_all(outside, ec);
  fs::create_directories(program);
  // This folder bears the same name as the real save folder, so a path that climbs out and down
  // again could land in it; it must still be empty at the end.
  fs::create_directories(outside / "SaveGame");
  // Taken after both folders exist, so a later difference can only come from the script.
  const std::vector<std::string> sandbox = Entries(fuzz::Sandbox());

  HardDiskStorage disk;
  Check(disk.init((program.string() + "/").c_str()) == 0, "init");
  const int id = disk.deviceId();
  Script script(data, size);
  std::vector<std::uint8_t> back;
  while (!script.done()) {
    // Codes 0 to 10 have their own case and 11 goes to default; a byte of 23 also means 11.
    switch (script.byte() % 12) {
      case 0: disk.mount(); break;
      case 1: {
        const std::string name = script.name();
        const std::vector<std::uint8_t> bytes = script.bytes();
        // A refused write is a valid outcome for a random name, so the checks apply only after
        // success.
        if (disk.writeFile(id, name.c_str(), bytes.data(), static_cast<std::uint32_t>(bytes.size())) == 0) {
          // The extra last byte is a guard: after a write of 5 bytes, back has 6 and back[5] must
          // still be 0xA5 once 5 are read.
          back.assign(bytes.size() + 1, 0xA5);
          Check(disk.readFile(id, name.c_str(), back.data(), static_cast<std::uint32_t>(bytes.size())) == 0,
                "a file written does not read");
          Check(std::equal(bytes.begin(), bytes.end(), back.begin()), "a file reads back other bytes");
          Check(back[bytes.size()] == 0xA5, "a read wrote past its size");
          Check(disk.fileExists(id, name.c_str()), "a file written is not found by its name");
        }
        break;
      }
      case 2: {
        const std::string name = script.name();
        // The buffer holds 1 to 256 bytes and the read asks for one less, so it is never empty
        // even when 0 bytes are wanted.
        back.assign(script.byte() + 1u, 0);
        disk.readFile(id, name.c_str(), back.data(), static_cast<std::uint32_t>(back.size() - 1));
        break;
      }
      case 3: disk.fileExists(id, script.name().c_str()); break;
      case 4: disk.deleteFile(id, script.name().c_str()); break;
      case 5: {
        // The name is read in a statement of its own because the order in which call arguments are
        // evaluated is unspecified, and the flag byte must come after it in the script.
        const std::string name = script.name();
        disk.folderExists(id, name.c_str(), script.byte() & 1);
        break;
      }
      case 6: {
        const std::string name = script.name();
        disk.deleteFolders(id, name.c_str(), script.byte() & 1);
        break;
      }
      case 7: disk.createFolder(id, script.name().c_str(), 0); break;
      case 8: {
        const std::string name = script.name();
        disk.openFolder(id, name.c_str(), script.byte() & 1);
        break;
      }
      case 9: disk.closeFolder(); break;
      case 10: {
        const std::string name = script.name();
        const std::vector<std::uint8_t> bytes = script.bytes();
        if (disk.writeFolderFile(name.c_str(), bytes.data(), static_cast<std::uint32_t>(bytes.size())) == 0) {
          back.assign(bytes.size(), 0);
          Check(disk.readFolderFile(name.c_str(), back.data(), static_cast<std::uint32_t>(bytes.size())) == 0 &&
                    back == bytes,
                "a folder file reads back other bytes");
        }
        break;
      }
      default: {
        const std::string name = script.name();
        back.assign(script.byte() + 1u, 0);
        disk.readFolderFile(name.c_str(), back.data(), static_cast<std::uint32_t>(back.size() - 1));
        break;
      }
    }
  }
  const std::vector<std::string> inProgram = Entries(program);
  // An empty program folder is fine too, as a script may save nothing.
  Check(inProgram.empty() || inProgram == std::vector<std::string>{"SaveGame"},
        "something outside the save folder was made");
  Check(Entries(fuzz::Sandbox()) == sandbox, "something beside the program's folder was made or removed");
  Check(Entries(outside) == std::vector<std::string>{"SaveGame"} && Entries(outside / "SaveGame").empty(),
        "the folder beside the program's was changed");
  Check(!AnyPartial(program), "a partial file stayed after its write ended");
  return 0;
}
