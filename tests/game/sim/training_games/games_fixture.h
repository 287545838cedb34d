// One training game on its sample venue with a sample trainee, driven the way
// the training state drives it (set-up, trainee, start, one update per frame
// of a varying frame time up to 0.04 s), and the test pilots that play it:
// idle, aiming at the game's targets as a good player would, or aiming wide.
// Every listener call and every call that reaches the interface goes into one
// event log, so that two runs of the same script and seed compare equal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "Include/data_path_source.h"
#include "app/framework/dds_reader.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/image/dds.h"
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
#include "game/sim/physics/ball_body.h"
#include "game/sim/player/player_model_adapter.h"
#include "game/sim/player/shot_table.h"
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

// How the good pilot plays.
struct Manner {
  float press = 700;   // how far from the ball (cm) it starts its swing
  float forehand = 0;  // how far to the side it takes the ball (cm)
  float lean = 120;    // how far it stands off the ball's line towards a board (cm)
  bool looks = false;  // predicts the ball itself every frame; else it reads the
                       // context's prediction, made only at a shot request
  bool sure = false;   // presses only when the trainee's shot table would hit
  float pace = 0;      // above 0: meets the ball at the first point it can run to
  float lead = 0.3f;   // at this pace (cm/s) with this time (s) to spare
  bool plain = false;  // foresees nothing: leans the stick towards the plan's aim
  float beyond = 250;  // how far behind a standing board the plan's aim lies (cm)
  float home = 1000;   // where it waits for the ball (x, cm)
};

// A return as the pilot foresees it: the ball's centre (cm) every kStep
// seconds from the contact, and the first sample after its first bounce.
struct Flight {
  static constexpr double kStep = 0.005;
  std::vector<Vec3> points;
  int firstBounce = -1;
  // Where the path first crosses the plane at x on its way to -x.
  bool crossing(float x, Vec3* at) const {
    for (std::size_t i = 1; i < points.size(); ++i) {
      const Vec3 &a = points[i - 1], &b = points[i];
      if (a.x >= x && b.x < x) {
        const float t = (a.x - x) / (a.x - b.x);
        *at = {x, a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
        return true;
      }
    }
    return false;
  }
  // The first sample inside the box (centre and half sizes, cm, grown by the
  // ball's radius); -1 when none.
  int enters(const Vec3& centre, const Vec3& half) const {
    constexpr float r = 3.25f;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Vec3& p = points[i];
      if (std::fabs(p.x - centre.x) < half.x + r && std::fabs(p.y - centre.y) < half.y + r &&
          std::fabs(p.z - centre.z) < half.z + r)
        return static_cast<int>(i);
    }
    return -1;
  }
};

// Where a pilot wants its return to go. With a cost, the pilot foresees the
// returns it can still aim at and takes the cheapest (below 1: the game's
// condition is met); without one it aims at `aim`. It may also want to stand
// at a given z across the court as the ball comes.
struct Plan {
  Vec3 aim{-900, 0, 0};
  std::function<float(const Flight&)> cost;
  float endX = -1300;  // how far the foreseen path is followed
  bool standAt = false;
  float standZ = 0;
  // Or to take the ball off to one side of it, towards the target's z, so
  // that the aim starts nearer the target.
  bool toward = false;
  float towardZ = 0;
};

// Only the stick: what the aim cursor would make of it.
struct Stick : PlayerControls {
  int x = 0, y = 0;
  int port() const override { return 0; }
  int moveX() const override { return x; }
  int moveY() const override { return y; }
  int normalShot() const override { return 0; }
  int lobShot() const override { return 0; }
  int curve() const override { return 0; }
  int spin() const override { return 0; }
  int special() const override { return 0; }
};

// The return from the contact that the swing under way has chosen, aimed at
// `aim`, launched as the play mode launches a shot and flown by the ball's
// own flight model (no contacts but the ground).
inline void ForeseeReturn(const TennisPlayer& player, const BallFlight& model, const Vec3& aim, float endX,
                          Flight* out) {
  const ShotRequest& r = player.request;
  const Vec3& c = r.contact;
  const double elevation = ShotTable::elevation(player.body, c, aim, r, false, 100) * std::numbers::pi / 180.0;
  const double dx = (aim.x - c.x) / 100, dz = (aim.z - c.z) / 100;
  double speed = 0;
  if (!SolveLaunchSpeed((c.y - aim.y) / 100, std::sqrt(dx * dx + dz * dz), elevation, &speed)) speed = 7.0;
  Vec3d v;
  VelocityFromAngles(&v, elevation, std::atan2(dx, dz), speed);
  v.scale(1.9);
  const double length = LengthVec3d(v);
  if (length >= 90) v.scale(90 / length);
  BallFlight f = model;
  f.setState(Vec3d(c.x / 100.0, c.y / 100.0, c.z / 100.0), v, 0, 0);
  out->points.clear();
  out->firstBounce = -1;
  for (int i = 0; i < 800; ++i) {
    Vec3d p;
    const bool flying = f.step(Flight::kStep, &p);
    out->points.push_back(Vec3FromVec3d(ScaleVec3d(p, 100)));
    if (!flying && out->firstBounce < 0) out->firstBounce = i;
    if (p.x * 100 < endX) break;
  }
}

// A controller computed every frame from the ball's prediction and the plan.
struct Pilot : PlayerControls {
  enum Style { kIdle, kGood, kWide };
  Style style = kIdle;
  Manner how;
  std::function<Plan(Session&)> plan;
  // The run to a spot on the trainee's own side (collect): when set, it wins
  // over waiting for the ball once the ball is not coming.
  std::function<bool(Session&, Vec3*)> errand;
  // Once true the pilot lets every ball go.
  std::function<bool(Session&)> stop;
  int values[4] = {0, 0, 0, 0};
  // the aim point chosen for the swing under way, and the foreseen cost
  bool aiming = false;
  Vec3 aimPoint{0, 0, 0};
  float aimCost = 0;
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
  void choose(Session& s, float reach);
  void steer(Session& s, float dt, int framesLeft);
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

// The aim point for the swing under way: the cheapest foreseen return among
// those the cursor can still reach (`reach`, in cursor steps: x counts a third).
inline void Pilot::choose(Session& s, float reach) {
  const TennisPlayer& player = s.player;
  const AimCursor& cursor = player.aim;
  const Plan p = plan ? plan(s) : Plan{};
  aiming = true;
  aimCost = 0;
  if (style == kWide) {
    aimPoint = {-1300, 0, player.body.position().z > 0 ? -520.0f : 520.0f};
    return;
  }
  aimPoint = p.aim;
  if (!p.cost) return;
  const BallFlight& model = s.mode->ball(s.mode->matchBallIndex())->flight;
  const float cx = (cursor.boxMin.x + cursor.boxMax.x) / 2, cz = (cursor.boxMin.z + cursor.boxMax.z) / 2;
  const float hx = (cursor.boxMax.x - cursor.boxMin.x) / 2 * 1.3f, hz = (cursor.boxMax.z - cursor.boxMin.z) / 2 * 1.3f;
  Flight f;
  float best = 1e9f;
  Vec3 bestAim = p.aim;
  auto tryAim = [&](float ox, float oz) {
    if ((ox / 3) * (ox / 3) + oz * oz > reach * reach) return;
    const Vec3 a{std::clamp(cursor.base.x + ox, cx - hx, cx + hx), 0, std::clamp(cursor.base.z + oz, cz - hz, cz + hz)};
    ForeseeReturn(player, model, a, p.endX, &f);
    const float c = p.cost(f);
    if (c < best) best = c, bestAim = a;
  };
  // a coarse grid over the reachable ellipse, then finer round the best
  constexpr int kCoarse = 6;
  for (int i = -kCoarse; i <= kCoarse; ++i)
    for (int k = -kCoarse; k <= kCoarse; ++k)
      tryAim(3 * reach * static_cast<float>(i) / kCoarse, reach * static_cast<float>(k) / kCoarse);
  float stepX = 3 * reach / kCoarse, stepZ = reach / kCoarse;
  for (int round = 0; round < 3; ++round) {
    stepX /= 2, stepZ /= 2;
    const Vec3 centre = bestAim;
    for (int i = -2; i <= 2; ++i)
      for (int k = -2; k <= 2; ++k)
        if (i != 0 || k != 0)
          tryAim(centre.x - cursor.base.x + stepX * static_cast<float>(i),
                 centre.z - cursor.base.z + stepZ * static_cast<float>(k));
  }
  aimPoint = bestAim;
  aimCost = best;
}

// The stick that brings the cursor onto the aim point by the contact: each
// frame the one of the 21 x 21 sticks whose cursor step serves best. Two
// frames out it leaves the cursor one full step away, which the last step
// then closes.
inline void Pilot::steer(Session& s, float dt, int framesLeft) {
  const TennisPlayer& player = s.player;
  const ControllerContext& context = s.mode->context(0);
  const Vec3 want{aimPoint.x - player.aim.base.x, 0, aimPoint.z - player.aim.base.z};
  const float nextDt = Session::FrameTime(s.frames);
  const float af = player.body.tuning.aimFactor;
  float best = 1e18f;
  Stick stick, chosen;
  for (stick.x = -10; stick.x <= 10; ++stick.x)
    for (stick.y = -10; stick.y <= 10; ++stick.y) {
      AimCursor a = player.aim;
      a.update(player.body, dt, stick, context);
      const float ex = a.offset.x - want.x, ez = a.offset.z - want.z;
      float c = 0;
      if (framesLeft <= 1) {
        c = ex * ex + ez * ez;
      } else {
        const float d = std::sqrt(ex * ex / 9 + ez * ez);
        if (framesLeft == 2) {
          // the full step the last frame will make
          float rate = 500 * af - 200 * std::min(a.holdTime + nextDt, 0.33f);
          if (!a.insideBox({a.base.x + a.offset.x, 0, a.base.z + a.offset.z}, 1.1f)) rate *= 0.64f;
          const float rho = std::max(rate, 0.0f) * nextDt;
          c = (d - rho) * (d - rho);
        } else {
          c = d;
        }
      }
      if (c < best) best = c, chosen = stick;
    }
  values[0] = chosen.x;
  values[1] = chosen.y;
}

inline void Pilot::think(Session& s) {
  for (int& v : values) v = 0;
  TrainingMode& mode = *s.mode;
  if (style == kIdle || mode.isIntroRunning() || !mode.isRunning() || (stop && stop(s))) {
    aiming = false;
    return;
  }
  const TennisPlayer& player = s.player;
  const float dt = Session::FrameTime(s.frames - 1);
  // a swing under way: only the aim is left to do
  if (!how.plain && player.state == TennisPlayer::kSwinging && !player.shot.struck && player.shot.willHit) {
    const float arrival = player.request.arrival;
    float t = player.shot.swingTime + dt;
    int framesLeft = 0;
    for (int f = 0; t < arrival && f < 200; ++f) {
      ++framesLeft;
      t += Session::FrameTime(s.frames + f);
    }
    if (framesLeft == 0) return;  // the contact comes in this frame
    if (!aiming) {
      float time = arrival - player.shot.swingTime;
      const float rate = 500 * player.body.tuning.aimFactor - 66;
      choose(s, std::max(rate, 0.0f) * std::max(time - 0.04f, 0.0f));
    }
    steer(s, dt, framesLeft);
    return;
  }
  aiming = false;
  const Vec3 me = player.body.position();
  BallBody* ball = mode.ball(mode.matchBallIndex());
  if (ball == nullptr) return;
  const Vec3d& b = ball->flight.position;
  const Vec3d& v = ball->flight.velocity;
  const bool coming = mode.isRallyLive() && ball->active && v.x > 0.5;
  Vec3 spot;
  // the errand while the ball is still on the far side
  if (errand && (!coming || b.x < 2.0) && errand(s, &spot)) {
    goTo(player, spot, 30);
    return;
  }
  if (!coming) {
    goTo(player, {how.home, 0, 0}, 80);
    return;
  }
  const Plan p = plan ? plan(s) : Plan{};
  const ControllerContext& c = mode.context(0);
  // The context's prediction is made only at a shot request (the last one
  // may be of an earlier ball); a pilot that looks flies the ball itself, as
  // the context would, every frame.
  std::array<Vec3, ControllerContext::kPredictionSamples> ahead = c.prediction;
  if (how.looks) {
    BallFlight f = ball->flight;
    constexpr double h = ControllerContext::kPredictionHorizon / ControllerContext::kPredictionSamples;
    double g = 0, spare = 0;
    f.getGravity(&g, &spare);
    f.setGravity(g, h);
    for (Vec3& q : ahead) {
      Vec3d at;
      f.step(h, &at);
      q = Vec3FromVec3d(ScaleVec3d(at, 100));
    }
  }
  // where to meet the ball: the first point at a good height it can run to
  // in time, or else the first at a good height not far behind it
  Vec3 meet{static_cast<float>(b.x * 100), 0, static_cast<float>(b.z * 100)};
  bool met = false;
  for (std::size_t k = 0; how.pace > 0 && !met && k < ahead.size(); ++k) {
    const Vec3& q = ahead[k];
    const float when = static_cast<float>(ControllerContext::kPredictionHorizon) * static_cast<float>(k + 1) /
                       ControllerContext::kPredictionSamples;
    if (q.x > 300 && q.y < 150 && q.y > 30 &&
        std::hypot(q.x - me.x, q.z - me.z) < how.pace * std::max(when - how.lead, 0.0f))
      meet = q, met = true;
  }
  for (std::size_t k = 0; !met && k < ahead.size(); ++k) {
    const Vec3& q = ahead[k];
    if (q.x > 300 && q.y < 150 && q.y > 20 && q.x > me.x - 600) meet = q, met = true;
  }
  if (p.standAt) meet.z = p.standZ;
  if (p.toward && !how.plain) meet.z += std::clamp((p.towardZ - meet.z) * 0.5f, -how.lean, how.lean);
  // the ball on the forehand side: facing the far end, the right hand is towards -z
  meet.z += how.forehand;
  goTo(player, meet, 40);
  const float dx = me.x - static_cast<float>(b.x * 100), dz = me.z - static_cast<float>(b.z * 100);
  if (std::sqrt(dx * dx + dz * dz) >= how.press) return;
  // the press the trainee's own shot table would turn into a miss is held back
  if (how.sure && style == kGood) {
    ShotTable t = player.table;
    t.evaluate(player.body, ahead.data(), ControllerContext::kPredictionSamples);
    ShotRequest q;
    if (t.choose(player.body, c, player.animation.current, &q) == 0 || q.willHit == 0) return;
  }
  values[2] = 10;
  if (!how.plain) return;
  // the plain pilot aims as it presses and on through the swing
  const Vec3 aim = style == kWide ? Vec3{-1300, 0, me.z > 0 ? -520.0f : 520.0f} : p.aim;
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
