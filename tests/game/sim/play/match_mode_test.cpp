// The match flow headless: the after-point sequence walked through whole
// matches by scripted ball events (pauses, reactions and their cameras, the
// closing scene, retry and quit), the replay choice, the camera-point choice,
// the attract demo, and a match of two human players from their controls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/scene/stadium/stadium.h"
#include "game/sim/game_rules.h"
#include "game/sim/match_mode.h"
#include "game/sim/match_setup.h"
#include "play_fixture.h"

namespace {

// A player whose reactions are logged.
struct ReactingPlayer : TennisPlayer {
  EventLog* log = nullptr;
  int id = 0;
  void playReaction(const ControllerContext& c, int kind, int partner, int avoid) override {
    if (log) log->push_back(Format("react %d kind %d partner %d", id, kind, partner));
    TennisPlayer::playReaction(c, kind, partner, avoid);
  }
};

struct MatchPlayer {
  FakeModel model = FakeModel::WithStrokes();
  PlayerAttributes attributes;
  ReactingPlayer player;
  TestPad pad;
};

// What one match holds; made afresh for each match a test plays.
struct MatchObjects {
  PhysicsWorld physics;
  ReplayBuffer replay;
  MatchPlayer players[4];
  MatchMode mode;
};

struct MatchFlow : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(engine.ok());
    shell.log = &log;
    menu.log = &log;
    listener.log = &log;
    listener.menuDouble = &menu;
    setup.rules = &rules;
    fresh();
  }
  void fresh() {
    if (w != nullptr) w->mode.stop(0);
    w = std::make_unique<MatchObjects>();
    ASSERT_EQ(w->replay.allocate(64 * 1024), 0);
  }
  MatchMode& m() { return w->mode; }
  void begin(int count = 2, PlayShell* ports = nullptr, PlayEffects* effects = nullptr) {
    PhysicsWorld& physics = w->physics;
    ReplayBuffer& replay = w->replay;
    MatchPlayer* players = w->players;
    for (int i = 0; i < count; ++i) {
      MatchPlayer& p = players[i];
      p.attributes.skills.fill(50);
      p.attributes.sex = 1;
      p.player.log = &log;
      p.player.id = i;
      ASSERT_EQ(p.player.initForMatch(&p.model, &p.attributes, &replay, &listener), 0);
    }
    m().setListener(&listener);
    ASSERT_EQ(
        m().setup(&setup, &stadium, nullptr, nullptr, &physics, ports != nullptr ? ports : &shell, effects, &replay),
        0);
    if (count == 2) {
      ASSERT_EQ(m().setPlayers2(&players[0].player, &players[0].pad, &players[1].player, &players[1].pad), 0);
    } else {
      TennisPlayer* p[4];
      PlayerControls* c[4];
      for (int i = 0; i < 4; ++i) p[i] = &players[i].player, c[i] = &players[i].pad;
      ASSERT_EQ(m().setPlayers4(p, c), 0);
    }
    m().setRules(1, 2, 0, 1, 0);
    ASSERT_EQ(m().start(0), 0);
  }
  void step() { m().update(0.02f); }
  // Steps until the pause after a point starts; its length, or -1 when the mode stopped.
  float untilPause(int limit = 3000) {
    for (int i = 0; i < limit && m().isRunning(); ++i) {
      if (m().isPointOver()) return m().pointOverLength();
      step();
    }
    return m().isPointOver() ? m().pointOverLength() : -1.0f;
  }
  // Steps through the pause that runs, up to the step that ends it (which may
  // start the next one).
  void throughPause() {
    float last = m().pointOverTime();
    for (int i = 0; i < 3000 && m().isPointOver() && m().isRunning(); ++i) {
      step();
      if (m().pointOverTime() < last) return;
      last = m().pointOverTime();
    }
  }
  // A serve that lands in the server's own half: a fault.
  void serveFault() {
    const int s = m().server();
    m().setShotCount(1);
    m().onBallHitByPlayer(0, s);
    const float x = m().playerPositionSnapshot(s)[0] >= 0 ? 5.0f : -5.0f;
    m().matchBallBody().place({x, 0.03f, 0}, {0, 0, 0}, 0, 0);
    m().takeSnapshot();
    m().onBallBounce(0);
  }

  // A serve into the box and a second bounce there: an ace.
  void serveAce() {
    const int s = m().server();
    m().setShotCount(1);
    m().onBallHitByPlayer(0, s);
    const float x = m().bodySide(s) == 0 ? 3.0f : -3.0f, z = m().bodyHalf(s) == 1 ? 1.0f : -1.0f;
    m().matchBallBody().place({x, 0.03f, z}, {0, 0, 0}, 0, 0);
    m().takeSnapshot();
    m().onBallBounce(0);
    m().onBallBounce(0);
  }
  // A point to side 0: an ace on the second serve of its own, else a double fault.
  void secondServe() {
    if (m().sideOf(m().server()) == 0)
      serveAce();
    else
      serveFault();
  }

  test_support::StartedGameEngine engine;
  EventLog log;
  TestShell shell;
  TestMenu menu;
  LogListener listener;
  GameRules rules;
  MatchSetup setup;
  Stadium stadium;
  std::unique_ptr<MatchObjects> w;
};

TEST_F(MatchFlow, SetPlayersTwiceAndAStartWithoutPlayersFail) {
  PhysicsWorld& physics = w->physics;
  ReplayBuffer& replay = w->replay;
  MatchPlayer* players = w->players;
  ASSERT_EQ(m().setup(&setup, &stadium, nullptr, nullptr, &physics, &shell, nullptr, &replay), 0);
  EXPECT_EQ(m().start(0), -1) << "no players registered";
  EXPECT_EQ(m().setup(nullptr, &stadium, nullptr, nullptr, &physics, &shell, nullptr, &replay), -1);
  ASSERT_EQ(m().setup(&setup, &stadium, nullptr, nullptr, &physics, &shell, nullptr, &replay), 0);
  EXPECT_EQ(physics.bodyCount(), 1) << "set up twice, the ball is in the world once";
  ASSERT_EQ(m().setPlayers2(&players[0].player, &players[0].pad, &players[1].player, &players[1].pad), 0);
  EXPECT_EQ(m().setPlayers2(&players[2].player, &players[2].pad, &players[3].player, &players[3].pad), -1);
  EXPECT_EQ(m().getPlayerCount(), 2);
}

TEST_F(MatchFlow, AWholeMatchOfPointsFaultsReactionsClosingSceneAndRetry) {
  begin();
  EXPECT_EQ(m().cameraMode(), PlayMode::kCameraTv) << "a venue without splines skips the intro";
  EXPECT_FALSE(m().isIntroRunning());
  EXPECT_EQ(currentMatchScore, &m());

  struct Seen {
    int event;
    float pause;
    std::vector<std::string> reactions;
  };
  std::vector<Seen> seen;
  int points = 0;
  while (m().isRunning() && m().lastEvent() != kEventMatch && points < 40) {
    ++points;
    // The first serve: a fault and a pause of 1.2 s, then the second serve.
    serveFault();
    ASSERT_TRUE(m().isPointOver());
    EXPECT_FLOAT_EQ(m().pointOverLength(), 1.2f) << "point " << points;
    EXPECT_FALSE(m().pointDecided());
    throughPause();
    // The second serve decides the point: a pause of 1.0 s.
    secondServe();
    ASSERT_TRUE(m().isPointOver());
    EXPECT_FLOAT_EQ(m().pointOverLength(), 1.0f) << "point " << points;
    EXPECT_TRUE(m().pointDecided());
    log.clear();
    throughPause();
    // The reactions' pause: no launches were recorded, so no replay can play.
    ASSERT_EQ(m().afterPointPhase(), 1);
    ASSERT_TRUE(m().isPointOver());
    Seen s{m().lastEvent(), m().pointOverLength(), {}};
    for (const std::string& e : log)
      if (e.rfind("react", 0) == 0) s.reactions.push_back(e);
    EXPECT_EQ(m().cameraMode(), PlayMode::kCameraOrbit) << "a venue without camera points orbits the player";
    EXPECT_TRUE(m().isPlayerShown(0) && m().isPlayerShown(1));
    seen.push_back(s);
    if (s.event == kEventMatch) break;
    throughPause();
    EXPECT_EQ(m().cameraMode(), PlayMode::kCameraTv) << "the next point from the TV camera";
    EXPECT_EQ(m().lastEvent(), 0);
  }
  ASSERT_FALSE(seen.empty());
  ASSERT_EQ(seen.back().event, kEventMatch);
  // Side 0 wins every point.
  const std::vector<std::string> point = {"react 0 kind 4 partner 0", "react 1 kind 0 partner 0"};
  EXPECT_EQ(seen[0].event, kEventPoint);
  EXPECT_FLOAT_EQ(seen[0].pause, 3.0f);
  EXPECT_EQ(seen[0].reactions, point);
  int games = 0, changes = 0;
  for (const Seen& s : seen) {
    if (s.event == kEventGame) {
      ++games;
      EXPECT_EQ(s.reactions.size(), 2u);
      EXPECT_FLOAT_EQ(s.pause, 3.0f);
    }
    if (s.event == kEventChangeEnds) {
      ++changes;
      EXPECT_EQ(s.reactions, (std::vector<std::string>{"react 0 kind 8 partner 0", "react 1 kind 8 partner 0"}));
    }
  }
  // Two games: the first changes the ends, the second is the match.
  EXPECT_EQ(games, 0);
  EXPECT_EQ(changes, 1) << "the ends change after the first game";
  EXPECT_EQ(seen.size(), 8u);
  // The match ball: 4 s, the winners 7 and the losers 3.
  EXPECT_FLOAT_EQ(seen.back().pause, 4.0f);
  ASSERT_EQ(seen.back().reactions.size(), 2u);
  const int winner = m().sideOf(m().eventPlayer());
  EXPECT_EQ(seen.back().reactions[winner], Format("react %d kind 7 partner 0", winner));
  EXPECT_EQ(seen.back().reactions[1 - winner], Format("react %d kind 3 partner 0", 1 - winner));

  // The closing scene: everybody hidden, the game-over menu, 20 s pauses repeating.
  log.clear();
  throughPause();
  EXPECT_EQ(Count(log, "game-over menu"), 1);
  EXPECT_TRUE(m().isGameOverMenuShown());
  EXPECT_FALSE(m().isPlayerShown(0) || m().isPlayerShown(1));
  EXPECT_FLOAT_EQ(m().pointOverLength(), 20.0f);
  throughPause();
  EXPECT_TRUE(m().isPointOver()) << "the scene repeats while the menu waits";
  EXPECT_FLOAT_EQ(m().pointOverLength(), 20.0f);
  EXPECT_TRUE(m().isRunning());

  // Retry: code 1, and the match state starts a fresh match with the same players and rules.
  menu.gameOverAnswer = 1;
  step();
  EXPECT_FALSE(m().isRunning());
  EXPECT_EQ(m().stopCode(), 1);
  ASSERT_EQ(m().start(1), 0);
  EXPECT_EQ(m().getGames(0, 0) + m().getGames(1, 0), 0);
  EXPECT_EQ(m().getPlayerCount(), 2);
  EXPECT_EQ(m().matchRules().gamesPerSet(), 2);
  EXPECT_TRUE(m().isPlayerShown(0) && m().isPlayerShown(1));
}

// Plays points to side 0 until the match ball's reactions.
void PlayToMatchBall(MatchFlow& f) {
  for (int i = 0; i < 40 && f.m().isRunning(); ++i) {
    f.serveFault();
    f.throughPause();
    f.secondServe();
    f.throughPause();
    if (f.m().lastEvent() == kEventMatch) return;
    f.throughPause();
  }
}

TEST_F(MatchFlow, TheGameOverMenuQuitsWithCodeZero) {
  begin();
  PlayToMatchBall(*this);
  throughPause();
  ASSERT_TRUE(m().isGameOverMenuShown());
  menu.gameOverAnswer = 2;
  step();
  EXPECT_FALSE(m().isRunning());
  EXPECT_EQ(m().stopCode(), 0);
  EXPECT_EQ(currentMatchScore, nullptr);
}

TEST_F(MatchFlow, AFinalTheHumansWonHoldsTwelveSecondsAndEndsWithoutTheMenu) {
  struct Case {
    const char* what;
    int kind, final;
    int computerSlot;  // -1: both human
    std::uint8_t scaled;
    float pause;
    bool menu;
  };
  const Case cases[] = {
      {"quick game", 0, 0, -1, 0, 4.0f, true},
      {"arcade final, both human", 1, 1, -1, 0, 12.0f, false},
      {"tournament final, not final", 2, 0, -1, 0, 4.0f, false},
      {"scaled skills", 0, 0, -1, 1, 4.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setup.matchKind = c.kind;
    setup.final = c.final;
    setup.scaledSkills = c.scaled;
    log.clear();
    fresh();
    begin();
    PlayToMatchBall(*this);
    ASSERT_EQ(m().lastEvent(), kEventMatch);
    EXPECT_FLOAT_EQ(m().pointOverLength(), c.pause);
    if (c.kind != 0 && c.final) {
      const int winner = m().sideOf(m().eventPlayer());
      EXPECT_EQ(Count(log, Format("react %d kind 9", winner)), 1) << "the winners of a final play 9";
    }
    throughPause();
    EXPECT_EQ(m().isGameOverMenuShown(), c.menu);
    EXPECT_FLOAT_EQ(m().pointOverLength(), 20.0f);
    throughPause();
    if (c.menu) {
      EXPECT_TRUE(m().isRunning()) << "the closing scene repeats";
    } else {
      EXPECT_FALSE(m().isRunning()) << "the match ends after the closing scene";
      EXPECT_EQ(m().stopCode(), 0);
    }
  }
}

// The effects' calls of the shown side and the shadows, logged.
struct LoggedEffects : PlayEffects {
  EventLog log;
  void setFootprintsDisabled(int player, bool off) override { log.push_back(Format("prints %d %d", player, off)); }
  void setShadowFilter(int mode, int value) override { log.push_back(Format("filter %d %d", mode, value)); }
  void setShadowBlurPasses(int count) override { log.push_back(Format("blur %d", count)); }
};

TEST_F(MatchFlow, InDoublesTheReactionsShowOnlyTheWinningSide) {
  LoggedEffects effects;
  begin(4, nullptr, &effects);
  ASSERT_TRUE(m().isDoubles());
  serveFault();
  throughPause();
  secondServe();
  effects.log.clear();
  log.clear();
  throughPause();
  ASSERT_EQ(m().lastEvent(), kEventPoint);
  const int side = m().sideOf(m().eventPlayer());
  EXPECT_EQ(side, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m().isPlayerShown(i), i / 2 == side) << i;
  EXPECT_EQ(effects.log, (EventLog{"blur 0", "prints 0 0", "prints 1 0", "prints 2 1", "prints 3 1", "filter 2 0"}));
  // The partners play the same kind, the second avoiding the first's animation.
  EXPECT_EQ(Count(log, "react 0 kind 4 partner 0"), 1);
  EXPECT_EQ(Count(log, "react 1 kind 4 partner 1"), 1);
  EXPECT_EQ(Count(log, "react 2 kind 0 partner 0"), 1);
  EXPECT_EQ(Count(log, "react 3 kind 0 partner 1"), 1);
  effects.log.clear();
  throughPause();
  EXPECT_EQ(effects.log, (EventLog{"blur 0", "filter 0 0"})) << "the next point draws every caster";
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(m().isPlayerShown(i)) << i;
}

// Over points on both halves: each pair covers both halves, and the server
// stands diagonally across from the receiver.
TEST_F(MatchFlow, InDoublesEachPairStandsOnBothHalves) {
  begin(4);
  for (int point = 0; point < 3; ++point) {
    SCOPED_TRACE(testing::Message() << "point " << point);
    auto pos = [&](int slot) { return w->players[slot].model.pos; };
    const int server = m().server(), partner = server ^ 1;
    int receiver = -1;
    for (int i = 0; i < 4; ++i)
      if (std::fabs(pos(i).z) == 380.0f) receiver = i;
    ASSERT_GE(receiver, 0);
    EXPECT_NE(receiver / 2, server / 2);
    EXPECT_EQ(std::fabs(pos(partner).z), 300.0f);
    EXPECT_EQ(std::fabs(pos(partner).x), 1000.0f);
    EXPECT_LT(pos(server).z * pos(partner).z, 0) << "the server's partner on the other half";
    EXPECT_LT(pos(receiver).z * pos(receiver ^ 1).z, 0) << "the receiver's partner on the other half";
    EXPECT_LT(pos(server).z * pos(receiver).z, 0) << "the serve goes across";
    serveAce();
    throughPause();
    throughPause();
  }
}

TEST_F(MatchFlow, IsHumanWinBySidesOfComputerPlayers) {
  begin();
  struct Case {
    int type0, type1, player;
    bool won;
  };
  const Case cases[] = {{0, 0, 0, true},  {1, 1, 1, true}, {0, 1, 0, true},
                        {0, 1, 1, false}, {1, 0, 1, true}, {1, 0, 0, false}};
  for (const Case& c : cases) {
    setup.type[0] = c.type0;
    setup.type[1] = c.type1;
    EXPECT_EQ(m().isHumanWin(c.player), c.won) << c.type0 << c.type1 << " player " << c.player;
  }
}

TEST(MatchReplayChoice, ElevenShotsAlwaysSmashesAlwaysElseOneInEight) {
  struct Case {
    int shots, kind;
    std::uint32_t draw;
    bool replay;
  };
  const Case cases[] = {{11, 30, 1, true}, {10, 30, 1, false}, {3, 22, 1, true},
                        {3, 23, 5, true},  {3, 24, 1, false},  {3, 30, 8, true},
                        {3, 30, 16, true}, {3, 30, 9, false},  {1, 17, 0x7FFFFFF8, true}};
  for (const Case& c : cases)
    EXPECT_EQ(WantsReplay(c.shots, c.kind, c.draw), c.replay) << c.shots << " " << c.kind << " " << c.draw;
}

TEST(MatchCameraPoints, TheChoiceByStandardRandomAndSide) {
  test_support::StartedGameEngine engine;
  // Six standard points and two extra ones.
  const CameraPoint points[8] = {{100, 0, 0, 0, 30},  {2000, 0, 0, 0, 30},  {2000, 0, 0, 0, 30}, {-100, 0, 0, 0, 30},
                                 {-500, 0, 0, 0, 30}, {-3000, 0, 0, 0, 30}, {0, 500, 0, 0, 30},  {0, 600, 0, 0, 30}};
  struct Case {
    const char* what;
    int count;
    float x;
    bool standard, random;
    int lo, hi;
  };
  const Case cases[] = {
      {"x > 0: the farthest of 0..2, the lower on a tie", 8, 10, true, false, 1, 1},
      {"x < 0: the farthest of 3..5", 8, -10, true, false, 5, 5},
      {"x at the net's tolerance matches no side", 8, 1.1e-7f, true, false, -1, -1},
      {"x at minus the tolerance", 8, -1.1e-7f, true, false, -1, -1},
      {"random standard", 8, 10, true, true, 0, 5},
      {"an extra point", 8, 10, false, false, 6, 7},
      {"no extra point among six", 6, 10, false, false, -1, -1},
  };
  for (const Case& c : cases) {
    SeedRandom(5);
    const float at[3] = {c.x, 0, 0};
    for (int k = 0; k < 20; ++k) {
      const int i = ChooseCameraPoint(points, c.count, at, c.standard, c.random);
      EXPECT_GE(i, c.lo) << c.what;
      EXPECT_LE(i, c.hi) << c.what;
    }
  }
  // Near the farthest point the nearest of the others wins.
  const float near[3] = {-2900, 0, 0};
  EXPECT_EQ(ChooseCameraPoint(points, 8, near, true, false), 3);
}

TEST_F(MatchFlow, AnAttractDemoEndsAfterEightySecondsOrAtOnceOnAButton) {
  setup.demo = 1;
  begin();
  int steps = 0;
  while (m().isRunning() && steps < 5000) {
    step();
    ++steps;
  }
  EXPECT_FALSE(m().isRunning());
  EXPECT_EQ(m().stopCode(), 0);
  EXPECT_NEAR(steps * 0.02, 80.0, 0.05);

  // A button on a port that no player uses ends it at once.
  struct ButtonShell : TestShell {
    TestPad pad;
    const PlayerControls* portControls(int port) const override { return port == 2 ? &pad : nullptr; }
  } buttons;
  buttons.pad.portNumber = 2;
  fresh();
  begin(2, &buttons);
  step();
  EXPECT_TRUE(m().isRunning());
  EXPECT_TRUE(m().isPauseDisabled());
  buttons.pad.lob = 10;
  step();
  EXPECT_FALSE(m().isRunning());
}

}  // namespace

namespace {

TEST(SplineAdvance, TheSplinesFillTheIntroAndAnUnusableDurationEndsAtOnce) {
  struct Case {
    const char* what;
    float position, dt, duration, total, intro, want;
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"scaled so the splines last the intro", 0, 0.02f, 6, 9.5f, 12, 0.02f * (9.5f / 12) / 6},
      {"no intro length: the spline's own time", 0.5f, 0.02f, 4, 9.5f, 0, 0.5f + 0.02f / 4},
      {"zero duration", 0, 0.02f, 0, 9.5f, 12, 2},
      {"zero duration at dt 0", 0, 0, 0, 0, 0, 2},
      {"negative duration", 0, 0.02f, -3, 9.5f, 12, 2},
      {"infinite duration", 0, 0.02f, inf, 9.5f, 12, 2},
      {"duration not a number", 0, 0.02f, nan, 9.5f, 12, 2},
  };
  for (const Case& c : cases) {
    const float got = AdvanceSplinePosition(c.position, c.dt, c.duration, c.total, c.intro);
    EXPECT_NEAR(got, c.want, 1e-6f) << c.what;
  }
}

TEST_F(MatchFlow, AnOrbitClosingInStopsAtItsLimitAndAnUnregisteredPlayerKeepsTheMode) {
  begin();
  const int before = m().cameraMode();
  EXPECT_EQ(m().startOrbitCamera(1, 2, 300, 220, 90), -1);
  EXPECT_EQ(m().cameraMode(), before) << "no orbit around nobody";
  ASSERT_EQ(m().startOrbitCamera(1, 0, 300, 220, 90), 0);
  EXPECT_EQ(m().cameraMode(), PlayMode::kCameraOrbit);
  EXPECT_FLOAT_EQ(m().fov(), 60);
  m().setOrbitDistanceRate(-25);
  m().updateCamera(4.0f, 0);
  EXPECT_NEAR(m().orbit().distance(), 200, 1e-3);
  m().updateCamera(10.0f, 0);
  EXPECT_FLOAT_EQ(m().orbit().distance(), 100) << "held at the nearest distance";
  // The eye circles the player at that distance, looking at his head height.
  const Vec3 at = w->players[0].model.position();
  const Vec3& eye = m().cameraEye();
  EXPECT_NEAR(std::hypot(eye.x - at.x, eye.z - at.z), 100, 1e-2);
  EXPECT_FLOAT_EQ(m().cameraLookPoint().y, 150);
  // The match's orbit of a player: its draws in order, its rates on.
  SeedRandom(11);
  ASSERT_EQ(m().orbitCameraAt(7), 0) << "a player outside counts as player 0";
  EXPECT_GE(m().orbit().baseDistance, 100);
  EXPECT_LT(m().orbit().baseDistance, 300);
  EXPECT_EQ(m().orbit().rateOn[0] + m().orbit().rateOn[1] + m().orbit().rateOn[2], 3);
}

}  // namespace

namespace {

// Two human players from per-step control tables: the server presses
// "Normal shot" to start the serve and again for its power, aiming short with
// the stick held down; the receiver holds "Normal shot" while the ball comes.
// Without a venue the court has no extent and holds both players at the net,
// so only a short serve lands in; the rally on the sample venue is in
// match_venue_test.cpp.
struct Controls {
  int step, player, normal, y;
};

EventLog PlayScriptedRally(int steps) {
  test_support::StartedGameEngine engine;
  EventLog log;
  TestShell shell;
  TestMenu menu;
  LogListener listener;
  listener.log = &log;
  listener.menuDouble = &menu;
  menu.log = &log;
  GameRules rules;
  MatchSetup setup;
  setup.rules = &rules;
  Stadium stadium;
  MatchObjects w;
  EXPECT_EQ(w.replay.allocate(64 * 1024), 0);
  for (int i = 0; i < 2; ++i) {
    MatchPlayer& p = w.players[i];
    p.attributes.skills.fill(60);
    p.attributes.sex = 1;
    p.pad.portNumber = i;
    EXPECT_EQ(p.player.initForMatch(&p.model, &p.attributes, &w.replay, &listener), 0);
  }
  shell.intro = false;
  w.mode.setListener(&listener);
  EXPECT_EQ(w.mode.setup(&setup, &stadium, nullptr, nullptr, &w.physics, &shell, nullptr, &w.replay), 0);
  EXPECT_EQ(w.mode.setPlayers2(&w.players[0].player, &w.players[0].pad, &w.players[1].player, &w.players[1].pad), 0);
  SeedRandom(77);
  EXPECT_EQ(w.mode.start(0), 0);
  const Controls table[] = {{5, 0, 10, -10},  {6, 0, 0, -10},  {42, 0, 0, 0},
                            {34, 0, 10, -10}, {35, 0, 0, -10}, {60, 1, 10, 0}};
  for (int s = 0; s < steps; ++s) {
    for (const Controls& c : table)
      if (c.step == s) w.players[c.player].pad.normal = c.normal, w.players[c.player].pad.y = c.y;
    w.mode.update(0.02f);
    if (w.mode.shotCount() > 0 && Count(log, "step") == 0) log.push_back(Format("step %d shots", s));
  }
  log.push_back(Format("games %d %d points %d %d", w.mode.getGames(0, 0), w.mode.getGames(1, 0), w.mode.getPoints(0),
                       w.mode.getPoints(1)));
  w.mode.stop(0);
  return log;
}

TEST(MatchOfHumans, AServeFromTheControlsIsTossedHitAndJudged) {
  // The serve starts at the press, the toss raises the serve call and starts
  // the power meter, the second press marks the power, the stroke launches
  // the serve into the box and its second bounce there is the server's point;
  // a second later the reactions.
  const EventLog want = {"match start", "listener side 1", "serve call 0",         "power mark",      "shot 0",
                         "hit speed",   "step 42 shots",   "bounce -277 270",      "bounce -578 609", "score 15 0 0",
                         "crowd 0",     "replay 0",        "games 0 0 points 1 0", "match end"};
  EXPECT_EQ(PlayScriptedRally(200), want);
}

TEST(MatchOfHumans, TheSameControlsAndSeedGiveTheSameMatchTwice) {
  const EventLog first = PlayScriptedRally(700);
  const EventLog second = PlayScriptedRally(700);
  EXPECT_GT(first.size(), 20u) << "the reactions and the next point are in it";
  EXPECT_EQ(first, second);
}

}  // namespace
