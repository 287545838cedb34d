// The physics world: a fixed set of bodies stepped in double precision, contact
// times found by bisection, contacts resolved and reported to listeners.
#pragma once

#include <cstdint>

#include "game/sim/physics/ball_body.h"
#include "game/sim/physics/physics_body.h"
#include "game/sim/physics/rigid_body.h"
#include "game/sim/physics/shapes.h"
#include "game/sim/physics/stadium_collision.h"

// The static colliders: stateless stand-ins for the stadium in the pair tables.
class StaticCollider : public PhysicsBody {
 public:
  int stateSize() const override { return 0; }
  void saveState(std::uint8_t*) override {}
  void restoreState(const std::uint8_t*) override {}
  void integrate(double) override {}
};

class WorldCollider : public StaticCollider {
 public:
  const char* typeName() const override { return "World"; }
  int kind() const override { return 3; }
  StadiumCollision* stadium = nullptr;
};

class AtomicsCollider : public StaticCollider {
 public:
  const char* typeName() const override { return "Atomics"; }
  int kind() const override { return 4; }
  StadiumCollision* stadium = nullptr;
};

class PlaneCollider : public StaticCollider {
 public:
  const char* typeName() const override { return "Plane"; }
  int kind() const override { return 2; }
  PlaneShape plane;
};

class PhysicsWorld {
 public:
  static constexpr int kMaxBodies = 16;
  static constexpr int kStateBlock = 1024;
  static constexpr int kMaxQueue = 64;
  static constexpr int kMaxPayload = 2048;
  static constexpr double kSubStep = 0.0022222222222222222;
  static constexpr double kTolerance = 0.005;

  struct ContactEntry {
    PhysicsBody* a;
    PhysicsBody* b;
    int kind;
    alignas(8) std::uint8_t payload[kMaxPayload];
  };

  PhysicsWorld() { reset(); }
  void reset();
  void clearBodies();
  // -1 for a 17th body or one whose state does not fit its block (nothing added).
  int addBody(PhysicsBody* body);
  void step(double dt);

  int bodyCount() const { return count_; }
  PhysicsBody* body(int i) const { return bodies_[i]; }

  std::uint8_t running = 0;

  // Exposed for the pair tests and resolvers.
  int detectContacts();
  void resolveContacts();
  void queueContact(PhysicsBody* a, PhysicsBody* b, int kind, const void* payload, int length);
  int queueCount() const { return queueCount_; }

 private:
  void saveStates();
  void restoreStates();
  void preStepAll();
  void integrateAll(double dt);
  void postStepAll();
  int testBallBox(BallBody* ball, BoxBody* box);
  int testBallWorld(BallBody* ball, PhysicsBody* collider);
  int testBallAtomics(BallBody* ball, PhysicsBody* collider);
  int testBallPlane(BallBody* ball, PlaneCollider* plane);
  int testBoxWorld(BoxBody* box, PhysicsBody* collider);
  bool isApproaching(const ContactEntry& e) const;

  PhysicsBody* bodies_[kMaxBodies];
  alignas(8) std::uint8_t states_[kMaxBodies][kStateBlock];
  int count_ = 0;
  ContactEntry queue_[kMaxQueue];
  int queueCount_ = 0;
  int failSelector_ = 0;
  PhysicsBody* failA_ = nullptr;
  PhysicsBody* failB_ = nullptr;
};
