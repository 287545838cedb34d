// The tennis ball: a point-mass flight with drag, spin and a built-in ground,
// its stadium queries and its own flight prediction.
#pragma once

#include <cstdint>

#include "game/sim/physics/engine_stadium_collision.h"
#include "game/sim/physics/physics_body.h"
#include "game/sim/physics/rigid_body.h"

struct AtomicGroup;

class BallFlight : public RigidBody {
 public:
  static constexpr int kSavedSize = 88;

  void setup(double mass, double restitution, double radius, double drag);
  void setState(const Vec3d& position, const Vec3d& velocity, double spin, double curve);
  void computeForces();
  // False when the ground was touched.
  bool integrate(double dt);
  bool step(double dt, Vec3d* out);
  void saveState(std::uint8_t* out) const;
  void restoreState(const std::uint8_t* in);
  void setMass(double m);
  void setGravity(double g, double spare) {
    gravity = g;
    spareValue = spare;
  }
  void getGravity(double* g, double* spare) const {
    *g = gravity;
    *spare = spareValue;
  }
  void setBounceCoefficients(double c1, double c2, double c3, double c4) {
    spinAngle = c1, spinGain = c2, spinKept = c3, speedKept = c4;
  }
  void bounceCoefficients(double* c1, double* c2, double* c3, double* c4) const {
    *c1 = spinAngle, *c2 = spinGain, *c3 = spinKept, *c4 = speedKept;
  }
  void bounceOffPlane(const Vec3d& normal, double restitution);
  void surfaceBounce();

  double drag = 0.6, radius = 0.0325, area = 0, airDensity = 1.184;
  double spinAngle = 0.07, spinGain = 0.1, spinKept = 0.05, speedKept = 0.9;
  double spareValue = 0.0001;
  Vec3d acceleration;
  double spin[3] = {0, 0, 0};
};

struct BallContactRecord {
  double depth;  // centimetres, world triangles only
  Vec3d point;   // closest point on the triangle, centimetres
  Vec3d normal;
  const void* atomic;
  std::uint32_t userId;  // the atomic's
};

struct BallContacts {
  static constexpr int kMax = 8;
  BallContactRecord record[kMax];
  int count = 0;
};

// What a recorder samples of a body: its position.
class BodySampler {
 public:
  virtual ~BodySampler() = default;
  // The position (3 doubles) after the record's first 8 bytes.
  virtual void writeSample(std::uint8_t* record) = 0;
  virtual void update(const std::uint8_t* arguments) = 0;  // 32 bytes
  virtual int sampleSize() const = 0;
};

class BallBody : public PhysicsBody, public BodySampler {
 public:
  const char* typeName() const override { return "Ball"; }
  int kind() const override { return 0; }
  int stateSize() const override { return BallFlight::kSavedSize; }
  void saveState(std::uint8_t* block) override { flight.saveState(block); }
  void restoreState(const std::uint8_t* block) override { flight.restoreState(block); }
  void afterSave() override { previousPosition = position(); }
  void preStep() override { flight.computeForces(); }
  void integrate(double dt) override;
  void postStep() override;
  int collide() override;

  // On the stadium's worlds: the atomics of `world` (and its triangles when
  // there is no collision world) and the triangles of `collisionWorld`. The
  // model's atomics are kept out of the atomic query. Model and collision world
  // may be null.
  int setup(World* world, AtomicGroup* model, World* collisionWorld);
  // On any stadium. The frame may be null (nothing drawn); the collision may be
  // null (nothing but the ground).
  int setup(StadiumCollision* stadium, Frame* modelFrame, const Vec3& worldOrigin);
  void place(const Vec3& position, const Vec3d& velocity, double spin, double curve);
  void launch(const Vec3& position, const Vec3d& velocity, double spin, double curve, double dt);
  int predict(double duration, Vec3* points, int count, bool report);
  // A negative restitution means the ball's own.
  void bounce(const Vec3d& normal, double restitution);
  Vec3d position() const;
  double restitutionFor(std::uint32_t atomicUserId) const;
  SphereShape sphere() const;
  int collideWorld(BallContacts* out);
  int collideAtomics(BallContacts* out);
  void setBounceCoefficients(double c1, double c2, double c3, double c4) {
    flight.setBounceCoefficients(c1, c2, c3, c4);
  }
  void bounceCoefficients(double* c1, double* c2, double* c3, double* c4) const {
    flight.bounceCoefficients(c1, c2, c3, c4);
  }

  void writeSample(std::uint8_t* record) override;
  void update(const std::uint8_t*) override {}
  int sampleSize() const override { return 24; }

  ContactListener* listener = nullptr;
  StadiumCollision* stadium = nullptr;
  Frame* modelFrame = nullptr;
  Vec3 worldOrigin{0, 0, 0};
  Atomic* modelAtomic = nullptr;
  EngineStadiumCollision engineStadium;
  BallFlight flight;
  Vec3d previousPosition;
  float scale = 1.0f;

 private:
  int query(BallContacts* out, bool atomics);
};

// The launch speed of a drag-free projectile covering distance while dropping by drop; 0 on failure.
bool SolveLaunchSpeed(double drop, double distance, double angle, double* speed);
bool VelocityFromAngles(Vec3d* out, double elevation, double heading, double speed);
