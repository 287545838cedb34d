// A whole computer doubles match at the hard difficulty, headless, on the
// sample venue from a fixed seed: the play mode stepped from the first serve
// to the game-over menu, against the physics world with the match ball
// stepped alone for the same number of steps, in one run. Prints both as
// simulated time over wall time and their ratio; the match must run at least
// 20 times faster than real time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Include/data_path_source.h"
#include "app/pack/pack_file_system.h"
#include "bench/compare.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/plugins/attach.h"
#include "engine/plugins/random.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/game_extensions.h"
#include "game/scene/player/accessory_model.h"
#include "game/scene/player/player_model.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/game_rules.h"
#include "game/sim/ig_menu_interface.h"
#include "game/sim/match_mode.h"
#include "game/sim/match_setup.h"
#include "game/sim/physics/physics_world.h"
#include "game/sim/play_shell.h"
#include "game/sim/player/computer_player.h"
#include "game/sim/player/player_model_adapter.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/sample_player.h"

namespace {

// Loads the venue, the four players and their animations from the mounted pack, then plays the
// same seeded match several times over. main hands each run to PlayMatch, which wires the bots,
// physics, replay and stub interfaces together and times only the update loop. The step count it
// returns drives StepPhysics, so both timings cover the same simulated time. The animation set is
// shared by all runs, while the stadium and players are rebuilt for each.
constexpr int kRepeats = 3;
// At 0.02 s a step this is 1,800 s, half an hour of simulated play. A match still running then
// makes PlayMatch return -1 instead of looping on.
constexpr int kStepLimit = 90000;
constexpr double kTarget = 20.0;
constexpr std::uint32_t kSeed = 21;

// CM_BIN_DIR wins when set. Otherwise the path is worked out from the executable:
// /b/bench/match_sim gives /b/bin/Data/drix.pak. A failed link read does not throw, but leaves the
// relative path bin/Data/drix.pak.
std::filesystem::path PackPath() {
  if (const char* bin = std::getenv("CM_BIN_DIR")) return std::filesystem::path(bin) / "Data" / "drix.pak";
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path() / "bin" / "Data" / "drix.pak";
}

class PackSource : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    // The prefix must stay the same as the one main mounts the pack under, or no name will be
    // found in it.
    out = "data\\" + std::string(name);
    return 0;
  }
};

// Four computers: no port is asked for, and no intro.
struct Shell : PlayShell {
  bool isPortBound(int) const override { return false; }
  bool isPortConnected(int) const override { return false; }
  void setPortMode(int) override {}
  // StepPhysics and the simulated time in main repeat this 0.02, so the three must change
  // together.
  float frameStep() const override { return 0.02f; }
  bool buildSwitch(int) const override { return false; }
};

// Quits at the game-over menu.
struct Menu : IGMenuInterface {
  // Set once by showGameOverMenu and never cleared, so each match needs a Menu of its own.
  bool over = false;
  void beginMatch(const MatchSetup*) override {}
  void endMatch(const MatchSetup*) override {}
  void startServe(std::int32_t) override {}
  void setServePower(std::int32_t, float) override {}
  void markServePower(std::int32_t, float) override {}
  void showServeSpeed(std::int32_t, float) override {}
  void reserved6(std::int32_t) override {}
  void announceAdvantage(std::int32_t) override {}
  void showChangeOfEnds() override {}
  void announceDeuce(std::int32_t) override {}
  void announceScore(std::int32_t, std::int32_t) override {}
  void showScoreBox(std::int32_t, std::int32_t) override {}
  void nextSet(std::int32_t) override {}
  void showWinner(std::int32_t, const MatchSetup*) override {}
  void setPlayerScreenPos(std::int32_t, const float*) override {}
  void showReplay(std::uint8_t) override {}
  void showMatchResult() override {}
  void introStarted() override {}
  void showPlayerMarkers() override {}
  void beginTraining() override {}
  void setTrainingBriefing(std::int32_t) override {}
  void startTrainingPlay() override {}
  void setTrainingPoints(std::int32_t) override {}
  void setTrainingTime(std::int32_t) override {}
  void showTrainingResult(std::int32_t, std::int32_t, std::int32_t) override {}
  void trainingHook() override {}
  void setCounter(std::int32_t) override {}
  void showCounter(std::uint8_t) override {}
  void showReconnectPrompt(std::int32_t) override {}
  void showContinuePrompt(std::int32_t) override {}
  void hideContinuePrompt() override {}
  void showPauseMenu(std::uint8_t) override {}
  std::int32_t pauseResult() override { return 1; }
  void showGameOverMenu() override { over = true; }
  // Answers 0 until the menu has been shown, so the match cannot be quit early.
  std::int32_t gameOverResult() override { return over ? 2 : 0; }
  void menuInput(std::int32_t) override {}
};

struct Listener : MatchEventListener {
  Menu* menu = nullptr;
  IGMenuInterface* interfaceListener() override { return menu; }
};

// The arrays go together by index. build hands out the addresses of bodies and rackets, so the
// struct must stay where it is afterwards.
struct Players {
  PlayerModel body[4];
  ModelHolder racket[4];
  PlayerModelAdapter model[4];
  PlayerAttributes attributes[4];

  // Stops at the first failure and leaves the later players unbuilt; main still calls destroy,
  // which goes over all four entries.
  bool build(PackSource& source, AnimationSet& set) {
    for (int i = 0; i < 4; ++i) {
      char heads[16];
      // Two digits counted from 2: players 0 to 3 get the heads 02 to 05.
      std::snprintf(heads, sizeof heads, "%s%02d", makedata::kPlayerHeadStems[0][0], i + 2);
      if (body[i].buildFromFiles(source, makedata::kPlayerBodies[0][0], heads, nullptr, -1, true) != 0) return false;
      if (body[i].setup(&set) != 0 || LoadAccessoryModel(racket[i], source, "rck01", true) != 0) return false;
      body[i].setRacketSlot(0, &racket[i]);
      body[i].selectRacket(0, true);
      model[i].bind(&body[i]);
      attributes[i].skills.fill(60);
      attributes[i].sex = 1;
    }
    return true;
  }
  void destroy() {
    for (int i = 0; i < 4; ++i) {
      body[i].destroy();
      racket[i].model.destroy();
    }
  }
};

// One match from set-up to its end: the steps it took, or -1, and the
// seconds its steps took.
int PlayMatch(Stadium& stadium, Players& players, double* seconds) {
  GameRules rules;
  rules.difficulty = 2;
  MatchSetup setup;
  setup.rules = &rules;
  setup.mode = 1;
  setup.type = {1, 1, 1, 1};
  Shell shell;
  Menu menu;
  Listener listener;
  listener.menu = &menu;
  auto physics = std::make_unique<PhysicsWorld>();
  ReplayBuffer replay;
  if (replay.allocate(64 * 1024) != 0) return -1;
  auto bots = std::make_unique<ComputerPlayer[]>(4);
  auto mode = std::make_unique<MatchMode>();
  // Makes random draws during the bots' set-up repeatable. The second seeding, just before start,
  // puts the generator back to a known point however many draws the set-up took.
  SeedRandom(kSeed);
  // i ^ 1 pairs the bots 0 with 1 and 2 with 3. The array already exists in full, so a bot can be
  // given the address of one that is not yet initialised.
  for (int i = 0; i < 4; ++i)
    if (bots[i].initForMatch(&players.model[i], &players.attributes[i], &replay, &listener, &bots[i ^ 1], nullptr,
                             nullptr, i) != 0)
      return -1;
  mode->setListener(&listener);
  if (mode->setup(&setup, &stadium, nullptr, nullptr, physics.get(), &shell, nullptr, &replay) != 0) return -1;
  TennisPlayer* p[4];
  PlayerControls* c[4];
  // Each bot fills both roles, as the player and as the controls that drive it.
  for (int i = 0; i < 4; ++i) p[i] = &bots[i], c[i] = &bots[i];
  if (mode->setPlayers4(p, c) != 0) return -1;
  mode->setRules(1, 2, 1, 0, 0);
  SeedRandom(kSeed);
  if (mode->start(0) != 0) return -1;
  int steps = 0;
  *seconds = bench::Time([&] {
    // steps lives outside the lambda because the count is needed after the timing. It counts
    // updates actually made, so a mode that is not running from the outset gives 0, which main
    // treats as a failure.
    for (; steps < kStepLimit && mode->isRunning(); ++steps) mode->update(shell.frameStep());
  });
  // Taken before stop(0), so that it tells how the match ended by itself. Reaching the step limit
  // leaves the mode running and counts as not ended.
  const bool ended = !mode->isRunning() && mode->stopCode() == 0;
  mode->stop(0);
  return ended ? steps : -1;
}

// The physics world with a ball on the same venue, stepped alone.
void StepPhysics(Stadium& stadium, int steps) {
  // The world and ball are built inside the call main times, unlike the match, whose set-up stays
  // outside its timing.
  PhysicsWorld physics;
  physics.reset();
  BallBody ball;
  ball.setup(stadium.world(), nullptr, stadium.collisionWorld());
  physics.addBody(&ball);
  ball.place({-1100, 100, 0}, {18, 4, 1}, 0, 0);
  physics.running = 1;
  for (int s = 0; s < steps; ++s) {
    // Every 150 steps, or 3 s simulated, the ball starts again from the same spot, so a long run
    // does not go on stepping a ball that has come to rest.
    if (s % 150 == 0) ball.place({-1100, 100, 0}, {18, 4, 1}, 0, 0);
    physics.step(0.02f);
  }
}

}  // namespace

int main() {
  makedata::D3D8SessionOptions options;
  options.width = 640;
  options.height = 480;
  options.attach = [] {
    AttachEnginePlugins();
    AttachGameExtensions();
  };
  options.started = StartGameExtensions;
  makedata::D3D8Session session(options);
  const std::filesystem::path pack = PackPath();
  if (!session.ok() || PackFileSystem::mount(pack.c_str(), "data\\") != 1) {
    std::fprintf(stderr, "match_sim: no engine, or no sample pack at %s\n", pack.c_str());
    return 2;
  }
  RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage);
  // Stays 2 when the set-up or a match fails; only a complete set of runs replaces it with the
  // verdict on the target.
  int status = 2;
  {
    PackSource source;
    // The inner scope ends before the unmount, so the set and source are gone while the pack is
    // still mounted.
    AnimationSet set;
    bool ready = set.loadGroupPacked(source, "anims1", AnimationSet::kGroupPlay) == 0;
    // Every run on a venue and players built afresh, timed from the first
    // step to the match's end; the physics alone for as many steps.
    int steps = -1;
    // With a fixed seed each repeat should take as many steps as the first. A difference fails the
    // benchmark even when the speed is enough.
    bool same = true;
    bench::BestTimes best;
    for (int r = 0; ready && r < kRepeats; ++r) {
      Stadium stadium;
      Players players;
      // The players are built only if the venue loaded, and a failure here skips the match and
      // ends the loop after the clean-up below.
      ready = stadium.load(source, Stadium::info(0)) == 0 && players.build(source, set);
      double seconds = 0;
      const int n = ready ? PlayMatch(stadium, players, &seconds) : -1;
      ready = ready && n > 0;
      if (r == 0) steps = n;
      same = same && n == steps;
      if (ready) {
        best.first = std::min(best.first, seconds);
        best.second = std::min(best.second, bench::Time([&] { StepPhysics(stadium, steps); }));
      }
      // Runs on failed passes too. PlayMatch has returned by now, so the bots that pointed at
      // these models no longer exist.
      players.destroy();
      stadium.unload();
    }
    if (ready) {
      // 30,000 steps make 600 s; played in 10 s of wall time, that is a factor of 60. The
      // simulated time cancels out of the ratio, so 0.25 means the match took four times as long
      // as the physics alone.
      const double simulated = steps * 0.02;
      const double match = simulated / best.first, physicsAlone = simulated / best.second;
      std::printf("doubles, hard, seed %u: %d steps, %.1f s simulated, best of %d\n", kSeed, steps, simulated,
                  kRepeats);
      if (!same) std::printf("a repeated match took another number of steps\n");
      std::printf("match_realtime_factor %.1f\nphysics_realtime_factor %.1f\n", match, physicsAlone);
      std::printf("ratio %.4f (match over physics alone)\n", match / physicsAlone);
      std::printf("target: match >= %.0f times real time\n", kTarget);
      status = bench::ReportTarget(same && match >= kTarget);
    } else {
      std::fprintf(stderr, "match_sim: the venue, players or match could not be set up or did not end\n");
    }
    // Comes after the loop because the players of every run were set up with this set.
    set.unloadGroup(AnimationSet::kGroupPlay);
  }
  PackFileSystem::unmount();
  return status;
}
