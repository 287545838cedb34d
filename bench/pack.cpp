// 10,000 small files opened by name and read whole: from the data pack through
// the engine's file table, and the same files from the disk through
// PlatformFopen, in one run. The pack must be faster.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/kernel/filefuncs.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/strfuncs.h"
#include "platform/win32/path.h"
#include "tools/packwriter/packwriter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Writes the same random bytes to a temporary folder and into one pack, then times reading
// everything back each way. Both timed lambdas walk one shuffled list of paths, so names and order
// are equal. The disk rounds run before the pack is mounted, and the mount is timed apart. The
// unmount comes before the folder that holds the pack is deleted.
int main() {
  constexpr int kFiles = 10000;
  constexpr int kRounds = 5;
  InstallMemoryFunctions(nullptr);
  InstallStringFunctions();
  InstallFileFunctions();

  std::string root = (fs::temp_directory_path() / "cm-bench-pack-XXXXXX").string();
  if (!mkdtemp(root.data())) return 1;
  std::vector<packwriter::PackSource> files;
  std::vector<std::string> names;
  std::mt19937 gen(12345);
  for (int i = 0; i < kFiles; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "folder%02d\\file%05d.bin", i % 100, i);
    // 64 to 511 bytes, so one read into the 1,024-byte buffer takes in a whole file.
    std::vector<std::uint8_t> data(64 + gen() % 448);
    for (auto& b : data) b = static_cast<std::uint8_t>(gen());
    fs::create_directories(root + "/data/" + std::string(name, 8));
    std::string host = root + "/data/" + name;
    // Only the disk path gets a slash; the name stored in the pack keeps its backslash.
    host[host.find('\\')] = '/';
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    // Moves the data away, so it must follow the write to disk.
    files.push_back({name, std::move(data)});
    names.push_back(name);
  }
  const std::string packPath = root + "/drix.pak";
  // Serves both as the mount prefix and as the start of every path, so the same strings work for
  // the disk and the pack.
  const std::string prefix = root + "/data\\";
  if (!packwriter::WritePack(packPath, files)) return 1;
  std::vector<int> order(kFiles);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), gen);
  std::vector<std::string> paths;
  for (int i : order) paths.push_back(prefix + names[i]);

  char buffer[1024];
  // Sums the byte counts read, not the contents.
  std::size_t checksum = 0;
  auto disk = [&] {
    for (const std::string& p : paths) {
      std::FILE* f = PlatformFopen(p.c_str(), "rb");
      // A file that fails to open ends the run, since skipping it would make that side look
      // faster.
      if (!f) std::abort();
      checksum += std::fread(buffer, 1, sizeof buffer, f);
      std::fclose(f);
    }
  };
  FileFunctionTable* table = GetFileFunctions();
  auto pack = [&] {
    for (const std::string& p : paths) {
      void* f = table->open(p.c_str(), "rb");
      if (!f) std::abort();
      checksum += table->read(buffer, 1, sizeof buffer, f);
      table->close(f);
    }
  };
  // The quickest round counts, shared out over the files: 50 ms gives 5,000 ns each.
  auto best = [&](auto&& run) {
    double bestNs = 1e300;
    for (int r = 0; r < kRounds; ++r) {
      auto t0 = Clock::now();
      run();
      bestNs = std::min(bestNs, std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    }
    return bestNs / kFiles;
  };

  const double diskNs = best(disk);
  auto m0 = Clock::now();
  if (PackFileSystem::mount(packPath.c_str(), prefix.c_str()) != 1) return 1;
  const double mountMs = std::chrono::duration<double, std::milli>(Clock::now() - m0).count();
  const double packNs = best(pack);
  PackFileSystem::unmount();
  std::error_code ec;
  fs::remove_all(root, ec);

  std::printf("files: %d (checksum %zu)\n", kFiles, checksum);
  std::printf("pack mount: %.2f ms\n", mountMs);
  std::printf("disk open+read+close: %.0f ns per file\n", diskNs);
  std::printf("pack open+read+close: %.0f ns per file\n", packNs);
  std::printf("ratio disk/pack: %.2f\n", diskNs / packNs);
  std::printf("target_met %d\n", packNs < diskNs ? 1 : 0);
  // A tie counts as a failure.
  if (packNs >= diskNs) {
    std::printf("FAIL: the pack is not faster than the disk\n");
    return 1;
  }
  return 0;
}
