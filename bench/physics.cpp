// One second of simulated time of a full physics world on the sample court
// (the three stadium colliders, eight balls bouncing over the court and into
// the net, five boxes dropped on it: 16 bodies), queried through the engine's
// collision queries, against the same second with the ball alone, each as
// simulated time over wall time. The full world must run at least 50 times
// faster than real time.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bare_engine.h"
#include "bench/compare.h"
#include "bench/sample_court.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/collision.h"
#include "engine/world/atomic.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "engine/world/world_plugin.h"
#include "game/sim/physics/physics_world.h"
#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/court_collision.h"
#include "tools/makedata/net_models.h"
#include "tools/makedata/sample_models.h"
#include "tools/makedata/sample_world.h"
#include "tools/makedata/training_models.h"

namespace {

using benchcourt::ReadCourt;
using benchcourt::ReadModel;

// The stadium world with the net standing in it and the collision world, as a
// match loads them.
struct Court {
  World* stadium = ReadCourt(makedata::CourtWorld());
  World* collision = ReadCourt(makedata::CourtCollisionWorld());
  AtomicGroup* net = ReadModel(makedata::NetCollisionModels()[0].group);

  Court() {
    // authored z up, as every court part: stood upright as the stadium does
    const Vec3 across{1, 0, 0};
    if (net) RotateFrame(GetGroupFrame(net), &across, -90, kCombineReplace);
    if (stadium && net) AddGroupToWorld(stadium, net);
  }
  ~Court() {
    for (World* w : {stadium, collision})
      if (w) DestroyWorld(w);
    if (net) DestroyAtomicGroup(net);
  }
  bool ok() const { return stadium && collision && net && WorldHasCollision(stadium) && WorldHasCollision(collision); }
};

struct Scene {
  WorldCollider worldCollider;
  AtomicsCollider atomicsCollider;
  PlaneCollider plane;
  PhysicsWorld world;
  BallBody balls[8];
  BoxBody boxes[5];
  std::vector<AtomicGroup*> models;

  Scene(Court& court, int ballCount, int boxCount) {
    plane.plane.set({0, 1, 0}, 0);
    world.addBody(&worldCollider);
    world.addBody(&atomicsCollider);
    world.addBody(&plane);
    const chunkwriter::AtomicGroupRecord ballModel = makedata::SampleModels()[1].group;
    for (int i = 0; i < ballCount; ++i) {
      BallBody& b = balls[i];
      AtomicGroup* model = keep(ReadModel(ballModel));
      b.setup(court.stadium, model, court.collision);
      if (model) AddGroupToWorld(court.stadium, model);
      b.flight.drag = 3.0;
      b.flight.gravity = -18.08;
      world.addBody(&b);
      // half of them low into the net, the others over it
      const float height = i % 2 ? 0.5f : 1.0f + 0.1f * i;
      b.place({-10.0f + i, height, -3.0f + i}, {18.0 + i, i % 2 ? 1.0 : 5.0, 0.5 * i}, 0.5, 0.1 * i);
    }
    const makedata::TrainingBoxModel box = makedata::TrainingBoxModels()[2];
    for (int i = 0; i < boxCount; ++i) {
      BoxBody& x = boxes[i];
      x.body.size = box.halfExtent / 50;
      x.reset();
      x.setup(court.stadium, court.collision, keep(ReadModel(box.model.group)), keep(ReadModel(box.model.group)));
      world.addBody(&x);
      x.setPosition({4.0 + 1.5 * i, 0.6 + 0.2 * i, 2.0 - i});
      x.setAngularMomentum({0.1 * i, 0.05, 0.02 * i});
    }
    world.running = 1;
  }
  ~Scene() {
    for (AtomicGroup* g : models) {
      if (World* w = GetGroupWorld(g)) RemoveGroupFromWorld(w, g);
      DestroyAtomicGroup(g);
    }
  }
  AtomicGroup* keep(AtomicGroup* g) {
    if (g) models.push_back(g);
    return g;
  }

  void second() {
    for (int i = 0; i < 50; ++i) world.step(static_cast<float>(0.02));
  }
};

}  // namespace

int main() {
  bench::BareEngine engine([] { return AttachWorldPlugin() && AttachCollisionPlugin() == 1; });
  if (!engine.ok()) return 1;
  Court court;
  if (!court.ok()) {
    std::printf("sample court not read\n");
    return 1;
  }
  // Only the simulated second is timed, not reading the models.
  bench::BestTimes best;
  int stillRunning = 0;
  for (int r = 0; r < 5; ++r) {
    Scene full(court, 8, 5);
    best.first = std::min(best.first, bench::Time([&] { full.second(); }));
    stillRunning = full.world.running;
    Scene alone(court, 1, 0);
    best.second = std::min(best.second, bench::Time([&] { alone.second(); }));
  }
  const double full = 1.0 / best.first, alone = 1.0 / best.second;
  std::printf("sample_court_16_bodies sim_over_wall %.1f (still running %d)\n", full, stillRunning);
  std::printf("sample_court_ball_alone_4_bodies sim_over_wall %.1f\n", alone);
  return bench::ReportTarget(full >= 50);
}
