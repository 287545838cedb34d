// One simulation step of eight player models (the match's four and their
// twins): PlayerModel::update playing and blending the sample animations,
// against the bare hierarchies of the same skeleton advanced through the same
// animations and times, in one run. Prints bare time over model time; the
// model's step may cost at most four times the bare one (ratio >= 0.25).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Include/data_path_source.h"
#include "app/pack/pack_file_system.h"
#include "bench/bare_engine.h"
#include "bench/compare.h"
#include "bench/sample_pack.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/attach.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/game_extensions.h"
#include "game/scene/player/player_model.h"
#include "tools/makedata/sample_player.h"

namespace {

// kPlays holds one entry for each model, so changing this count means changing that table too.
constexpr int kModels = 8;
// At kStep of 0.02 one run covers 400 x 0.02 = 8 simulated seconds.
constexpr int kSteps = 400;
constexpr int kRepeats = 5;
constexpr float kStep = 0.02f;
constexpr double kTarget = 0.25;
// Each model's animation; every other model blends into a new one now and then.
constexpr int kPlays[kModels] = {0, 11, 37, 0, 11, 37, 22, 30};
// 25 steps of 0.02 are half a second. 400 is a multiple of 25, so each run starts on a blend step
// and holds 16 of them for each odd-numbered model.
constexpr int kBlendEvery = 25;

// Resolves a name to a path under "data\", which must stay the prefix the pack is mounted with in
// main.
class PackSource : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

}  // namespace

int main() {
  bench::BareEngine engine([] { return AttachEnginePlugins() == 1 && AttachGameExtensions() == 0; });
  if (!engine.ok()) return 2;
  StartGameExtensions();
  const std::filesystem::path pack = bench::SamplePackPath();
  if (PackFileSystem::mount(pack.c_str(), "data\\") != 1) {
    std::fprintf(stderr, "player_update: no sample pack at %s\n", pack.c_str());
    return 2;
  }
  // Stays 2 unless the measurement is reached. The block below ends before the unmount, so the
  // models, the set and the source are gone while the pack is still mounted.
  int status = 2;
  {
    PackSource source;
    AnimationSet set;
    std::array<std::unique_ptr<PlayerModel>, kModels> models;
    // Starts as all nulls, so the cleanup can walk the whole array after a setup that stopped
    // halfway.
    std::array<AnimHierarchy*, kModels> bare{};
    bool ready = set.loadGroupPacked(source, "anims1", AnimationSet::kGroupPlay) == 0;
    for (int i = 0; ready && i < kModels; ++i) {
      models[i] = std::make_unique<PlayerModel>();
      PlayerModel& m = *models[i];
      char heads[16];
      std::snprintf(heads, sizeof heads, "maleh%02d", i % 8 + 1);
      ready = m.buildFromFiles(source, "maleh", heads, nullptr, -1, false) == 0 && m.setup(&set) == 0;
      bare[i] = makedata::CreateSampleSkeleton();
      // Checking each kPlays entry here means the runs below, which pick ids only from that table,
      // never ask the set for an animation that failed to load.
      ready = ready && bare[i] != nullptr && SetHierarchyKeyFrameScheme(bare[i], kStandardKeyFrameScheme) &&
              set.animation(kPlays[i]) != nullptr;
      if (!ready) break;
      m.place(-800.0f + 200.0f * float(i), 0, 90, 0);
      m.enableLookAt(true);
      m.setLookTarget({0, 100, 0});
      m.playAnimation(kPlays[i], 0.05f * float(i), 1, true, false);
    }
    if (ready) {
      // The same animations and times on the bare skeletons.
      int step = 0, bareStep = 0;
      auto modelRun = [&] {
        for (int s = 0; s < kSteps; ++s, ++step)
          for (int i = 0; i < kModels; ++i) {
            PlayerModel& m = *models[i];
            // The index moves one entry on at each blend: model 1 takes kPlays[1] = 11 at step 0
            // and kPlays[2] = 37 at step 25.
            if (i % 2 == 1 && step % kBlendEvery == 0)
              m.blendToAnimation(kPlays[(i + step / kBlendEvery) % kModels], 0, 8, 1, true, false);
            m.advanceClock(kStep);
            m.update();
          }
      };
      auto bareRun = [&] {
        for (int s = 0; s < kSteps; ++s, ++bareStep)
          for (int i = 0; i < kModels; ++i) {
            AnimHierarchy* h = bare[i];
            // Even-numbered skeletons get their animation once, when they have none. Odd ones
            // switch by the same formula as the models, on a counter of their own, so both sides
            // change at equal step numbers.
            if ((i % 2 == 1 && bareStep % kBlendEvery == 0) || h->currentAnimation == nullptr) {
              const int id = i % 2 == 1 ? kPlays[(i + bareStep / kBlendEvery) % kModels] : kPlays[i];
              SetCurrentAnimation(h, set.animation(id));
            }
            AddAnimationTime(h, kStep);
            UpdateHierarchyMatrices(h);
          }
      };
      // One untimed run of each sets the first animations and moves both counters on by the same
      // 400 steps.
      modelRun();
      bareRun();
      const bench::BestTimes best = bench::BestOfAlternating(kRepeats, modelRun, bareRun);
      // Bare time over model time: 10 us against 40 us gives 0.25, just on target.
      const double ratio = best.second / best.first;
      std::printf("models %d, %d steps, best of %d\n", kModels, kSteps, kRepeats);
      std::printf("model_step_us %.2f\nbare_step_us %.2f\n", best.first / kSteps * 1e6, best.second / kSteps * 1e6);
      std::printf("ratio %.3f (target >= %.2f)\n", ratio, kTarget);
      status = bench::ReportTarget(ratio >= kTarget);
    } else {
      std::fprintf(stderr, "player_update: the sample player or its animations could not be read\n");
    }
    for (AnimHierarchy* h : bare)
      if (h != nullptr) DestroyHierarchy(h);
    for (auto& m : models)
      if (m != nullptr) m->destroy();
  }
  PackFileSystem::unmount();
  return status;
}
