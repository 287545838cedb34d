// Synchronising a 10,000-frame hierarchy in which 1% of the frames move each
// frame, against recomputing every world matrix of it, in one run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bare_engine.h"
#include "bench/compare.h"
#include "engine/core/frame/frame.h"
#include "engine/core/kernel/engine.h"

namespace {

// Times two ways of keeping world matrices current on the same tree and the same list of moved
// frames. The engine pass rotates frames through the frame API and synchronises once a step; the
// naive pass then edits the model matrices directly and multiplies down the whole tree. The naive
// pass continues from the poses the engine pass left, so the order of the two matters to the final
// comparison. Timing alone decides the exit status once the engine has started.
constexpr int kFrames = 10000;
constexpr int kBranching = 4;  // frame i hangs on frame (i - 1) / 4
constexpr int kMovedPerFrame = 100;
constexpr int kSimulatedFrames = 200;
constexpr int kRepeats = 5;

std::vector<Frame*> BuildHierarchy() {
  std::vector<Frame*> frames(kFrames);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (int i = 0; i < kFrames; ++i) {
    frames[i] = CreateFrame();
    // The z part lies between 1 and 3, so the axis can never have zero length.
    const Vec3 axis{unit(random), unit(random), unit(random) + 2};
    RotateFrame(frames[i], &axis, 30 * unit(random), kCombineReplace);
    const Vec3 t{unit(random), unit(random), unit(random)};
    TranslateFrame(frames[i], &t, kCombinePostConcat);
    // Frames 5 to 8 hang on frame 1, frame 9 on frame 2. A parent's index is below its child's,
    // which the naive loop in main relies on.
    if (i > 0) AddChildFrame(frames[(i - 1) / kBranching], frames[i]);
  }
  // Settles the newly built tree here, outside the timed steps.
  SyncDirtyFrames();
  return frames;
}

std::vector<int> MovedFrames() {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pick(0, kFrames - 1);
  std::vector<int> moved(kSimulatedFrames * kMovedPerFrame);
  // Picks may repeat, so a step can rotate one frame twice and move fewer than 100 distinct
  // frames.
  for (int& m : moved) m = pick(random);
  return moved;
}

template <typename Step>
double BestSeconds(Step step) {
  double best = 1e30;
  for (int r = 0; r < kRepeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kSimulatedFrames; ++f) step(f);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Keeping the shortest repeat drops those slowed by other work on the machine.
    best = std::min(best, elapsed.count());
  }
  return best;
}

}  // namespace

int main() {
  bench::BareEngine started;
  if (!started.ok()) return 1;

  const std::vector<Frame*> frames = BuildHierarchy();
  const std::vector<int> moved = MovedFrames();
  const Vec3 axis{0, 1, 0};

  // The engine: mark the moved frames, synchronise once.
  const double engine = BestSeconds([&](int f) {
    for (int k = 0; k < kMovedPerFrame; ++k)
      RotateFrame(frames[moved[f * kMovedPerFrame + k]], &axis, 1, kCombinePreConcat);
    SyncDirtyFrames();
  });

  // Naive: the same changes to the model matrices, then every world matrix
  // recomputed, parents before children.
  std::vector<Matrix> world(kFrames);
  const double naive = BestSeconds([&](int f) {
    for (int k = 0; k < kMovedPerFrame; ++k) {
      RotateMatrix(&frames[moved[f * kMovedPerFrame + k]]->model, &axis, 1, kCombinePreConcat);
    }
    world[0] = frames[0]->model;
    for (int i = 1; i < kFrames; ++i) {
      MultiplyMatrix(&world[i], &frames[i]->model, &world[(i - 1) / kBranching]);
    }
  });

  // Both must agree once the engine has caught up with the naive changes.
  MarkFrameDirty(frames[0]);
  // The naive pass wrote the model matrices without the engine's knowledge, hence the mark on the
  // root before this.
  SyncDirtyFrames();
  float worst = 0;
  for (int i = 0; i < kFrames; ++i) {
    const Matrix& a = frames[i]->world;
    const Matrix& b = world[i];
    const float d[] = {a.right.x - b.right.x, a.up.y - b.up.y,   a.at.z - b.at.z,
                       a.pos.x - b.pos.x,     a.pos.y - b.pos.y, a.pos.z - b.pos.z};
    for (float v : d) worst = std::max(worst, std::fabs(v));
  }

  // Seconds for 200 steps to microseconds for one: 0.01 s times 5000 gives 50.
  const double perFrame = 1e6 / kSimulatedFrames;
  std::printf("frames in the hierarchy: %d, moved per frame: %d\n", kFrames, kMovedPerFrame);
  std::printf("engine sync: %.1f us per frame\n", engine * perFrame);
  std::printf("naive recomputation: %.1f us per frame\n", naive * perFrame);
  std::printf("naive / engine: %.2f\n", naive / engine);
  std::printf("largest world-matrix difference: %g\n", worst);
  std::printf("engine sync not slower: %s\n", naive >= engine ? "yes" : "no");
  const bool met = naive >= engine;
  const int status = bench::ReportTarget(met);

  DestroyFrameHierarchy(frames[0]);
  return status;
}
