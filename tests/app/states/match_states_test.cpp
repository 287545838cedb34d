// The match pair: the loading state behind the fade and the fixed-step match
// state, started the way a developer build starts them (the boot hands over
// to a quick start), on the fixed frame clock, with the real layers below.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "app/states/boot_state.h"
#include "app/states/match_load_state.h"
#include "app/states/match_state.h"
#include "app/states/quick_start_states.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/stream.h"
#include "game/scene/player_appearance.h"
#include "game/scene/stadium/venue_files.h"
#include "game/scene/stadium_table.h"
#include "game/sim/match_rules.h"
#include "platform/win32/win32_testhooks.h"
#include "tests/app/states/game_fixture.h"
#include "tests/game/audio/recording_audio.h"
#include "tests/game/scene/camera/picture_helpers.h"
#include "tests/support/pack_bytes.h"
#include "tools/makedata/sample_player.h"

namespace {

using game_test::GameTest;
using game_test::TestGame;

// --- steps and players, without a game ------------------------------------------------------------

TEST(MatchSteps, FixedStepsOutOfVariableFrames) {
  struct Case {
    const char* what;
    std::vector<float> frames;  // already capped
    std::vector<int> steps;
    float left;
  };
  const Case cases[] = {
      {"a frame of exactly one step stores it; the next runs it", {0.02f, 0.02f}, {0, 1}, 0.02f},
      {"a long frame runs two", {0.04f}, {1}, 0.02f},
      {"time left over carries", {0.03f, 0.03f}, {1, 1}, 0.02f},
      {"beyond eleven steps the backlog is dropped", {0.5f}, {11}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepClock clock;
    for (std::size_t i = 0; i < c.frames.size(); ++i)
      EXPECT_EQ(clock.advance(c.frames[i], MatchState::kStep, MatchState::kMaxSteps), c.steps[i]) << "frame " << i;
    EXPECT_NEAR(clock.stored(), c.left, 1e-5f);
  }
  // The sound library at 20 Hz: two updates over five 0.04 s frames... and
  // never more than eleven in one frame.
  StepClock audio;
  int updates = 0;
  for (int i = 0; i < 5; ++i) updates += audio.advance(0.04f, MatchState::kAudioPeriod, MatchState::kMaxSteps);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(audio.advance(10.0f, MatchState::kAudioPeriod, MatchState::kMaxSteps), 11);
  EXPECT_EQ(audio.stored(), 0.0f);
  // Frame times are capped at 0.04 s before they are stored.
  EXPECT_EQ(MatchState::cappedFrame(0.5f), 0.04f);
  EXPECT_EQ(MatchState::cappedFrame(0.01f), 0.01f);
}

TEST(MatchSteps, SkillsOfTheMatchCopiesByDifficultyAndScaling) {
  PlayerAttributes row = GetPredefinedPlayer(3);
  row.skills.fill(50);
  row.skills[0] = 95;
  const PlayerAttributes before = row;
  struct Case {
    const char* what;
    bool computer;
    int difficulty;
    bool scaled;
    float first, other;
  };
  const Case cases[] = {
      {"easy computer: 40 %", true, 0, false, 38, 20},
      {"medium computer: as it is", true, 1, false, 95, 50},
      {"hard computer: 110 %, clamped to 100", true, 2, false, 100, 55},
      {"a human at hard: as it is", false, 2, false, 95, 50},
      {"scaled skills: 0.6 + 0.4 x the first skill, unclamped", true, 2, true, 95 * 0.98f, 50 * 0.98f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PlayerAttributes copy = MatchAttributes(row, c.computer, c.difficulty, c.scaled);
    EXPECT_NEAR(copy.skills[0], c.first, 1e-3f);
    EXPECT_NEAR(copy.skills[5], c.other, 1e-3f);
  }
  // Unclamped: a skill above 100 stays above it.
  row.skills[1] = 200;
  EXPECT_NEAR(MatchAttributes(row, true, 0, true).skills[1], 200 * 0.98f, 1e-3f);
  row.skills[1] = before.skills[1];
  EXPECT_EQ(row, before) << "the set-up's record is never touched";
}

TEST(MatchSteps, ComputersAreLinkedToPartnerAndOpponents) {
  MatchSetup setup;
  struct Case {
    const char* what;
    int mode;
    std::array<int, 4> types;
    int slot, partner, first, second;
  };
  const Case cases[] = {
      {"singles", 0, {1, 1, 1, 1}, 0, -1, 1, -1},
      {"singles, the other end", 0, {0, 1, 1, 1}, 1, -1, 0, -1},
      {"doubles: slot 0 leads its partner", 1, {1, 1, 1, 1}, 0, 1, 2, 3},
      {"doubles: slot 1 has no partner link", 1, {1, 1, 1, 1}, 1, -1, 2, 3},
      {"doubles: slot 2 leads slot 3", 1, {1, 1, 1, 1}, 2, 3, 0, 1},
      {"doubles: a human partner is no link", 1, {1, 0, 1, 1}, 0, -1, 2, 3},
      {"mixed doubles as doubles", 2, {1, 1, 0, 1}, 2, 3, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setup.mode = c.mode;
    for (int i = 0; i < 4; ++i) setup.type[std::size_t(i)] = c.types[std::size_t(i)];
    const ComputerLinks links = LinksOf(setup, c.slot);
    EXPECT_EQ(links.partner, c.partner);
    EXPECT_EQ(links.opponents[0], c.first);
    EXPECT_EQ(links.opponents[1], c.second);
  }
}

TEST(MatchSteps, AfterImagesShowForStrokesAndDives) {
  for (const auto& [animation, shown] : std::vector<std::pair<int, bool>>{
           {16, false}, {17, true}, {18, true}, {19, false}, {21, false}, {22, true}, {56, true}, {57, false}})
    EXPECT_EQ(ShowsAfterImage(animation), shown) << animation;
}

// --- whole runs -----------------------------------------------------------------------------------

// A stand-in for the front end: prepares a match as the test says, pushes
// the load, and once the load has popped looks at what is left.
class LaunchState final : public GameState {
 public:
  std::function<int(GameContext&)> setUp;
  std::function<void(GameContext&, int launch)> afterMatch;
  std::function<void(GameContext&)> afterPrepare;
  int launches = 1;
  int launched = 0;
  int enter(GameContext*) override {
    launched = 0;
    return 0;
  }
  int leave(GameContext* ctx) override {
    ctx->igMenu.unload();
    ctx->igMenu.releaseCamera();
    return 0;
  }
  int update(GameContext* ctx, StateMachine* machine) override {
    if (launched > 0 && afterMatch) afterMatch(*ctx, launched);
    if (launched == launches) {
      machine->requestPop();
      return 0;
    }
    if (setUp(*ctx) != 0 || PrepareMatchPush(*ctx) != 0) return 1;
    if (afterPrepare) afterPrepare(*ctx);
    machine->requestPush(&GetMatchLoadState());
    ++launched;
    return 0;
  }
  int render(GameContext*) override { return 0; }
  int onEvent(GameContext*, int) override { return 0; }
  const char* name() const override { return "LaunchState"; }
};

// What a match leaves behind when it has been released.
void ExpectMatchReleased(GameContext& c, const std::string& when) {
  EXPECT_FALSE(c.animations.isGroupLoaded(AnimationSet::kGroupCeremony)) << when;
  EXPECT_FALSE(c.stadium.isLoaded()) << when;
  for (int i = 0; i < GameContext::kPlayerSlots; ++i) {
    EXPECT_FALSE(c.lowDetailModels[std::size_t(i)].isBuilt()) << when << " slot " << i;
    EXPECT_FALSE(c.highDetailModels[std::size_t(i)].isBuilt()) << when << " slot " << i;
  }
  for (const ModelHolder& r : c.rackets) EXPECT_FALSE(r.model.isValid()) << when;
  EXPECT_EQ(c.physics.bodyCount(), 0) << when;
  EXPECT_EQ(c.playerShadows.casterCount(), 0) << when;
  EXPECT_FALSE(c.audio->director().loaded()) << when;
  EXPECT_EQ(GetMatchLoadState().heldTextureRefs(), 0u) << when;
}

// The references on every texture of the current dictionary, added up.
int TextureReferences() {
  int total = 0;
  if (TextureDictionary* d = GetCurrentTextureDictionary())
    ForEachTextureInDictionary(
        d,
        [](Texture* t, void* sum) -> Texture* {
          *static_cast<int*>(sum) += t->refCount;
          return t;
        },
        &total);
  return total;
}

// The game-over menu of a match of computers, answered from port 1's
// keyboard: down to "quit", then the Normal shot; pressed all along.
std::string QuitKeys(int seconds) {
  std::string s;
  for (int t = 0; t < seconds; ++t) s += "wait 900\nkey Down\nwait 100\nkey Z\n";
  return s;
}

class MatchRun : public GameTest {
 protected:
  void TearDown() override {
    SetBootHandover(nullptr);
    GameContext::memberLog = nullptr;
    GameTest::TearDown();
  }
  // A run on the fixed frame clock (40 ms a frame: two steps of the match).
  static void clockedScript(const std::string& text, DWORD frameMs = 40) {
    std::vector<platform::script::Step> steps;
    std::string error;
    ASSERT_TRUE(platform::script::ParseScript(text, steps, error)) << error;
    platform::script::StartScriptedRun(std::move(steps), "", frameMs);
  }
  static GameContext& context(TestGame& g) { return *g.gameContext(); }
  static bool onTop(TestGame& g, GameState& s) { return g.stateCount() > 0 && g.topState() == &s; }
};

struct MatchRecord {
  match_test::Log sounds;
  std::size_t firstMatchSounds = 0;
  std::vector<SetScore> results;
  int frames[2] = {0, 0};
  // Each frame of the first match: the points and first-set games of both sides.
  std::vector<std::array<int, 4>> scores;
};

// Four computers play a quick-start match (the game-over menu answered from
// port 1's keys), then a second loads and plays a while; the window is
// closed after `secondFrames` frames of it, or after `firstFrames` of the
// first when that is not 0. Every sound of the run is logged.
void PlayQuickMatches(TestGame& game, LaunchState& launch, MatchRecord& record, int firstFrames, int secondFrames) {
  // The load's fade starts from the process-wide clock: afresh for each run.
  MatchLoadClock() = 0;
  game.audio().setLibraryFactory([&record] { return std::make_unique<match_test::RecordingSondrel>(&record.sounds); });
  launch.launches = 2;
  launch.setUp = [](GameContext& c) {
    static GameRules rules;
    QuickStartRules(rules);
    return SetUpQuickMatch(c, rules, 0);
  };
  launch.afterMatch = [&record](GameContext& c, int n) {
    if (n != 1) return;
    record.results.push_back(c.matchSetup.result);
    record.firstMatchSounds = record.sounds.size();
    ExpectMatchReleased(c, "after the first match");
  };
  game.onFrame = [&record, &launch, firstFrames, secondFrames](TestGame& g) {
    if (g.stateCount() == 0 || g.topState() != &GetMatchState()) return;
    const int n = ++record.frames[launch.launched - 1];
    if (launch.launched == 1) {
      const MatchMode& m = g.gameContext()->matchMode;
      record.scores.push_back({m.getPoints(0), m.getPoints(1), m.getGames(0, 0), m.getGames(1, 0)});
    }
    if ((launch.launched == 1 && n == firstFrames) || (launch.launched == 2 && n == secondFrames))
      PostMessageA(g.setupWindow(), WM_CLOSE, 0, 0);
  };
  SetBootHandover(&launch);
}

void FinishRun(TestGame&) {
  platform::script::StopScriptedRun();
  win32test::ReleaseVirtualClock();
  win32test::UseVirtualClock();
  game_test::ClearSharedPointers();
}

// Twice, from the same seed on the same clock: the same match, to the same
// end; after the first run's match the next loads and plays.
TEST_F(MatchRun, FourComputersPlayAQuickMatchToItsEndTheSameTwiceWithTheResultInTheSetUpAndTheNextMatchPlays) {
  MatchRecord runs[2];
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "first run" : "second run");
    MatchRecord& record = runs[k];
    TestGame game;
    useBuiltData(game);
    LaunchState launch;
    PlayQuickMatches(game, launch, record, 0, k == 0 ? 300 : 1);
    clockedScript(QuitKeys(900));
    EXPECT_EQ(game.run(), 0) << game.allReports();
    ASSERT_EQ(record.results.size(), 1u) << game.allReports();
    EXPECT_GT(record.frames[0], 500);
    EXPECT_EQ(record.frames[1], k == 0 ? 300 : 1) << "the second match plays";
    expectAllReleased("after the run");
    FinishRun(game);
  }
  // One set of two games: 2:0, 3:1, or the tie-break at two all.
  const SetScore& r = runs[0].results[0];
  EXPECT_TRUE(r.isPlayed());
  const int a = r.getGames(0, 0), b = r.getGames(1, 0);
  const int w = std::max(a, b), l = std::min(a, b);
  EXPECT_TRUE((w == 2 && l == 0) || (w == 3 && (l == 1 || l == 2))) << a << ":" << b;
  for (int set = 1; set < SetScore::kSets; ++set) EXPECT_EQ(r.getGames(0, set) + r.getGames(1, set), 0);
  EXPECT_EQ(r.getGames(0, 0), runs[0].scores.back()[2]) << "as the match last counted them";
  // The same match both times: the result, every frame's score and every
  // sound and call of the listener.
  EXPECT_EQ(runs[0].results[0], runs[1].results[0]);
  EXPECT_EQ(runs[0].frames[0], runs[1].frames[0]);
  EXPECT_TRUE(runs[0].scores == runs[1].scores);
  EXPECT_GT(runs[0].firstMatchSounds, 100u);
  ASSERT_EQ(runs[0].firstMatchSounds, runs[1].firstMatchSounds);
  EXPECT_TRUE(std::equal(runs[0].sounds.begin(), runs[0].sounds.begin() + long(runs[0].firstMatchSounds),
                         runs[1].sounds.begin()))
      << "the listener's sounds and calls differ";
}

// A clock that notes the frames of the load's fade, as the load reads it.
class FadeWatch final : public TestGame {
 public:
  std::set<DWORD> fadeFrames;
  DWORD clockMilliseconds() override {
    const DWORD now = TestGame::clockMilliseconds();
    if (stateCount() > 0 && topState() == &GetMatchLoadState() &&
        GetMatchLoadState().phase() == MatchLoadState::kFading)
      fadeFrames.insert(now);
    return now;
  }
};

TEST_F(MatchRun, ALongFrameBeforeTheFadeDoesNotSkipIt) {
  FadeWatch game;
  useBuiltData(game);
  LaunchState launch;
  GameRules rules;
  launch.setUp = [&](GameContext& c) { return SetUpQuickMatch(c, rules, 1) != 0 ? 1 : 0; };
  // Five seconds pass between the push and the load's first step.
  launch.afterPrepare = [](GameContext&) { win32test::AdvanceVirtualClock(5000); };
  game.onFrame = [](TestGame& g) {
    if (g.stateCount() > 0 && g.topState() == &GetMatchState()) PostMessageA(g.setupWindow(), WM_CLOSE, 0, 0);
  };
  SetBootHandover(&launch);
  clockedScript("wait 600000\n");
  EXPECT_EQ(game.run(), 0) << game.allReports();
  // A third of a second of fade in steps of at most 100 ms.
  EXPECT_GE(game.fadeFrames.size(), 4u);
  expectAllReleased("after the run");
  game_test::ClearSharedPointers();
  SetBootHandover(nullptr);
}

// Closes the window once the match has run that many frames.
void CloseAfterMatchFrames(TestGame& game, int frames, const std::function<void(GameContext&)>& look = nullptr) {
  auto seen = std::make_shared<int>(0);
  game.onFrame = [seen, frames, look](TestGame& g) {
    if (g.stateCount() == 0 || g.topState() != &GetMatchState()) return;
    if (++*seen == frames) {
      if (look) look(*g.gameContext());
      PostMessageA(g.setupWindow(), WM_CLOSE, 0, 0);
    }
  };
}

// The aggregate of a run, which looks at the match as it is destroyed: by
// then every state has left, so the match must be released.
struct WatchedContext : GameContext {
  using GameContext::GameContext;
  bool* released = nullptr;
  ~WatchedContext() override {
    *released = !animations.isGroupLoaded(AnimationSet::kGroupCeremony) && !stadium.isLoaded() &&
                !lowDetailModels[0].isBuilt() && !rackets[0].model.isValid() && physics.bodyCount() == 0 &&
                !replay.hasBuffer();
  }
};

void WatchTheContext(TestGame& game, bool* released) {
  game.contextMaker = [released](TestGame& g) -> GameContext* {
    auto* w = new WatchedContext(&g, &g, g.inputManager(), g.storageDevice(), &g.audio(), &g.viewCamera(),
                                 &g.configuration());
    w->released = released;
    return w;
  };
}

// Frames shorter than a step run no step in two of three; a key tapped for one
// such frame still reaches the next step. Three taps of Special on port 1's
// keyboard, each at another phase of the frames: pause, continue, pause.
TEST_F(MatchRun, OneFrameTapsOfSpecialPauseAndContinueBetweenShortFrames) {
  TestGame game;
  useBuiltData(game);
  LaunchState launch;
  GameRules rules;
  launch.setUp = [&](GameContext& c) {
    MatchSettings& s = c.matchSettings;
    s.reset(&rules, 0, 0, 100.0f);
    s.setStadium(1);
    s.setCourtType(GetStadiumInfo(1)->defaultCourt);
    for (int slot = 0; slot < 2; ++slot) {
      s.setPlayerType(slot, slot);  // a human on port 1 against a computer
      s.setSide(slot, slot);
      s.setPort(slot, slot == 0 ? 0 : -1);
      s.setCharacter(slot, slot);
      s.setOutfit(slot, slot);
    }
    return s.confirm() != 0 || s.applyTo(c.matchSetup) != 0 ? 1 : 0;
  };
  auto openings = std::make_shared<int>(0);
  auto shown = std::make_shared<bool>(false);
  game.onFrame = [openings, shown](TestGame& g) {
    if (g.stateCount() == 0 || g.topState() != &GetMatchState()) return;
    const bool now = g.gameContext()->matchMode.isPauseMenuShown();
    if (now && !*shown) ++*openings;
    *shown = now;
  };
  SetBootHandover(&launch);
  // The boot, the load, the intro skipped with a held shot key, then the taps
  // 1.01 s apart (101 frames: a new phase each).
  clockedScript(
      "wait 8500\ndown Z\nwait 100\nup Z\nwait 1500\n"
      "key Backspace\nwait 1000\nkey Backspace\nwait 1000\nkey Backspace\nwait 1000\nclose\n",
      10);
  EXPECT_EQ(game.run(), 0) << game.allReports();
  EXPECT_EQ(*openings, 2);
  EXPECT_TRUE(*shown);
  game_test::ClearSharedPointers();
  SetBootHandover(nullptr);
}

// The rules' deuce flag reaches the match: 0 plays advantage after deuce,
// otherwise the point after deuce wins the game.
TEST_F(MatchRun, TheDeuceFlagOfTheRulesDecidesWhatThePointAfterDeuceGives) {
  for (std::uint8_t flag : {std::uint8_t(0), std::uint8_t(1)}) {
    SCOPED_TRACE(int(flag));
    TestGame game;
    useBuiltData(game);
    LaunchState launch;
    GameRules rules;
    rules.setDeuce(flag);
    launch.setUp = [&](GameContext& c) { return SetUpQuickMatch(c, rules, 1) != 0 ? 1 : 0; };
    int atDeuce[2] = {9, 9}, after[2] = {9, 9}, games = -1;
    CloseAfterMatchFrames(game, 1, [&](GameContext& c) {
      // Played out on the match's own score keeping: three points each, then one more.
      auto& score = const_cast<MatchRules&>(c.matchMode.matchRules());
      int of[2] = {-1, -1};
      for (int p = 0; p < 4; ++p)
        if (of[score.sideOf(p)] < 0) of[score.sideOf(p)] = p;
      for (int i = 0; i < 3; ++i)
        for (int side : {0, 1}) score.onPointWon(of[side]);
      atDeuce[0] = score.getPoints(0);
      atDeuce[1] = score.getPoints(1);
      score.onPointWon(of[0]);
      after[0] = score.getPoints(0);
      after[1] = score.getPoints(1);
      games = score.getGames(0, 0);
    });
    SetBootHandover(&launch);
    clockedScript("wait 600000\n");
    EXPECT_EQ(game.run(), 0) << game.allReports();
    EXPECT_EQ(atDeuce[0], MatchRules::kDeuce);
    EXPECT_EQ(atDeuce[1], MatchRules::kDeuce);
    if (flag == 0) {
      EXPECT_EQ(after[0], MatchRules::kAdvantage);
      EXPECT_EQ(games, 0);
    } else {
      EXPECT_EQ(after[0], 0);
      EXPECT_EQ(after[1], 0);
      EXPECT_EQ(games, 1) << "the deciding point wins the game";
    }
    game_test::ClearSharedPointers();
    SetBootHandover(nullptr);
  }
}

TEST_F(MatchRun, EachKindOfMatchLoadsItsSlotsAndAClosedWindowReleasesItAll) {
  struct Case {
    const char* what;
    int mode;
    int stadium;
    int slots;
  };
  const Case cases[] = {{"singles, a human on an unbound port", 0, 1, 2},
                        {"doubles in a hall", 1, 0, 4},
                        {"mixed doubles at night", 2, 7, 4}};
  std::set<bool> alternate;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestGame game;
    useBuiltData(game);
    LaunchState launch;
    GameRules rules;
    rules.difficulty = 0;
    launch.setUp = [&](GameContext& c) {
      if (SetUpQuickMatch(c, rules, k.stadium) != 0) return 1;
      MatchSettings& m = c.matchSettings;
      m.reset(&rules, k.mode, 0, 100.0f);
      m.setStadium(k.stadium);
      m.setCourtType(GetStadiumInfo(k.stadium)->defaultCourt);
      for (int slot = 0; slot < m.getSlotCount(); ++slot) {
        // Mixed: a man and a woman on each side.
        m.setCharacter(slot, k.mode == 2 && slot % 2 == 1 ? 10 + slot : slot);
        m.setOutfit(slot, 0);
        m.setSide(slot, slot);
        // Slot 0 human on port 4, which nothing binds.
        m.setPlayerType(slot, slot == 0 && k.mode == 0 ? 0 : 1);
        m.setPort(slot, slot == 0 && k.mode == 0 ? 3 : -1);
      }
      if (m.confirm() != 0 || m.applyTo(c.matchSetup) != 0) return 1;
      return 0;
    };
    // No front end holds the clothes here: the push must have read them,
    // or the load drops references nobody took and a texture the models
    // still wear goes with the dictionary's own.
    int clothesHeld = 0, clothesMissing = 0;
    launch.afterPrepare = [&](GameContext& c) {
      for (int slot = 0; slot < c.matchSetup.usedSlots(); ++slot)
        for (const char* name : c.matchSetup.getAppearance(slot)->textureNames().names) {
          if (name == nullptr) continue;
          const Texture* t = FindTexture(GetCurrentTextureDictionary(), name);
          (t != nullptr && t->refCount >= 2 ? clothesHeld : clothesMissing) += 1;
        }
    };
    int racketsLoaded = 0, modelsBuilt = 0;
    PlayerAttributes before;
    bool noInput = false, copyScaled = false;
    int umpireVoice = -1;
    CloseAfterMatchFrames(game, 30, [&](GameContext& c) {
      umpireVoice = c.audio->director().umpireVoice();
      for (const ModelHolder& r : c.rackets) racketsLoaded += r.model.isValid();
      for (int i = 0; i < 4; ++i)
        modelsBuilt += c.lowDetailModels[std::size_t(i)].isBuilt() + c.highDetailModels[std::size_t(i)].isBuilt();
      alternate.insert(c.playerShadows.alternateFrames());
      EXPECT_EQ(c.playerShadows.alternateFrames(), c.stadium.objectShadows().activeSourceCount() > 1);
      if (k.mode == 0) {
        noInput = GetMatchState().controls(0) != nullptr && GetMatchState().controls(0)->port() == -1 &&
                  GetMatchState().controls(0) != c.portInputs.mapper(0);
        // The easy computer's copy at 40 %, the set-up's row as it was.
        before = *c.matchSetup.getAttributes(1);
        copyScaled = std::fabs(GetMatchState().attributes(1).skills[2] - 0.4f * before.skills[2]) < 1e-3f;
      }
    });
    bool released = false;
    WatchTheContext(game, &released);
    SetBootHandover(&launch);
    clockedScript("wait 600000\n");
    EXPECT_EQ(game.run(), 0) << game.allReports();
    // The venue's pair of umpires; the second of them for an all-men match.
    EXPECT_EQ(umpireVoice, 2 * (GetStadiumInfo(k.stadium)->stadiumClass % 4) + (k.mode == 2 ? 0 : 1));
    EXPECT_EQ(racketsLoaded, 10 * k.slots);
    EXPECT_EQ(modelsBuilt, 2 * k.slots);
    EXPECT_GE(clothesHeld, 8 * k.slots);
    EXPECT_EQ(clothesMissing, 0);
    if (k.mode == 0) {
      EXPECT_TRUE(noInput) << "the human without a port plays with no input";
      EXPECT_TRUE(copyScaled);
      EXPECT_EQ(before, GetPredefinedPlayer(1)) << "the set-up's record is the predefined row";
    }
    EXPECT_TRUE(released) << "the match states left before the aggregate went";
    expectAllReleased(k.what);
    game_test::ClearSharedPointers();
    SetBootHandover(nullptr);
    platform::script::StopScriptedRun();
  }
  EXPECT_EQ(alternate, (std::set<bool>{false, true})) << "one source, and more";
}

TEST_F(MatchRun, ALoadThatFailsAtAnyItemPopsBackWithEverythingReleasedAndTheNextLoadSucceeds) {
  const std::string voices = (folder_ / "sfx").string() + "/";
  std::filesystem::create_directories(voices);
  for (const auto& bank : std::filesystem::directory_iterator(data_ / "sfx"))
    std::filesystem::create_symlink(bank.path(), voices + bank.path().filename().string());
  // The load reads these in this order; each missing in its own run.
  const char* const missing[] = {"anim\\anims2.anl",  "stadium\\stad01.bsp", "accessor\\rck07.dff",
                                 "player\\malel.chr", "player\\malel01.hds", "VoxMPlayer1.m2s"};
  for (const char* name : missing) {
    SCOPED_TRACE(name);
    const bool bank = std::string(name).ends_with(".m2s");
    TestGame game;
    useBuiltData(game);
    game.redirected["sfx\\"] = voices;
    if (bank)
      std::filesystem::remove(voices + name);
    else
      game.missing.insert(name);
    LaunchState launch;
    launch.launches = 2;
    int references = -1;
    std::size_t objects = 0;
    bool secondEntered = false;
    launch.setUp = [&](GameContext& c) {
      // The clothes the appearances name, as the front end holds them (the
      // loader reads the bodies and heads too: not missing for it).
      const std::set<std::string> gone = game.missing;
      game.missing.clear();
      const int loaded = c.playerLoader.loadAll(*c.callbacks, &c.animations, &c.loadingScreen);
      game.missing = gone;
      if (loaded != 0) return 1;
      if (launch.launched == 0) {
        EXPECT_EQ(c.igMenu.load(c.callbacks), 0);
        // The venue once, as a match before would have: its pictures stay in
        // the dictionary for the next (it keeps what it has read).
        StadiumLoadParams venue;
        venue.doubles = 1;
        venue.menOnly = 1;
        // Twice: the device's pools settle after the second.
        for (int k = 0; k < 2; ++k) {
          if (c.stadium.load(*c.callbacks, GetStadiumInfo(0), &venue) == 0) {
            c.stadium.renderShadowTextures();
            c.stadium.setupCrowd(1, 0xdeadbabe, 1, 1);
          }
          c.stadium.unload();
          c.camera->present(0);
        }
        // A further unload lets go of what the last one kept for the next venue.
        c.stadium.unload();
        c.camera->present(0);
        for (int n = 1; n <= kMatchRackets; ++n) {
          ModelHolder racket;
          LoadAccessoryModel(racket, *c.callbacks, ("rck" + std::string(n < 10 ? "0" : "") + std::to_string(n)).c_str(),
                             true);
        }
        // and the ball, whose texture the dictionary keeps once it is released
        ModelHolder ball;
        LoadAccessoryModel(ball, *c.callbacks, "ball", true);
        ball.model.destroy();
        // A frame shown, so that what the device lets go of at a frame's end is gone.
        c.camera->present(0);
        references = TextureReferences();
        objects = d3d8test::LiveObjectCount();
      }
      static GameRules rules;
      QuickStartRules(rules);
      return SetUpQuickMatch(c, rules, 0);
    };
    launch.afterMatch = [&](GameContext& c, int n) {
      if (n != 1) return;
      ExpectMatchReleased(c, "after the failed load");
      EXPECT_EQ(TextureReferences(), references) << "the references the launch added are dropped";
      // Nothing the load made stays alive (the device's own pools may have
      // let go of a spare object meanwhile, never kept one more).
      c.camera->present(0);
      EXPECT_LE(d3d8test::LiveObjectCount(), objects);
      EXPECT_GE(d3d8test::LiveObjectCount() + 1, objects);
      // The file back for the second load.
      game.missing.clear();
      if (bank) std::filesystem::create_symlink(data_ / "sfx" / name, voices + name);
    };
    CloseAfterMatchFrames(game, 10, [&](GameContext&) { secondEntered = launch.launched == 2; });
    SetBootHandover(&launch);
    clockedScript("wait 600000\n");
    // The failure is told and the program ends as a failure, once the next
    // load has played.
    EXPECT_EQ(game.run(), -1) << game.allReports();
    EXPECT_TRUE(game.reported("The game state MatchLoadState failed")) << game.allReports();
    EXPECT_TRUE(secondEntered) << "the load with the file back plays";
    if (!bank) {
      EXPECT_GE(game.askedCount(name), 2) << "asked by the failed load and by the next";
    }
    expectAllReleased(name);
    game_test::ClearSharedPointers();
    SetBootHandover(nullptr);
    platform::script::StopScriptedRun();
  }
}

// The play animations with the forehand's contact at no time: the tag is
// refused as it is read, the players cannot be set up without it, and the
// match state refuses to start with its message rather than play a match
// half-built.
TEST_F(MatchRun, AStrokeContactAtNoTimeEndsTheMatchStateWithItsMessage) {
  const std::string pack = test_support::ReadWholeFile(data_ / "drix.pak");
  const auto entry = test_support::FindPackEntry(pack, makedata::kAnimationSetPaths[0]);
  ASSERT_TRUE(entry.has_value());
  std::string set = pack.substr(entry->offset, entry->size);
  // The forehand's one tag: its contact time and key 1.
  char tag[8];
  const float contact = makedata::kForehandContact;
  const std::int32_t key = makedata::kContactTagKey;
  std::memcpy(tag, &contact, 4);
  std::memcpy(tag + 4, &key, 4);
  const std::size_t at = set.find(std::string(tag, 8));
  ASSERT_NE(at, std::string::npos);
  const float infinity = INFINITY;
  std::memcpy(set.data() + at, &infinity, 4);
  const std::filesystem::path file = folder_ / "anims1.anl";
  std::ofstream(file, std::ios::binary) << set;

  TestGame game;
  useBuiltData(game);
  game.redirected[makedata::kAnimationSetPaths[0]] = file.string();
  LaunchState launch;
  launch.launches = 1;
  launch.setUp = [](GameContext& c) {
    static GameRules rules;
    QuickStartRules(rules);
    return SetUpQuickMatch(c, rules, 0);
  };
  int matchFrames = 0;
  CloseAfterMatchFrames(game, 10, [&](GameContext&) { matchFrames = 10; });
  SetBootHandover(&launch);
  clockedScript("wait 600000\n");
  EXPECT_EQ(game.run(), -1) << game.allReports();
  EXPECT_TRUE(game.reported("The game state MatchState could not start")) << game.allReports();
  EXPECT_EQ(matchFrames, 0) << "no frame of the match is played";
}

// --- pictures -------------------------------------------------------------------------------------

// The loading picture as a load shows it: the frame the load presented last,
// read back when the load asks for the ball (five dots by then).
TEST_F(MatchRun, PictureOfTheLoadingScreenWithItsDotsDuringALoad) {
  TestGame game;
  useBuiltData(game);
  camera_test::Pixels shown;
  int dots = 0;
  game.rewrite = [&](const std::string& name, int, std::string&) {
    if (name != "accessor\\ball.dff" || dots != 0) return;
    dots = game.gameContext()->loadingScreen.dots();
    shown = camera_test::ReadBack();
  };
  CloseAfterMatchFrames(game, 5);
  SetBootHandover(&GetQuickStartState());
  clockedScript("wait 600000\n");
  EXPECT_EQ(game.run(), 0) << game.allReports();
  ASSERT_EQ(dots, 5);
  ASSERT_GE(shown.width, 640);
  camera_test::Save("match_loading.png", shown);
  // The dots in their row, 16 layout units apart, lit; dark between them.
  const float sx = float(shown.width) / 640, sy = float(shown.height) / 480;
  const auto lit = [&](float x, float y) {
    const std::uint32_t c = shown.at(int(x * sx), int(y * sy));
    return (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF) > 300;
  };
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(lit(230 + 16 * i + 8, 418)) << "dot " << i;
  EXPECT_FALSE(lit(230 + 16 * 6 + 8, 418)) << "no sixth dot";
  EXPECT_FALSE(lit(320, 100)) << "the loading picture's dark ground";

  // Every file the load asked for (from its first to the ball) is on the
  // lists beside the loaders, and every file of the list is in the pack.
  std::vector<std::string> lists = RequiredMatchFiles();
  for (const auto* more : {&RequiredVenueFiles(), &RequiredDressingFiles()})
    lists.insert(lists.end(), more->begin(), more->end());
  bool inLoad = false;
  for (const auto& [name, at] : game.asked) {
    inLoad = inLoad || name == "anim\\anims2.anl";
    // Folders, and the camera paths the venue's script names (checked with the venues).
    if (!inLoad || name.find('.') == std::string::npos || name.ends_with(".spl")) continue;
    EXPECT_NE(std::find(lists.begin(), lists.end(), name), lists.end()) << name;
    if (name == "accessor\\ball.dff") break;
  }
  EXPECT_TRUE(std::is_sorted(RequiredMatchFiles().begin(), RequiredMatchFiles().end()));
}

TEST_F(MatchRun, EveryFileAMatchNamesIsInThePack) {
  TestGame game;
  useBuiltData(game);
  std::vector<std::string> absent;
  game.onFrame = [&](TestGame&) {
    if (!absent.empty() || !PackFileSystem::isMounted()) return;
    absent.push_back("(looked)");
    for (const std::string& file : RequiredMatchFiles()) {
      BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\" + file).c_str());
      if (s == nullptr) absent.push_back(file);
      if (s != nullptr) CloseStream(s, nullptr);
    }
  };
  script("wait 100\nclose\n");
  EXPECT_EQ(game.run(), 0) << game.allReports();
  EXPECT_EQ(absent, std::vector<std::string>{"(looked)"});
}

}  // namespace
