/*
 * Moves the ball in metres and seconds, and tests its path against the stadium in centimetres. A
 * step computes the acceleration, integrates it and then writes the model frame; the built-in
 * ground is handled inside the integration, while walls and objects are found by collide(), which
 * sweeps from previousPosition to the present position. afterSave() sets that starting point, so
 * it has to run before the step whose path is tested. Prediction borrows the same flight state and
 * puts it back.
 */
#include "game/sim/physics/ball_body.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/core/frame/frame.h"
#include "engine/core/maths/matrix.h"
#include "engine/world/atomic.h"
#include "engine/world/world.h"

// The mass goes last because setMass() derives the inertia from the radius set above. Position,
// velocity and spin are left alone.
void BallFlight::setup(double m, double e, double r, double d) {
  restitution = e;
  radius = r;
  drag = d;
  area = std::numbers::pi * r * r;
  airDensity = 1.184;
  spinAngle = 0.07;
  spinGain = 0.1;
  spinKept = 0.05;
  speedKept = 0.9;
  gravity = -9.82;
  spareValue = 0.0001;
  setMass(m);
}

// Needs the radius in place and a mass other than zero. A sphere's inertia is the same about each
// axis, so the world inverse can equal the body inverse in any orientation. For 0.15 and a radius
// of 0.0325 the diagonal is about 0.0000634.
void BallFlight::setMass(double m) {
  mass = m;
  inverseMass = 1 / m;
  // a solid sphere
  const double i = 0.4 * m * radius * radius;
  bodyInertia = Mat3d::diagonal(i, i, i);
  inverseBodyInertia = bodyInertia;
  InvertDiagonal(inverseBodyInertia);
  inverseWorldInertia = inverseBodyInertia;
}

void BallFlight::setState(const Vec3d& p, const Vec3d& v, double s, double curve) {
  position = p;
  velocity = v;
  spin[0] = s;
  spin[1] = curve;
  spin[2] = 0;
}

void BallFlight::computeForces() {
  const Vec3d& v = velocity;
  const double speed = LengthVec3d(v);
  const double vh = std::sqrt(v.x * v.x + v.z * v.z);
  // One speed factor sits here and the velocity brings the other, so drag grows with the square of
  // the speed. With the values BallBody::setup() gives, 30 m/s yields about 7.1 m/s² of braking.
  const double k = 0.5 * airDensity * area * drag * speed;
  acceleration = ScaleVec3d(v, -k / mass);
  acceleration.y += gravity;
  // Straight up or down there is no heading to build u from, and the division by vh would fail.
  if (vh != 0) {
    // the spin force: along u (down and forward), turned about the flight by the curve
    const Vec3d u(speed / vh * v.x, -vh, speed / vh * v.z);
    const double lu = LengthVec3d(u);
    Vec3d w;
    // The strength comes from squares, so the sign of spin[0] doesn't matter here, while the curve
    // also sets the turn. Spin 0.5 without curve at 30 m/s adds 0.25 * 15 = 3.75 m/s².
    if (lu != 0) w = ScaleVec3d(u, (spin[0] * spin[0] + spin[1] * spin[1]) / lu);
    w = RotateVec3d(w, spin[1], v);
    acceleration.add(ScaleVec3d(w, 0.5 * speed));
  }
  // Extra braking for a ball rolling or skimming close to the ground: at 5 m/s it adds 4 m/s²
  // against the motion.
  if (position.y < radius + 0.11 && v.y < 0.1) acceleration.add(ScaleVec3d(v, -0.8));
}

// Uses the acceleration left by computeForces(), which must run first. The velocity is updated
// before the position, so the move already uses the new speed. On ground contact the centre is set
// to radius + 0.01 and the rest of the step is not replayed.
bool BallFlight::integrate(double dt) {
  velocity.add(ScaleVec3d(acceleration, dt));
  position.add(ScaleVec3d(velocity, dt));
  if (position.y < radius + 0.01) {
    position.y = radius + 0.01;
    velocity.y = -restitution * velocity.y;
    surfaceBounce();
    return false;
  }
  return true;
}

bool BallFlight::step(double dt, Vec3d* out) {
  computeForces();
  const bool flying = integrate(dt);
  *out = position;
  return flying;
}

// Turns the velocity after a reflection: spin[0] tilts the rebound angle and adds speed, then most
// of the spin is lost. With the default coefficients a spin of 2 lowers the angle by 0.14 rad and
// multiplies the speed by 1.028, after the cut to 0.9.
void BallFlight::surfaceBounce() {
  velocity.scale(speedKept);
  const double h2 = velocity.x * velocity.x + velocity.z * velocity.z;
  // Without horizontal motion there is no heading to keep and vh would divide by zero. The negated
  // test also leaves on NaN. The spin is then kept whole.
  if (!(h2 > 1.1920929e-07)) return;
  const double vh = std::sqrt(h2);
  const double s0 = spin[0];
  const double S = LengthVec3d(velocity) * (1 + spinGain * std::fabs(s0) * std::fabs(spinAngle * s0));
  const double theta = std::atan(velocity.y / vh) - spinAngle * s0;
  velocity.x = velocity.x * S * std::cos(theta) / vh;
  velocity.z = velocity.z * S * std::cos(theta) / vh;
  velocity.y = S * std::sin(theta);
  for (double& s : spin) s *= spinKept;
}

// Reflects the velocity and scales the whole of it by e, the part along the plane included. n may
// have any length but zero. A ball already leaving the plane is left alone, so a repeated contact
// doesn't turn it back.
void BallFlight::bounceOffPlane(const Vec3d& n, double e) {
  const double vn = DotVec3d(velocity, n);
  if (vn > 0) return;
  const double s = velocity.lengthSquared();
  if (s < 0.1f) {
    // slow balls bounce back almost fully
    const double t = (0.1f - s) * 10;
    e = t + (1 - t) * e;
  }
  velocity = ScaleVec3d(SubVec3d(velocity, ScaleVec3d(n, 2 * vn / DotVec3d(n, n))), e);
  surfaceBounce();
}

// Nine doubles take 72 bytes and the last 16 are zeroed, so the block has no undefined bytes. The
// acceleration is not kept, so computeForces() must run after a restore before integrating.
void BallFlight::saveState(std::uint8_t* out) const {
  const double words[9] = {position.x, position.y, position.z, velocity.x, velocity.y,
                           velocity.z, spin[0],    spin[1],    spin[2]};
  std::memcpy(out, words, sizeof words);
  std::memset(out + sizeof words, 0, kSavedSize - sizeof words);
}

void BallFlight::restoreState(const std::uint8_t* in) {
  double words[9];
  std::memcpy(words, in, sizeof words);
  position = {words[0], words[1], words[2]};
  velocity = {words[3], words[4], words[5]};
  spin[0] = words[6], spin[1] = words[7], spin[2] = words[8];
}

// Clears the listener, so attach it after setup.
int BallBody::setup(StadiumCollision* s, Frame* frame, const Vec3& origin) {
  stadium = s;
  modelFrame = frame;
  worldOrigin = origin;
  listener = nullptr;
  flight.setup(0.15, 0.7416, 0.0325, 0.6);
  return 0;
}

// stadium ends up pointing at this object's own engineStadium, so a copied BallBody would still
// query the one it was copied from.
int BallBody::setup(World* world, AtomicGroup* model, World* collisionWorld) {
  engineStadium.setup(world, collisionWorld);
  setup(&engineStadium, model ? GetGroupFrame(model) : nullptr, world ? world->origin : Vec3{0, 0, 0});
  modelAtomic = FirstAtomicOf(model);
  // the atomic query must never find the ball itself
  ClearGroupAtomicFlags(model, kAtomicCollisionTest);
  return 0;
}

void BallBody::integrate(double dt) {
  if (!flight.integrate(dt) && listener) listener->onContact(this, kContactGround, nullptr);
}

// The scale replaces the frame's matrix, so it must come before the translation or it would wipe
// it out. Metres become centimetres: x = 1.5 lands 150 from the world origin.
void BallBody::postStep() {
  if (!modelFrame) return;
  const Vec3 s{scale, scale, scale};
  ScaleFrame(modelFrame, &s, kCombineReplace);
  const Vec3 at = Vec3FromVec3d(AddVec3d(ScaleVec3d(flight.position, 100), Vec3dFromVec3(worldOrigin)));
  TranslateFrame(modelFrame, &at, kCombinePostConcat);
}

void BallBody::place(const Vec3& p, const Vec3d& v, double s, double curve) {
  flight.setState(Vec3dFromVec3(p), v, s, curve);
  postStep();
}

// Unlike place(), runs one step of dt at once, so the ball is shown already under way and a ground
// contact in that step reaches the listener.
void BallBody::launch(const Vec3& p, const Vec3d& v, double s, double curve, double dt) {
  flight.setState(Vec3dFromVec3(p), v, s, curve);
  preStep();
  integrate(dt);
  postStep();
}

// Steps the real flight against the built-in ground only, then restores it. points[0] is the
// position after the first step, not the start: 2 seconds over 100 points are 0.02 apart. Points
// are in metres. With report set, the listener sees the ball in its predicted state, and what it
// changes in position, velocity or spin is undone at the end.
int BallBody::predict(double duration, Vec3* points, int count, bool report) {
  if (count < 1) return 0;
  const double h = duration / count;
  std::uint8_t saved[BallFlight::kSavedSize];
  flight.saveState(saved);
  double g, spare;
  flight.getGravity(&g, &spare);
  flight.setGravity(g, h);
  for (int i = 0; i < count; ++i) {
    Vec3d p;
    if (!flight.step(h, &p) && report && listener) listener->onContact(this, kContactGround, nullptr);
    points[i] = Vec3FromVec3d(p);
  }
  flight.setGravity(g, spare);
  flight.restoreState(saved);
  return 0;
}

void BallBody::bounce(const Vec3d& n, double e) { flight.bounceOffPlane(n, e < 0 ? flight.restitution : e); }

// Gives NaN as 0 and limits each axis to 50000 either way, for the sampler and the sweep's start;
// the flight's own position is not corrected.
Vec3d BallBody::position() const {
  auto clean = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -50000.0, 50000.0); };
  return {clean(flight.position.x), clean(flight.position.y), clean(flight.position.z)};
}

// Writes 24 bytes from offset 8, so the record needs 32; the first 8 stay the caller's.
void BallBody::writeSample(std::uint8_t* record) {
  const Vec3d p = position();
  const double words[3] = {p.x, p.y, p.z};
  std::memcpy(record + 8, words, sizeof words);
}

// Only the low 16 bits count, so 0x19C40 matches 40000 as well. The default id 0xFFFF gets the
// ball's own restitution.
double BallBody::restitutionFor(std::uint32_t userId) const {
  return (userId & 0xFFFF) == 40000 ? 0.2 : flight.restitution;
}

SphereShape BallBody::sphere() const {
  SphereShape s;
  s.set(flight.position, flight.radius);
  return s;
}

namespace {
struct BallQuery {
  const BallFlight* flight;
  Vec3d from, to;  // centimetres
  float radius;    // centimetres
  int result;
  BallContacts* out;
};

// Returns true to go on to the next triangle and false to end the query. Surfaces the ball is not
// moving against are skipped. Result 0 means it went deeper than 0.05 cm or no longer touches at
// the end of its path; result 1 means a contact within that band.
bool BallTriangle(const StadiumTriangle& tri, void* data) {
  auto* q = static_cast<BallQuery*>(data);
  const Vec3d& n = tri.normal;
  // A degenerate triangle has no side to bounce off.
  if (!IsUsableNormal(n)) return true;
  if (DotVec3d(q->flight->velocity, n) >= 0) return true;
  TriangleShape shape;
  shape.set(tri.vertex[0], SubVec3d(tri.vertex[1], tri.vertex[0]), SubVec3d(tri.vertex[2], tri.vertex[0]));
  RayShape segment;
  segment.set(q->from, SubVec3d(q->to, q->from));
  double s, t, u;
  const double d2 = SegmentTriangleDistance(shape, segment, &s, &t, &u);
  const double r = q->radius;
  // A closest point at the very start of the path means the ball is moving away, so an old contact
  // isn't reported again.
  if (d2 > r * r || u <= 0.0001) return true;
  // The gap between ball and triangle: with a radius of 3.25, a distance of 3.22 gives -0.03 and
  // goes on, while 3.1 gives -0.15 and ends the query.
  const float f = static_cast<float>(std::sqrt(d2) - r);
  if (f <= -0.05f) {
    q->result = 0;
    return false;
  }
  if (f > 0) return true;
  Vec3d closest;
  const double g = std::sqrt(PointTriangleDistance(shape, q->to, &closest)) - r;
  if (g > 0 || g <= -0.05) {
    q->result = 0;
    return false;
  }
  q->result = 1;
  const Vec3d onTriangle = AddVec3d(shape.origin, AddVec3d(ScaleVec3d(shape.edge0, s), ScaleVec3d(shape.edge1, t)));
  const Vec3d w = SubVec3d(q->to, onTriangle);
  Vec3d normal = n;
  // edge and corner contacts push along the line to the closest point
  if (CrossVec3d(w, n).lengthSquared() > 0.5) normal = ScaleVec3d(w, 1 / LengthVec3d(w));
  // Contacts past the eighth are dropped, but the result stays 1.
  if (q->out->count < BallContacts::kMax)
    q->out->record[q->out->count++] = {-g, onTriangle, normal, tri.atomic, tri.userId};
  return true;
}
}  // namespace

// Returns 2 when nothing was hit, or BallTriangle's 0 or 1. The search sphere sits at the middle
// of the path and covers the swept ball: a move of 0.3 m gives 100 * (0.15 + 0.0325) = 18.25 cm.
int BallBody::query(BallContacts* out, bool atomics) {
  out->count = 0;
  if (!stadium) return 2;
  const Vec3d p = flight.position;
  const Vec3d mid = ScaleVec3d(AddVec3d(p, previousPosition), 0.5);
  const Vec3d centre = Vec3dFromVec3(Vec3FromVec3d(ScaleVec3d(mid, 100)));
  const double reach = 100 * (LengthVec3d(SubVec3d(p, previousPosition)) / 2 + flight.radius);
  BallQuery q{
      &flight, ScaleVec3d(previousPosition, 100), ScaleVec3d(p, 100), static_cast<float>(100 * flight.radius), 2, out};
  if (atomics)
    stadium->forEachAtomicTriangle(centre, reach, BallTriangle, &q);
  else
    stadium->forEachWorldTriangle(centre, reach, BallTriangle, &q);
  return q.result;
}

int BallBody::collideWorld(BallContacts* out) { return query(out, false); }
int BallBody::collideAtomics(BallContacts* out) { return query(out, true); }

// The atomics' answer is returned only if the world gave 2. The second query refills contacts and
// reads the velocity afresh, so a bounce made by the listener on the first contact already affects
// it.
int BallBody::collide() {
  BallContacts contacts;
  const int world = collideWorld(&contacts);
  if (world == 1 && listener) listener->onContact(this, kContactStadium, nullptr);
  const int atomic = collideAtomics(&contacts);
  if (atomic == 1 && listener) listener->onContact(this, kContactAtomic, nullptr);
  return world != 2 ? world : atomic;
}

// Solves the drag-free path for 1 / speed². A drop of 1 over a distance of 10 at angle 0 gives q =
// 1 / 491 and a speed of about 22.2. A distance of 0 fails because D vanishes, and an aim exactly
// on the launch line fails because it would need infinite speed.
bool SolveLaunchSpeed(double drop, double distance, double angle, double* speed) {
  *speed = 0;
  // A launch below its aim (a robot or a ball machine throwing up to the
  // trainee) has a solution as long as the aim lies under the launch line;
  // q < 0 below refuses the rest.
  if (angle < -1.57 || angle > 1.57 || distance < 0) return false;
  const double T = std::tan(angle);
  const double D = -4.91 * distance * distance * (1 + T * T);
  if (std::fabs(D) < 2.220446049250313e-16) return false;
  const double q = (-distance * T - drop) / D;
  if (q < 0) return false;
  const double r = std::sqrt(q);
  if (std::fabs(r) < 2.220446049250313e-16) return false;
  *speed = 1 / r;
  return true;
}

// Heading 0 points along +z and a quarter turn along +x; elevation lifts towards +y.
bool VelocityFromAngles(Vec3d* out, double elevation, double heading, double speed) {
  *out = {speed * std::cos(elevation) * std::sin(heading), speed * std::sin(elevation),
          speed * std::cos(elevation) * std::cos(heading)};
  return true;
}
