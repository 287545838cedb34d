// The venue read from its packed form: the stream's files are laid out in a
// scratch folder of this process and read from there by the venue loader
// itself, so both forms of a venue load the same way; the folder goes
// again before the load returns.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "data_path_source.h"
#include "engine/core/kernel/stream.h"
#include "game/scene/stadium/packed_venue.h"
#include "game/scene/stadium/stadium.h"
#include "handles/handle_utils.h"

namespace {

namespace fs = std::filesystem;

// Larger than any venue; a stream beyond it is refused unread.
constexpr std::size_t kMaxPackedBytes = 64u << 20;

bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& out) {
  BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, path.c_str());
  if (s == nullptr) return false;
  std::uint8_t chunk[65536];
  bool ok = true;
  for (;;) {
    const std::uint32_t n = ReadStream(s, chunk, sizeof chunk);
    out.insert(out.end(), chunk, chunk + n);
    if (out.size() > kMaxPackedBytes) ok = false;
    if (n < sizeof chunk || !ok) break;
  }
  CloseStream(s, nullptr);
  return ok;
}

// The venue's own names answered with the unpacked files; every other name
// (textures, props, dressing) as the game's source answers it.
class UnpackedSource final : public DataPathSource {
 public:
  explicit UnpackedSource(DataPathSource& base) : base_(base) {}
  void add(std::string name, std::string path) { files_.emplace_back(std::move(name), std::move(path)); }
  int dataPath(std::string& out, std::string_view name) override {
    for (const auto& [n, p] : files_)
      if (n == name) {
        out = p;
        return 0;
      }
    return base_.dataPath(out, name);
  }

 private:
  DataPathSource& base_;
  std::vector<std::pair<std::string, std::string>> files_;
};

// A folder of the process's own, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> serial{0};
    std::error_code ec;
    path_ = fs::temp_directory_path(ec) / ("venue-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    made_ = !ec && fs::create_directories(path_, ec) && !ec;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (made_) fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  bool made() const { return made_; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool made_ = false;
};

}  // namespace

int Stadium::loadPacked(DataPathSource& source, const StadiumInfo* info, const StadiumLoadParams* params) {
  // A venue held before goes whatever the stream holds, with the lights it counted.
  release();
  lightCount_ = 0;
  if (info == nullptr || info->folder == nullptr) return -1;
  std::string path;
  if (BuildDataPath(path, source, "stadium", info->folder, packed_venue::kExtension) != 0) return -1;
  std::vector<std::uint8_t> bytes;
  std::vector<packed_venue::Entry> entries;
  if (!ReadWhole(path, bytes) || !packed_venue::Unpack(bytes, entries)) return -1;
  bytes = {};

  ScratchFolder scratch;
  if (!scratch.made()) return -1;
  UnpackedSource unpacked(source);
  for (const packed_venue::Entry& e : entries) {
    const fs::path file = scratch.path() / (std::string(info->folder) + e.extension);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(e.bytes.data()), std::streamsize(e.bytes.size()));
    if (!out) return -1;
    unpacked.add(std::string("stadium\\") + info->folder + e.extension, file.string());
  }
  return load(unpacked, info, params);
}
