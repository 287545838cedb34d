// A private folder for a fuzz target's files, made once per process and
// removed at exit.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

inline const std::filesystem::path& Sandbox() {
  static const std::filesystem::path dir = [] {
    // Memory-backed where the machine has it: the writers flush to the disk,
    // which would otherwise cost each run a disk write.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string templ = (base / "cm-fuzz-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) {
      std::perror("fuzz sandbox");
      std::abort();
    }
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Sandbox(), ec);
    });
    return std::filesystem::path(templ);
  }();
  return dir;
}

// Writes bytes to a file in the sandbox and gives its path.
inline std::string SandboxFile(const char* name, const void* data, std::size_t size) {
  const std::string path = (Sandbox() / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

}  // namespace fuzz
