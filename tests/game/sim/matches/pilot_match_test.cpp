// A keyboard pilot against the computer, headless: keys held as a player
// holds them, read through the port's keyboard binding and input mapper, as
// the ports read a real keyboard every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "app/states/match_state.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/player/player_model.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/game_rules.h"
#include "game/sim/input_mapper.h"
#include "game/sim/match_mode.h"
#include "game/sim/match_setup.h"
#include "game/sim/player/computer_player.h"
#include "game/sim/player/player_model_adapter.h"
#include "tests/game/scene/stadium/venue_fixture.h"
#include "tests/game/sim/play/play_fixture.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/sample_player.h"

namespace {

struct Keys : KeyStateSource {
  std::set<int> down;
  bool keyDown(int index) const override { return down.count(index) != 0; }
};

// The first keyboard layout, as port 0 starts with it.
KeyboardBinding FirstLayout() {
  const KeyboardLayout& l = kKeyboardLayouts[0];
  return KeyboardBinding{nullptr,     l.left,       l.right,   l.up,       l.down, l.normal, l.lob,
                         l.curveLeft, l.curveRight, l.topSpin, l.backSpin, l.back, l.special};
}

// What the pilot does, in seconds and centimetres.
struct Tactic {
  float pressBefore = 0.6f;  // the shot key goes down this long before the ball reaches him
  float beside = 70;         // where he stands: the ball's line this far to his forehand side
  float stopWithin = 40;     // close enough to the spot: the arrows are let go
};

struct Result {
  int points[2] = {0, 0};
  int games[2] = {0, 0};
  int steps = 0;
  int pilotShots = 0;
  float returnToHit = -1;  // seconds from the computer's first return to the pilot's hit of it
  bool operator==(const Result&) const = default;
};

class Pilot {
 public:
  Tactic tactic;
  Keys keys;

  // The keys for the next frame, from what a player sees: the ball and where
  // it is going, his own place on court.
  void think(const TennisPlayer& player, MatchMode& mode, int index) {
    keys.down.clear();
    const KeyboardLayout& l = kKeyboardLayouts[0];
    const Vec3 me = player.body.position();
    const float sign = me.x >= 0 ? 1.0f : -1.0f;
    if (!mode.serveStruck()) {
      if (mode.server() == index && player.state == TennisPlayer::kServing) keys.down.insert(l.normal);
      return;
    }
    if (!mode.isRallyLive() && mode.server() == index) return;
    BallBody& ball = mode.matchBallBody();
    const Vec3d v = ball.flight.velocity;
    const bool coming = v.x * sign > 0;
    if (!coming) {
      goTo(player, {sign * 1100.0f, 0, 0}, l);
      return;
    }
    // The ball's path as the eye extrapolates it: where it crosses his depth band.
    Vec3 path[128];
    ball.predict(2.0, path, 128, false);
    int meet = -1;
    for (int k = 0; k < 128; ++k) {
      const Vec3 p{path[k].x * 100, path[k].y * 100, path[k].z * 100};
      if (p.x * sign >= std::fabs(me.x) - 50) {
        meet = k;
        break;
      }
    }
    if (meet < 0) return;
    const Vec3 at{path[meet].x * 100, path[meet].y * 100, path[meet].z * 100};
    const float arrival = (meet + 1) / 64.0f;
    // The forehand side: his right, +z for side 0 facing +x, -z for side 1.
    const float right = sign > 0 ? 1.0f : -1.0f;
    const Vec3 spot{me.x, 0, at.z + right * tactic.beside};
    const float dz = me.z - spot.z;
    if (std::fabs(dz) > tactic.stopWithin) goTo(player, spot, l);
    // A plain aim: no arrows once there, so the cursor stays where it was reset.
    if (arrival <= tactic.pressBefore) keys.down.insert(l.normal);
  }

 private:
  void goTo(const TennisPlayer& player, const Vec3& p, const KeyboardLayout& l) {
    const Vec3 me = player.body.position();
    const float dx = me.x - p.x, dz = me.z - p.z;
    // The arrows as the body reads them: mirrored for a side-0 player unless
    // the view is mirrored, as a human sees the court.
    const int flip = player.body.mirror != player.body.side ? -1 : 1;
    const int y = flip * (dx < -80 ? -10 : dx > 80 ? 10 : 0);
    const int x = flip * (dz < -30 ? -10 : dz > 30 ? 10 : 0);
    if (y > 0) keys.down.insert(l.up);
    if (y < 0) keys.down.insert(l.down);
    if (x > 0) keys.down.insert(l.right);
    if (x < 0) keys.down.insert(l.left);
  }
};

// Counts the points and the pilot's hits as the match reports them.
struct Tally : MatchEventListener {
  const float* clock = nullptr;
  const PlayerModel* pilot = nullptr;
  int pilotShots = 0;
  float lastPilotShot = -1;
  // A point ends with one call: the score, deuce, advantage, a game or the match.
  int pointsEnded = 0;
  void onShot(const float*, const PlayerModel* m, std::int32_t, double, double) override {
    if (m != pilot) return;
    ++pilotShots;
    lastPilotShot = *clock;
  }
  void onScoreCall(std::int32_t, std::int32_t, std::int32_t) override { ++pointsEnded; }
  void onDeuce(std::int32_t) override { ++pointsEnded; }
  void onAdvantage(std::int32_t) override { ++pointsEnded; }
  void onMatchWon(std::int32_t) override { ++pointsEnded; }
  void onGameWon(std::int32_t, std::int32_t, std::int32_t) override { ++pointsEnded; }
};

struct Slot {
  PlayerModel body;
  ModelHolder racket;
  PlayerModelAdapter model;
  PlayerAttributes attributes;
  ComputerPlayer bot;
  TennisPlayer human;
};

class PilotMatch : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(640, 480);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(set.loadGroupPacked(data, "anims1", AnimationSet::kGroupPlay), 0);
  }
  void TearDown() override {
    set.unloadGroup(AnimationSet::kGroupPlay);
    stopSamplePack();
  }

  // One set of `games` games against the computer at the difficulty.
  // After the computer's first return, `script` (seconds since that return) may
  // set the shot key itself: true when it does.
  using Script = std::function<bool(float sinceReturn, Keys& keys)>;
  Result play(int difficulty, std::uint32_t seed, const Tactic& tactic, int maxSteps = 60000,
              const Script* script = nullptr) {
    Result out;
    TestShell shell;
    GameRules rules;
    rules.difficulty = difficulty;
    MatchSetup setup;
    setup.rules = &rules;
    setup.mode = 0;
    setup.type[0] = 0, setup.type[1] = 1;
    setup.port[0] = 0, setup.port[1] = -1;
    Stadium stadium;
    EXPECT_EQ(stadium.load(data, Stadium::info(0)), 0);
    auto physics = std::make_unique<PhysicsWorld>();
    ReplayBuffer replay;
    EXPECT_EQ(replay.allocate(64 * 1024), 0);
    auto slots = std::make_unique<Slot[]>(2);
    Tally listener;
    float time = 0;
    listener.clock = &time;
    listener.pilot = &slots[0].body;
    auto mode = std::make_unique<MatchMode>();
    SeedRandom(seed);
    for (int i = 0; i < 2; ++i) {
      Slot& s = slots[i];
      // The quick match's first two players, the computer's copy by difficulty as the match state makes it.
      s.attributes = MatchAttributes(GetPredefinedPlayer(i), i == 1, difficulty, false);
      s.attributes.sex = 1;
      char heads[16];
      std::snprintf(heads, sizeof heads, "%s%02d", makedata::kPlayerHeadStems[0][0], i + 2);
      EXPECT_EQ(s.body.buildFromFiles(data, makedata::kPlayerBodies[0][0], heads, nullptr, -1, true), 0);
      EXPECT_EQ(s.body.setup(&set), 0);
      EXPECT_EQ(LoadAccessoryModel(s.racket, data, "rck01", true), 0);
      s.body.setRacketSlot(0, &s.racket);
      s.body.selectRacket(0, true);
      s.model.bind(&s.body);
    }
    EXPECT_EQ(slots[0].human.initForMatch(&slots[0].model, &slots[0].attributes, &replay, &listener), 0);
    EXPECT_EQ(slots[1].bot.initForMatch(&slots[1].model, &slots[1].attributes, &replay, &listener, nullptr, nullptr,
                                        nullptr, 1),
              0);
    InputMapper mapper;
    mapper.setPort(0);
    Pilot pilot;
    pilot.tactic = tactic;
    mode->setListener(&listener);
    EXPECT_EQ(mode->setup(&setup, &stadium, nullptr, nullptr, physics.get(), &shell, nullptr, &replay), 0);
    EXPECT_EQ(mode->setPlayers2(&slots[0].human, &mapper, &slots[1].bot, &slots[1].bot), 0);
    mode->setRules(1, 2, 1, 0, 0);
    SeedRandom(seed);
    EXPECT_EQ(mode->start(0), 0);
    const KeyboardBinding binding = FirstLayout();
    TennisPlayer& me = slots[0].human;
    int countedPoints = 0;
    float returnAt = -1;
    for (; out.steps < maxSteps && mode->isRunning(); ++out.steps) {
      pilot.think(me, *mode, 0);
      if (script != nullptr && returnAt < 0 && mode->isRallyLive() && mode->context(0).mayHit()) returnAt = time;
      if (script != nullptr && returnAt >= 0) {
        const KeyboardLayout& l = kKeyboardLayouts[0];
        pilot.keys.down.erase(l.normal);
        if (!(*script)(time - returnAt, pilot.keys)) pilot.keys.down.erase(l.normal);
        if (mode->isPointOver()) break;
      }
      mapper.readKeyboard(pilot.keys, binding, true, 20);
      mode->update(shell.frameStep());
      time += shell.frameStep();
      for (; countedPoints < listener.pointsEnded; ++countedPoints)
        ++out.points[mode->sideOf(mode->matchRules().eventPlayer())];
      if (mode->isGameOverMenuShown()) break;
    }
    out.pilotShots = listener.pilotShots;
    if (returnAt >= 0 && listener.lastPilotShot > returnAt) out.returnToHit = listener.lastPilotShot - returnAt;
    out.games[0] = mode->getGames(0, 0);
    out.games[1] = mode->getGames(1, 0);
    mode->stop(0);
    mode.reset();
    for (int i = 0; i < 2; ++i) {
      slots[i].body.destroy();
      slots[i].racket.model.destroy();
    }
    stadium.unload();
    return out;
  }

  stadium_test::PackData data;
  AnimationSet set;
};

// A one-set match of two games against each computer, twice: the same match
// to the same end, the pilot winning a game against the easy computer and
// points against the normal one.
TEST_F(PilotMatch, WinsAGameAgainstTheEasyComputerAndPointsAgainstNormal) {
  for (int difficulty : {0, 1}) {
    SCOPED_TRACE(difficulty);
    const Result a = play(difficulty, 16, Tactic{});
    const Result b = play(difficulty, 16, Tactic{});
    EXPECT_TRUE(a == b) << "the same match twice";
    EXPECT_GT(a.games[0] + a.games[1], 1) << "played to its end";
    std::printf("against difficulty %d: points %d:%d, games %d:%d, %d returns by the pilot, %d steps\n", difficulty,
                a.points[0], a.points[1], a.games[0], a.games[1], a.pilotShots, a.steps);
    if (difficulty == 0) {
      EXPECT_GE(a.games[0], 1);
    }
    EXPECT_GE(a.points[0], 1);
  }
}

// The computer's first return of the match, the pilot settled on it, and the
// shot key tapped for 0.1 s at a time after that return: the taps that meet
// the ball form one window of at least a third of a second.
TEST_F(PilotMatch, TheShotKeyTappedAnywhereInAThirdOfASecondMeetsAFixedReturn) {
  const KeyboardLayout& l = kKeyboardLayouts[0];
  std::vector<std::pair<float, bool>> table;
  float hitAfter = -1;
  for (int k = 0; k <= 14; ++k) {
    const float from = 0.2f + 0.05f * k;
    const Script tap = [&](float since, Keys& keys) {
      const bool down = since >= from && since < from + 0.1f;
      if (down) keys.down.insert(l.normal);
      return down;
    };
    const Result r = play(1, 16, Tactic{}, 3000, &tap);
    table.emplace_back(from, r.pilotShots == 2);  // the serve and the return
    if (r.pilotShots == 2) hitAfter = r.returnToHit;
  }
  std::printf("the pilot meets the ball %.2f s after the return\n", hitAfter);
  std::printf("key down after the return (s)   before the hit (s)   returned\n");
  float first = -1, last = -1;
  int windows = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::printf("  %.2f                          %5.2f                %s\n", table[i].first, hitAfter - table[i].first,
                table[i].second ? "yes" : "no");
    if (!table[i].second) continue;
    if (i == 0 || !table[i - 1].second) ++windows;
    if (first < 0) first = table[i].first;
    last = table[i].first;
  }
  EXPECT_EQ(windows, 1);
  EXPECT_GE(last - first, 0.3f - 1e-4f) << "from " << first << " to " << last;
}

}  // namespace
