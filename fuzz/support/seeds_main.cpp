// fuzz_NAME_seeds DIR: replaces DIR's contents with the seeds of target NAME.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "fuzz/support/seeds.h"

namespace fuzz {

// The selector bytes come first and the body follows, the order in which a target takes its input
// apart: prefix {2} and a three-byte body give four bytes.
void Seeds::add(std::string name, std::initializer_list<std::uint8_t> prefix, std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> bytes(prefix);
  bytes.insert(bytes.end(), body.begin(), body.end());
  seeds_.emplace_back(std::move(name), std::move(bytes));
}

void Seeds::add(std::string name, std::string_view text) {
  add(std::move(name), {}, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = argv[1];
  std::error_code ec;
  // Whatever DIR held is deleted with its subfolders, so it must name a folder kept for generated
  // seeds.
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot create %s: %s\n", argv[0], dir.c_str(), ec.message().c_str());
    return 1;
  }
  fuzz::Seeds seeds;
  fuzz::WriteSeeds(seeds);
  std::set<std::string> names;
  for (const auto& [name, bytes] : seeds.all()) {
    // An empty name would give the folder itself as path, a slash would lead into another folder,
    // and a repeated name would overwrite the earlier seed.
    if (name.empty() || name.find('/') != std::string::npos || !names.insert(name).second) {
      std::fprintf(stderr, "%s: bad or repeated seed name \"%s\"\n", argv[0], name.c_str());
      return 1;
    }
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings a failed write to light here, since the stream's destructor would drop the
    // error.
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (dir / name).c_str());
      return 1;
    }
  }
  // WriteSeeds has no result, so one that returns early, as when its engine does not start, shows
  // only as an empty list.
  if (names.empty()) {
    std::fprintf(stderr, "%s: no seeds\n", argv[0]);
    return 1;
  }
  return 0;
}
