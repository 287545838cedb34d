// Where the benchmarks that read the build's sample pack find it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace bench {

inline std::filesystem::path SamplePackPath() {
  if (const char* bin = std::getenv("CM_BIN_DIR")) return std::filesystem::path(bin) / "Data" / "drix.pak";
  // The build keeps benchmarks in bench/ beside the program's bin/.
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path() / "bin" / "Data" / "drix.pak";
}

}  // namespace bench
