// Allocation and return of 64-byte entries through a FreeList (the engine's
// allocation hooks, as engine code calls them) against malloc/free, in one run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/compare.h"
#include "engine/core/kernel/engine.h"

namespace {

constexpr int kLive = 4096;    // entries held at once
constexpr int kRounds = 2000;  // allocate all, touch, return all
constexpr int kRepeats = 9;

template <typename Alloc, typename Free>
void Cycle(Alloc alloc, Free release) {
  static std::vector<void*> entries(kLive);
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kLive; ++i) {
      entries[i] = alloc();
      static_cast<volatile char*>(entries[i])[0] = static_cast<char>(i);
    }
    // Interleave the return order so that neither allocator only sees LIFO.
    for (int i = 0; i < kLive; i += 2) release(entries[i]);
    for (int i = 1; i < kLive; i += 2) release(entries[i]);
  }
}

}  // namespace

int main() {
  if (!InitEngine(nullptr, 0, 0x800000)) {
    std::puts("InitEngine failed");
    return 1;
  }
  FreeList* list = CreateFreeList(64, 256, 8);
  if (list == nullptr) {
    std::puts("CreateFreeList failed");
    return 1;
  }
  const double pairs = static_cast<double>(kLive) * kRounds;
  const bench::BestTimes best = bench::BestOfAlternating(
      kRepeats,
      [list] { Cycle([list] { return EngineAllocEntry(list); }, [list](void* e) { EngineFreeEntry(list, e); }); },
      [] { Cycle([] { return std::malloc(64); }, [](void* e) { std::free(e); }); });
  const double freeList = best.first, heap = best.second;
  std::printf("freelist_ns_per_alloc_free: %.2f\n", freeList / pairs * 1e9);
  std::printf("malloc_ns_per_alloc_free: %.2f\n", heap / pairs * 1e9);
  const double ratio = heap / freeList;
  const bool met = ratio >= 3.0;
  std::printf("freelist_speedup_over_malloc: %.2f\n", ratio);
  std::printf("target_speedup: 3.00 %s\n", met ? "met" : "NOT MET");
  DestroyFreeList(list);
  TermEngine();
  const int status = bench::ReportTarget(met);
  return status;
}
