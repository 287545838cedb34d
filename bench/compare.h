// What every benchmark does alike: time two ways of doing the same work in
// alternation and keep each one's best run (a busy machine then weighs on both
// alike), print the figures, and end with "target_met 1|0" and the exit status.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace bench {

// Seconds one call of `run` takes.
template <class Run>
double Time(Run&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct BestTimes {
  double first = 1e300;
  double second = 1e300;
};

// The best of `repeats` alternating runs of each; CM_BENCH_REPEATS=N asks for N
// (a profile then sees mostly the timed runs, not the set-up).
template <class First, class Second>
BestTimes BestOfAlternating(int repeats, First&& first, Second&& second) {
  if (const char* n = std::getenv("CM_BENCH_REPEATS")) repeats = std::max(1, std::atoi(n));
  BestTimes best;
  for (int r = 0; r < repeats; ++r) {
    best.first = std::min(best.first, Time(first));
    best.second = std::min(best.second, Time(second));
  }
  return best;
}

// Prints whether the target holds; the value is the program's exit status.
inline int ReportTarget(bool met) {
  std::printf("target_met %d\n", met ? 1 : 0);
  return met ? 0 : 1;
}

}  // namespace bench
