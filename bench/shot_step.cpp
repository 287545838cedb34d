// The worst step of a doubles rally: a physics step of the sample court with
// the ball in flight, and four players each predicting the ball and testing
// and choosing among the 39 strokes of their shot tables, repeated from one
// state, against the physics step alone in the same run; each as simulated
// time over wall time. The worst step must run at least 20 times faster than
// real time.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bare_engine.h"
#include "bench/compare.h"
#include "bench/sample_court.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/collision.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "engine/world/world_plugin.h"
#include "game/sim/controller_context.h"
#include "game/sim/physics/physics_world.h"
#include "game/sim/player/tennis_player.h"
#include "game/sim/player_attributes.h"
#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/court_collision.h"
#include "tools/makedata/net_models.h"
#include "tools/makedata/sample_models.h"
#include "tools/makedata/sample_player.h"
#include "tools/makedata/sample_world.h"

namespace {

using benchcourt::ReadCourt;
using benchcourt::ReadModel;

// A player standing still whose strokes pose the generator's racket points:
// all the shot table asks of a model.
class StandingModel : public PlayerModelInterface {
 public:
  // The pose is held as plain values: at is the model's place, and root is an offset from it.
  // posed is the racket point of the last stroke posed.
  Vec3 at{0, 0, 0};
  float modelYaw = 0;
  Vec3 posed{0, 0, 0}, root{0, 0, 0};

  void advanceClock(float) override {}
  void update() override {}
  void playAnimation(int, float, float, int, int) override {}
  void blendToAnimation(int, float, float, float, int, int) override {}
  void setSpeed(float) override {}
  void setLooping(int) override {}
  // These constants describe one endless looping animation whose clock never moves, matching the
  // empty playback calls above.
  int currentAnimation() const override { return 0; }
  float speed() const override { return 1; }
  bool isBlending() const override { return false; }
  float animationTime() const override { return 0; }
  float timeSinceStart() const override { return 0; }
  bool isPlaying() const override { return true; }
  bool isLooping() const override { return true; }
  bool keepsRootMotion() const override { return false; }
  float animationLength(int id) const override {
    // Strokes report their duration less 0.04, as do the side steps 7 and 8; other ids count as
    // one second long.
    if (const makedata::StrokeContact* c = makedata::FindStrokeContact(id)) return c->duration - 0.04f;
    return id == 7 || id == 8 ? makedata::kSideStepDuration - 0.04f : 1.0f;
  }
  int tagTime(int id, int key, float* time) const override {
    const makedata::StrokeContact* c = makedata::FindStrokeContact(id);
    // Only key 1 of an id with a contact record has a time. Otherwise the result is -1 and *time
    // is left untouched.
    if (key != 1 || c == nullptr) return -1;
    *time = c->contact;
    return 0;
  }
  void place(float x, float z, float yaw, float) override {
    at = {x, 0, z};
    modelYaw = yaw;
  }
  Vec3 position() const override { return at; }
  void setPosition(const Vec3& p) override { at = p; }
  void shiftBy(const Vec3& d) override { at = {at.x + d.x, at.y + d.y, at.z + d.z}; }
  float yaw() const override { return modelYaw; }
  void setYaw(float y) override { modelYaw = y; }
  // The offset is added without turning it by the yaw.
  Vec3 rootPosition() const override { return {at.x + root.x, at.y + root.y, at.z + root.z}; }
  void setRootPosition(const Vec3&) override {}
  void requestForwardMove(float, float) override {}
  void requestMove(float, float) override {}
  void setFacing(float) override {}
  void setTargetYaw(float) override {}
  void setTurnRate(float) override {}
  void setTurnInPlace(int) override {}
  float facing() const override { return 0; }
  float targetYaw() const override { return 0; }
  float turnRate() const override { return 0; }
  int turnsInPlace() const override { return 0; }
  int setTorsoTwist(float) override { return 0; }
  void enableLookAt(int) override {}
  void setLookTarget(const Vec3&) override {}
  void showMorphTarget(int) override {}
  void fadeToMorphTarget(int, float) override {}
  void setMorphActive(int) override {}
  void resetFootTracking() override {}
  void setFootThresholds(float, float) override {}
  bool handMatrix(int, Matrix*) const override { return false; }
  int selectRacket(int, int) override { return 0; }
  bool hasRacket() const override { return true; }
  // The axes are unturned, and the origin is set back along z by kRacketPointReach. The point at
  // that reach along the at axis therefore lands exactly on posed.
  bool racketMatrix(Matrix* out) const override {
    *out = Matrix{};
    out->right = {1, 0, 0};
    out->up = {0, 1, 0};
    out->at = {0, 0, 1};
    out->pos = {posed.x, posed.y, posed.z - makedata::kRacketPointReach};
    return true;
  }
  // Moves the model to the origin, so a place set earlier is lost. An id without a contact record
  // leaves posed from the stroke before.
  int poseAtOrigin(int id, float time) override {
    at = {0, 0, 0};
    root = {0, 0, 0};
    // Side step 7 moves the root by +kSideStep in x and 8 by the same amount the other way,
    // whatever the time.
    if (id == 7 || id == 8) root.x = (id == 7 ? 1.0f : -1.0f) * makedata::kSideStep;
    if (const makedata::StrokeContact* c = makedata::FindStrokeContact(id)) {
      posed = {c->point[0], c->point[1], c->point[2]};
      // The root travels in proportion to the time up to contact, then stays: with contact at 0.5,
      // time 0.25 gives half of carried and 0.8 gives all of it. The racket point does not depend
      // on the time.
      const float f = std::clamp(time / c->contact, 0.0f, 1.0f);
      root = {c->carried[0] * f, c->carried[1] * f, c->carried[2] * f};
    }
    return 0;
  }
};

}  // namespace

// Builds the court, ball and four players once, then times two loops over the same ball state.
// Failed setup returns 1.
int main() {
  bench::BareEngine engine(
      [] { return AttachWorldPlugin() && AttachCollisionPlugin() == 1 && AttachRandomPlugin() == 1; });
  if (!engine.ok()) return 1;
  World* stadium = ReadCourt(makedata::CourtWorld());
  World* collision = ReadCourt(makedata::CourtCollisionWorld());
  AtomicGroup* net = ReadModel(makedata::NetCollisionModels()[0].group);
  AtomicGroup* ballModel = ReadModel(makedata::SampleModels()[1].group);
  if (!stadium || !collision || !net || !ballModel) {
    std::printf("sample court not read\n");
    return 1;
  }
  // the net is authored z up, as every court part: stood upright as the stadium does
  const Vec3 across{1, 0, 0};
  RotateFrame(GetGroupFrame(net), &across, -90, kCombineReplace);
  AddGroupToWorld(stadium, net);
  AddGroupToWorld(stadium, ballModel);

  WorldCollider worldCollider;
  AtomicsCollider atomicsCollider;
  PlaneCollider plane;
  // A level plane at height 0, facing up.
  plane.plane.set({0, 1, 0}, 0);
  PhysicsWorld physics;
  physics.addBody(&worldCollider);
  physics.addBody(&atomicsCollider);
  physics.addBody(&plane);
  BallBody ball;
  ball.setup(stadium, ballModel, collision);
  ball.flight.drag = 3.0;
  ball.flight.gravity = -18.08;
  physics.addBody(&ball);
  // A drive from the near baseline over the net towards the far pair.
  ball.place({-9.0f, 1.0f, 1.0f}, {22.0, 5.0, -1.0}, 0.5, 0.1);
  physics.running = 1;

  // Two pairs in doubles; every context sees the same match ball.
  int doubles = 1, live = 1, touched = 0, struck = 1, mayHit = 1, claim = 0, server = 0, shots = 1;
  // These lengths are a hundred times the physics ones: ballAt {-900, 100, 100} is the ball placed
  // at {-9, 1, 1} above.
  float court[6] = {1700, 0, 800, -1700, 0, -800}, ballAt[3] = {-900, 100, 100};
  PlayerAttributes attributes;
  // All four players share these equal skills, so they differ only in where they stand.
  attributes.skills.fill(70);
  StandingModel models[4];
  TennisPlayer players[4];
  ControllerContext contexts[4];
  // Players 0 and 1 stand on the negative x side, where the ball starts, and 2 and 3 on the other.
  const float spots[4][2] = {{-1000, 300}, {-600, -300}, {1000, -300}, {600, 300}};
  for (int i = 0; i < 4; ++i) {
    ControllerContext& c = contexts[i];
    c.doubles = &doubles;
    c.courtData = court;
    // The contexts hold pointers to main's locals, so one value serves all four and must outlive
    // them.
    c.rallyLiveFlag = &live;
    c.ballTouchedFlag = &touched;
    c.serveStruckFlag = &struck;
    c.mayHitFlag = &mayHit;
    c.ballClaimedValue = &claim;
    c.serverValue = &server;
    c.shotCountValue = &shots;
    c.ballPositionValue = ballAt;
    c.matchBall = &ball;
    if (players[i].initForMatch(&models[i], &attributes, nullptr, nullptr) != 0) {
      std::printf("shot table not set up\n");
      return 1;
    }
    players[i].setIndex(i);
    players[i].takeTrainingPosition(c, spots[i][0], spots[i][1]);
  }

  // Saved after the ball is placed and before any step, so every timed step starts from the
  // launch.
  std::uint8_t saved[BallFlight::kSavedSize];
  ball.saveState(saved);
  int chosen = 0;
  // Without the restore, the 200 steps of a run would carry the ball through 4 seconds of flight
  // and bounces, and the cost would vary from step to step.
  auto physicsStep = [&] {
    ball.restoreState(saved);
    physics.step(0.02f);
  };
  // Includes the whole physics step, so the difference between the two timings is what the four
  // players add.
  auto worstStep = [&] {
    physicsStep();
    for (int i = 0; i < 4; ++i) {
      TennisPlayer& p = players[i];
      const Vec3* prediction = contexts[i].predictBall();
      // The table is evaluated against the predicted positions first, as choose picks from that
      // same table.
      p.table.evaluate(p.body, prediction, ControllerContext::kPredictionSamples);
      ShotRequest request;
      // Summing the results gives the report a check that strokes really were being chosen.
      chosen += p.table.choose(p.body, contexts[i], 0, &request);
    }
  };
  // 200 steps of 0.02 make 4 simulated seconds in each run.
  constexpr int kSteps = 200;
  const bench::BestTimes best = bench::BestOfAlternating(
      5,
      [&] {
        for (int s = 0; s < kSteps; ++s) worstStep();
      },
      [&] {
        for (int s = 0; s < kSteps; ++s) physicsStep();
      });
  // A run of worst steps taking 0.1 s gives 4 / 0.1 = 40. The target of 20 allows 0.2 s a run, or
  // 1 ms a step.
  const double worst = kSteps * 0.02 / best.first, alone = kSteps * 0.02 / best.second;
  std::printf("doubles_worst_step sim_over_wall %.1f (strokes chosen per step %.2f)\n", worst,
              double(chosen) / (5.0 * kSteps));
  std::printf("physics_step_alone sim_over_wall %.1f\n", alone);
  // Both speeds cover the same simulated time, so this is how many times longer the worst step
  // takes: 200 alone against 40 prints 5.
  std::printf("physics_alone_over_worst %.2f\n", alone / worst);

  // The groups leave the stadium before they are destroyed, so the world never holds a destroyed
  // group.
  RemoveGroupFromWorld(stadium, ballModel);
  RemoveGroupFromWorld(stadium, net);
  DestroyAtomicGroup(ballModel);
  DestroyAtomicGroup(net);
  DestroyWorld(stadium);
  DestroyWorld(collision);
  return bench::ReportTarget(worst >= 20);
}
