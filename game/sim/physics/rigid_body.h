// Double-precision rigid bodies, the target box and the two contact responses.
#pragma once

#include <cstdint>
#include <vector>

#include "game/sim/physics/engine_stadium_collision.h"
#include "game/sim/physics/physics_body.h"
#include "game/sim/physics/shapes.h"
#include "game/sim/physics/stadium_collision.h"

struct AtomicGroup;
struct Frame;
struct World;

class RigidBody {
 public:
  static constexpr int kSavedSize = 400;

  RigidBody() { reset(); }
  // The box defaults; mass returns to 1 and the inertia follows the current size.
  void reset();
  void computeForces();
  void integrate(double dt);
  void save(std::uint8_t* out) const;
  void restore(const std::uint8_t* in);

  double size = 1.840000033378601;
  double mass = 1, inverseMass = 1;
  double restitution = 0.7;
  double gravity = -9.82;
  double linearDamping = 0.03, angularDamping = 0.03;
  Vec3d position, velocity, force, torque, angularMomentum, angularVelocity;
  Mat3d orientation = Mat3d::identity();
  Mat3d bodyInertia, inverseBodyInertia, inverseWorldInertia;
};

// Single impulse between a and b at point; the normal points from b toward a.
void ApplyCollisionImpulse(const Vec3d& velocityA, const Vec3d& velocityB, const Vec3d& point, const Vec3d& normal,
                           RigidBody& a, RigidBody& b, double restitution, double factor);

// Integrated contact impulse with Coulomb friction. Returns the compression steps taken.
int ResolveContact(const Vec3d& velocityA, const Vec3d& velocityB, double depth, const Vec3d& point,
                   const Vec3d& normal, RigidBody& a, RigidBody& b, double restitution, double friction, double factor);

// Off-centre contacts with friction can keep the normal speed from ever turning; the
// compression ends here with the impulse gathered so far. The restitution that
// follows takes at most as many steps.
inline constexpr int kMaxCompressionSteps = 10000;

// A static record for the stadium side of a response.
RigidBody StaticBody();

struct BoxContact {
  float normal[3];
  float vertex[3];    // centimetres
  float velocity[3];  // of the box at the vertex before its response, m/s
  double distance;    // metres above the triangle's plane
  std::int32_t spare;
};

struct BoxContacts {
  static constexpr int kMax = 32;
  BoxContact contact[kMax];
  int count = 0;
};

class BoxBody : public PhysicsBody {
 public:
  BoxBody() { body.reset(); }
  const char* typeName() const override { return "Box"; }
  int kind() const override { return 1; }
  int stateSize() const override { return RigidBody::kSavedSize; }
  void saveState(std::uint8_t* block) override { body.save(block); }
  void restoreState(const std::uint8_t* block) override { body.restore(block); }
  void preStep() override { body.computeForces(); }
  void integrate(double dt) override { body.integrate(dt); }
  void postStep() override;

  // On the stadium's worlds: the visual model placed in `world`, the collision
  // model in `collisionWorld` (in `world` when there is none, where it is not
  // drawn), whose first morph target gives the collision vertices; neither is
  // found by the ball's atomic query.
  int setup(World* world, World* collisionWorld, AtomicGroup* visualModel, AtomicGroup* collisionModel);
  // On any stadium: the collision vertices are the model's, in the box's own
  // axes (centimetres); frames may be null (nothing drawn).
  int setup(StadiumCollision* stadium, const Vec3d* vertices, int count, Frame* visualFrame, Frame* collisionFrame,
            const Vec3& worldOrigin);
  void reset() { body.reset(); }
  void setPosition(const Vec3d& p) {
    body.position = p;
    postStep();
  }
  Vec3d position() const { return body.position; }
  void setVelocity(const Vec3d& v) { body.velocity = v; }
  void setAngularVelocity(const Vec3d& w) { body.angularVelocity = w; }
  void setAngularMomentum(const Vec3d& l) { body.angularMomentum = l; }
  Vec3d velocityAt(const Vec3d& point) const;
  OrientedBoxShape shape() const;
  int collideWorld(BoxContacts* out);
  bool applyWorldContacts(BoxContacts* contacts);
  // The eight corners of a cube of the given half extent.
  static void CubeVertices(double halfExtent, Vec3d out[8]);

  ContactListener* listener = nullptr;
  RigidBody body;
  StadiumCollision* stadium = nullptr;
  EngineStadiumCollision engineStadium;
  Atomic* visualAtomic = nullptr;
  Atomic* collisionAtomic = nullptr;
  std::vector<Vec3d> vertices;
  Frame* visualFrame = nullptr;
  Frame* collisionFrame = nullptr;
  Vec3 worldOrigin{0, 0, 0};

 private:
  std::vector<Vec3d> placedVertices_;  // sized at setup: a step allocates nothing
};

inline constexpr double kBoxWorldFriction = 0.57;
inline constexpr double kStaticMass = 1.0e7;
