// A match on the sample venue stad01 with two sample players: the intro
// along the venue's camera paths and its skip, the TV camera at the serve
// with its occlusion of the stands, a reaction from a stadium camera point,
// the closing scene's sweep, the trophy of a final, and a rally of two humans
// from per-step control tables. Draws build/test-artifacts/match_intro.png,
// match_serve.png and match_reaction.png.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Include/data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/world/atomic.h"
#include "engine/world/placement.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/camera/tv_camera.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/player/player_model.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/game_rules.h"
#include "game/sim/match_mode.h"
#include "game/sim/match_setup.h"
#include "game/sim/player/player_model_adapter.h"
#include "handles/view_camera.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "play_fixture.h"
#include "tests/support/game/sample_pack_test.h"

namespace {

// Plays matches on loaded sample assets in two ways. MatchVenue keeps one match as fixture
// members, forces points by placing the ball and reporting bounces by hand, and reads back drawn
// frames. VenueRally builds a whole VenueMatch for each run and drives it only from a table of
// presses, so two runs can be compared event by event. Both advance 0.02 s a step in the order
// stadium, mode, models, and both seed the random draws just before the match starts.
constexpr int kWidth = 640, kHeight = 480;

class Source : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

class MatchVenue : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    // startSamplePack can skip or fail inside its own call, which ends only that call, so SetUp
    // has to check the result itself before it loads from the pack.
    if (IsSkipped() || HasFatalFailure()) return;
    shell.log = &log;
    menu.log = &log;
    listener.log = &log;
    listener.menuDouble = &menu;
    setup.rules = &rules;
    setup.stadium = 0;
    ASSERT_EQ(set.loadGroupPacked(source, "anims1", AnimationSet::kGroupPlay), 0);
    ASSERT_EQ(stadium.load(source, Stadium::info(0)), 0);
    // The list is set up for the loaded stadium's world, so the load has to come first; frame()
    // flushes it for that same world.
    ASSERT_EQ(DepthSortedDrawList::setupWorld(100, stadium.world(), IsDepthSortedAtomic), 0);
    ASSERT_EQ(view.create(nullptr, kWidth, kHeight, true), 0);
    AddCameraToWorld(stadium.world(), view.camera());
    const char* bodies[2][2] = {{"maleh", "maleh01"}, {"femhb1", "femh01"}};
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(models[i].buildFromFiles(source, bodies[i][0], bodies[i][1], nullptr, -1, true), 0) << i;
      ASSERT_EQ(models[i].setup(&set), 0);
      ASSERT_EQ(LoadAccessoryModel(rackets[i], source, i == 0 ? "rck01" : "rck03", true), 0);
      // The slot is given the address of the holder, so rackets[i] has to stay in place for as
      // long as the model uses it. The slot is filled before it is selected.
      models[i].setRacketSlot(0, &rackets[i]);
      ASSERT_EQ(models[i].selectRacket(0, true), 0);
      models[i].addToWorld(stadium.world());
      adapters[i].bind(&models[i]);
      attributes[i].skills.fill(60);
      // Keeps the attributes in step with the bodies above: player 0 has the "maleh" body and sex
      // 1, player 1 the "femhb1" body and sex 0.
      attributes[i].sex = i == 0 ? 1 : 0;
      pads[i].portNumber = i;
    }
    ASSERT_EQ(replay.allocate(64 * 1024), 0);
  }
  // Takes things down users first: the mode before the models it was given, the models and the
  // camera out of the world before the stadium unloads it, and the animations after the models set
  // up with them. GoogleTest runs this after a failed or skipped SetUp too, so it can meet objects
  // that were not loaded.
  void TearDown() override {
    mode.stop(0);
    mode.unload();
    for (int i = 0; i < 2; ++i) {
      models[i].removeFromWorld();
      models[i].destroy();
      rackets[i].model.destroy();
    }
    if (view.isValid()) {
      RemoveCameraFromWorld(stadium.world(), view.camera());
      view.release();
    }
    stadium.unload();
    set.unloadGroup(AnimationSet::kGroupPlay);
    stopSamplePack();
  }

  // Everything the match reads from setup has to be set before this call, since loadModels and
  // setup take it here. Seeding comes last before start, so draws made earlier cannot shift the
  // match's own. A failed ASSERT leaves only begin(), not the test that called it.
  void begin(bool intro) {
    shell.intro = intro;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(players[i].initForMatch(&adapters[i], &attributes[i], &replay, &listener), 0);
    ASSERT_EQ(mode.loadModels(source, &setup), 0);
    mode.setListener(&listener);
    ASSERT_EQ(mode.setup(&setup, &stadium, &view, &tv, &physics, &shell, nullptr, &replay), 0);
    ASSERT_EQ(mode.setPlayers2(&players[0], &pads[0], &players[1], &pads[1]), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(mode.setPlayerModel(i, 0, &adapters[i]), 0);
    SeedRandom(3);
    ASSERT_EQ(mode.start(0), 0);
  }
  // One step of 0.02 s, so 50 steps are a second. The models update last and so work from what the
  // mode set in this same step.
  void step() {
    stadium.update(0.02f);
    mode.update(0.02f);
    for (PlayerModel& m : models) m.update();
  }

  // A serve into the server's own half: a fault.
  void serveFault() {
    const int s = mode.server();
    mode.setShotCount(1);
    mode.onBallHitByPlayer(0, s);
    // The ball comes down on the server's side of the net at x = 0: a server at x 1300 gets x = 5,
    // one at a negative x gets -5. The snapshot is taken after the ball is placed and before the
    // bounce is reported, so it holds the new position by then.
    const float x = mode.playerPositionSnapshot(s)[0] >= 0 ? 5.0f : -5.0f;
    mode.matchBallBody().place({x, 0.03f, 0}, {0, 0, 0}, 0, 0);
    mode.takeSnapshot();
    mode.onBallBounce(0);
  }
  // A serve into the box and a second bounce there.
  void serveAce() {
    const int s = mode.server();
    mode.setShotCount(1);
    mode.onBallHitByPlayer(0, s);
    // Picks the box from the server's flags: side 0 and half 0 give the ball (3, 0.03, -1), side 1
    // and half 1 give (-3, 0.03, 1). The first bounce makes the serve good, and the second, with
    // no return between them, gives the server the point.
    const float x = mode.bodySide(s) == 0 ? 3.0f : -3.0f, z = mode.bodyHalf(s) == 1 ? 1.0f : -1.0f;
    mode.matchBallBody().place({x, 0.03f, z}, {0, 0, 0}, 0, 0);
    mode.takeSnapshot();
    mode.onBallBounce(0);
    mode.onBallBounce(0);
  }
  // Side 0 wins the point.
  void secondServe() {
    // Works only as a second serve, after serveFault() and its pause: when side 1 serves, it is
    // the second fault in a row that gives side 0 the point. On a first serve the same call would
    // only lead to another serve.
    if (mode.sideOf(mode.server()) == 0)
      serveAce();
    else
      serveFault();
  }
  // Up to the step that ends the running pause.
  void throughPause() {
    // The pause's clock counts up, so a reading below the last one means a pause has ended even if
    // the next began in the same step and isPointOver() never turned false. The limit of 2000
    // steps is 40 s, twice the 20 s of a closing scene.
    float last = mode.pointOverTime();
    for (int i = 0; i < 2000 && mode.isPointOver() && mode.isRunning(); ++i) {
      step();
      if (mode.pointOverTime() < last) return;
      last = mode.pointOverTime();
    }
  }

  // Draws the current state without advancing the match. Balls are oriented before the dirty
  // frames are synced, so their new matrices are in the picture, and the pixels are read back only
  // after the camera update has ended. The clear colour is the one Uncovered() looks for.
  std::vector<std::uint32_t> frame() {
    static const RGBA kClear{255, 0, 255, 255};
    mode.orientBalls();
    SyncDirtyFrames();
    Camera* camera = view.camera();
    EXPECT_NE(ClearCamera(camera, &kClear, 3), nullptr);
    EXPECT_NE(BeginCameraUpdate(camera), nullptr);
    stadium.render();
    DepthSortedDrawList::flush(stadium.world());
    mode.render();
    EndCameraUpdate(camera);
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    return pixels;
  }
  static void Save(const std::string& name, const std::vector<std::uint32_t>& pixels) {
    // Pictures are written only when the environment variable names a directory; otherwise the
    // tests run the same checks and save nothing.
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr) return;
    win32test::Picture out;
    out.width = kWidth;
    // The height follows from the pixel count: 307200 pixels at a width of 640 give 480 rows. The
    // top byte of each pixel is masked off before saving.
    out.height = int(pixels.size()) / kWidth;
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }
  static int Uncovered(const std::vector<std::uint32_t>& pixels) {
    int n = 0;
    // Counts pixels that still show the clear colour. The mask drops the top byte, so alpha does
    // not matter, and magenta reads 0xFF00FF whichever way round red and blue are stored.
    for (std::uint32_t p : pixels) n += (p & 0xFFFFFF) == 0xFF00FF;
    return n;
  }
  // Where a world point lands on the screen; false behind the camera.
  bool onScreen(const Vec3& p, float* sx, float* sy) {
    // Takes the point into the camera's axes by dot products and then divides by its depth along
    // the view direction. A point on the axis has x = 0 and lands at 320; one with x equal to the
    // window's w.x times z lands at 640 * (0.5 - 0.5) = 0, the left edge.
    const Matrix* m = GetFrameWorldMatrix(view.handle().frame());
    const Vec3 d{p.x - m->pos.x, p.y - m->pos.y, p.z - m->pos.z};
    const float z = d.x * m->at.x + d.y * m->at.y + d.z * m->at.z;
    // Nothing is written to sx and sy here, so callers have to check the result before they read
    // them.
    if (z <= 0) return false;
    const float x = d.x * m->right.x + d.y * m->right.y + d.z * m->right.z;
    const float y = d.x * m->up.x + d.y * m->up.y + d.z * m->up.z;
    const Vec2& w = view.camera()->viewWindow;
    // The engine's right axis points to the screen's left.
    *sx = kWidth * (0.5f - x / (2 * w.x * z));
    *sy = kHeight * (0.5f - y / (2 * w.y * z));
    return true;
  }

  Source source;
  EventLog log;
  TestShell shell;
  TestMenu menu;
  LogListener listener;
  GameRules rules;
  MatchSetup setup;
  AnimationSet set;
  Stadium stadium;
  ViewCamera view;
  TvCamera tv;
  PhysicsWorld physics;
  ReplayBuffer replay;
  PlayerModel models[2];
  ModelHolder rackets[2];
  PlayerModelAdapter adapters[2];
  PlayerAttributes attributes[2];
  TennisPlayer players[2];
  TestPad pads[2];
  // Members are destroyed in reverse order, so the mode, declared last, goes before the players,
  // models, stadium and log whose addresses it was given.
  MatchMode mode;
};

TEST_F(MatchVenue, TheIntroFliesTheVenuesPathsForTwelveSecondsThenTheTvCameraTakesOver) {
  begin(true);
  ASSERT_TRUE(mode.isIntroRunning());
  EXPECT_EQ(mode.cameraMode(), PlayMode::kCameraSpline);
  EXPECT_FLOAT_EQ(mode.introLength(), 12.0f);
  EXPECT_EQ(Count(log, "intro start"), 1);
  for (int i = 0; i < 60; ++i) step();
  const auto intro = frame();
  Save("match_intro.png", intro);
  // The limit is a twentieth of the frame, 15360 of 307200 pixels, so small gaps in the scenery
  // are allowed.
  EXPECT_LT(Uncovered(intro), kWidth * kHeight / 20) << "the venue fills the intro's view";
  // Starts at 60 because those steps were taken before the picture. The expected 12 s are 600
  // steps, the tolerance of 0.1 s is 5 steps, and the limit of 1000 ends the loop if the intro
  // never does.
  int steps = 60;
  while (mode.isIntroRunning() && steps < 1000) {
    step();
    ++steps;
  }
  EXPECT_NEAR(steps * 0.02f, 12.0f, 0.1f) << "the paths together last the intro";
  EXPECT_GE(mode.splineIndex(), stadium.cameraSplineCount() - 1) << "every path was flown";
  EXPECT_EQ(mode.cameraMode(), PlayMode::kCameraTv);
  EXPECT_EQ(Count(log, "intro end"), 1);
}

TEST_F(MatchVenue, AHumansPressSkipsTheIntroAfterFourTenths) {
  begin(true);
  // Held from before the first step, so the count below measures the delay and not the moment of
  // the press: 0.4 s at 0.02 s a step is 20 steps. Player 1 presses, which shows that the skip is
  // not tied to player 0.
  pads[1].normal = 10;
  int steps = 0;
  while (mode.isIntroRunning() && steps < 100) {
    step();
    ++steps;
  }
  EXPECT_EQ(steps, 20) << "the press counts once the camera has run 0.4 s";
  EXPECT_EQ(mode.cameraMode(), PlayMode::kCameraTv);
  EXPECT_TRUE(mode.isSkipPending()) << "the press is taken up and never swings";
}

TEST_F(MatchVenue, TheTvCameraAtTheServeShowsBothPlayersAndTheTossedBall) {
  begin(false);
  ASSERT_EQ(mode.cameraMode(), PlayMode::kCameraTv);
  // The TV camera's stand near the camera is hidden while the occlusion is on.
  step();
  int marked = 0, hidden = 0;
  std::vector<Atomic*> atomics;
  ForEachAtomic(
      stadium.model(),
      [](Atomic* a, void* d) {
        static_cast<std::vector<Atomic*>*>(d)->push_back(a);
        return a;
      },
      &atomics);
  for (Atomic* a : atomics) {
    // Only atomics with this user id take part in the occlusion; for each of them the test works
    // out anew whether its bounding sphere reaches the camera's near radius and expects the render
    // flag to be clear exactly then.
    if (AtomicUserId::get(a) != 3000) continue;
    ++marked;
    const bool near = tv.overlapsNearRadius(*GetAtomicWorldBoundingSphere(a));
    EXPECT_EQ((a->header.flags & kAtomicRender) == 0, near);
    hidden += near ? 1 : 0;
  }
  EXPECT_GT(marked, 0);
  EXPECT_GT(hidden, 0) << "the stand the camera stands in is hidden";
  mode.setTvOcclusion(0);
  // Looks at every atomic of the stadium and not just the marked ones, so switching the occlusion
  // off must leave none hidden.
  for (Atomic* a : atomics) EXPECT_NE(a->header.flags & kAtomicRender, 0) << "shown again";
  mode.setTvOcclusion(1);

  // The server starts the serve; the ball goes up in the toss.
  const int server = mode.server();
  // The button is down for a single step, which starts the serve. There is no second press, so the
  // loop below can catch the ball in the air while the shot count is still 0.
  pads[server].normal = 10;
  step();
  pads[server].normal = 0;
  float highest = 0;
  for (int i = 0; i < 200 && mode.shotCount() == 0; ++i) {
    step();
    const float y = mode.ballPositionSnapshot()[1];
    if (y > highest) highest = y;
    // Stops as soon as the physics moves the ball above 260, so the frame is drawn with the ball
    // high in its toss. Without the break the loop would go on for up to 200 steps and the ball
    // could be anywhere.
    if (physics.running && y > 260) break;
  }
  ASSERT_GT(highest, 260) << "the toss";
  EXPECT_EQ(mode.shotCount(), 0);
  const auto serve = frame();
  Save("match_serve.png", serve);
  float sx, sy;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(onScreen(models[i].position(), &sx, &sy)) << i;
    EXPECT_TRUE(sx > 0 && sx < kWidth && sy > 0 && sy < kHeight) << "player " << i << " at " << sx << " " << sy;
  }
  const float* b = mode.ballPositionSnapshot();
  ASSERT_TRUE(onScreen({b[0], b[1], b[2]}, &sx, &sy));
  EXPECT_TRUE(sx > 0 && sx < kWidth && sy > 0 && sy < kHeight) << "the ball at " << sx << " " << sy;
}

// As the server prepares, the line judge of the server's end and half makes
// the call; in singles he stands up straight for it.
TEST_F(MatchVenue, TheServeIsCalledByTheJudgeOfTheServersEndAndHalf) {
  begin(false);
  CourtObjects& court = stadium.courtObjects();
  // judge by (end flag is 0, half flag is 0)
  const int judgeOf[2][2] = {{3, 5}, {0, 2}};
  int endsAndHalvesDiffer = 0;
  for (int point = 0; point < 2; ++point) {
    SCOPED_TRACE(point);
    // The next point puts every judge back at rest; the server then presses
    // until the call starts: a judge leaves his rest pose.
    auto anyCalling = [&] {
      for (int j = 0; j < CourtObjects::kLineJudges; ++j)
        if (court.judgePose(j) != 0) return true;
      return false;
    };
    for (int i = 0; i < 3000 && anyCalling(); ++i) step();
    ASSERT_FALSE(anyCalling());
    int judge = -1;
    for (int i = 0; i < 3000 && judge < 0; ++i) {
      // Pressed on even steps and released on odd ones, so that fresh presses keep coming until
      // the server is ready to take one; a button held down would give only the first. The server
      // is asked for anew at each step.
      pads[mode.server()].normal = i % 2 == 0 ? 10 : 0;
      step();
      for (int j = 0; j < CourtObjects::kLineJudges && judge < 0; ++j)
        if (court.judgePose(j) != 0) judge = j;
    }
    for (TestPad& p : pads) p.normal = 0;
    ASSERT_GE(judge, 0) << "no serve call";
    const int s = mode.server();
    const bool a = mode.bodySide(s) == 0, b = mode.bodyHalf(s) == 0;
    // Only a serve whose flags differ can tell the two indices of judgeOf apart. With a = 1 and b
    // = 0 the judge is 0, and with the indices swapped it would be 5; with equal flags a swap
    // reads the same entry and would go unnoticed.
    endsAndHalvesDiffer += a != b;
    EXPECT_EQ(judge, judgeOf[a][b]) << "end " << mode.bodySide(s) << " half " << mode.bodyHalf(s);
    EXPECT_EQ(court.callJudge(), judge);
    EXPECT_EQ(court.judgePose(judge), 2);
    serveAce();
    ASSERT_TRUE(mode.isPointOver());
    // Ends only the pause after the ace. The reactions and the next point are reached by the
    // stepping loops at the top of the next round.
    throughPause();
  }
  EXPECT_GT(endsAndHalvesDiffer, 0) << "a serve whose end flag and half flag differ";
}

TEST_F(MatchVenue, AReactionIsSeenFromAStadiumCameraPointAndTheClosingSceneSweeps) {
  begin(false);
  for (int i = 0; i < 5; ++i) step();
  // A first serve that is an ace decides the point at once, so a single throughPause() leads
  // straight to the reactions.
  serveAce();
  ASSERT_TRUE(mode.isPointOver());
  throughPause();
  ASSERT_EQ(mode.cameraMode(), PlayMode::kCameraPoint) << "the reaction from a stadium point";
  for (int i = 0; i < 40; ++i) step();
  const auto reaction = frame();
  Save("match_reaction.png", reaction);
  float sx, sy;
  const Vec3 at = models[mode.eventPlayer()].position();
  ASSERT_TRUE(onScreen(at, &sx, &sy));
  // The middle half of the screen: 320 plus or minus 160, so 160 to 480.
  EXPECT_NEAR(sx, kWidth / 2, kWidth / 4) << "the point camera looks at the player who won the point";

  // The closing scene's camera sweeps between its two targets at 0.05 a second.
  ASSERT_EQ(mode.startPointCamera(1, 6, -1, 0.05f, 0), 0);
  // Both pointers lead to the mode's own values and are read again after the updates below, so no
  // new point camera may be started in between.
  const float* from = mode.sweepFrom();
  const float* to = mode.sweepTo();
  EXPECT_LT(from[0] * to[0], 0) << "across the court";
  for (const float* p : {from, to}) {
    EXPECT_GE(std::fabs(p[0]), 400);
    EXPECT_LT(std::fabs(p[0]), 1200);
    EXPECT_GE(p[1], 20);
    EXPECT_LT(p[1], 220);
    EXPECT_GE(p[2], -600);
    EXPECT_LT(p[2], 600);
  }
  // 500 steps of 0.02 s are 10 s, and at 0.05 a second the sweep is then at 0.5. The look point
  // should lie halfway between the two targets on each axis.
  for (int i = 0; i < 500; ++i) mode.updateCamera(0.02f, 0);
  EXPECT_NEAR(mode.sweepPosition(), 0.5f, 1e-3f);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR((&mode.cameraLookPoint().x)[k], (from[k] + to[k]) / 2, 0.5f);
  // Point 99 does not exist: the call has to fail before it changes anything, so the camera mode
  // from the successful call stays.
  EXPECT_EQ(mode.startPointCamera(1, 99, -1, 0.05f, 0), -1);
  EXPECT_EQ(mode.cameraMode(), PlayMode::kCameraPoint) << "a missing point changes nothing";
}

TEST_F(MatchVenue, AFinalsWinnersLiftTheTrophyOfTheVenue) {
  setup.matchKind = 1;
  setup.final = 1;
  // Set after SetUp has loaded the venue of info(0), so the scenery stays the same and only the
  // number that begin() passes on changes. 3 - 20 is -17; the C++ remainder by 6 is -5, and adding
  // 6 gives the 1 named here.
  setup.stadium = 3;  // below 20: the trophy of (3 - 20) mod 6 = 1
  begin(false);
  ASSERT_TRUE(mode.trophy().model.isValid());
  for (int n = 0; n < 20 && mode.lastEvent() != kEventMatch; ++n) {
    serveFault();
    throughPause();
    secondServe();
    throughPause();
    // Leaves while the pause of the match ball's reactions is still running, because its length
    // and the racket in the winner's hand are checked below. After any other point the third
    // throughPause() leads on to the next serve.
    if (mode.lastEvent() == kEventMatch) break;
    throughPause();
  }
  ASSERT_EQ(mode.lastEvent(), kEventMatch);
  EXPECT_FLOAT_EQ(mode.pointOverLength(), 12.0f) << "both human: the humans won";
  EXPECT_EQ(models[0].currentRacketHolder(), &mode.trophy()) << "in racket slot 10 of the winners' first player";
}

}  // namespace

namespace {

// One press of a port's controller: from this step on the player's buttons
// and stick read so, until a later row for the same player.
struct Press {
  // A row replaces the button and both stick axes together, so a release needs a row of its own
  // with normal 0, and a stick that should stay tilted has to be repeated in it.
  int step, player, normal, x, y;
};

// Everything one match on the venue holds, built afresh for every run.
struct VenueMatch {
  Source source;
  EventLog log;
  std::vector<std::string> ballTrace;
  TestShell shell;
  TestMenu menu;
  LogListener listener;
  GameRules rules;
  MatchSetup setup;
  AnimationSet set;
  Stadium stadium;
  PhysicsWorld physics;
  ReplayBuffer replay;
  PlayerModel models[2];
  ModelHolder rackets[2];
  PlayerModelAdapter adapters[2];
  PlayerAttributes attributes[2];
  TennisPlayer players[2];
  TestPad pads[2];
  MatchMode mode;

  // The same preparation as in MatchVenue, but without a view or a TV camera, as nothing is drawn
  // here. An ASSERT that fails returns only from load(), so run() asks HasFatalFailure() before it
  // plays.
  void load() {
    menu.log = &log;
    listener.log = &log;
    listener.menuDouble = &menu;
    setup.rules = &rules;
    shell.intro = false;
    ASSERT_EQ(set.loadGroupPacked(source, "anims1", AnimationSet::kGroupPlay), 0);
    ASSERT_EQ(stadium.load(source, Stadium::info(0)), 0);
    const char* bodies[2][2] = {{"maleh", "maleh01"}, {"femhb1", "femh01"}};
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(models[i].buildFromFiles(source, bodies[i][0], bodies[i][1], nullptr, -1, true), 0) << i;
      ASSERT_EQ(models[i].setup(&set), 0);
      ASSERT_EQ(LoadAccessoryModel(rackets[i], source, i == 0 ? "rck01" : "rck03", true), 0);
      models[i].setRacketSlot(0, &rackets[i]);
      ASSERT_EQ(models[i].selectRacket(0, true), 0);
      models[i].addToWorld(stadium.world());
      adapters[i].bind(&models[i]);
      attributes[i].skills.fill(60);
      attributes[i].sex = i == 0 ? 1 : 0;
      pads[i].portNumber = i;
    }
    ASSERT_EQ(replay.allocate(64 * 1024), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(players[i].initForMatch(&adapters[i], &attributes[i], &replay, &listener), 0);
    ASSERT_EQ(mode.loadModels(source, &setup), 0);
    mode.setListener(&listener);
    ASSERT_EQ(mode.setup(&setup, &stadium, nullptr, nullptr, &physics, &shell, nullptr, &replay), 0);
    ASSERT_EQ(mode.setPlayers2(&players[0], &pads[0], &players[1], &pads[1]), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(mode.setPlayerModel(i, 0, &adapters[i]), 0);
    SeedRandom(3);
    ASSERT_EQ(mode.start(0), 0);
  }
  // Runs the table until the point is judged and `after` steps more.
  void play(std::span<const Press> table, int after) {
    // Stays -1 until the first pause begins, then keeps that step, so the verdict is logged once
    // and the end is counted from it. Without a verdict the loop gives up after 600 steps, 12 s.
    int judged = -1;
    for (int s = 0; s < 600 && mode.isRunning(); ++s) {
      // The table is applied before the updates, so a row for step s already counts in step s.
      for (const Press& p : table)
        if (p.step == s) pads[p.player].normal = p.normal, pads[p.player].x = p.x, pads[p.player].y = p.y;
      stadium.update(0.02f);
      mode.update(0.02f);
      for (PlayerModel& m : models) m.update();
      const Vec3d& b = mode.matchBallBody().flight.position;
      ballTrace.push_back(Format("%d %.4f %.4f %.4f", s, b.x, b.y, b.z));
      if (judged < 0 && mode.isPointOver()) {
        judged = s;
        log.push_back(
            Format("judged, points %d %d, won by %d", mode.getPoints(0), mode.getPoints(1), mode.eventPlayer()));
      }
      // Checked at the end of a step, so the trace holds judged + after + 1 entries: a point
      // judged at step 120 with 100 more steps gives 221.
      if (judged >= 0 && s >= judged + after) break;
    }
  }
  // Runs after a failed load as well. The log and the ball trace are left alone, so they can be
  // compared afterwards, and stopping the mode here adds the last entry, "match end".
  void unload() {
    mode.stop(0);
    mode.unload();
    for (int i = 0; i < 2; ++i) {
      models[i].removeFromWorld();
      models[i].destroy();
      rackets[i].model.destroy();
    }
    stadium.unload();
    set.unloadGroup(AnimationSet::kGroupPlay);
  }
};

class VenueRally : public test_support::SamplePackTest {
 protected:
  void SetUp() override { startSamplePack(kWidth, kHeight); }
  void TearDown() override { stopSamplePack(); }
  // One match from construction to tear-down.
  std::unique_ptr<VenueMatch> run(std::span<const Press> table, int after) {
    // A fresh object for each run, so no state of the first match can reach the second; only the
    // seed and the table are the same.
    auto m = std::make_unique<VenueMatch>();
    m->load();
    if (!HasFatalFailure()) m->play(table, after);
    m->unload();
    return m;
  }
};

TEST_F(VenueRally, AServeLandsInTheReceiverReturnsItAndTheRulesJudgeThePointTheSameTwice) {
  if (IsSkipped() || HasFatalFailure()) return;
  // Player 0 serves from the far end (x 1300): "Normal shot" starts the
  // serve, a second press near the meter's top sets its power; the stick stays
  // centred, so the serve goes for the service line and lands just inside.
  // Player 1 holds "Normal shot" as the serve comes and returns it deep into
  // the server's court, where it bounces twice: the receiver's point. Two
  // seconds later the pause is over and the reactions have started.
  const Press table[] = {{5, 0, 10, 0, 0}, {6, 0, 0, 0, 0},   {40, 0, 10, 0, 0},
                         {41, 0, 0, 0, 0}, {45, 1, 10, 0, 0}, {75, 1, 0, 0, 0}};
  const auto first = run(table, 100);
  if (HasFatalFailure()) return;
  // The verdict comes right after the score, and the ball bounces twice more during the pause
  // without a second score.
  const EventLog want = {"match start",     "listener side 1", "serve call 0",    "power mark",
                         "shot 0",          "hit speed",       "bounce -623 194", "shot 1",
                         "bounce 748 259",  "bounce 1623 215", "score 0 15 0",    "judged, points 0 1, won by 1",
                         "bounce 2136 189", "bounce 2483 172", "crowd 0",         "replay 0",
                         "match end"};
  EXPECT_EQ(first->log, want);
  const auto second = run(table, 100);
  EXPECT_EQ(second->log, first->log) << "the same controls and seed";
  // Guards the comparison below: two traces cut short in the same way would be equal as well. With
  // 100 steps after the verdict, more than 150 entries mean that the point lasted at least 50
  // steps.
  EXPECT_GT(first->ballTrace.size(), 150u);
  EXPECT_EQ(second->ballTrace, first->ballTrace) << "the ball step for step";
}

}  // namespace
