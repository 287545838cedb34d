// One second of simulated time of a full physics world (the three stadium
// colliders, eight balls bouncing over the court and five boxes dropped on it)
// against the same second with the ball alone, each as simulated time over wall
// time. The full world must run at least 50 times faster than real time.
#include <cstdio>
#include <memory>

#include "bench/compare.h"
#include "game/sim/physics_world.h"

namespace {

struct Court {
  TriangleListCollision collision;
  int net = 0;
  WorldCollider worldCollider;
  AtomicsCollider atomicsCollider;
  PlaneCollider plane;
  Court() {
    TriangleListCollision::AddQuad(collision.world, {-2000, 0, -1000}, {-2000, 0, 1000}, {2000, 0, 1000},
                                   {2000, 0, -1000});
    TriangleListCollision::AddQuad(collision.atomics, {0, 0, -640}, {0, 0, 640}, {0, 107, 640}, {0, 107, -640}, &net,
                                   1000);
    TriangleListCollision::AddQuad(collision.atomics, {0, 0, -640}, {0, 107, -640}, {0, 107, 640}, {0, 0, 640}, &net,
                                   1000);
    worldCollider.stadium = &collision;
    atomicsCollider.stadium = &collision;
    plane.plane.set({0, 1, 0}, 0);
  }
};

struct Scene {
  Court court;
  PhysicsWorld world;
  BallBody balls[8];
  BoxBody boxes[5];

  explicit Scene(int ballCount, int boxCount) {
    world.addBody(&court.worldCollider);
    world.addBody(&court.atomicsCollider);
    world.addBody(&court.plane);
    for (int i = 0; i < ballCount; ++i) {
      BallBody& b = balls[i];
      b.setup(&court.collision, nullptr, {0, 0, 0});
      b.flight.drag = 3.0;
      b.flight.gravity = -18.08;
      world.addBody(&b);
      b.place({-10.0f + i, 1.0f + 0.1f * i, -3.0f + i}, {18.0 + i, 5, 0.5 * i}, 0.5, 0.1 * i);
    }
    Vec3d corners[8];
    BoxBody::CubeVertices(46.4, corners);
    for (int i = 0; i < boxCount; ++i) {
      BoxBody& x = boxes[i];
      x.body.size = 0.928;
      x.reset();
      x.setup(&court.collision, corners, 8, nullptr, nullptr, {0, 0, 0});
      world.addBody(&x);
      x.setPosition({4.0 + 1.5 * i, 0.6 + 0.2 * i, 2.0 - i});
      x.setAngularMomentum({0.1 * i, 0.05, 0.02 * i});
    }
    world.running = 1;
  }

  void second() {
    for (int i = 0; i < 50; ++i) world.step(static_cast<float>(0.02));
  }
};

}  // namespace

int main() {
  const bench::BestTimes best = bench::BestOfAlternating(
      5, [] { std::make_unique<Scene>(8, 5)->second(); }, [] { std::make_unique<Scene>(1, 0)->second(); });
  const double full = 1.0 / best.first, alone = 1.0 / best.second;
  std::printf("full_world_16_bodies sim_over_wall %.1f\n", full);
  std::printf("ball_alone_4_bodies sim_over_wall %.1f\n", alone);
  return bench::ReportTarget(full >= 50);
}
