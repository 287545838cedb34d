// Allocation and return of 64-byte entries through a FreeList (the engine's
// allocation hooks, as engine code calls them) against malloc/free, in one run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/engine.h"

namespace {

constexpr int kLive = 4096;    // entries held at once
constexpr int kRounds = 2000;  // allocate all, touch, return all
constexpr int kRepeats = 9;

template <typename Alloc, typename Free>
double Seconds(Alloc alloc, Free release) {
  std::vector<void*> entries(kLive);
  {
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < kLive; ++i) {
        entries[i] = alloc();
        static_cast<volatile char*>(entries[i])[0] = static_cast<char>(i);
      }
      // Interleave the return order so that neither allocator only sees LIFO.
      for (int i = 0; i < kLive; i += 2) release(entries[i]);
      for (int i = 1; i < kLive; i += 2) release(entries[i]);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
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
  // Alternate the two and keep each one's best run, so that a busy machine
  // weighs on both alike.
  double freeList = 1e30, heap = 1e30;
  for (int r = 0; r < kRepeats; ++r) {
    freeList = std::min(freeList, Seconds([list] { return EngineAllocEntry(list); },
                                          [list](void* e) { EngineFreeEntry(list, e); }));
    heap = std::min(heap, Seconds([] { return std::malloc(64); }, [](void* e) { std::free(e); }));
  }
  std::printf("freelist_ns_per_alloc_free: %.2f\n", freeList / pairs * 1e9);
  std::printf("malloc_ns_per_alloc_free: %.2f\n", heap / pairs * 1e9);
  const double ratio = heap / freeList;
  const bool met = ratio >= 3.0;
  std::printf("freelist_speedup_over_malloc: %.2f\n", ratio);
  std::printf("target_speedup: 3.00 %s\n", met ? "met" : "NOT MET");
  DestroyFreeList(list);
  TermEngine();
  std::printf("target_met %d\n", met ? 1 : 0);
  return met ? 0 : 1;
}
