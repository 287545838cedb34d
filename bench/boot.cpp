// The boot of the real program, in this process on the fixed frame clock (the
// holds cost nothing): from BootState's first step to the first idle frame of
// the main menu (its list taking input), against mounting the data pack and
// reading every entry of it whole, in the same run. Prints each step's share
// of the boot and boot over read: at most 50.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "app/pack/pack_file_system.h"
#include "app/states/boot_state.h"
#include "bench/compare.h"
#include "bench/in_process_game.h"
#include "engine/core/kernel/filefuncs.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/strfuncs.h"
#include "frontend/root/menu_globals.h"

namespace {

using Clock = std::chrono::steady_clock;
// The fastest boot and the fastest pack read are kept separately, so they may come from different
// rounds.
constexpr int kRepeats = 3;
constexpr double kTarget = 50.0;

// The pack's entry names, read from its directory as the mount reads it.
std::vector<std::string> PackNames(const std::filesystem::path& pack) {
  std::vector<std::string> names;
  std::ifstream in(pack, std::ios::binary);
  unsigned char header[12];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return names;
  // Builds the value byte by byte, lowest first, whatever the alignment of the pointer: 01 02 00
  // 00 gives 513.
  const auto u32 = [](const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  };
  // Bytes 4 to 7 of the header hold where the directory starts and bytes 8 to 11 its size in
  // bytes, so dividing by the record size gives the entry count.
  const std::uint32_t offset = u32(header + 4), count = u32(header + 8) / sizeof(PackEntry);
  in.seekg(offset);
  for (std::uint32_t i = 0; i < count; ++i) {
    PackEntry e;
    if (!in.read(reinterpret_cast<char*>(&e), sizeof e)) break;
    // A name that fills its whole field would have no terminator, and the string built from it
    // would run past the record.
    e.name[sizeof e.name - 1] = '\0';
    std::string n = e.name;
    // Brings the name to the form ReadWholePack appends to "data\": "/menu/a.dff" becomes
    // "menu\a.dff".
    std::replace(n.begin(), n.end(), '/', '\\');
    if (!n.empty() && n[0] == '\\') n.erase(0, 1);
    names.push_back(n);
  }
  return names;
}

// Mounts the pack and reads every entry whole through the engine's file
// table; the bytes read.
std::size_t ReadWholePack(const std::filesystem::path& pack, const std::vector<std::string>& names) {
  // The file table fetched below is used with no game running, so this function installs the
  // tables itself on each call.
  InstallMemoryFunctions(nullptr);
  InstallStringFunctions();
  InstallFileFunctions();
  if (PackFileSystem::mount(pack.c_str(), "data\\") != 1) return 0;
  FileFunctionTable* files = GetFileFunctions();
  std::vector<char> buffer(1 << 16);
  std::size_t total = 0;
  for (const std::string& name : names) {
    void* f = files->open(("data\\" + name).c_str(), "rb");
    // An entry that does not open adds nothing to the total; main fails only when the total is
    // zero.
    if (f == nullptr) continue;
    // With an element size of 1 the result counts bytes. An entry of 150000 bytes arrives as
    // 65536, 65536 and 18928, and the next read of 0 ends the loop.
    for (std::size_t got; (got = files->read(buffer.data(), 1, buffer.size(), f)) > 0;) total += got;
    files->close(f);
  }
  PackFileSystem::unmount();
  return total;
}

// The seconds of a finished boot add up to its total, because each stretch of time is charged to
// exactly one step. The step index is also the index into kStepNames, so the two must keep the
// same order.
struct Boot {
  static constexpr int kSteps = 7;
  double seconds[kSteps] = {};
  double total = 0;
  bool reached = false;
};
constexpr const char* kStepNames[Boot::kSteps] = {
    "boot step 1 (legal picture, first third of the loads)",
    "boot step 2 (publisher logo, second third)",
    "boot step 3 (developer logo, last third, records and settings)",
    "boot hold frames",
    "front end entered: sponsor logo, player loader",
    "front end: menus' models, pictures and pages loaded",
    "main menu fading in until its list takes input",
};

// One boot, timed at each frame and at the menus' first file.
Boot TimeBoot(std::vector<std::string>& reports) {
  Boot boot;
  bench::BenchGame game;
  Clock::time_point start{}, last{}, menusAsked{};
  int lastStep = -1;
  bool inFrontEnd = false, done = false;
  // Charges everything since the previous mark to one step and moves the mark. Frames under any
  // other state return without calling it, so their time falls to the next step charged.
  const auto add = [&](int step, Clock::time_point to) {
    boot.seconds[step] += std::chrono::duration<double>(to - last).count();
    last = to;
  };
  // Notes only the first request for this file, made after the boot clock started and before a
  // front end frame was seen; that moment later splits steps 5 and 6.
  game.onData = [&](std::string_view name) {
    if (inFrontEnd || done || lastStep < 0 || menusAsked != Clock::time_point{}) return;
    if (name == "menu\\stad01.dff") menusAsked = Clock::now();
  };
  game.onFrame = [&](bench::BenchGame& g) {
    if (done) return;
    const Clock::time_point now = Clock::now();
    const std::string top = g.topState() != nullptr ? g.topState()->name() : "";
    if (top == "BootState") {
      const int step = GetBootState().step();
      // The first boot frame only starts the clock. After that, a frame that finds the step number
      // raised is charged to that step, so going from 1 to 2 adds to index 1, and numbers above 3
      // count as 3. A frame with the step unchanged is a hold, index 3.
      if (lastStep < 0) {
        start = last = now;
      } else {
        add(step > lastStep ? std::min(step, 3) - 1 : 3, now);
      }
      lastStep = step;
      return;
    }
    if (top != "FrontEndState" || lastStep < 0) return;
    if (!inFrontEnd) {
      inFrontEnd = true;
      // The first front end frame covers two steps: the time up to the file request goes to index
      // 4 and the rest to index 5. Without a request, index 4 stays zero and index 5 takes it all.
      if (menusAsked != Clock::time_point{}) add(4, menusAsked);
      add(5, now);
    } else {
      add(6, now);
    }
    // Tested after the frame has been charged, so the total ends at the same instant as the last
    // step. The done flag keeps later frames out of the figures while the program quits.
    if (menuState.mainPhase.current == 1) {
      boot.total = std::chrono::duration<double>(now - start).count();
      boot.reached = true;
      done = true;
      quitFlag = 1;
    }
  };
  // A run may reach the menu and still return an error, so reached is cleared here for both kinds
  // of failure.
  if (bench::RunGame(game) != 0 || !boot.reached) {
    reports.insert(reports.end(), game.reports.begin(), game.reports.end());
    boot.reached = false;
  }
  return boot;
}

}  // namespace

int main() {
  bench::GameRunFolder folder;
  if (!bench::PrepareGameRuns(folder, "bench_boot")) return 1;
  const std::filesystem::path pack = bench::SamplePackPath();
  const std::vector<std::string> names = PackNames(pack);
  std::vector<std::string> reports;
  Boot best;
  // Larger than any real time, so the first round always replaces it.
  best.total = 1e300;
  double read = 1e300;
  std::size_t bytes = 0;
  for (int r = 0; r < kRepeats; ++r) {
    const Boot b = TimeBoot(reports);
    if (!b.reached) {
      std::fprintf(stderr, "bench_boot: the program did not reach the main menu\n");
      for (const std::string& s : reports) std::fprintf(stderr, "  %s\n", s.c_str());
      return 1;
    }
    // The whole record is copied, so the printed shares belong to the same boot as the total.
    if (b.total < best.total) best = b;
    read = std::min(read, bench::Time([&] { bytes = ReadWholePack(pack, names); }));
  }
  if (bytes == 0) {
    std::fprintf(stderr, "bench_boot: the pack could not be read\n");
    return 1;
  }
  std::printf("pack: %zu entries, %zu bytes, mounted and read whole in %.2f ms\n", names.size(), bytes, read * 1e3);
  std::printf("boot to the idle main menu: %.2f ms\n", best.total * 1e3);
  for (int i = 0; i < Boot::kSteps; ++i)
    std::printf("  %5.1f%%  %7.2f ms  %s\n", 100.0 * best.seconds[i] / best.total, best.seconds[i] * 1e3,
                kStepNames[i]);
  // A boot of 400 ms against a read of 10 ms gives 40, which meets the target.
  const double ratio = best.total / read;
  std::printf("boot_over_read %.2f (target at most %.0f)\n", ratio, kTarget);
  return bench::ReportTarget(ratio <= kTarget);
}
