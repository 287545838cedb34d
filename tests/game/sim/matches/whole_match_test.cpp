// Whole matches headless, from the first serve to the game-over menu:
// computers at each difficulty, doubles and mixed doubles, human test pilots
// against computers, and the computer doubles once more through the match
// audio over a recording sound library. Every run twice with a full
// tear-down between: the logs of every listener call and of the ball's
// position each step are identical, and an independent scorer agrees with
// every score the match gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/raster.h"
#include "engine/plugins/random.h"
#include "game/audio/match_audio.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/camera/tv_camera.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/player/player_model.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/arcade_setup.h"
#include "game/sim/game_rules.h"
#include "game/sim/match_mode.h"
#include "game/sim/match_setup.h"
#include "game/sim/player/computer_player.h"
#include "game/sim/player/player_model_adapter.h"
#include "sound/audio_facade.h"
#include "tests/game/audio/recording_audio.h"
#include "tests/game/scene/camera/picture_helpers.h"
#include "tests/game/scene/stadium/venue_fixture.h"
#include "tests/game/sim/play/play_fixture.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/sample_player.h"

namespace {

using match_test::Log;
using match_test::RecordingMenu;
using match_test::RecordingSondrel;
using match_test::Say;

// Every listener call with its arguments, then on to the base.
template <typename Base>
class Logged : public Base {
 public:
  // Must be set before the first event arrives, since note() uses it unchecked. The recording menu
  // and sound library write to the same log, which puts all of them in one order.
  Log* log = nullptr;
  // Needed only when the base has no menu of its own: Play sets it for the silent listener, while
  // the audible one is given the menu through start().
  IGMenuInterface* menu = nullptr;
  // Each handler notes its event before it calls the base, so whatever the base causes to be
  // logged, such as a sound, comes after the event that led to it.
  void note(const std::string& s) { log->push_back(s); }
  void onBallBounce(const BallContactEvent* e, float v) override {
    note(Say("bounce %.2f %.2f %.2f %.3f", e->position[0], e->position[1], e->position[2], v));
    Base::onBallBounce(e, v);
  }
  // The pointers stay out of the text here and in the other handlers: addresses can differ between
  // two runs, and the logs are compared as strings.
  void onBallHitOther(const BallContactEvent* e, float v, const Atomic* a) override {
    note(Say("hit other %.3f", v));
    Base::onBallHitOther(e, v, a);
  }
  void onBallHitObject(const BallContactEvent* e, float v, const AtomicGroupHandle* o) override {
    note(Say("hit object %.3f", v));
    Base::onBallHitObject(e, v, o);
  }
  void onBallHitNet(const BallContactEvent* e, const AtomicGroupHandle* n) override {
    note(Say("net %.2f %.2f", e->position[0], e->position[1]));
    Base::onBallHitNet(e, n);
  }
  void onBallHitPlayerModel(const BallContactEvent* e, const PlayerModel* m) override {
    note("hit body");
    Base::onBallHitPlayerModel(e, m);
  }
  void onBallHitStadium(const BallContactEvent* e, float v, const Stadium* s) override {
    note(Say("hit stadium %.3f", v));
    Base::onBallHitStadium(e, v, s);
  }
  void onShot(const float* p, const PlayerModel* m, std::int32_t k, double s, double c) override {
    // Play counts shots by the leading "shot ", so no other event's text may start with it.
    note(Say("shot %.2f %.2f %.2f kind %d %.4f %.4f", p[0], p[1], p[2], k, s, c));
    Base::onShot(p, m, k, s, c);
  }
  void onIntroStart(Stadium* s) override {
    note("intro start");
    Base::onIntroStart(s);
  }
  void onIntroEnd(Stadium* s) override {
    note("intro end");
    Base::onIntroEnd(s);
  }
  void onPositionEvent(std::int32_t p, const float* v) override {
    note(Say("position %d", p));
    Base::onPositionEvent(p, v);
  }
  void onListenerSide(std::int32_t s) override {
    note(Say("listener side %d", s));
    Base::onListenerSide(s);
  }
  void onCrowdReaction(Stadium* s, std::int32_t k) override {
    note(Say("crowd %d", k));
    Base::onCrowdReaction(s, k);
  }
  void onCrowdQuiet(Stadium* s) override {
    note("crowd quiet");
    Base::onCrowdQuiet(s);
  }
  void onMatchStart() override {
    note("match start");
    Base::onMatchStart();
  }
  void onMatchEnd() override {
    note("match end");
    Base::onMatchEnd();
  }
  void onScoreCall(std::int32_t a, std::int32_t b, std::int32_t s) override {
    // Play reads this line back with sscanf to compare the called score with its own. The word and
    // the order of the three numbers must match there; the same goes for the "game" line.
    note(Say("score %d %d %d", a, b, s));
    Base::onScoreCall(a, b, s);
  }
  void onDeuce(std::int32_t n) override {
    // Play knows the end of a point by the first word of this line, as it does for "advantage" and
    // "match won".
    note(Say("deuce %d", n));
    Base::onDeuce(n);
  }
  void onAdvantage(std::int32_t s) override {
    note(Say("advantage %d", s));
    Base::onAdvantage(s);
  }
  void onTiebreak() override {
    note("tiebreak");
    Base::onTiebreak();
  }
  void onEndsChanged(std::int32_t a, std::int32_t b) override {
    note(Say("ends %d %d", a, b));
    Base::onEndsChanged(a, b);
  }
  void onGameWon(std::int32_t s, std::int32_t a, std::int32_t b) override {
    note(Say("game %d %d %d", s, a, b));
    Base::onGameWon(s, a, b);
  }
  void onSetWon(std::int32_t s) override {
    note(Say("set %d", s));
    Base::onSetWon(s);
  }
  void onMatchWon(std::int32_t s) override {
    note(Say("match won %d", s));
    Base::onMatchWon(s);
  }
  void onServeFault(std::int32_t s, std::int32_t l, std::int32_t f) override {
    note(Say("fault %d %d %d", s, l, f));
    Base::onServeFault(s, l, f);
  }
  void onOutCall(std::int32_t s) override {
    note(Say("out %d", s));
    Base::onOutCall(s);
  }
  void onFaultCall(std::int32_t s) override {
    note(Say("fault call %d", s));
    Base::onFaultCall(s);
  }
  void onSurfaceContact(const float* p, std::int32_t f, std::int32_t k) override {
    // Height is left out; only the place on the ground is logged.
    note(Say("surface %.1f %.1f %d %d", p[0], p[2], f, k));
    Base::onSurfaceContact(p, f, k);
  }
  void onPlayerGrunt(std::int32_t p, const float* v, std::int32_t u) override {
    note(Say("grunt %d", p));
    Base::onPlayerGrunt(p, v, u);
  }
  void onValue(std::int32_t s) override {
    note(Say("serve %d", s));
    Base::onValue(s);
  }
  void onHitSpeed(float v) override {
    note(Say("hit speed %.3f", v));
    Base::onHitSpeed(v);
  }
  void onServePower(float v) override {
    note(Say("power %.3f", v));
    Base::onServePower(v);
  }
  void onServePowerMark(float v) override {
    note(Say("power mark %.3f", v));
    Base::onServePowerMark(v);
  }
  void onReplay(std::uint8_t on) override {
    note(Say("replay %d", on));
    Base::onReplay(on);
  }
  void onMatchResult() override {
    note("result");
    Base::onMatchResult();
  }
  // The base's own menu goes first, so that audio started with a menu keeps using that one.
  IGMenuInterface* interfaceListener() override {
    IGMenuInterface* m = Base::interfaceListener();
    return m != nullptr ? m : menu;
  }
};

// Counts tennis from the point winners alone: one set of two games, the
// deciding point at deuce, a tie-break at two all.
struct Scorer {
  // Plain counts, not 15 or 30: Play turns them into called scores when it compares.
  int points[2] = {0, 0};
  int games[2] = {0, 0};
  bool tiebreak = false;
  bool over = false;
  int winner = -1;
  // Takes the side that won the point. The rally itself is never looked at, which is what makes
  // the count independent of the rules under test.
  void point(int side) {
    const int other = 1 - side;
    ++points[side];
    if (tiebreak) {
      // 6-4 ends the tie-break, 6-5 does not and 7-5 does. The return keeps the four-point rule
      // below from ending it early.
      if (points[side] >= 6 && points[side] - points[other] >= 2) game(side);
      return;
    }
    if (points[side] >= 4) game(side);  // 40 all: the deciding point
  }
  // Clears the points of both sides, then decides whether the set ends, goes to a tie-break or
  // simply goes on.
  void game(int side) {
    points[0] = points[1] = 0;
    ++games[side];
    // 2-0 and 3-1 end the set, 2-1 plays on, and 2-2 leads to the tie-break, whose winner takes
    // the set 3-2 without needing a lead of two games. The tiebreak flag stays set after the end,
    // so readers must look at over as well.
    if (tiebreak || (games[side] >= 2 && games[side] - games[1 - side] >= 2)) {
      over = true;
      winner = side;
    } else if (games[0] == 2 && games[1] == 2) {
      tiebreak = true;
    }
  }
};

// A player holding a controller on a port of its own, played as a good
// player would: it runs to where the ball will be met, holds the shot
// button as the ball comes, and aims with the stick at the open court.
class PilotPad : public PlayerControls {
 public:
  int portNumber = 0;
  // The state of the pad for one step: 0 and 1 are the stick's x and y, 2 the normal shot, 3 the
  // lob. think() fills it, and the match reads it through the methods below during the update that
  // follows.
  int values[7] = {};
  int port() const override { return portNumber; }
  int moveX() const override { return values[0]; }
  int moveY() const override { return values[1]; }
  int normalShot() const override { return values[2]; }
  int lobShot() const override { return values[3]; }
  int curve() const override { return 0; }
  int spin() const override { return 0; }
  int special() const override { return 0; }

  // Computed from the rally before the player's step.
  void think(const TennisPlayer& player, MatchMode& mode, int index, int sideOfPlayer) {
    // Everything is let go first, so a button stays down only while each new step asks for it
    // again.
    for (int& v : values) v = 0;
    const Vec3 me = player.body.position();
    const int server = mode.server();
    if (!mode.serveStruck()) {
      // The server holds the button to start and presses at the meter's top.
      if (server == index) values[2] = player.state == TennisPlayer::kServing || mode.isRallyLive() ? 10 : 0;
      // Until the serve is struck nobody moves the stick, and a player who is not serving leaves
      // the button alone too.
      return;
    }
    if (!mode.isRallyLive()) return;
    const float* ball = mode.ballPositionSnapshot();
    // The end the player stands at, as a sign. Multiplied by it, an x on his own half is positive
    // whichever end he has.
    const float sign = me.x >= 0 ? 1.0f : -1.0f;
    // Coming towards this end: meet it at the depth it will have.
    const bool coming = ball[0] * sign > 0 || mode.shotVelocity()[0] * sign > 0;
    if (!coming) {
      // With the ball going away he returns to the middle of his half, 1000 deep at z 0, to wait
      // for the next shot.
      goTo(player, {sign * 1000.0f, 0, 0});
      return;
    }
    const ControllerContext& c = mode.context(index);
    // Where the ball is now, on the ground: the target when no predicted point passes the test
    // below.
    Vec3 meet{ball[0], 0, ball[2]};
    for (const Vec3& p : c.prediction)
      if (p.x * sign > 300 && p.y < 150 && p.y > 20 && std::fabs(p.x) > std::fabs(me.x) - 600) {
        // The first point that fits wins: on his half more than 300 from the net, between 20 and
        // 150 high, and at most 600 nearer the net than he is. Standing at x = -1000, he takes
        // points with x below -400.
        meet = p;
        break;
      }
    goTo(player, meet);
    const float dx = me.x - ball[0], dz = me.z - ball[2];
    // Distance over the ground, without height. With the ball 400 away in x and 300 in z it is
    // 500, so the button is held.
    if (std::sqrt(dx * dx + dz * dz) < 700) values[2] = 10;
    // Aim across: the stick pushes the cursor to the side the player is not on.
    values[0] = me.z > 0 ? -10 : 10;
    (void)sideOfPlayer;
  }

 private:
  void goTo(const TennisPlayer& player, const Vec3& p) {
    const Vec3 me = player.body.position();
    const float dx = me.x - p.x, dz = me.z - p.z;
    // The stick as the body reads it: mirrored for a side-0 player unless the
    // view is mirrored, as a human sees the court.
    const int flip = player.body.mirror != player.body.side ? -1 : 1;
    // Full stick or none, with a dead band of 80 each way so that he does not shake about the
    // target. From x 1100 to a target at 1000 dx is 100 and the stick gives 10 times flip; from
    // 1050 it gives 0.
    values[1] = flip * (dx < -80 ? -10 : dx > 80 ? 10 : 0);
    values[0] = flip * (dz < -80 ? -10 : dz > 80 ? 10 : 0);
  }
};

// Everything one player needs for a match. Bot and human are both present, and the computer flag
// selects which is handed to the match, so it has to be set before player() or controls() is
// called. Body, racket and attributes are passed on by pointer, so the slot must outlive the match
// mode.
struct Slot {
  bool computer = true;
  int sex = 1;
  PlayerModel body;
  ModelHolder racket;
  PlayerModelAdapter model;
  PlayerAttributes attributes;
  ComputerPlayer bot;
  TennisPlayer human;
  PilotPad pad;
  TennisPlayer& player() { return computer ? static_cast<TennisPlayer&>(bot) : human; }
  // A ComputerPlayer is both the player and its own controls, so the bot answers here and in
  // player(). The cast gives the two branches one type, as bot and pad are only related through
  // PlayerControls.
  PlayerControls& controls() { return computer ? static_cast<PlayerControls&>(bot) : pad; }
};

// One match to play. The mode decides between two and four slots, and the same seed must give the
// same log.
struct Config {
  const char* name;
  int mode;  // 0 singles, 1 doubles, 2 mixed
  int difficulty;
  int humans;  // the first n slots are pilots
  std::uint32_t seed;
};

// What a run leaves behind after its tear-down. The -1 values mean that no end was reached; winner
// comes from the Scorer, not from the match.
struct Outcome {
  Log log;
  int steps = 0;
  int stopCode = -1;
  int winner = -1;
  int points = 0;
  int shots = 0;
};

// The venue and players of the sample pack, built for every run.
struct Pack {
  // Both are borrowed from the test fixture and are valid only between its SetUp and TearDown.
  stadium_test::PackData* data = nullptr;
  AnimationSet* set = nullptr;
};

// One match from construction to tear-down.
using StepHook = std::function<void(MatchMode&, Slot*, Stadium&)>;

// Builds the players and the venue, steps the match until it stops, and checks each point against
// a Scorer. A given set-up is used in place of the own one and receives the result; its types and
// ports must agree with config.humans. The hook runs after each update, while the match and all
// slots are still alive.
Outcome Play(const Config& config, bool withAudio, const Pack& pack, MatchSetup* given = nullptr,
             const StepHook* hook = nullptr) {
  Outcome out;
  Log& log = out.log;
  TestShell shell;
  RecordingMenu menu;
  menu.log = &log;
  GameRules rules;
  rules.difficulty = config.difficulty;
  MatchSetup own;
  own.rules = &rules;
  own.mode = config.mode;
  MatchSetup& setup = given != nullptr ? *given : own;
  // This writes into the caller's rules, so a given set-up must come with rules.
  if (given != nullptr) setup.rules->difficulty = config.difficulty;
  Stadium stadium;
  EXPECT_EQ(stadium.load(*pack.data, Stadium::info(0)), 0);
  auto physics = std::make_unique<PhysicsWorld>();
  ReplayBuffer replay;
  EXPECT_EQ(replay.allocate(64 * 1024), 0);
  const int count = config.mode == 0 ? 2 : 4;
  auto slots = std::make_unique<Slot[]>(4);
  AudioFacade audio;
  // The factory holds a reference to the log inside out, which is declared before audio and so
  // lives longer.
  audio.setLibraryFactory([&log] { return std::make_unique<RecordingSondrel>(&log); });
  Logged<MatchAudio> audible;
  Logged<MatchEventListener> silent;
  MatchEventListener* listener = nullptr;
  if (withAudio) {
    EXPECT_EQ(audio.create(nullptr, nullptr, false), 0);
    EXPECT_EQ(audio.loadStadiumAudio(7, 0, 2, 2), 0);
    audible.log = &log;
    audible.start(&stadium, &audio, &menu, &setup, nullptr);
    listener = &audible;
  } else {
    silent.log = &log;
    silent.menu = &menu;
    listener = &silent;
  }
  auto mode = std::make_unique<MatchMode>();
  // The set-up draws too (the computers' styles): seeded as the match is.
  SeedRandom(config.seed);
  for (int i = 0; i < count; ++i) {
    Slot& s = slots[i];
    s.computer = i >= config.humans;
    // In mixed doubles the even slots get 1 and the odd ones 0, so each pair of partners, 0 with 1
    // and 2 with 3, has one of both.
    s.sex = config.mode == 2 ? (i % 2 == 0 ? 1 : 0) : 1;
    s.attributes.skills.fill(60);
    s.attributes.sex = s.sex;
    // A given set-up has its types and ports already; only the own one is filled in here.
    if (given == nullptr) {
      setup.type[std::size_t(i)] = s.computer ? 1 : 0;
      setup.port[std::size_t(i)] = s.computer ? -1 : i;
    }
    s.pad.portNumber = setup.port[std::size_t(i)];
    char heads[16];
    std::snprintf(heads, sizeof heads, "%s%02d", makedata::kPlayerHeadStems[0][s.sex == 1 ? 0 : 1], i + 2);
    EXPECT_EQ(
        s.body.buildFromFiles(*pack.data, makedata::kPlayerBodies[0][s.sex == 1 ? 0 : 1], heads, nullptr, -1, true), 0);
    EXPECT_EQ(s.body.setup(pack.set), 0);
    EXPECT_EQ(LoadAccessoryModel(s.racket, *pack.data, "rck01", true), 0);
    s.body.setRacketSlot(0, &s.racket);
    s.body.selectRacket(0, true);
    s.model.bind(&s.body);
  }
  // A second loop, because a computer looks at its partner's slot: slot 0 needs slot 1, which the
  // first loop fills only afterwards.
  for (int i = 0; i < count; ++i) {
    Slot& s = slots[i];
    if (s.computer) {
      // Flipping the lowest bit pairs 0 with 1 and 2 with 3. A singles player, or one whose
      // partner is a pilot, gets a null link.
      const int partner = count == 4 ? (i ^ 1) : -1;
      ComputerPlayer* link = partner >= 0 && slots[partner].computer ? &slots[partner].bot : nullptr;
      EXPECT_EQ(s.bot.initForMatch(&s.model, &s.attributes, &replay, listener, link, nullptr, nullptr, i), 0);
    } else {
      EXPECT_EQ(s.human.initForMatch(&s.model, &s.attributes, &replay, listener), 0);
    }
  }
  mode->setListener(listener);
  EXPECT_EQ(mode->setup(&setup, &stadium, nullptr, nullptr, physics.get(), &shell, nullptr, &replay), 0);
  if (count == 2) {
    EXPECT_EQ(mode->setPlayers2(&slots[0].player(), &slots[0].controls(), &slots[1].player(), &slots[1].controls()), 0);
  } else {
    TennisPlayer* p[4];
    PlayerControls* c[4];
    for (int i = 0; i < 4; ++i) p[i] = &slots[i].player(), c[i] = &slots[i].controls();
    EXPECT_EQ(mode->setPlayers4(p, c), 0);
  }
  // The Scorer has its match format written into its code, so a change of length or deuce rule
  // here needs the same change there.
  mode->setRules(1, 2, 1, 0, config.mode == 2 ? 1 : 0);
  SeedRandom(config.seed);
  EXPECT_EQ(mode->start(0), 0);

  Scorer scorer;
  // Index of the first log entry not yet examined, so each entry is read once even though a step
  // can add many.
  std::size_t seen = 0;
  for (; out.steps < 90000 && mode->isRunning(); ++out.steps) {
    for (int i = 0; i < count; ++i)
      if (!slots[i].computer) slots[i].pad.think(slots[i].player(), *mode, i, mode->sideOf(i));
    // The pilots have set their pads just before, so the update acts on this step's input. The
    // hook and the ball's line come after it and see the finished step.
    mode->update(shell.frameStep());
    if (hook != nullptr) (*hook)(*mode, slots.get(), stadium);
    const Vec3d& b = mode->matchBallBody().flight.position;
    log.push_back(Say("ball %.4f %.4f %.4f", b.x, b.y, b.z));
    // A point ends with one call of the score, deuce, advantage, game or match.
    bool pointCall = false;
    // -1 means that the call did not come in this step, and the checks that depend on it are left
    // out.
    int calledA = -1, calledB = -1, calledServing = -1, gameSide = -1, gameA = -1, gameB = -1;
    for (; seen < log.size(); ++seen) {
      const char* e = log[seen].c_str();
      if (std::sscanf(e, "score %d %d %d", &calledA, &calledB, &calledServing) == 3 ||
          std::strncmp(e, "deuce", 5) == 0 || std::strncmp(e, "advantage", 9) == 0 ||
          std::strncmp(e, "match won", 9) == 0)
        pointCall = true;
      // A winning point can bring a "game" line and a "match won" line in the same step; as
      // pointCall is only a flag, it still counts as one point.
      if (std::sscanf(e, "game %d %d %d", &gameSide, &gameA, &gameB) == 3) pointCall = true;
    }
    if (pointCall && !scorer.over) {
      const int side = mode->sideOf(mode->matchRules().eventPlayer());
      // Before the comparisons, since the update has already added this point to the match's own
      // score.
      scorer.point(side);
      ++out.points;
      const std::string at = Say("%s point %d step %d", config.name, out.points, out.steps);
      // Forty all is kept as the rules' deuce mark on both sides.
      const bool deuce = !scorer.tiebreak && scorer.points[0] == 3 && scorer.points[1] == 3;
      EXPECT_EQ(mode->getPoints(0), deuce ? MatchRules::kDeuce : scorer.points[0]) << at;
      EXPECT_EQ(mode->getPoints(1), deuce ? MatchRules::kDeuce : scorer.points[1]) << at;
      EXPECT_EQ(mode->getGames(0, 0), scorer.games[0]) << at;
      EXPECT_EQ(mode->getGames(1, 0), scorer.games[1]) << at;
      // The Scorer keeps its tiebreak flag after the last point while the match is expected to
      // drop it, hence the look at over.
      EXPECT_EQ(mode->isTiebreak(), scorer.tiebreak && !scorer.over) << at;
      if (calledA >= 0) {
        static constexpr int kCalled[4] = {0, 15, 30, 40};
        // In a normal game the count is an index: 2 points to 1 must be called as 30 and 15. In a
        // tie-break the call is the bare count.
        const int a = scorer.tiebreak ? scorer.points[0] : kCalled[std::min(scorer.points[0], 3)];
        const int b = scorer.tiebreak ? scorer.points[1] : kCalled[std::min(scorer.points[1], 3)];
        EXPECT_EQ(calledA, a) << at;
        EXPECT_EQ(calledB, b) << at;
      }
      if (gameSide >= 0) {
        EXPECT_EQ(gameSide, side) << at;
        EXPECT_EQ(gameA, scorer.games[0]) << at;
        EXPECT_EQ(gameB, scorer.games[1]) << at;
      }
    }
  }
  // Read before stop(0) below, so that it tells how the match ended by itself.
  out.stopCode = mode->stopCode();
  out.winner = scorer.winner;
  EXPECT_TRUE(scorer.over) << config.name << " after " << out.points << " points";
  EXPECT_TRUE(menu.gameOverShown) << config.name;
  EXPECT_FALSE(mode->isRunning()) << config.name << " still running after " << out.steps << " steps";
  // The games of every set into the result, as the match state copies them.
  for (int set = 0; set < SetScore::kSets; ++set)
    for (int side = 0; side < 2; ++side) setup.result.setGames(side, set, mode->getGames(side, set));
  if (scorer.over) {
    EXPECT_EQ(setup.result.getGames(0, 0), scorer.games[0]);
    EXPECT_EQ(setup.result.getGames(1, 0), scorer.games[1]);
    EXPECT_EQ(setup.result.secondSideWins(), scorer.winner == 1);
  }
  // rfind with position 0 only matches at the start, and the comparison adds 1 or 0.
  for (const std::string& e : log) out.shots += e.rfind("shot ", 0) == 0;
  // The match holds pointers to the bodies, the stadium and the listener, so it is stopped and
  // destroyed before any of them is taken down.
  mode->stop(0);
  mode.reset();
  for (int i = 0; i < count; ++i) {
    slots[i].body.destroy();
    slots[i].racket.model.destroy();
  }
  stadium.unload();
  return out;
}

class WholeMatch : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(640, 480);
    // A skip or a fatal failure inside startSamplePack ends only that function, so SetUp has to
    // stop here itself.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(set.loadGroupPacked(data, "anims1", AnimationSet::kGroupPlay), 0);
    pack = {&data, &set};
  }
  void TearDown() override {
    set.unloadGroup(AnimationSet::kGroupPlay);
    stopSamplePack();
  }
  stadium_test::PackData data;
  AnimationSet set;
  Pack pack;
};

TEST_F(WholeMatch, ComputersAndPilotsPlayTheSameMatchTwiceToALegalEnd) {
  const Config configs[] = {
      {"singles easy", 0, 0, 0, 11},           {"singles medium", 0, 1, 0, 12},
      {"singles hard", 0, 2, 0, 13},           {"doubles", 1, 1, 0, 14},
      {"mixed doubles", 2, 1, 0, 15},          {"pilot against a computer", 0, 1, 1, 16},
      {"two pilots against two", 1, 1, 2, 17},
  };
  for (const Config& c : configs) {
    SCOPED_TRACE(c.name);
    const Outcome a = Play(c, false, pack);
    const Outcome b = Play(c, false, pack);
    EXPECT_EQ(a.stopCode, 0);
    EXPECT_LT(a.steps, 90000);
    EXPECT_EQ(a.log.size(), b.log.size());
    // A plain truth test, so that a failure does not print two whole logs; the loop below shows
    // the place instead.
    EXPECT_TRUE(a.log == b.log) << "the two runs differ";
    if (a.log != b.log) {
      for (std::size_t i = 0; i < std::min(a.log.size(), b.log.size()); ++i)
        if (a.log[i] != b.log[i]) {
          std::printf("first difference at %zu:\n", i);
          // Up to eight entries before the difference are printed with it: for i = 20 entries 12
          // to 20, for i = 3 entries 0 to 3. The condition keeps the unsigned i - 8 from wrapping
          // round.
          for (std::size_t j = i >= 8 ? i - 8 : 0; j <= i; ++j)
            std::printf("  %s | %s\n", a.log[j].c_str(), b.log[j].c_str());
          break;
        }
    }
    std::printf("%-28s %6d steps %3d points %4d shots winner %d\n", c.name, a.steps, a.points, a.shots, a.winner);
  }
}

TEST_F(WholeMatch, TheComputerDoublesWithItsSoundsTwice) {
  const Config c{"doubles with audio", 1, 2, 0, 21};
  const Outcome a = Play(c, true, pack);
  const Outcome b = Play(c, true, pack);
  EXPECT_EQ(a.stopCode, 0);
  EXPECT_TRUE(a.log == b.log);
  int sounds = 0, calls = 0;
  for (const std::string& e : a.log) {
    // None of the Logged handlers writes a line starting with "sound " or "event ", so these
    // counts show that the audio side was really at work.
    sounds += e.rfind("sound ", 0) == 0;
    calls += e.rfind("event ", 0) == 0;
  }
  EXPECT_GT(sounds, 0);
  EXPECT_GT(calls, 0);
}

// The ladder's names and locks without the front end.
struct LadderServices : ArcadeServices {
  int unlocked = -1;
  int rebuildNames(std::uint32_t seed) override {
    SeedRandom(seed);
    return 0;
  }
  int starPlayerName(int, WideName* out) override { return out->set(u"Star", 4); }
  // The comma operator stores the stadium first and then returns 0 for success.
  int unlockStadium(int stadium) override { return unlocked = stadium, 0; }
};

TEST_F(WholeMatch, AnArcadeStageIsPlayedToItsEndByAPilotAndRecorded) {
  GameRules rules;
  MatchSettings settings;
  LadderServices services;
  ArcadeSetup arcade;
  arcade.bind(&settings, &services);
  arcade.reset(&rules, 0);
  ASSERT_EQ(arcade.setDifficulty(1), 0);
  arcade.setPlayerType(0, 0);
  arcade.setSide(0, 0);
  arcade.setPort(0, 0);
  arcade.setCharacter(0, 5);
  arcade.setOutfit(0, 3);
  ASSERT_EQ(arcade.start(), 0);
  MatchSetup setup;
  ASSERT_EQ(arcade.applyStage(setup), 0);
  // These three checks guard the call of Play below: its one pilot is slot 0 and reads its port
  // from this set-up, and slot 1 is played by a computer.
  ASSERT_EQ(setup.type[0], 0);
  ASSERT_EQ(setup.type[1], 1);
  ASSERT_EQ(setup.port[0], 0);
  const Outcome o = Play({"arcade stage 0", 0, 1, 1, 31}, false, pack, &setup);
  EXPECT_EQ(o.stopCode, 0);
  ASSERT_TRUE(setup.result.isPlayed());
  const int result = arcade.recordStageResult(setup);
  EXPECT_EQ(arcade.stageResult(0), setup.result);
  // Both results are accepted, as the pilot may win or lose. What is tested is that the ladder
  // follows the result: -1 and still stage 0 after a defeat, 0 and stage 1 after a win.
  if (setup.result.secondSideWins()) {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(arcade.getStage(), 0) << "lost: the stage is played again";
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(arcade.getStage(), 1);
  }
}

TEST_F(WholeMatch, PictureOfFourComputersInADoublesRallyThroughTheTvCamera) {
  CameraHandle camera;
  ASSERT_EQ(camera.create(), 0);
  Raster* colour = CreateRaster(640, 480, 0, kRasterTypeCamera);
  Raster* depth = CreateRaster(640, 480, 0, kRasterTypeZBuffer);
  ASSERT_TRUE(colour != nullptr && depth != nullptr);
  SetCameraFrameBuffer(camera.camera(), colour);
  SetCameraZBuffer(camera.camera(), depth);
  camera.setFarClip(30000);
  camera.setNearClip(10);
  // The factor 0.75 is 480 / 640, so the view has the proportions of the raster and nothing is
  // stretched.
  const Vec2 window{0.57735f, 0.57735f * 0.75f};
  SetCameraViewWindow(camera.camera(), &window);
  TvCamera tv;
  bool drawn = false;
  int shotsSeen = 0;
  const StepHook hook = [&](MatchMode& mode, Slot* slots, Stadium& stadium) {
    shotsSeen = std::max(shotsSeen, mode.shotCount());
    // Draws once, at the first step with a live rally of three shots or more; the match then plays
    // on to its end with the hook doing nothing but counting.
    if (drawn || !mode.isRallyLive() || mode.shotCount() < 3) return;
    // Set before the assertions, which leave the hook when they fail, so a failed picture is not
    // tried again on every later step.
    drawn = true;
    camera.addToWorld(stadium.world());
    ASSERT_EQ(DepthSortedDrawList::setupWorld(100, stadium.world(), IsDepthSortedAtomic), 0);
    for (int i = 0; i < 4; ++i) slots[i].body.addToWorld(stadium.world());
    tv.setFrame(camera.frame());
    tv.setCamera(&camera);
    tv.setAimX(20);
    ASSERT_EQ(tv.setNearRadius(stadium.cameraRadius()), 0);
    tv.setPosition({3200, 1025, 0});
    ASSERT_EQ(tv.setTargetCount(5), 0);
    const Vec3d b = mode.matchBallBody().flight.position;
    // The match stands still while the camera takes 60 steps of 0.02 s, 1.2 s in all, to turn to
    // its targets: the four players as 0 to 3 and the ball as 4.
    for (int f = 0; f < 60; ++f) {
      for (int i = 0; i < 4; ++i) ASSERT_EQ(tv.setTarget(slots[i].body.rootPosition(), i, 0), 0);
      // The ball's position is scaled by 100 to reach the units of the scene and the players.
      ASSERT_EQ(tv.setTarget(Vec3{float(b.x * 100), float(b.y * 100), float(b.z * 100)}, 4, 0), 0);
      tv.update(0.02f, camera.camera(), f == 0 ? 0 : 1);
    }
    const RGBA clear{255, 0, 255, 255};
    EXPECT_TRUE(camera.clear(&clear, 3));
    EXPECT_TRUE(camera.beginUpdate());
    EXPECT_EQ(stadium.render(), 1);
    DepthSortedDrawList::flush(stadium.world());
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(slots[i].body.render(true), 0);
      if (slots[i].body.hasRacket()) slots[i].racket.model.render(true, false);
    }
    // The ball as a small quad facing the camera.
    const Vec3d c{b.x * 100, b.y * 100, b.z * 100};
    auto corner = [&](double x, double y) {
      // Offsets along the camera's own right and up vectors keep the quad facing it, 10 units wide
      // and high.
      return Vec3FromVec3d(AddVec3d(c, AddVec3d(ScaleVec3d(tv.right(), x), ScaleVec3d(tv.up(), y))));
    };
    EXPECT_TRUE(camera_test::Quad(corner(-5, -5), corner(5, -5), corner(5, 5), corner(-5, 5), 0xFFE8F030));
    EXPECT_TRUE(camera.endUpdate());
    const camera_test::Pixels p = camera_test::ReadBack();
    camera_test::Save("match_doubles.png", p);
    int uncovered = 0;
    // 0xFF00FF is the clear colour without its alpha, so this counts pixels that nothing was drawn
    // on. The limit is one in a hundred, 3072 of 307200.
    for (std::uint32_t px : p.rgb) uncovered += (px & 0xFFFFFF) == 0xFF00FF;
    // The sample venue leaves a sliver between its stand and roof.
    EXPECT_LT(uncovered, 640 * 480 / 100);
    // Everything added to the world for the picture comes out again, because the match goes on and
    // Play later destroys the bodies and unloads the stadium.
    for (int i = 0; i < 4; ++i) slots[i].body.removeFromWorld();
    camera.removeFromWorld(stadium.world());
  };
  Play({"doubles picture", 1, 2, 0, 14}, false, pack, nullptr, &hook);
  EXPECT_TRUE(drawn) << "no rally of three shots; most shots " << shotsSeen;
  camera.release();
}

}  // namespace
