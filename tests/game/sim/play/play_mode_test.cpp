// The play-mode frame headless: registration, start, contacts by kind,
// launches from the players' requests, the prompts and menus read through
// the in-game interface, the skip of the pause after a point, and the
// slowed replay of a rally.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/world/atomic.h"
#include "game/scene/extensions/atomic_owner.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/player/accessory_model.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/game_rules.h"
#include "play_fixture.h"

namespace {

// The frame with every operation of the derived modes logged.
class LoggingMode : public PlayMode {
 public:
  EventLog* log = nullptr;
  // Runs inside the frame, at the point where a derived mode would do its work, so a test can
  // place shot requests in the middle of a step.
  std::function<void(LoggingMode&)> step;
  void note(const std::string& s) {
    if (log) log->push_back(s);
  }
  // The "mode" prefix separates these entries from the listener's entry for the same contact, as
  // in "bounce 0 0" followed by "mode bounce 0".
  void onBallBounce(int ball) override { note(Format("mode bounce %d", ball)); }
  void onBallHitObject(int ball, int kind) override { note(Format("mode object %d %d", ball, kind)); }
  void onBallHitBox(int ball, int body) override { note(Format("mode box %d %d", ball, body)); }
  void onBallHitStadium(int ball) override { note(Format("mode stadium %d", ball)); }
  void onBallHitProp(int ball, int id) override { note(Format("mode prop %d %d", ball, id)); }
  void onBallHitByPlayer(int ball, int player) override { note(Format("mode hit by %d %d", ball, player)); }
  void onBoxContact(void*) override { note("mode box contact"); }
  int updateMode(float) override {
    // No entry is logged here, since one for each step would drown the events the tests compare.
    if (step) step(*this);
    return 0;
  }
  void onPointOver() override { note("mode point over"); }
  void afterPoint() override { note("mode after point"); }
  int onPauseMenu() override {
    note("mode pause menu");
    return 0;
  }
  int onPauseResult(bool quit) override {
    note(Format("mode pause result %d", quit));
    return 0;
  }
  int onGameOverResult(bool retry) override {
    note(Format("mode game over %d", retry));
    return 0;
  }
  void onReplayStart() override { note("mode replay start"); }
  void onReplayFinished() override { note("mode replay finished"); }
};

struct PlayFrame : ::testing::Test {
  // Wires the doubles and players but leaves mode.init to the tests, because some of them change
  // the rules or register other balls and players first.
  void SetUp() override {
    ASSERT_TRUE(engine.ok());
    shell.log = &log;
    menu.log = &log;
    listener.log = &log;
    listener.menuDouble = &menu;
    mode.log = &log;
    ASSERT_EQ(replay.allocate(64 * 1024), 0);
    physics.addBody(&ball.body);
    for (TestPlayer& p : players) ASSERT_EQ(p.init(&replay, &listener), 0);
  }
  // Two players on an unloaded venue (no intro splines), the listener in place.
  void startTwo(ReplayBuffer* recorder = nullptr) {
    mode.setListener(&listener);
    // The recorder is null unless a test asks for one, and only the tests that read launches or
    // play replays do.
    ASSERT_EQ(mode.init(&rules, &stadium, nullptr, nullptr, &physics, &shell, nullptr, recorder), 0);
    // The order matters: start refuses a match without a ball or without players, and the contexts
    // used below belong to players already added.
    ASSERT_EQ(mode.addBall(&ball.body), 0);
    ASSERT_EQ(mode.addPlayer(&players[0].player, &players[0].pad), 0);
    ASSERT_EQ(mode.addPlayer(&players[1].player, &players[1].pad), 0);
    // Both receive: a server would serve by himself after 3 s.
    players[0].player.takeReceivePosition(mode.context(0), 0, 0);
    players[1].player.takeReceivePosition(mode.context(1), 1, 0);
    ASSERT_EQ(mode.start(1), 0);
    // Drops what the start itself reported, so tests compare only the events of their own steps.
    log.clear();
  }
  void steps(int n) {
    // 50 steps make one second of play, which is how the step counts below turn into times.
    for (int i = 0; i < n; ++i) mode.update(0.02f);
  }

  test_support::StartedGameEngine engine;
  EventLog log;
  TestShell shell;
  TestMenu menu;
  LogListener listener;
  GameRules rules;
  Stadium stadium;
  PhysicsWorld physics;
  ReplayBuffer replay;
  TestBall ball;
  TestPlayer players[2];
  LoggingMode mode;
};

TEST_F(PlayFrame, RegistrationBeyondItsLimitsAndBadModelIndicesChangeNothing) {
  ASSERT_EQ(mode.init(&rules, &stadium, nullptr, nullptr, &physics, &shell, nullptr, nullptr), 0);
  EXPECT_EQ(mode.start(0), -1) << "no ball, no player";
  TestBall extra[9];
  // Eight balls fill the table. The ninth is refused with -1 and the count stays at 8; the boxes
  // also stop at eight and the players at four.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(mode.addBall(&extra[i].body), 0);
  EXPECT_EQ(mode.addBall(&extra[8].body), -1);
  EXPECT_EQ(mode.getBallCount(), 8);
  EXPECT_EQ(mode.start(0), -1) << "a ball but no player";
  BoxBody boxes[9];
  for (int i = 0; i < 8; ++i) ASSERT_EQ(mode.addBody(&boxes[i]), 0);
  EXPECT_EQ(mode.addBody(&boxes[8]), -1);
  TestPlayer more[5];
  for (int i = 0; i < 4; ++i) ASSERT_EQ(mode.addPlayer(&more[i].player, &more[i].pad), 0);
  EXPECT_EQ(mode.addPlayer(&more[4].player, &more[4].pad), -1);
  EXPECT_EQ(mode.getPlayerCount(), 4);
  FakeModel low;
  // Valid players are 0 to 3 and valid details 0 and 1, so each pair is just outside one end of
  // one range.
  for (auto [player, detail] : {std::pair{4, 0}, {-1, 0}, {0, 2}, {0, -1}})
    EXPECT_EQ(mode.setPlayerModel(player, detail, &low), -1) << player << " " << detail;
  EXPECT_EQ(mode.setPlayerModel(2, 1, &low), 0);
  EXPECT_EQ(mode.selectModelDetail(1), 0);
  EXPECT_EQ(more[2].player.body.model, &low);
  // These players were never given a model of their own, so keeping it shows as null. A switch
  // that copied the empty detail slot would look the same here.
  EXPECT_EQ(more[1].player.body.model, nullptr) << "a player without a detail-1 model keeps his own";
}

TEST_F(PlayFrame, ThreePlayersFailTheStartAndANullListenerKeepsTheEmbeddedOne) {
  mode.setListener(nullptr);
  EXPECT_TRUE(mode.hasDefaultListener());
  // A real listener is put in first, so the second null has to bring the embedded one back and not
  // merely leave it alone.
  mode.setListener(&listener);
  mode.setListener(nullptr);
  EXPECT_TRUE(mode.hasDefaultListener());
  ASSERT_EQ(mode.init(&rules, &stadium, nullptr, nullptr, &physics, &shell, nullptr, nullptr), 0);
  ASSERT_EQ(mode.addBall(&ball.body), 0);
  TestPlayer three[3];
  // Three fit in the table, which takes four. It is start that turns the number down.
  for (TestPlayer& p : three) ASSERT_EQ(mode.addPlayer(&p.player, &p.pad), 0);
  EXPECT_EQ(mode.start(0), -1);
  EXPECT_FALSE(mode.isRunning());
}

TEST_F(PlayFrame, AddBallGivesThePlayConstantsAndTheAtomicsOwnIds) {
  // Set before the ball is added, because addBall carries the size over into the ball's scale,
  // checked below.
  rules.ballSize = 2;
  ASSERT_EQ(mode.init(&rules, &stadium, nullptr, nullptr, &physics, &shell, nullptr, nullptr), 0);
  ASSERT_EQ(mode.addBall(&ball.body), 0);
  EXPECT_DOUBLE_EQ(ball.body.flight.mass, 0.134);
  EXPECT_DOUBLE_EQ(ball.body.flight.drag, 3.0);
  EXPECT_DOUBLE_EQ(ball.body.flight.restitution, 0.936);
  EXPECT_DOUBLE_EQ(ball.body.flight.gravity, -18.08);
  EXPECT_DOUBLE_EQ(ball.body.flight.speedKept, 0.99);
  EXPECT_FLOAT_EQ(ball.body.scale, 2.0f);
  // The ball reports its contacts to the mode; the contact test below calls that same entry point
  // by hand.
  EXPECT_EQ(ball.body.listener, &mode);
  // An atomic marked as the net's collision copy reads as such through the ball.
  Atomic* atomic = CreateAtomic();
  ASSERT_NE(atomic, nullptr);
  // With this id the ball keeps 0.2 of its bounce instead of the 0.936 checked above, provided
  // that addBall installed the reader that fetches the id.
  AtomicUserId::set(atomic, 40000);
  ASSERT_NE(ball.body.engineStadium.userIdReader, nullptr);
  EXPECT_DOUBLE_EQ(ball.body.restitutionFor(ball.body.engineStadium.userIdReader(atomic)), 0.2);
  DestroyAtomic(atomic);
}

TEST_F(PlayFrame, ContactsReachTheListenerAndTheModeByKindOwnerAndAccessoryId) {
  startTwo();
  // Only the first box is registered, so it is found as index 0 while the stray one is reported as
  // -1.
  BoxBody box, strayBox;
  ASSERT_EQ(mode.addBody(&box), 0);
  ModelHolder net, prop;
  net.kind = kNetCollisionKind;
  prop.kind = 7;
  // Only its address is used, as the owner recorded on the atomics; the log listener does not look
  // behind the pointer.
  int someModel = 0;
  Atomic* atomics[4];
  for (Atomic*& a : atomics) ASSERT_NE(a = CreateAtomic(), nullptr);
  AtomicOwner::set(atomics[0], kAtomicOwnerPlayer, &someModel);
  AtomicOwner::set(atomics[1], kAtomicOwnerAccessory, &net);
  AtomicOwner::set(atomics[2], kAtomicOwnerAccessory, &prop);
  AtomicOwner::set(atomics[3], kAtomicOwnerCourtPerson, &someModel);
  struct Case {
    const char* what;
    PhysicsBody* body;
    int kind;
    void* data;
    // Entries in the order they must arrive: the listener first, then the mode. Contacts with a
    // box go to the mode alone.
    std::vector<std::string> heard;
  };
  // The second number of "mode object" tells what was hit: 3 a player, 2 the net, 1 another
  // atomic. A prop goes to its own hook with the accessory's kind, here 7.
  const Case cases[] = {
      {"ground", &ball.body, kContactGround, nullptr, {"bounce 0 0", "mode bounce 0"}},
      {"player body", &ball.body, kContactAtomic, atomics[0], {"hit body", "mode object 0 3"}},
      {"net", &ball.body, kContactAtomic, atomics[1], {"hit net", "mode object 0 2"}},
      {"prop", &ball.body, kContactAtomic, atomics[2], {"hit object", "mode prop 0 7"}},
      {"stadium atomic", &ball.body, kContactAtomic, atomics[3], {"hit other", "mode object 0 1"}},
      {"stadium geometry", &ball.body, kContactStadium, nullptr, {"hit stadium", "mode stadium 0"}},
      {"registered box", &ball.body, kContactBox, &box, {"mode box 0 0"}},
      {"stray box", &ball.body, kContactBox, &strayBox, {"mode box 0 -1"}},
      {"box on the stadium", &box, kContactBoxStadium, nullptr, {"mode box contact"}},
  };
  // The origin makes the ground contact read exactly "bounce 0 0".
  ball.body.place({0, 0, 0}, {0, 0, 0}, 0, 0);
  for (const Case& c : cases) {
    log.clear();
    // Called directly, without a physics step, so each row tests the sorting of contacts and not
    // the collision itself.
    mode.onContact(c.body, c.kind, c.data);
    EXPECT_EQ(log, c.heard) << c.what;
  }
  EXPECT_TRUE(mode.matchBallTouched());

  // A ball that is not registered is ignored; during the pause after a point
  // the listener hears the contacts and the rules do not.
  TestBall stray;
  log.clear();
  for (int kind = 1; kind <= 4; ++kind) mode.onContact(&stray.body, kind, nullptr);
  EXPECT_TRUE(log.empty());
  mode.endPoint(1.0f, 1);
  // Compare with the table: the same two contacts now lack "mode bounce 0" and "mode object 0 2".
  mode.onContact(&ball.body, kContactGround, nullptr);
  mode.onContact(&ball.body, kContactAtomic, atomics[1]);
  EXPECT_EQ(log, (std::vector<std::string>{"bounce 0 0", "hit net"}));
  for (Atomic* a : atomics) DestroyAtomic(a);
}

// The launch message recorded for a shot, or null.
const std::uint8_t* LastLaunch(const ReplayBuffer& replay) {
  // The result points into the replay buffer and is no copy, so read it before anything else is
  // recorded.
  const std::uint8_t* found = nullptr;
  for (int p = 0; p < replay.writePosition();) {
    const std::uint8_t* m = replay.data() + p;
    // Byte 1 is the length of the whole message, header included. A length below 2 cannot be a
    // message, and a length of 0 would keep the walk on the same spot forever.
    if (m[1] < 2) break;
    if (m[0] == ReplayBuffer::kLaunch) found = m;
    p += m[1];
  }
  return found;
}

TEST_F(PlayFrame, ShotRequestsLaunchAtTheFactorAndTheLimitAndTossesWithoutIt) {
  startTwo(&replay);
  ASSERT_EQ(mode.startRecording(), 0);
  // At elevation 0 a drop of 1 m over d metres needs d sqrt(4.91) m/s: 50 m/s, 95 after the factor.
  const float distance = 50.0f / std::sqrt(4.91f) * 100;
  const float hit[3] = {-1000, 100, 0}, through[3] = {-990, 120, 5};
  // The second target lies 2 m up and only 2 m away. A ball leaving level cannot rise to it, so
  // the fallback speed of 7 is used, and 7 times 1.9 is 13.3.
  const float far[3] = {-1000, 0, distance}, high[3] = {-1000, 300, 200};
  struct Case {
    const char* what;
    bool toss;
    const float* target;
    float advance;
    double speed;
  };
  const Case cases[] = {
      {"shot at 95 launches at 90", false, far, 0, 90},
      {"toss at 95 keeps it", true, far, 0, 95},
      {"no solution gives 7", false, high, 0, 7.0 * 1.9},
      {"advanced", false, far, 0.05f, 90},
  };
  for (const Case& c : cases) {
    // The request has to come from inside the frame, so the lambda waits for the next step and
    // then removes itself to launch only once.
    mode.step = [&](LoggingMode& m) {
      ControllerContext& ctx = m.context(0);
      if (c.toss)
        ctx.requestToss(hit, c.target, 0, c.advance);
      else
        ctx.requestShot(hit, c.target, 0, 1.5f, 0.5f, c.advance, through, 33);
      *ctx.ballClaimedValue = 1;
      m.step = nullptr;
    };
    const int shots = mode.shotCount();
    log.clear();
    steps(1);
    const Vec3d v = ball.body.flight.velocity;
    const Vec3d p = ball.body.position();
    if (c.advance > 0) {
      // Launched and moved on by the advance time at once.
      EXPECT_GT(p.z, 1.0) << c.what;
    } else {
      EXPECT_NEAR(LengthVec3d(v), c.speed, 1e-3) << c.what;
      EXPECT_NEAR(p.x, -10.0, 1e-6) << c.what << ": placed at the hit point";
      EXPECT_NEAR(p.y, 1.0, 1e-6) << c.what;
    }
    if (c.target == far && c.advance == 0) {
      // Hit point and far target share their x, so a launch that is merely scaled has no sideways
      // speed.
      EXPECT_NEAR(v.x, 0, 1e-9) << c.what << ": the direction kept";
    }
    EXPECT_EQ(physics.running, 1) << c.what;
    EXPECT_EQ(mode.shotCount(), shots + (c.toss ? 0 : 1)) << c.what;
    EXPECT_EQ(mode.ballClaimed(0), 0) << c.what << ": the hitter's claim cleared";
    EXPECT_EQ(Count(log, "shot 33"), c.toss ? 0 : 1) << c.what;
    if (!c.toss) {
      EXPECT_EQ(mode.mayHit(0), 1) << c.what;
      EXPECT_EQ(mode.mayHit(1), 0) << c.what;
      EXPECT_EQ(Count(log, "mode hit by 0 0"), 1) << c.what;
      // The recorded kind is the hitter's current animation, not the 33 of the request that the
      // listener hears.
      EXPECT_EQ(mode.lastShotKind(), players[0].player.currentAnimation());
    }
    // The replay relaunches from the hit point, not from the through point.
    const std::uint8_t* m = LastLaunch(replay);
    ASSERT_NE(m, nullptr) << c.what;
    float from[3];
    // Offset 66 is not a multiple of 4, so the three floats are copied out and not read through a
    // cast pointer. They are still in centimetres and match the request exactly.
    std::memcpy(from, m + 66, sizeof from);
    EXPECT_EQ(from[0], hit[0]) << c.what;
    EXPECT_EQ(from[1], hit[1]) << c.what;
    EXPECT_EQ(from[2], hit[2]) << c.what;
  }
}

TEST_F(PlayFrame, AMissingHumanControllerHoldsThePlayUntilSpecialAndComputersNeverDo) {
  players[0].pad.portNumber = 0;   // a human
  players[1].pad.portNumber = -1;  // a computer reports no port
  startTwo();
  // Port 0 stays connected. The shell also answers false for the computer's -1, so the mode must
  // not take that for a missing controller.
  shell.connected[1] = shell.connected[2] = shell.connected[3] = false;
  steps(3);
  EXPECT_EQ(Count(log, "continue"), 0) << "computer players never raise the prompt";

  shell.connected[0] = false;
  steps(2);
  EXPECT_EQ(log, (std::vector<std::string>{"continue 0", "continue 0"}));
  EXPECT_TRUE(mode.isContinuePromptShown());
  EXPECT_EQ(mode.missingPort(), 0);
  log.clear();
  shell.connected[0] = true;
  steps(2);
  EXPECT_EQ(log, (std::vector<std::string>{"continue -1", "continue -1"}));
  players[0].pad.specialValue = 10;
  log.clear();
  steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"continue hidden"}));
  EXPECT_FALSE(mode.isContinuePromptShown());
  // The press that closed the prompt does not open the pause menu.
  steps(3);
  EXPECT_FALSE(mode.isPauseMenuShown());
  // One step with Special released, so that the next value is a new press; -10 shows that the
  // negative direction opens the menu too.
  players[0].pad.specialValue = 0;
  steps(1);
  players[0].pad.specialValue = -10;
  log.clear();
  steps(1);
  EXPECT_TRUE(mode.isPauseMenuShown());
  // The mode is told first, then the ports change over, and the menu appears last.
  EXPECT_EQ(log, (std::vector<std::string>{"mode pause menu", "ports 0", "pause menu 1"}));
}

TEST_F(PlayFrame, PauseMenuContinuesOrQuitsWithCodeZero) {
  players[0].pad.portNumber = 0;
  startTwo();
  players[0].pad.specialValue = 10;
  steps(1);
  ASSERT_TRUE(mode.isPauseMenuShown());
  players[0].pad.specialValue = 0;
  steps(2);
  // The menu keys go out on their press edges only.
  players[0].pad.y = -10;
  // Held for three steps, the stick still sends "key 1" once. It has to return to 0 before the
  // next push counts.
  steps(3);
  players[0].pad.y = 0;
  steps(1);
  players[0].pad.y = 10;
  steps(1);
  EXPECT_EQ(Count(log, "key 1"), 1);
  EXPECT_EQ(Count(log, "key 0"), 1);
  players[0].pad.y = 0;
  // Confirmed with "Normal shot": the press becomes a skip request, not a swing.
  players[0].pad.normal = 10;
  // The frame polls the menu, so the answer takes effect in the next step, while "Normal shot" is
  // down.
  menu.pauseAnswer = 1;
  log.clear();
  steps(1);
  EXPECT_FALSE(mode.isPauseMenuShown());
  EXPECT_EQ(mode.menuPresser(), 0);
  EXPECT_TRUE(mode.isSkipPending());
  // The 0 is the quit flag: play goes on.
  EXPECT_EQ(Count(log, "mode pause result 0"), 1);
  EXPECT_EQ(Count(log, "ports 1"), 1);
  players[0].pad.normal = 0;
  // 20 steps are 0.4 s, enough for the skip request to run out and the controls to come back.
  steps(20);
  EXPECT_FALSE(mode.isSkipPending());
  EXPECT_TRUE(mode.controlsEnabled(0));

  // The menu would still answer 1 when opened again, so the answer is cleared before Special is
  // pressed.
  menu.pauseAnswer = 0;
  players[0].pad.specialValue = 10;
  steps(1);
  players[0].pad.specialValue = 0;
  ASSERT_TRUE(mode.isPauseMenuShown());
  menu.pauseAnswer = 2;
  log.clear();
  steps(1);
  EXPECT_FALSE(mode.isRunning());
  // Code 0 is what tells a match that was quit from other endings.
  EXPECT_EQ(mode.stopCode(), 0);
  EXPECT_EQ(Count(log, "mode pause result 1"), 1);
}

TEST_F(PlayFrame, GameOverMenuGivesItsAnswerOnceAndTheClosingSceneGoesOn) {
  players[0].pad.portNumber = 0;
  startTwo();
  mode.showGameOverMenu(true);
  EXPECT_EQ(log, (std::vector<std::string>{"game-over menu", "ports 0"}));
  // With the answer still 0 the menu stays open however often it is polled.
  steps(3);
  EXPECT_TRUE(mode.isGameOverMenuShown());
  menu.gameOverAnswer = 1;
  log.clear();
  steps(1);
  // The whole log is compared, which shows that the answer was passed on once and the ports were
  // switched back.
  EXPECT_EQ(log, (std::vector<std::string>{"mode game over 1", "ports 1"}));
  EXPECT_FALSE(mode.isGameOverMenuShown());
  mode.showGameOverMenu(true);
  // Changed before the next step, because the 1 of the first answer is still set when the menu
  // opens again.
  menu.gameOverAnswer = 2;
  log.clear();
  steps(1);
  EXPECT_EQ(Count(log, "mode game over 0"), 1);
}

TEST_F(PlayFrame, ASkipPressEndsThePauseAfterFourTenthsAndNeverBecomesASwing) {
  players[0].pad.portNumber = 0;
  startTwo();
  // Three seconds, with 1 allowing a skip. The loop below covers only 2 s, so a pause that ignored
  // the press would leave ended at -1.
  mode.endPoint(3.0f, 1);
  players[0].pad.normal = 10;
  int ended = -1;
  for (int i = 0; i < 100 && ended < 0; ++i) {
    steps(1);
    if (!mode.isPointOver()) ended = i;
    EXPECT_NE(players[0].player.state, TennisPlayer::kSwinging) << "step " << i;
  }
  // The button is down from the start, but the skip waits: index 19 is the 20th step, and 20 times
  // 0.02 s is 0.4 s.
  EXPECT_EQ(ended, 19) << "the pause ends on the step that reaches 0.4 s";
  EXPECT_EQ(Count(log, "mode point over"), 1);
  EXPECT_EQ(Count(log, "mode after point"), 1);
  // The button stays down for another 0.8 s after the pause. The controls are withheld, so the old
  // press cannot start a stroke.
  for (int i = 0; i < 40; ++i) {
    steps(1);
    EXPECT_NE(players[0].player.state, TennisPlayer::kSwinging) << "held " << i;
  }
  EXPECT_FALSE(mode.controlsEnabled(0)) << "still held after 0.8 s";
  // 80 steps since the pause ended are 1.6 s, past the 1.5 s after which the controls return even
  // with the button still held.
  steps(40);
  EXPECT_TRUE(mode.controlsEnabled(0)) << "given back after 1.5 s";
  EXPECT_EQ(Count(log, "shot"), 0);

  // An unskippable pause runs its length.
  mode.endPoint(1.0f, 0);
  players[0].pad.normal = 0;
  steps(30);
  // A new press 0.6 s into the pause, later than the 0.4 s a skip has to wait, so only the 0 given
  // to endPoint can keep the pause going.
  players[0].pad.normal = 10;
  steps(19);
  EXPECT_TRUE(mode.isPointOver());
  // 49 steps have passed. The 50th may fall just short of 1 s after rounding, so one more is
  // allowed.
  steps(2);  // 1 s of summed float steps
  EXPECT_FALSE(mode.isPointOver());
}

// A rally of shots launched from where the ball is, across the net and back.
struct Rally : PlayFrame {
  // The shots are 60 steps, or 1.2 s, apart, and the two players take turns.
  static constexpr int kShotSteps[] = {10, 70, 130, 190};
  // Entry i is the ball's position after update i, counted from 0; the replays are compared
  // against it by index.
  std::vector<Vec3d> live;
  void play() {
    startTwo(&replay);
    ASSERT_EQ(mode.startRecording(), 0);
    int stepIndex = 0;
    // The lambda refers to stepIndex, a local of this function, so step has to be cleared before
    // play returns.
    mode.step = [&](LoggingMode& m) {
      for (int s = 0; s < 4; ++s)
        if (stepIndex == kShotSteps[s]) {
          const float side = s % 2 == 0 ? -1.0f : 1.0f;
          // For the second shot, s = 1, side is 1: hit from (1000, 100, 100) towards (-900, 0,
          // 100), in centimetres.
          const float hit[3] = {side * 1000, 100, side * 100.0f * s};
          const float aim[3] = {-side * 900, 0, 100};
          // Only the third shot is advanced, by 0.01 s, so the recording also holds a launch that
          // was moved on within its step. The kinds run from 30 to 33.
          m.context(s % 2).requestShot(hit, aim, 8, 0.5f, 0.1f, s == 2 ? 0.01f : 0, hit, 30 + s);
        }
    };
    // 240 steps are 4.8 s and leave 50 steps of flight after the last shot, for the replay to be
    // compared with.
    for (stepIndex = 0; stepIndex < 240; ++stepIndex) {
      mode.update(0.02f);
      live.push_back(ball.body.position());
    }
    mode.step = nullptr;
    replay.stop();
  }
};

TEST_F(Rally, AReplayAtFullSpeedRetracesTheLiveBallStepForStep) {
  play();
  EXPECT_EQ(mode.shotCount(), 4);
  ASSERT_EQ(mode.startReplay(1), 0);
  // The last shot has s = 3 and belongs to player 3 % 2 = 1.
  EXPECT_EQ(mode.replayShooter(), 1);
  EXPECT_TRUE(mode.isReplayPlaying());
  EXPECT_EQ(Count(log, "mode replay start"), 1);
  // The replay starts 40 steps before the last launch.
  const int start = mode.replayStartStep();
  // Loop index 190 is the 191st update, hence the + 1: 191 - 40 = 151.
  EXPECT_EQ(start, kShotSteps[3] + 1 - PlayMode::kSeekSteps);
  log.clear();
  int compared = 0;
  for (int j = 0; mode.isReplayPlaying() && j < 100; ++j) {
    mode.update(0.02f);
    // The step that ends the replay is not compared, which is why one step fewer than
    // kPlaybackSteps is accepted below.
    if (!mode.isReplayPlaying()) break;
    // After its first update, j = 0, the replay must be where the live ball was at index start.
    const Vec3d p = ball.body.position(), q = live[start + j];
    EXPECT_NEAR(p.x, q.x, 1e-5) << "step " << j;
    EXPECT_NEAR(p.y, q.y, 1e-5) << "step " << j;
    EXPECT_NEAR(p.z, q.z, 1e-5) << "step " << j;
    ++compared;
  }
  EXPECT_GE(compared, PlayMode::kPlaybackSteps - 1);
  EXPECT_EQ(Count(log, "mode replay finished"), 1);
  EXPECT_EQ(Count(log, "shot"), 0) << "a replay reports no shots";
  EXPECT_EQ(Count(log, "bounce"), 0) << "nor contacts";
}

TEST_F(Rally, AReplayAtHalfSpeedPassesTheSamePointsAtTheMatchingTimes) {
  play();
  ASSERT_EQ(mode.startReplay(2), 0);
  const int start = mode.replayStartStep();
  // Half steps integrate the flight in other sub-steps: within 1 cm.
  constexpr double kTolerance = 0.01;
  int compared = 0;
  for (int j = 0; mode.isReplayPlaying() && j < 200; ++j) {
    mode.update(0.02f);
    // Two updates make one live step, so only odd j fall on a recorded position. After j = 5, six
    // half steps equal three live ones, the third of which is live[start + 2].
    if (!mode.isReplayPlaying() || j % 2 == 0) continue;
    const Vec3d p = ball.body.position(), q = live[start + j / 2];
    EXPECT_NEAR(p.x, q.x, kTolerance) << "step " << j;
    EXPECT_NEAR(p.y, q.y, kTolerance) << "step " << j;
    EXPECT_NEAR(p.z, q.z, kTolerance) << "step " << j;
    ++compared;
  }
  EXPECT_GE(compared, PlayMode::kPlaybackSteps - 2);
}

TEST_F(Rally, ASlowdownBelowOneAndARallyOfOneShotAreNotReplayed) {
  play();
  // A slowdown of 1 is full speed; 0 and negative values are refused before any playback begins.
  EXPECT_EQ(mode.startReplay(0), -1);
  EXPECT_EQ(mode.startReplay(-3), -1);
  EXPECT_FALSE(mode.isReplayPlaying());

  // One shot in the recording: nothing to seek back to.
  ASSERT_EQ(mode.startRecording(), 0);
  const float hit[3] = {-1000, 100, 0}, aim[3] = {900, 0, 0};
  mode.step = [&](LoggingMode& m) {
    m.context(0).requestShot(hit, aim, 8, 0, 0, 0, hit, 30);
    m.step = nullptr;
  };
  // Two seconds of flight follow the single shot, so the refusal comes from the missing earlier
  // shot and not from an empty recording.
  steps(100);
  replay.stop();
  EXPECT_EQ(mode.startReplay(1), -1);
  EXPECT_FALSE(mode.isReplayPlaying());
}

}  // namespace
