// One training game on its sample venue with a sample trainee, driven the way
// the training state drives it (set-up, trainee, start, one update per frame
// of a varying frame time up to 0.04 s), and the test pilots that play it:
// idle, aiming at the game's targets as a good player would, or aiming wide.
// Every listener call and every call that reaches the interface goes into one
// event log, so that two runs of the same script and seed compare equal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Include/data_path_source.h"
#include "app/framework/dds_reader.h"
#include "engine/core/image/dds.h"
#include "engine/core/kernel/camera.h"
#include "engine/core/kernel/frame.h"
#include "engine/plugins/random.h"
#include "engine/world/placement.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/camera/tv_camera.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/effects/sprite_batch_3d.h"
#include "game/scene/player/player_model.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/game_rules.h"
#include "game/sim/player/player_model_adapter.h"
#include "game/sim/scene_play_effects.h"
#include "game/sim/training/training_factory.h"
#include "handles/view_camera.h"
#include "tests/game/sim/play/play_fixture.h"
#include "tests/support/game/sample_pack_test.h"

namespace games_test {

constexpr int kWidth = 640, kHeight = 480;

class Source : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

// The interface as the training games reach it.
struct TrainingMenu : TestMenu {
  void beginTraining() override { note("ui begin"); }
  void setTrainingBriefing(std::int32_t b) override { note(Format("ui briefing %d", b)); }
  void startTrainingPlay() override { note("ui play"); }
  void setTrainingPoints(std::int32_t p) override { points = p; }
  void setTrainingTime(std::int32_t s) override { seconds = s; }
  void showTrainingResult(std::int32_t ok, std::int32_t p, std::int32_t needed) override {
    note(Format("ui result %d %d %d", ok, p, needed));
    result = {ok, p, needed};
  }
  void trainingHook() override { note("ui end"); }
  void setCounter(std::int32_t v) override {
    if (v != counter) note(Format("ui counter %d", v));
    counter = v;
  }
  void showCounter(std::uint8_t on) override { note(Format("ui counter shown %d", on)); }
  int points = -1, seconds = -1, counter = -1;
  std::vector<int> result;
};

// The match audio listener's forwarding, without the sounds.
struct TrainingListener : LogListener {
  TrainingMenu* ui = nullptr;
  void onTrainingBegin() override { ui->beginTraining(); }
  void onTrainingBriefing(std::int32_t b) override { ui->setTrainingBriefing(b); }
  void onTrainingPlay() override { ui->startTrainingPlay(); }
  void onTrainingPoints(std::int32_t p) override { ui->setTrainingPoints(p); }
  void onTrainingTime(std::int32_t s) override { ui->setTrainingTime(s); }
  void onCounterValue(std::int32_t v) override { ui->setCounter(v); }
  void onCounterShown(std::uint8_t on) override { ui->showCounter(on); }
  void onTrainingResult(std::int32_t ok, std::int32_t p, std::int32_t n) override { ui->showTrainingResult(ok, p, n); }
  void onTrainingHook() override { ui->trainingHook(); }
};

struct Session;
// How the good pilot plays: how far to the side it takes the ball and from
// how far it starts its swing (cm).
inline float gForehand = 0;
inline float gPress = 700;

// Where a pilot wants its return to land (cm, on the far side) and, when it
// matters, where it wants to stand across the court (z, cm) as the ball comes.
struct Plan {
  Vec3 aim{-900, 0, 0};
  bool standAt = false;
  float standZ = 0;
};

// A controller computed every frame from the ball's prediction and the plan.
struct Pilot : PlayerControls {
  enum Style { kIdle, kGood, kWide };
  Style style = kIdle;
  std::function<Plan(Session&)> plan;
  // The run to a spot on the trainee's own side (collect): when set, it wins
  // over waiting for the ball once the ball is not coming.
  std::function<bool(Session&, Vec3*)> errand;
  // Once true the pilot lets every ball go.
  std::function<bool(Session&)> stop;
  int values[4] = {0, 0, 0, 0};
  int port() const override { return 0; }
  int moveX() const override { return values[0]; }
  int moveY() const override { return values[1]; }
  int normalShot() const override { return values[2]; }
  int lobShot() const override { return values[3]; }
  int curve() const override { return 0; }
  int spin() const override { return 0; }
  int special() const override { return 0; }
  void think(Session& s);

 private:
  void goTo(const TennisPlayer& player, const Vec3& p, float tolerance);
};

struct Session {
  Source source;
  EventLog log;
  TestShell shell;
  TrainingMenu menu;
  TrainingListener listener;
  GameRules rules;
  AnimationSet set;
  Stadium stadium;
  ViewCamera view;
  TvCamera tv;
  PhysicsWorld physics;
  WorldCollider worldCollider;
  AtomicsCollider atomicsCollider;
  ReplayBuffer replay;
  SpriteBatch3D sprites;
  ScenePlayEffects effects;
  PlayerModel model;
  ModelHolder racket;
  PlayerModelAdapter adapter;
  PlayerAttributes attributes;
  TennisPlayer player;
  Pilot pilot;
  std::unique_ptr<TrainingMode> mode;
  float clock = 0;
  int frames = 0;
  int bestScore = 0;

  // Loads, sets up and starts game `number` at `level`; false on a failure
  // (a test failure is recorded).
  bool begin(int number, int level, std::uint32_t seed, bool withView = false) {
    menu.log = &log;
    listener.log = &log;
    listener.menuDouble = &menu;
    listener.ui = &menu;
    shell.intro = false;
    mode = MakeTrainingMode(number);
    EXPECT_NE(mode, nullptr);
    if (mode == nullptr) return false;
    bool ok = true;
    auto check = [&ok](bool step, const char* what) {
      EXPECT_TRUE(step) << what;
      ok = ok && step;
    };
    check(set.loadGroupPacked(source, "anims1", AnimationSet::kGroupPlay) == 0, "animations");
    check(stadium.load(source, Stadium::info(24 + number)) == 0, "venue");
    if (withView) {
      check(DepthSortedDrawList::setupWorld(100, stadium.world(), IsDepthSortedAtomic) == 0, "draw list");
      check(view.create(nullptr, kWidth, kHeight, true) == 0, "view");
      AddCameraToWorld(stadium.world(), view.camera());
    }
    check(model.buildFromFiles(source, "maleh", "maleh01", nullptr, -1, true) == 0, "trainee");
    check(model.setup(&set) == 0, "trainee animations");
    check(LoadAccessoryModel(racket, source, "rck01", true) == 0, "racket");
    model.setRacketSlot(0, &racket);
    check(model.selectRacket(0, true) == 0, "racket slot");
    model.addToWorld(stadium.world());
    adapter.bind(&model);
    attributes.skills.fill(70);
    attributes.sex = 1;
    check(replay.allocate(64 * 1024) == 0, "replay");
    check(player.initForMatch(&adapter, &attributes, &replay, &listener) == 0, "trainee set-up");
    effects.bind(nullptr, nullptr, nullptr, &sprites, nullptr);
    // the stadium's colliders, as the loading state adds them
    check(physics.addBody(&worldCollider) == 0 && physics.addBody(&atomicsCollider) == 0, "colliders");
    mode->setListener(&listener);
    check(mode->setLevel(level) == level, "level");
    check(mode->load(source) == 0, "load");
    if (!ok) return false;
    TrainingScene scene;
    scene.sprites = &sprites;
    SeedRandom(seed);
    check(mode->setUp(&rules, &stadium, withView ? &view : nullptr, withView ? &tv : nullptr, &physics, &shell,
                      &effects, &replay, scene) == 0,
          "set-up");
    check(mode->addTrainee(&player, &pilot) == 0, "trainee");
    check(mode->setPlayerModel(0, 0, &adapter) == 0, "trainee model");
    check(ok && mode->start(0) == 0, "start");
    return ok;
  }
  // The frame-time script: 16 to 40 ms in a fixed uneven pattern.
  static float FrameTime(int frame) {
    static constexpr float kTimes[] = {0.016f, 0.021f, 0.033f, 0.017f, 0.04f, 0.025f, 0.019f, 0.028f, 0.016f, 0.036f};
    return kTimes[frame % 10];
  }
  void frame() {
    const float dt = FrameTime(frames++);
    pilot.think(*this);
    stadium.update(dt);
    mode->update(dt);
    model.update();
    // as the frame's drawing does: moved props take their places in the world
    SyncDirtyFrames();
    clock += dt;
    bestScore = std::max(bestScore, mode->score());
  }
  // Frames until the mode stops (or the limit), then what the training state stores.
  void playToEnd(float limit = 400) {
    while (mode->isRunning() && clock < limit) frame();
  }
  // Through the intro: a press once the intro has run half a second.
  void skipIntro() {
    while (mode->isIntroRunning() && clock < 20) {
      pilot.values[2] = clock > 0.5f ? 10 : 0;
      const float dt = FrameTime(frames++);
      stadium.update(dt);
      mode->update(dt);
      model.update();
      SyncDirtyFrames();
      clock += dt;
    }
    pilot.values[2] = 0;
  }
  // Frames until the condition holds (or `seconds` pass); whether it held.
  template <typename F>
  bool until(F&& condition, float seconds) {
    const float stop = clock + seconds;
    while (!condition() && clock < stop && mode->isRunning()) frame();
    return condition();
  }
  void run(float seconds) {
    const float stop = clock + seconds;
    while (clock < stop && mode->isRunning()) frame();
  }
  // The ball out of the physics world, where the test puts it (cm).
  void holdBall(int i, const Vec3& cm) {
    BallBody& b = mode->trainingBall(i).body;
    b.active = 0;
    b.place({cm.x / 100, cm.y / 100, cm.z / 100}, {0, 0, 0}, 0, 0);
  }
  void end() {
    if (mode != nullptr) {
      mode->stop(0);
      mode->unload();
    }
    model.removeFromWorld();
    model.destroy();
    racket.model.destroy();
    if (view.isValid()) {
      RemoveCameraFromWorld(stadium.world(), view.camera());
      view.release();
    }
    stadium.unload();
    set.unloadGroup(AnimationSet::kGroupPlay);
  }
  // The view drawn as the game draws it.
  std::vector<std::uint32_t> draw() {
    static const RGBA kClear{255, 0, 255, 255};
    mode->orientBalls();
    SyncDirtyFrames();
    Camera* camera = view.camera();
    EXPECT_NE(ClearCamera(camera, &kClear, 3), nullptr);
    EXPECT_NE(BeginCameraUpdate(camera), nullptr);
    stadium.render();
    DepthSortedDrawList::flush(stadium.world());
    mode->render();
    EndCameraUpdate(camera);
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    return pixels;
  }
};

inline void Pilot::goTo(const TennisPlayer& player, const Vec3& p, float tolerance) {
  const Vec3 me = player.body.position();
  const float dx = me.x - p.x, dz = me.z - p.z;
  // The stick as the body reads it: mirrored for a side-0 player unless the
  // view is mirrored, as a human sees the court.
  const int flip = player.body.mirror != player.body.side ? -1 : 1;
  values[1] = flip * (dx < -tolerance ? -10 : dx > tolerance ? 10 : 0);
  values[0] = flip * (dz < -tolerance ? -10 : dz > tolerance ? 10 : 0);
}

inline void Pilot::think(Session& s) {
  for (int& v : values) v = 0;
  TrainingMode& mode = *s.mode;
  if (style == kIdle || mode.isIntroRunning() || !mode.isRunning() || (stop && stop(s))) return;
  const TennisPlayer& player = s.player;
  const Vec3 me = player.body.position();
  BallBody* ball = mode.ball(mode.matchBallIndex());
  if (ball == nullptr) return;
  const Vec3d& b = ball->flight.position;
  const Vec3d& v = ball->flight.velocity;
  const bool coming = mode.isRallyLive() && ball->active && v.x > 0.5;
  Vec3 spot;
  // the errand while the ball is still on the far side
  if (errand && (!coming || b.x < -2.0) && errand(s, &spot)) {
    goTo(player, spot, 30);
    return;
  }
  if (!coming) {
    goTo(player, {1000, 0, 0}, 80);
    return;
  }
  const Plan p = plan ? plan(s) : Plan{};
  const ControllerContext& c = mode.context(0);
  Vec3 meet{static_cast<float>(b.x * 100), 0, static_cast<float>(b.z * 100)};
  for (const Vec3& q : c.prediction)
    if (q.x > 300 && q.y < 150 && q.y > 20 && q.x > me.x - 600) {
      meet = q;
      break;
    }
  if (p.standAt) meet.z = p.standZ;
  // the ball on the forehand side: facing the far end, the right hand is towards -z
  meet.z += gForehand;
  goTo(player, meet, 40);
  const float dx = me.x - static_cast<float>(b.x * 100), dz = me.z - static_cast<float>(b.z * 100);
  if (std::sqrt(dx * dx + dz * dz) < gPress) {
    values[2] = 10;
    // the stick moves the aim cursor from its base in front of the player
    Vec3 aim = p.aim;
    if (style == kWide) aim = {-1300, 0, me.z > 0 ? -520.0f : 520.0f};
    // The stick sets where the cursor heads for in steps of 1 m; between two
    // steps the pilot leans one way or the other as the cursor passes its aim.
    const AimCursor& cursor = player.aim;
    const float sign = player.body.mirror != 0 ? -1.0f : 1.0f;
    auto lean = [sign](float want, float now) {
      const float w = want / (100 * sign), n = now / (100 * sign);
      return std::clamp(static_cast<int>(w > n ? std::ceil(w) : std::floor(w)), -10, 10);
    };
    values[1] = lean(aim.x - cursor.base.x, cursor.offset.x);
    values[0] = lean(aim.z - cursor.base.z, cursor.offset.z);
  }
}

class GamesTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
    // the effects' pictures are DDS files, read as the game reads them
    if (InstallDdsReader() != 0) {
      ASSERT_TRUE(RegisterImageFormat("dds", SoftwareDdsReader::read, nullptr));
    }
  }
  void TearDown() override {
    UninstallDdsReader();
    stopSamplePack();
  }
};

}  // namespace games_test
