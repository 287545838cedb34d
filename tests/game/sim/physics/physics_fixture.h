// A small stadium for the physics tests: a flat court in world geometry and a
// two-faced net as an atomic, in court centimetres.
#pragma once

#include <vector>

#include "game/sim/physics/physics_world.h"

inline constexpr std::uint32_t kNetUserId = 1000;

struct TestCourt {
  TriangleListCollision collision;
  int netAtomic = 0;  // its address names the net

  TestCourt() {
    TriangleListCollision::AddQuad(collision.world, {-2000, 0, -1000}, {-2000, 0, 1000}, {2000, 0, 1000},
                                   {2000, 0, -1000});
    // the net: x = 0, 107 cm high, faces toward each side
    TriangleListCollision::AddQuad(collision.atomics, {0, 0, -640}, {0, 0, 640}, {0, 107, 640}, {0, 107, -640},
                                   &netAtomic, kNetUserId);
    TriangleListCollision::AddQuad(collision.atomics, {0, 0, -640}, {0, 107, -640}, {0, 107, 640}, {0, 0, 640},
                                   &netAtomic, kNetUserId);
  }
};

struct RecordedContact {
  PhysicsBody* body;
  int kind;
  void* data;
  Vec3d ballPosition;
};

struct RecordingListener : ContactListener {
  std::vector<RecordedContact> contacts;
  void onContact(PhysicsBody* body, int kind, void* data) override {
    Vec3d p;
    if (kind <= 4) p = static_cast<BallBody*>(body)->flight.position;
    contacts.push_back({body, kind, data, p});
  }
  int count(int kind) const {
    int n = 0;
    for (const auto& c : contacts) n += c.kind == kind;
    return n;
  }
};

// The values the play mode gives a match ball.
inline void ConfigureMatchBall(BallBody& ball) {
  ball.flight.setMass(static_cast<float>(0.134));
  ball.flight.drag = 3.0;
  ball.flight.restitution = static_cast<float>(0.936);
  ball.flight.gravity = static_cast<float>(-18.08);
  ball.flight.speedKept = static_cast<float>(0.99);
}

// A match ball on the stadium.
inline void SetUpMatchBall(BallBody& ball, StadiumCollision* stadium) {
  ball.setup(stadium, nullptr, {0, 0, 0});
  ConfigureMatchBall(ball);
}

// A training box: a cube of the given half extent (cm) whose body is the same size.
inline void SetUpBox(BoxBody& box, StadiumCollision* stadium, double halfExtent) {
  box.body.size = halfExtent / 50;
  box.reset();
  Vec3d corners[8];
  BoxBody::CubeVertices(halfExtent, corners);
  box.setup(stadium, corners, 8, nullptr, nullptr, {0, 0, 0});
}

// Colliders, ground plane and bodies registered in the loaders' order over a
// court, which sets up balls and boxes on its stadium.
class PhysicsCourt {
 public:
  virtual ~PhysicsCourt() = default;
  // A match ball.
  virtual void setUpBall(BallBody& ball) = 0;
  // A training box of the given half extent (cm) whose body is the same size.
  virtual void setUpBox(BoxBody& box, double halfExtent) = 0;
  // What a ball's contact with the net carries.
  virtual const void* net() const = 0;

  WorldCollider worldCollider;
  AtomicsCollider atomicsCollider;
  PlaneCollider plane;
  PhysicsWorld world;

  void run(double seconds) {
    world.running = 1;
    for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) world.step(static_cast<float>(0.02));
  }

 protected:
  void registerColliders(StadiumCollision* stadium) {
    worldCollider.stadium = stadium;
    atomicsCollider.stadium = stadium;
    plane.plane.set({0, 1, 0}, 0);
    world.reset();
    world.addBody(&worldCollider);
    world.addBody(&atomicsCollider);
    world.addBody(&plane);
  }
};

// The small court of triangle lists.
struct TestWorld : PhysicsCourt {
  TestCourt court;

  TestWorld() { registerColliders(&court.collision); }
  void setUpBall(BallBody& ball) override { SetUpMatchBall(ball, &court.collision); }
  void setUpBox(BoxBody& box, double halfExtent) override { SetUpBox(box, &court.collision, halfExtent); }
  const void* net() const override { return &court.netAtomic; }
};
